#include "platform/ui/Actions.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/LivePointers.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextEdit>

namespace
{

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// What an edit allows at the moment.
struct EditState
{
    bool selection;
    bool readOnly;
    bool empty;
    bool undo;
    bool hidden; // a password edit never gives its text away
};

EditState StateOf(const QLineEdit* edit)
{
    return {edit->hasSelectedText(), edit->isReadOnly(), edit->text().isEmpty(), edit->isUndoAvailable(),
            edit->echoMode() != QLineEdit::Normal};
}

template <class TextEdit> EditState StateOf(const TextEdit* edit)
{
    return {edit->textCursor().hasSelection(), edit->isReadOnly(), edit->document()->isEmpty(),
            edit->document()->isUndoAvailable(), false};
}

bool Allows(const EditState& state, TEditAction::Kind kind)
{
    switch (kind)
    {
    case TEditAction::Cut:
        return state.selection && !state.readOnly && !state.hidden;
    case TEditAction::Copy:
        return state.selection && !state.hidden;
    case TEditAction::Paste:
        return !state.readOnly && ClipboardHasText();
    case TEditAction::SelectAll:
        return !state.empty;
    case TEditAction::Undo:
        return state.undo && !state.readOnly;
    case TEditAction::Delete:
        return state.selection && !state.readOnly;
    }
    return false;
}

void DeleteSelection(QLineEdit* edit)
{
    edit->del();
}

template <class TextEdit> void DeleteSelection(TextEdit* edit)
{
    edit->textCursor().removeSelectedText();
}

template <class Edit> void Run(Edit* edit, TEditAction::Kind kind)
{
    switch (kind)
    {
    case TEditAction::Cut:
        edit->cut();
        break;
    case TEditAction::Copy:
        edit->copy();
        break;
    case TEditAction::Paste:
        edit->paste();
        break;
    case TEditAction::SelectAll:
        edit->selectAll();
        break;
    case TEditAction::Undo:
        edit->undo();
        break;
    case TEditAction::Delete:
        DeleteSelection(edit);
        break;
    }
}

// Calls `visit` with the target as the edit class it is.
template <class Visit> auto VisitEdit(QWidget* target, Visit visit)
{
    if (auto* line = qobject_cast<QLineEdit*>(target))
        return visit(line);
    if (auto* text = qobject_cast<QTextEdit*>(target))
        return visit(text);
    return visit(qobject_cast<QPlainTextEdit*>(target));
}

QList<QMdiSubWindow*> ShownChildren(const QMdiArea* area)
{
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
    {
        if (!sub->isHidden())
            shown.append(sub);
    }
    return shown;
}

// The height of the row of icons that the minimised children take along the area's bottom; 0 without any.
int IconRowHeight(const QMdiArea* area)
{
    int height = 0;
    for (QMdiSubWindow* sub : ShownChildren(area))
    {
        if (sub->isMinimized())
            height = qMax(height, sub->height());
    }
    return height;
}

// Minimised children in rows from the bottom left corner.
void ArrangeIcons(QMdiArea* area)
{
    const QRect space = area->viewport()->rect();
    int x = 0;
    int bottom = space.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* sub : ShownChildren(area))
    {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > space.width())
        {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sub->move(x, bottom - size.height());
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
}

// The shown children that are not minimised.
QList<QMdiSubWindow*> OpenChildren(const QMdiArea* area)
{
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* sub : ShownChildren(area))
    {
        if (!sub->isMinimized())
            open.append(sub);
    }
    return open;
}

// The children that are not minimised, the active one last.
QList<QMdiSubWindow*> OpenChildrenActiveLast(const QMdiArea* area)
{
    QList<QMdiSubWindow*> open = OpenChildren(area);
    if (QMdiSubWindow* active = area->activeSubWindow(); active && open.removeOne(active))
        open.append(active);
    return open;
}

