/*
 * Builds the sliding tool-panel tab: a strip of checkable tab buttons on one edge of a form, a
 * stacked widget showing the active tool panel, and a grip on its inner border. TToolPanelTab
 * keeps a list of entries (panel, tab, visible flag), an active index and an open flag. Every
 * change to these goes through UpdateView, which rechecks the tabs, picks the stacked page, fixes
 * the stack's size to PanelSize and emits LayoutChanged. The grip feeds mouse movement into
 * DragSize, and an event filter lets an unsized open panel grow as its contents ask for more.
 * SaveLayout and LoadLayout keep this state in the registry under value names built from
 * PanelName.
 */
#include "platform/ui/ToolPanels.h"

#include "platform/sys/Registry.h"
#include "platform/ui/Layouts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace
{

// A tab of the strip; on a left or right edge its text runs upwards.
class TTabButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // updateGeometry makes the strip's layout ask for the transposed size hint again, and update
    // repaints with the text turned.
    void SetSideways(bool sideways)
    {
        m_sideways = sideways;
        updateGeometry();
        update();
    }

    // A sideways tab swaps its hint's width and height, so an 80×24 button becomes 24×80 and fits
    // a strip that runs top to bottom.
    QSize sizeHint() const override
    {
        return m_sideways ? QToolButton::sizeHint().transposed() : QToolButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        return m_sideways ? QToolButton::minimumSizeHint().transposed() : QToolButton::minimumSizeHint();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_sideways)
        {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // After these two steps a logical point (x, y) lands at (y, height() - x), so a rect of
        // height() by width() covers the whole button and its text reads from bottom to top.
        painter.rotate(-90);
        painter.translate(-height(), 0);
        option.rect = QRect(0, 0, height(), width());
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    bool m_sideways = false;
};

// The inner border of an open tool panel: dragging it reports how far the mouse went along the edge's axis.
class TSizeGrip : public QWidget
{
public:
    TSizeGrip(std::function<void(int)> moved, QWidget* parent) : QWidget(parent), m_moved(std::move(moved)) {}

    // The limits are reset first because the setFixed call below fixes only one dimension; without
    // the reset, a fixed height from an earlier vertical axis would remain once the axis turns
    // horizontal.
    void SetAxis(Qt::Orientation axis)
    {
        const int thickness = 6;
        m_axis = axis;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (axis == Qt::Vertical)
        {
            setFixedHeight(thickness);
            setCursor(Qt::SizeVerCursor);
        }
        else
        {
            setFixedWidth(thickness);
            setCursor(Qt::SizeHorCursor);
        }
    }

protected:
    // Drawn as a splitter's handle, so the user sees there is something to drag.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        if (m_axis == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
    }
    // Global positions are used because the grip moves with the panel's border while the size
    // changes, which would shift local coordinates under the mouse.
    void mousePressEvent(QMouseEvent* event) override { m_last = event->globalPosition().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPoint now = event->globalPosition().toPoint();
        // m_last moves on with every event, so each report is the step since the last one: the
        // mouse going from y 300 to y 296 on a vertical axis reports -4.
        const int delta = m_axis == Qt::Vertical ? now.y() - m_last.y() : now.x() - m_last.x();
        m_last = now;
        if (delta != 0)
            m_moved(delta);
    }

private:
    Qt::Orientation m_axis = Qt::Vertical;
    std::function<void(int)> m_moved;
    QPoint m_last;
};

// Registry value names for a panel derive from this: its object name when set, else its caption.
QString PanelName(const TToolPanel* panel)
{
    return panel->objectName().isEmpty() ? panel->Caption() : panel->objectName();
}

// Value names in the layout key; per-panel ones are PanelName followed by a suffix, such as name +
// ".Visible".
const QString kOpen = QStringLiteral("Open");
const QString kSize = QStringLiteral("Size");
const QString kActivePanel = QStringLiteral("ActivePanel");
const QString kVisibleSuffix = QStringLiteral(".Visible");
const QString kSplitterSuffix = QStringLiteral(".Splitter");

} // namespace

// ---------------------------------------------------------------------------------------------------
// Tool panel

TToolPanel::TToolPanel(QWidget* parent) : TToolPanel(QString(), parent) {}

