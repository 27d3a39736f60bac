#pragma once
// Asks the user for a call priority (the calls-by-priority filter). One instance lives for the whole run,
// so it offers the priority confirmed last.
#include "platform/ui/Forms.h"

class QPushButton;
class QSpinBox;

class TfrmPriorityPicker : public TForm
{
    Q_OBJECT

public:
    explicit TfrmPriorityPicker(QObject* owner);

    // In: the priority offered. Out, after OK: the chosen priority.
    int Priority = 0;

    // Shows the dialog modally; true when confirmed (Priority is then set), else Priority stays.
    bool Execute();

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QSpinBox* edtPriority;
};

extern TfrmPriorityPicker* frmPriorityPicker;
