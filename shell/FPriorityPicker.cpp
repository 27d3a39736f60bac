/*
 * Builds the priority dialog: a spin box limited to 1 through 15 above the shared OK/Cancel row.
 * Execute copies Priority into the spin box and shows the form modally. It copies the value back
 * only after OK, so the field carries the last confirmed priority into the next run.
 */
#include "shell/FPriorityPicker.h"

#include "shell/PickerButtons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TfrmPriorityPicker* frmPriorityPicker = nullptr;

TfrmPriorityPicker::TfrmPriorityPicker(QObject* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("frmPriorityPicker"));
    SetPosition(poMainFormCenter);
    SetCaption(QStringLiteral("Specify the priority"));
    const PickerButtons buttons = MakePickerButtons(this);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    edtPriority = new QSpinBox(this);
    edtPriority->setObjectName(QStringLiteral("edtPriority"));
    edtPriority->setRange(1, 15);
    edtPriority->setValue(1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Priority"), this), 0, 0);
    grid->addWidget(edtPriority, 0, 1);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    // Tab moves from OK to Cancel and then to the spin box.
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, edtPriority);
    resize(228, 125);
    // The caption shows whole in the title bar.
    setMinimumWidth(TitleBarWidth(Caption()));
}

bool TfrmPriorityPicker::Execute()
{
    // Clears the result of the previous run before the form is shown again.
    SetModalResult(mrNone);
    // The spin edit keeps the value within its range: 0, before any use, comes up to 1.
    edtPriority->setValue(Priority);
    if (ShowModal() != mrOk)
        return false;
    // The spin box range means the stored priority is always between 1 and 15.
    Priority = edtPriority->value();
    return true;
}
