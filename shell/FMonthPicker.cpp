#include "shell/FMonthPicker.h"

TfrmMonthPicker* frmMonthPicker = nullptr;

TfrmMonthPicker::TfrmMonthPicker(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Pick a month"));
}
