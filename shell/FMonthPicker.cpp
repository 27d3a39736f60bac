/*
 * Builds and runs the month-and-year dialog. The constructor lays out a month list, a year spin
 * box and the shared OK/Cancel row. Execute loads Date into the controls, shows the form modally
 * and, only after OK, writes the chosen month back into Date. The close query keeps the form open
 * while OK is pressed with no month selected, so Execute can rely on a valid month index. The
 * global form pointer starts null.
 */
#include "shell/FMonthPicker.h"

#include "shell/PickerButtons.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TfrmMonthPicker* frmMonthPicker = nullptr;

namespace
{
// The class library's zero date.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));
} // namespace

// Date starts at the zero date. A first Execute therefore selects December (month 12, index 11),
// and the spin box raises the year 1899 to its minimum, 1900.
TfrmMonthPicker::TfrmMonthPicker(QObject* owner) : TForm(owner), Date(kZeroDate)
{
    setObjectName(QStringLiteral("frmMonthPicker"));
    SetPosition(poMainFormCenter);
    SetCaption(QStringLiteral("Pick a month"));
    cbxMonth = new QComboBox(this);
    cbxMonth->setObjectName(QStringLiteral("cbxMonth"));
    cbxMonth->addItems({QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                        QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                        QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")});
    // An index of -1 leaves the list with no selection until Execute picks one.
    cbxMonth->setCurrentIndex(-1);
    edtYear = new QSpinBox(this);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    // Any year given outside 1900 to 3000 is moved to the nearer end of this range by the spin
    // box.
    edtYear->setRange(1900, 3000);
    edtYear->setValue(1900);
    const PickerButtons buttons = MakePickerButtons(this);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Month"), this), 0, 0);
    grid->addWidget(cbxMonth, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Year"), this), 0, 2);
    grid->addWidget(edtYear, 0, 3);
    grid->addLayout(buttons.row, 1, 0, 1, 4);
    setTabOrder(cbxMonth, edtYear);
    setTabOrder(edtYear, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(299, 76);
    // The close request runs FormCloseQuery first, so the dialog cannot close on OK until a month
    // is chosen.
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

bool TfrmMonthPicker::Execute()
{
    // Clears the result of the previous run before the form is shown again.
    SetModalResult(mrNone);
    // The month is chosen by its number, so the offer does not depend on the user's month names.
    cbxMonth->setCurrentIndex(Date.isValid() ? Date.date().month() - 1 : -1);
    // The year of an invalid Date is clamped by the spin box just like any other out-of-range
    // year.
    edtYear->setValue(Date.date().year());
    if (ShowModal() != mrOk)
        return false;
    // FormCloseQuery guarantees an index of 0 to 11 on OK, so the month is 1 to 12. For example,
    // index 2 gives month 3, day 1, at midnight.
    Date = QDateTime(QDate(edtYear->value(), cbxMonth->currentIndex() + 1, 1), QTime(0, 0));
    return true;
}

void TfrmMonthPicker::FormCloseQuery(bool& canClose)
{
    // Cancel, a plain close, and OK with a month selected all pass through unchanged.
    if (ModalResult() != mrOk || cbxMonth->currentIndex() >= 0)
        return;
    MessageDlg(QStringLiteral("Please select a month."), mtError, mbOK);
    // Resetting the result keeps the modal loop running, so the user can pick a month and press OK
    // again.
    SetModalResult(mrNone);
    canClose = false;
}
