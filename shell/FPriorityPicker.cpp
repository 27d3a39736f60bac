#include "shell/FPriorityPicker.h"

TfrmPriorityPicker* frmPriorityPicker = nullptr;

TfrmPriorityPicker::TfrmPriorityPicker(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Specify the priority"));
}
