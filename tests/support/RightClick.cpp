/*
 * Simulates a right click by sending a context-menu event to the control's centre and acting on
 * the popup through a zero-delay single-shot timer. The timer fires inside the menu's own event
 * loop, or in the final processEvents when no menu came up, leaving the result empty.
 */
#include "RightClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

QString RightClick(QWidget* control, bool choose)
{
    QString shown;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, &answer,
                     [&]
                     {
                         auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (!popup)
                             return;
                         const QList<QAction*> items = popup->actions();
                         if (!items.isEmpty())
                             shown = items.first()->text();
                         // When no choice is wanted, or the menu is empty, closing the popup ends
                         // its loop without triggering any action.
                         if (!choose || items.isEmpty())
                         {
                             popup->close();
                             return;
                         }
                         popup->setActiveAction(items.first());
                         QTest::keyClick(popup, Qt::Key_Return);
                     });
    answer.start(0);
    const QPoint at = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
    QCoreApplication::sendEvent(control, &event);
    QCoreApplication::processEvents();
    return shown;
}