// Children one after the other along the area's height (horizontal tiling) or width (vertical tiling), in
// the space above the icons of minimised children. A child never gets less than its smallest useful size
// (what its layout needs, such as an open detail panel and some rows of its grid): when they do not all
// fit in one line, they go in as many lines side by side as needed, and where even that is too small the
// area scrolls to the rest.
void Tile(QMdiArea* area, Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> tiled = OpenChildren(area);
    if (tiled.isEmpty())
        return;
    // Restored first: the smallest size counts the frame a restored child has.
    QSize smallest(1, 1);
    for (QMdiSubWindow* sub : tiled)
    {
        sub->showNormal();
        smallest = smallest.expandedTo(sub->minimumSizeHint());
    }
    QRect space = area->viewport()->rect();
    space.setBottom(space.bottom() - IconRowHeight(area));
    const bool stacked = orientation == Qt::Horizontal;
    const int along = stacked ? space.height() : space.width();
    const int across = stacked ? space.width() : space.height();
    const int smallestAlong = stacked ? smallest.height() : smallest.width();
    const int smallestAcross = stacked ? smallest.width() : smallest.height();
    const int count = int(tiled.size());
    const int perLine = qBound(1, along / smallestAlong, count);
    const int lines = (count + perLine - 1) / perLine;
    int index = 0;
    for (int line = 0; line < lines; ++line)
    {
        // The children share the lines evenly; the first lines take one more where they do not divide.
        const int inLine = count / lines + (line < count % lines ? 1 : 0);
        const int acrossFrom = qMax(across * line / lines, smallestAcross * line);
        const int acrossSize = qMax(across * (line + 1) / lines - across * line / lines, smallestAcross);
        for (int i = 0; i < inLine; ++i, ++index)
        {
            const int from = qMax(along * i / inLine, smallestAlong * i);
            const int size = qMax(along * (i + 1) / inLine - along * i / inLine, smallestAlong);
            const QRect place = stacked ? QRect(acrossFrom, from, acrossSize, size)
                                        : QRect(from, acrossFrom, size, acrossSize);
            tiled[index]->setGeometry(place.translated(space.topLeft()));
        }
    }
    ArrangeIcons(area);
}

// Children restored and stacked from the top left, each a title bar's height further down and to the
// right, the active one in front; each takes most of the area above the icons of minimised children.
void CascadeChildren(QMdiArea* area)
{
    const QList<QMdiSubWindow*> open = OpenChildrenActiveLast(area);
    if (open.isEmpty())
        return;
    QRect space = area->viewport()->rect();
    space.setBottom(space.bottom() - IconRowHeight(area));
    for (QMdiSubWindow* sub : open)
        sub->showNormal();
    const int step = qMax(1, open.first()->contentsMargins().top());
    const int count = int(open.size());
    for (int i = 0; i < count; ++i)
    {
        QMdiSubWindow* sub = open[i];
        const QSize size =
            QSize(space.width() * 3 / 4, space.height() * 3 / 4).expandedTo(sub->minimumSizeHint());
        // Past the area's right or bottom edge, the stack starts again from the top left.
        QPoint place = space.topLeft() + QPoint(i * step, i * step);
        if (place.x() + size.width() > space.right() + 1 || place.y() + size.height() > space.bottom() + 1)
            place = space.topLeft() + QPoint((i % 4) * step, (i % 4) * step);
        sub->setGeometry(QRect(place, size));
        sub->raise();
    }
    ArrangeIcons(area);
}

// Every child minimised, its icon in the row along the area's bottom.
void MinimizeChildren(QMdiArea* area)
{
    // Minimising a child makes it the active one for a moment; the area would maximise it again because
    // the child active before it was maximised.
    const bool keepsStates = area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    const auto restore = qScopeGuard(
        [area, keepsStates] { area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keepsStates); });
    // The child the user had in front stays the active one: the commands that act on it follow it.
    QMdiSubWindow* const active = area->activeSubWindow();
    for (QMdiSubWindow* sub : area->subWindowList())
        sub->showMinimized();
    if (active)
        area->setActiveSubWindow(active);
    ArrangeIcons(area);
}

} // namespace

TImageList::TImageList(QObject* parent) : QObject(parent) {}

int TImageList::Add(const QIcon& icon)
{
    m_icons.append(icon);
    return int(m_icons.size()) - 1;
}

QIcon TImageList::Icon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : QIcon();
}

TAction::TAction(const QString& caption, QWidget* owner) : QAction(caption, owner), m_owner(owner)
{
    // Hints never reach the status bar.
    setStatusTip(QString());
    // A choice from a menu, a button or a shortcut runs the action the way Execute does.
    connect(this, &QAction::triggered, this, &TAction::Triggered);
    if (Application)
        connect(Application, &TApplication::ActionsUpdate, this, &TAction::IdleUpdate);
}

TAction::~TAction() = default;

void TAction::SetCaption(const QString& caption)
{
    setText(m_shortCutText.isEmpty() ? caption : caption + QLatin1Char('\t') + m_shortCutText);
}

void TAction::SetShortCutText(const QString& keys)
{
    const QString caption = Caption();
    m_shortCutText = keys;
    SetCaption(caption);
}

void TAction::SetHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(hint.section(QLatin1Char('|'), 0, 0));
}

void TAction::SetImageIndex(int index)
{
    m_imageIndex = index;
    TImageList* images = m_list ? m_list->Images() : nullptr;
    setIcon(images ? images->Icon(index) : QIcon());
}

void TAction::SetChecked(bool checked)
{
    m_checked = checked;
    ApplyCheckable();
}

void TAction::SetAutoCheck(bool autoCheck)
{
    m_autoCheck = autoCheck;
    ApplyCheckable();
}

void TAction::ApplyCheckable()
{
    // A check mark shows only on a checkable action, but only auto-check actions turn it over themselves.
    if (m_checked || m_autoCheck)
        setCheckable(true);
    setChecked(m_checked);
    if (!m_checked && !m_autoCheck)
        setCheckable(false);
}

