/*
 * Adds toolbar buttons with their own glyphs, switches widgets' tooltips off and on, and keeps a
 * main window's toolbar arrangement in the registry. A tooltip is hidden by a named filter object
 * that is a child of the widget; whether that child exists is the only record of the setting.
 * TDockPanel confines its toolbars to one side, restores the window state from the layout key on
 * request and writes it back when the panel is destroyed.
 */
#include "platform/ui/ToolBars.h"

#include "platform/sys/Registry.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/LivePointers.h"

#include <QActionEvent>
#include <QEvent>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace
{

const char* const kHintFilterName = "brenwickHintFilter";
// The name of the registry value under the layout key that holds the saved window state.
const QString kStateValue = QStringLiteral("State");

// Swallows the tooltip of the widget it belongs to.
class THintFilter : public QObject
{
public:
    explicit THintFilter(QWidget* widget) : QObject(widget)
    {
        setObjectName(kHintFilterName);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only tooltip events for the parent are swallowed; every other event passes on.
        return watched == parent() && event->type() == QEvent::ToolTip;
    }
};

// A toolbar button that keeps a glyph of its own rather than its action's image.
class TGlyphButton : public QToolButton
{
public:
    TGlyphButton(const QIcon& glyph, QWidget* parent) : QToolButton(parent), m_glyph(glyph) {}

protected:
    void actionEvent(QActionEvent* event) override
    {
        // The base handling takes the action's image when the action changes, so a non-null glyph
        // is put back after it.
        QToolButton::actionEvent(event);
        if (!m_glyph.isNull())
            setIcon(m_glyph);
    }

private:
    QIcon m_glyph;
};

} // namespace

QToolButton* AddToolButton(QToolBar* bar, QAction* action, const QString& name, int size, const QIcon& glyph,
                           bool visible)
{
    auto* button = new TGlyphButton(glyph, bar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size, size);
    // The glyph is 8 pixels smaller than the button: a 24-pixel button shows a 16-pixel glyph.
    button->setIconSize(QSize(size - 8, size - 8));
    button->setDefaultAction(action);
    if (!glyph.isNull())
        button->setIcon(glyph);
    bar->addWidget(button)->setVisible(visible);
    return button;
}

void SetShowHint(QWidget* widget, bool show)
{
    // The filter is found by its object name among direct children. Showing deletes it (deleting
    // null does nothing), and hiding creates one only when none exists, so repeated calls never
    // stack filters.
    auto* filter = widget->findChild<QObject*>(kHintFilterName, Qt::FindDirectChildrenOnly);
    if (show)
        delete filter;
    else if (!filter)
        new THintFilter(widget);
}

bool ShowsHint(const QWidget* widget)
{
    return !widget->findChild<QObject*>(kHintFilterName, Qt::FindDirectChildrenOnly);
}

TDockPanel::TDockPanel(QMainWindow* window, Qt::ToolBarArea area, const QString& name)
    : m_window(window), m_area(area)
{
    setObjectName(name);
}

TDockPanel::~TDockPanel()
{
    // The layout is saved only while a key is set and the window still exists.
    SaveLayout();
}

void TDockPanel::AddToolBar(QToolBar* bar)
{
    // The toolbar may dock only on this panel's side.
    bar->setAllowedAreas(m_area);
    bar->setMovable(true);
    if (m_window)
        m_window->addToolBar(m_area, bar);
    m_bars.append(bar);
}

QList<QToolBar*> TDockPanel::ToolBars() const
{
    return LiveObjects(m_bars);
}

bool TDockPanel::LoadLayout()
{
    if (m_layoutKey.isEmpty() || !m_window)
        return false;
    QByteArray state;
    // ReadLayout's result is ignored: an empty state covers both nothing stored and a failed read.
    ReadLayout(m_layoutKey, [&](const TRegistry& reg) { state = reg.ReadBinaryData(kStateValue); });
    return !state.isEmpty() && m_window->restoreState(state);
}

bool TDockPanel::SaveLayout() const
{
    if (m_layoutKey.isEmpty() || !m_window)
        return false;
    // saveState covers the whole main window, including toolbars and docks outside this panel.
    const QByteArray state = m_window->saveState();
    return WriteLayout(m_layoutKey, [&](TRegistry& reg) { reg.WriteBinaryData(kStateValue, state); });
}