// The caption bar sits above the splitter, whose stretch factor of 1 gives it all the remaining
// height.
TToolPanel::TToolPanel(const QString& caption, QWidget* parent)
    : QWidget(parent), m_captionBar(new QLabel(this)), m_splitter(new QSplitter(Qt::Horizontal, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_captionBar->setTextFormat(Qt::PlainText);
    m_captionBar->setContentsMargins(4, 2, 4, 2);
    m_captionBar->setAutoFillBackground(true);
    m_captionBar->setBackgroundRole(QPalette::Mid);
    // Non-collapsible children: dragging a splitter handle cannot shrink a panel away to nothing.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_captionBar);
    layout->addWidget(m_splitter, 1);
    SetCaption(caption);
}

TToolPanel::~TToolPanel() = default;

void TToolPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_captionBar->setText(caption);
    emit CaptionChanged();
}

void TToolPanel::SetOrientation(Qt::Orientation orientation)
{
    m_splitter->setOrientation(orientation);
}

void TToolPanel::AddPanel(QWidget* panel)
{
    m_splitter->addWidget(panel);
}

// ---------------------------------------------------------------------------------------------------
// Tool-panel tab

TToolPanelTab::TToolPanelTab(QWidget* parent, TToolPanelEdge edge)
    : QWidget(parent), m_strip(new QWidget(this)), m_stack(new QStackedWidget(this)),
      m_grip(new TSizeGrip([this](int delta) { DragSize(delta); }, this))
{
    m_grip->setObjectName(QStringLiteral("sizeGrip"));
    // The strip ends in a stretch, so the tabs pack at its start; AddToolPanel inserts each new
    // tab just before this stretch.
    m_tabStrip = new QBoxLayout(QBoxLayout::LeftToRight, m_strip);
    m_tabStrip->setContentsMargins(0, 0, 0, 0);
    m_tabStrip->setSpacing(1);
    m_tabStrip->addStretch(1);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    SetEdge(edge);
    // Installed last, once SetEdge has set the layout; the filter watches only the stack's
    // LayoutRequest events.
    m_stack->installEventFilter(this);
}

