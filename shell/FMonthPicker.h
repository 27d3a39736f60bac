#pragma once
// Asks the user for a month of a year (the calls-by-month filters). One instance lives for the whole run.
#include "platform/ui/Forms.h"

#include <QDateTime>

class QComboBox;
class QPushButton;
class QSpinBox;

class TfrmMonthPicker : public TForm
{
    Q_OBJECT

public:
    explicit TfrmMonthPicker(QObject* owner);

    // In: the date whose month and year are offered. Out, after OK: midnight of the first day of the
    // chosen month.
    QDateTime Date;

    // Shows the dialog modally; true when a month was confirmed (Date is then set), else Date stays.
    bool Execute();

    // Refuses OK while no month is selected.
    void FormCloseQuery(bool& canClose);

    QComboBox* cbxMonth;
    QSpinBox* edtYear;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

extern TfrmMonthPicker* frmMonthPicker;
