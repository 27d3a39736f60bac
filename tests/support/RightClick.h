#pragma once
// A right click on a control, answered as the user would answer the menu that comes up.
#include <QString>

class QWidget;

// Sends the right click to `control` at its centre. The menu that comes up is read and then chosen from at
// its first item, or, when `choose` is false, closed without a choice. Gives that first item's text, or the
// empty text when no menu came up.
QString RightClick(QWidget* control, bool choose = true);
