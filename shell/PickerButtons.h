#pragma once
// The OK and Cancel buttons of the small picker dialogs: Enter picks (OK is the default button) and Escape
// cancels.
#include "platform/ui/Forms.h"

class QHBoxLayout;
class QPushButton;

struct PickerButtons
{
    QPushButton* ok;
    QPushButton* cancel;
    // The buttons right-aligned in a row, for the form's layout.
    QHBoxLayout* row;
};

PickerButtons MakePickerButtons(TForm* form);
