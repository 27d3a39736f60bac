#include "records/FCallEdtr.h"

TfrmCallEdtr* frmCallEdtr = nullptr;

TfrmCallEdtr::TfrmCallEdtr(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Call Editor"));
}
