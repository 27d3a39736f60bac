#include "records/FItemEditor.h"

TfrmItemEdtr* frmItemEdtr = nullptr;

TfrmItemEdtr::TfrmItemEdtr(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Item Editor"));
}
