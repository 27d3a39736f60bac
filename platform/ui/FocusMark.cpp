#include "platform/ui/FocusMark.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRectF>

void PaintRowFocusMark(QPainter& painter, const QRect& row, const QPalette& palette, bool selected)
{
    if (row.isEmpty())
        return;
    painter.save();
    QPen pen(palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    // A bold line where the row has room round its text; a thin one keeps clear of the text of a tight row.
    constexpr int kRoomyRow = 20;
    const int width = row.height() >= kRoomyRow ? 2 : 1;
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen's middle runs half its width inside the row, so the whole line lies within it.
    const qreal half = width / 2.0;
    painter.drawRect(QRectF(row).adjusted(half, half, -half, -half));
    painter.restore();
}
