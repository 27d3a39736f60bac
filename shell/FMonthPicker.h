#pragma once
#include "platform/ui/Forms.h"

class TfrmMonthPicker : public TForm
{
    Q_OBJECT

public:
    explicit TfrmMonthPicker(QObject* owner);
};

extern TfrmMonthPicker* frmMonthPicker;
