/*
 * Help contexts are stored in a dynamic "helpContext" property on each widget and are looked up by
 * climbing the parent chain. TWhatsThis installs itself as an application-wide event filter for
 * its whole lifetime, but it only answers for widgets in its own window. For those widgets it
 * accepts What's This queries when a context exists, shows the help popup on the What's This
 * event, and turns a context-menu event that reaches the window itself into a one-item menu.
 */
#include "platform/ui/HelpContext.h"

#include "platform/sys/Help.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QWhatsThis>
#include <QWidget>

namespace
{

const char* const kHelpContextProperty = "helpContext";

} // namespace

void SetHelpContext(QWidget* widget, int context)
{
    widget->setProperty(kHelpContextProperty, context);
}

int OwnHelpContext(const QWidget* widget)
{
    return widget->property(kHelpContextProperty).toInt();
}

int HelpContext(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
    {
        // A context of 0, or no property at all (toInt then gives 0), counts as none, so the
        // search goes on to the parent.
        if (const int context = OwnHelpContext(w))
            return context;
    }
    return 0;
}

TWhatsThis::TWhatsThis(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

TWhatsThis::~TWhatsThis()
{
    qApp->removeEventFilter(this);
}

void TWhatsThis::EnterMode()
{
    QWhatsThis::enterWhatsThisMode();
}

bool TWhatsThis::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Context menus are checked before the What's This types, because OfferWhatsThis decides on
    // its own whether to consume them.
    if (type == QEvent::ContextMenu && OfferWhatsThis(watched, static_cast<QContextMenuEvent*>(event)))
        return true;
    if (type != QEvent::WhatsThis && type != QEvent::QueryWhatsThis)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window || widget->window() != m_window->window())
        return QObject::eventFilter(watched, event);
    const int context = HelpContext(widget);
    if (!context)
        return QObject::eventFilter(watched, event);
    // Accepting QueryWhatsThis tells Qt that the widget has What's This help. Only the WhatsThis
    // event itself shows the popup.
    event->accept();
    if (type == QEvent::WhatsThis)
    {
        const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
        Guarded([context, at] { HelpService().ShowPopup(context, at); });
    }
    return true;
}

bool TWhatsThis::OfferWhatsThis(QObject* watched, QContextMenuEvent* event)
{
    // The right click climbs from the control to its window; reaching the window means no control on the way
    // had a menu of its own.
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !m_window || window != m_window->window())
        return false;
    // childAt gives the deepest child under the click. On an empty spot the window's own context
    // is used.
    QWidget* control = window->childAt(event->pos());
    const int context = HelpContext(control ? control : window);
    if (!context)
        return false;
    event->accept();
    QMenu menu;
    const QAction* whatsThis = menu.addAction(QStringLiteral("What's this?"));
    const QPoint at = event->globalPos();
    // exec blocks until the menu closes. Dismissing the menu shows nothing, but the event still
    // counts as consumed.
    if (menu.exec(at) == whatsThis)
        Guarded([context, at] { HelpService().ShowPopup(context, at); });
    return true;
}
