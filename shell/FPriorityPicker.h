#pragma once
#include "platform/ui/Forms.h"

class TfrmPriorityPicker : public TForm
{
    Q_OBJECT

public:
    explicit TfrmPriorityPicker(QObject* owner);
};

extern TfrmPriorityPicker* frmPriorityPicker;