void TAction::Update()
{
    if (OnUpdate)
        OnUpdate(this);
}

bool TAction::Execute()
{
    Update();
    if (!isEnabled())
        return false;
    if (m_autoCheck)
        SetChecked(!m_checked);
    return ExecuteTarget();
}

bool TAction::ExecuteTarget()
{
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

bool TAction::event(QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QAction::event(event);
    m_inShortCut = true;
    const auto reset = qScopeGuard([this] { m_inShortCut = false; });
    return QAction::event(event);
}

void TAction::Triggered()
{
    // Qt has turned a checkable action's mark over already; Execute decides that.
    if (isChecked() != m_checked)
        setChecked(m_checked);
    Guarded([this] { Execute(); });
}

void TAction::IdleUpdate()
{
    // A window that is not on the screen has nothing to show its commands on.
    if (m_owner && !m_owner->isVisible())
        return;
    Guarded([this] { Update(); });
}

void TAction::UpdateBeforeShow(QMenu* menu)
{
    Connect(menu, &QMenu::aboutToShow, menu,
            [menu]
            {
                for (QAction* action : menu->actions())
                {
                    if (auto* own = qobject_cast<TAction*>(action))
                        own->Update();
                }
            });
    for (QAction* action : menu->actions())
    {
        if (QMenu* sub = action->menu())
            UpdateBeforeShow(sub);
    }
}

TEditAction::TEditAction(const QString& caption, QWidget* owner, Kind kind)
    : TAction(caption, owner), m_kind(kind)
{
}

QWidget* TEditAction::Target()
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    return nullptr;
}

void TEditAction::Update()
{
    QWidget* target = Target();
    setEnabled(target &&
               VisitEdit(target, [this](const auto* edit) { return Allows(StateOf(edit), m_kind); }));
}

bool TEditAction::ExecuteTarget()
{
    QWidget* target = Target();
    if (!target)
        return false;
    VisitEdit(target, [this](auto* edit) { Run(edit, m_kind); });
    return true;
}

TWindowAction::TWindowAction(const QString& caption, QWidget* owner, Kind kind, QMdiArea* area)
    : TAction(caption, owner), m_kind(kind), m_area(area)
{
    // Enabled by the update once there are child windows.
    setEnabled(false);
}

QMdiArea* TWindowAction::Area() const
{
    if (m_area)
        return m_area;
    return Application && Application->MainForm() ? Application->MainForm()->MDIArea() : nullptr;
}

void TWindowAction::Update()
{
    const QMdiArea* area = Area();
    setEnabled(area && !area->subWindowList().isEmpty());
}

bool TWindowAction::ExecuteTarget()
{
    QMdiArea* area = Area();
    if (!area)
        return false;
    switch (m_kind)
    {
    case TileHorizontal:
        Tile(area, Qt::Horizontal);
        break;
    case TileVertical:
        Tile(area, Qt::Vertical);
        break;
    case Cascade:
        CascadeChildren(area);
        break;
    case MinimizeAll:
        MinimizeChildren(area);
        break;
    case Arrange:
        ArrangeIcons(area);
        break;
    }
    return true;
}

TActionList::TActionList(QWidget* owner) : QObject(owner), m_owner(owner)
{
    qApp->installEventFilter(this);
}

TActionList::~TActionList()
{
    qApp->removeEventFilter(this);
}

void TActionList::SetImages(TImageList* images)
{
    m_images = images;
    for (TAction* action : Actions())
        action->SetImageIndex(action->ImageIndex());
}

TAction* TActionList::Add(TAction* action, const QString& name)
{
    action->setObjectName(name);
    if (m_actions.contains(action))
        return action;
    action->m_list = this;
    m_actions.append(action);
    if (m_owner)
        m_owner->addAction(action);
    action->SetImageIndex(action->ImageIndex());
    return action;
}

QList<TAction*> TActionList::Actions() const
{
    return LiveObjects(m_actions);
}

TAction* TActionList::Find(const QString& name) const
{
    for (TAction* action : Actions())
    {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

bool TActionList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    // The focused control does not see the key: the action's shortcut takes it.
    return ClaimsShortCut(watched, QKeySequence(pressed)) || QObject::eventFilter(watched, event);
}

bool TActionList::ClaimsShortCut(QObject* focus, const QKeySequence& key)
{
    const auto* widget = qobject_cast<QWidget*>(focus);
    if (!widget || !m_owner || widget->window() != m_owner->window())
        return false;
    bool claimed = false;
    for (TAction* action : Actions())
    {
        if (!action->shortcuts().contains(key))
            continue;
        // The shortcut runs the action as it stands now, not as the last idle moment left it.
        Guarded([action] { action->Update(); });
        claimed = claimed || (action->isEnabled() && action->isVisible());
    }
    return claimed;
}
