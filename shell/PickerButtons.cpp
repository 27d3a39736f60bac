/*
 * Creates the OK and Cancel buttons that every picker form shares. Each button closes the form
 * with its own modal result, and both sit right-aligned in a horizontal layout that the caller
 * adds to its own grid.
 */
#include "shell/PickerButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace
{
QPushButton* MakeButton(TForm* form, const QString& name, const QString& text, TModalResult result)
{
    auto* button = new QPushButton(text, form);
    button->setObjectName(name);
    // With auto-default off, Enter does not go to whichever button has focus; it goes only to OK,
    // which is made the default below.
    button->setAutoDefault(false);
    TForm::SetButtonModalResult(button, result);
    return button;
}
} // namespace

PickerButtons MakePickerButtons(TForm* form)
{
    PickerButtons buttons{MakeButton(form, QStringLiteral("btnOK"), QStringLiteral("&OK"), mrOk),
                          MakeButton(form, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), mrCancel),
                          new QHBoxLayout};
    buttons.ok->setDefault(true);
    TForm::SetCancelButton(buttons.cancel);
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}
