#include "records/FReprEditor.h"

TfrmReprEditor* frmReprEditor = nullptr;

TfrmReprEditor::TfrmReprEditor(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Representative Editor"));
}