bool TToolPanelTab::eventFilter(QObject* watched, QEvent* event)
{
    // A panel that opened before its texts were filled in (at start-up, say) grows to show them once they
    // are, until the user gives it a size of their own. It does not shrink as the texts change, so it
    // does not jump from one record to the next.
    if (watched == m_stack && event->type() == QEvent::LayoutRequest && m_open && m_panelSize == 0)
    {
        // The size across the edge is compared with the contents' wish and only ever raised: with
        // 150 shown and 220 asked, the stack is fixed at 220. The event is always passed on
        // afterwards.
        const int shown = Vertical() ? m_stack->width() : m_stack->height();
        const int asked = PanelSize();
        if (asked > shown)
        {
            if (Vertical())
                m_stack->setFixedWidth(asked);
            else
                m_stack->setFixedHeight(asked);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TToolPanelTab::SetEdge(TToolPanelEdge edge)
{
    m_edge = edge;
    const bool vertical = Vertical();
    // On a left or right edge the tabs run top to bottom and the strip, stack and grip stand side
    // by side; on the top or bottom edge it is the other way round.
    m_tabStrip->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setDirection(vertical ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // On a vertical edge the panel's width changes, so the grip is dragged horizontally.
    static_cast<TSizeGrip*>(m_grip)->SetAxis(vertical ? Qt::Horizontal : Qt::Vertical);
    // The tabs lie along the outer edge; the panel opens inwards from them, its grip innermost.
    const bool outerFirst = edge == TToolPanelEdge::Left || edge == TToolPanelEdge::Top;
    const QList<QWidget*> order =
        outerFirst ? QList<QWidget*>{m_strip, m_stack, m_grip} : QList<QWidget*>{m_grip, m_stack, m_strip};
    // Removing all three before adding them again lets SetEdge be called repeatedly: each call
    // reorders the widgets instead of adding them twice. On the Right edge the grip comes first,
    // leftmost and innermost.
    for (QWidget* widget : order)
        m_layout->removeWidget(widget);
    for (QWidget* widget : order)
        m_layout->addWidget(widget);
    for (Entry& entry : m_entries)
    {
        static_cast<TTabButton*>(entry.tab)->SetSideways(vertical);
        entry.panel->SetOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    }
    // UpdateView fixes only one dimension of the stack, so the old fixed dimension is released
    // here; otherwise a height fixed on the Bottom edge would still hold after a move to the Left
    // edge.
    m_stack->setMinimumSize(0, 0);
    m_stack->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    UpdateView();
}

TToolPanelTab::~TToolPanelTab()
{
    if (!m_layoutKey.isEmpty())
        SaveLayout();
}

void TToolPanelTab::AddToolPanel(TToolPanel* panel)
{
    auto* tab = new TTabButton(this);
    tab->SetSideways(Vertical());
    tab->setText(panel->Caption());
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    // A Tab stop, so the keyboard opens and closes the panel too (Space).
    tab->setFocusPolicy(Qt::TabFocus);
    panel->SetOrientation(Vertical() ? Qt::Vertical : Qt::Horizontal);
    m_stack->addWidget(panel);
    // m_entries.size() is the index just past the existing tabs, which puts the new tab before the
    // trailing stretch.
    m_tabStrip->insertWidget(m_entries.size(), tab);
    m_entries.append({panel, tab, true});
    // Entries are only ever appended, so the index captured for the click handler stays this
    // panel's position.
    const int index = m_entries.size() - 1;
    connect(tab, &QToolButton::clicked, this, [this, index] { TabClicked(index); });
    // The tab is the connection's context, so a caption change retitles this tab for as long as
    // the tab exists.
    connect(panel, &TToolPanel::CaptionChanged, tab, [tab, panel] { tab->setText(panel->Caption()); });
    // The first panel added becomes the active one, but the tab stays closed until SetOpen or a
    // click opens it.
    if (m_active < 0)
        m_active = index;
    UpdateView();
}

QList<TToolPanel*> TToolPanelTab::ToolPanels() const
{
    QList<TToolPanel*> panels;
    for (const Entry& entry : m_entries)
        panels << entry.panel;
    return panels;
}

int TToolPanelTab::IndexOf(const TToolPanel* panel) const
{
    for (int i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries.at(i).panel == panel)
            return i;
    }
    return -1;
}

int TToolPanelTab::FirstVisible() const
{
    for (int i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries.at(i).visible)
            return i;
    }
    return -1;
}

// An unknown panel is ignored. Hiding the active panel closes the tab and makes the first visible
// panel active (or none, -1); showing one when none is active makes it the active panel.
void TToolPanelTab::SetPanelVisible(TToolPanel* panel, bool visible)
{
    const int index = IndexOf(panel);
    if (index < 0)
        return;
    m_entries[index].visible = visible;
    if (!visible && index == m_active)
    {
        m_open = false;
        m_active = FirstVisible();
    }
    if (visible && m_active < 0)
        m_active = index;
    UpdateView();
}

bool TToolPanelTab::PanelVisible(const TToolPanel* panel) const
{
    const int index = IndexOf(panel);
    return index >= 0 && m_entries.at(index).visible;
}

void TToolPanelTab::SetOpen(bool open)
{
    m_open = open;
    UpdateView();
}

// Unknown or hidden panels are ignored; choosing the active panel does not open the tab.
void TToolPanelTab::SetActivePanel(TToolPanel* panel)
{
    const int index = IndexOf(panel);
    if (index < 0 || !m_entries.at(index).visible)
        return;
    m_active = index;
    UpdateView();
}

TToolPanel* TToolPanelTab::ActivePanel() const
{
    return m_active >= 0 ? m_entries.at(m_active).panel : nullptr;
}

void TToolPanelTab::SetPanelSize(int size)
{
    // Any size set counts as the user's own, which stops the event filter's growing; sizes below
    // the minimum are raised, so 10 becomes 40.
    m_panelSize = qMax(size, kMinimumPanelSize);
    UpdateView();
}

int TToolPanelTab::PanelSize() const
{
    if (m_panelSize > 0)
        return m_panelSize;
    // Until the user sizes it, the panel takes the room its contents ask for, every line of them, and a
    // line more across the edge: texts side by side may wrap once more at the width each is given.
    const QSize asked = m_stack->sizeHint();
    // Operator precedence adds the extra line only on the top and bottom edges: a height hint of
    // 180 with a line spacing of 16 gives max(150, 196) = 196, while on a side edge a width hint
    // of 120 gives 150.
    const int line = fontMetrics().lineSpacing();
    return qMax(kDefaultPanelSize, Vertical() ? asked.width() : asked.height() + line);
}

void TToolPanelTab::TabClicked(int index)
{
    // A click on the open panel's tab closes it; a click on any tab while closed, or on another
    // tab, opens that panel. UpdateView then resets every button's checked state, whatever the
    // click toggled.
    if (index == m_active && m_open)
        m_open = false;
    else
    {
        m_active = index;
        m_open = true;
    }
    UpdateView();
}

void TToolPanelTab::DragSize(int delta)
{
    // The grip lies on the inner side: towards the edge makes the panel smaller.
    const bool growsWithDelta = m_edge == TToolPanelEdge::Left || m_edge == TToolPanelEdge::Top;
    // Worked case on the Bottom edge: a size of 200 and a drag of 10 pixels upwards (delta -10)
    // give 210. An unsized panel starts from what its contents ask for, and the drag then fixes
    // that as its size.
    int size = PanelSize() + (growsWithDelta ? delta : -delta);
    if (parentWidget())
    {
        // The form keeps at least kMinimumPanelSize for itself: a parent 600 high caps the panel
        // at 560, and a parent only 60 high still allows 40.
        const int room =
            (Vertical() ? parentWidget()->width() : parentWidget()->height()) - kMinimumPanelSize;
        size = qMin(size, qMax(room, kMinimumPanelSize));
    }
    SetPanelSize(size);
}

void TToolPanelTab::UpdateView()
{
    // An active panel that has since been hidden hands over to the first visible one.
    if (m_active >= 0 && !m_entries.at(m_active).visible)
        m_active = FirstVisible();
    const bool open = m_open && m_active >= 0;
    for (int i = 0; i < m_entries.size(); ++i)
    {
        m_entries[i].tab->setVisible(m_entries.at(i).visible);
        m_entries[i].tab->setChecked(open && i == m_active);
    }
    if (open)
        m_stack->setCurrentWidget(m_entries.at(m_active).panel);
    m_stack->setVisible(open);
    m_grip->setVisible(open);
    // The size is fixed even when the panel is closed, so reopening restores the same size.
    if (Vertical())
        m_stack->setFixedWidth(PanelSize());
    else
        m_stack->setFixedHeight(PanelSize());
    // With every panel hidden the strip goes too; it comes back with the first panel shown again.
    const bool anyShown = FirstVisible() >= 0 || m_entries.isEmpty();
    // The flag records that UpdateView itself hid the tab, so it shows again only a tab it hid,
    // never one its owner hid.
    if (!anyShown && !isHidden())
    {
        m_hiddenForNoPanels = true;
        hide();
    }
    else if (anyShown && m_hiddenForNoPanels)
    {
        m_hiddenForNoPanels = false;
        show();
    }
    emit LayoutChanged();
}

// The size is written as it is, so 0 keeps meaning "not set by the user"; the active name is empty
// when no panel is active. The result is WriteLayout's.
bool TToolPanelTab::SaveLayout() const
{
    if (m_layoutKey.isEmpty())
        return false;
    return WriteLayout(
        m_layoutKey,
        [this](TRegistry& reg)
        {
            reg.WriteBool(kOpen, m_open);
            reg.WriteInteger(kSize, m_panelSize);
            reg.WriteString(kActivePanel, m_active >= 0 ? PanelName(ActivePanel()) : QString());
            for (const Entry& entry : m_entries)
            {
                const QString name = PanelName(entry.panel);
                reg.WriteBool(name + kVisibleSuffix, entry.visible);
                reg.WriteBinaryData(name + kSplitterSuffix, entry.panel->Splitter()->saveState());
            }
        });
}

// Each value read falls back to the current state, so a value missing from the registry leaves
// that part of the layout untouched.
bool TToolPanelTab::LoadLayout()
{
    if (m_layoutKey.isEmpty())
        return false;
    const bool loaded = ReadLayout(m_layoutKey,
                                   [this](const TRegistry& reg)
                                   {
                                       m_open = reg.ReadBool(kOpen, m_open);
                                       // No size kept: the panel keeps taking what its contents ask for.
                                       if (const int size = reg.ReadInteger(kSize, 0); size > 0)
                                           m_panelSize = qMax(size, kMinimumPanelSize);
                                       // The active panel is matched by name; when no panel
                                       // matches, m_active stays as it was, and when several
                                       // match, the last one wins.
                                       const QString active = reg.ReadString(kActivePanel);
                                       for (int i = 0; i < m_entries.size(); ++i)
                                       {
                                           Entry& entry = m_entries[i];
                                           const QString name = PanelName(entry.panel);
                                           entry.visible = reg.ReadBool(name + kVisibleSuffix, entry.visible);
                                           const QByteArray sizes =
                                               reg.ReadBinaryData(name + kSplitterSuffix);
                                           // An empty splitter state is skipped, so the panel's
                                           // splitter keeps its present sizes.
                                           if (!sizes.isEmpty())
                                               entry.panel->Splitter()->restoreState(sizes);
                                           if (name == active)
                                               m_active = i;
                                       }
                                   });
    // Runs whether or not anything was read, which also moves the active panel off one that was
    // loaded as hidden.
    UpdateView();
    return loaded;
}
