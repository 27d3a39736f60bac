#pragma once
// The mark that shows which row of a list or tree has the keyboard: a dotted frame inside the row, in the
// colour of the row's text, drawn only while the view has the focus. A selected row keeps its colour
// whether or not the view has the focus, so without the frame nothing would tell the two apart.
#include <QRect>

class QPainter;
class QPalette;

void PaintRowFocusMark(QPainter& painter, const QRect& row, const QPalette& palette, bool selected);
