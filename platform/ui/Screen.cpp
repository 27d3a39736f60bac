#include "platform/ui/Screen.h"

#include <QCursor>
#include <QGuiApplication>

namespace
{
TScreen g_screen;
}

TScreen* const Screen = &g_screen;

TCursor TScreen::Cursor() const
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor ? crHourGlass : crDefault;
}

void TScreen::SetCursor(TCursor cursor)
{
    // The cursor is a setting, not a stack: whatever was set before is replaced.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (cursor == crHourGlass)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
