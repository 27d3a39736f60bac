#include "platform/ui/Forms.h"

#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace
{

const char* const kModalResultProperty = "modalResult";
const char* const kCancelProperty = "cancel";
const char* const kWiredProperty = "brenwickModalResultWired";

TForm* FormOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
    {
        if (auto* form = qobject_cast<TForm*>(w))
            return form;
    }
    return nullptr;
}

void WireButton(QAbstractButton* button)
{
    if (button->property(kWiredProperty).toBool())
        return;
    button->setProperty(kWiredProperty, true);
    Connect(button, &QAbstractButton::clicked, button,
            [button]
            {
                const TModalResult result = button->property(kModalResultProperty).toInt();
                if (result == mrNone)
                    return;
                if (TForm* form = FormOf(button))
                    form->SetModalResult(result);
            });
}

// Buttons of nested forms belong to those forms.
bool BelongsTo(const QWidget* widget, const TForm* form)
{
    return FormOf(const_cast<QWidget*>(widget)) == form;
}

// A window just shown reaches the screen only once the window system has placed it; until then nothing
// drawn into it is seen. Waits for that, within a bound, letting no user input through meanwhile.
void WaitUntilExposed(QWindow* window)
{
    constexpr int kExposeWaitMs = 1000;
    if (!window)
        return;
    const QDeadlineTimer deadline(kExposeWaitMs);
    while (!window->isExposed() && !deadline.hasExpired())
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!window->isExposed())
            QThread::msleep(5);
    }
}

} // namespace

// Activation of MDI children follows the area's current sub-window. The area reports "none active" whenever
// its window loses the focus; that is not a change of the current child, so it is ignored.
class TMDIActivation : public QObject
{
public:
    static void Watch(QMdiArea* area)
    {
        if (!Of(area))
            area->setProperty(kProperty, QVariant::fromValue<QObject*>(new TMDIActivation(area)));
    }

    // A form going away is no longer the current child, and is told nothing more.
    static void Forget(QMdiArea* area, TForm* form)
    {
        if (TMDIActivation* activation = area ? Of(area) : nullptr;
            activation && activation->m_current == form)
            activation->m_current = nullptr;
    }

private:
    static constexpr const char* kProperty = "brenwickMdiActivation";

    static TMDIActivation* Of(QMdiArea* area)
    {
        return static_cast<TMDIActivation*>(area->property(kProperty).value<QObject*>());
    }

    explicit TMDIActivation(QMdiArea* area) : QObject(area), m_area(area)
    {
        connect(area, &QMdiArea::subWindowActivated, this, &TMDIActivation::Activated);
    }

    void Activated(QMdiSubWindow* subWindow)
    {
        TForm* form = subWindow ? qobject_cast<TForm*>(subWindow->widget()) : nullptr;
        if (!subWindow && !m_area->subWindowList().isEmpty() && !m_area->window()->isActiveWindow())
            return;
        if (form == m_current)
            return;
        if (TForm* previous = m_current)
            Guarded([previous] { previous->DoDeactivate(); });
        m_current = form;
        if (form)
            Guarded([form] { form->DoActivate(); });
    }

    QMdiArea* m_area;
    QPointer<TForm> m_current;
};

// Maximised, an MDI child fills the frame's work area with nothing around it, as if its frame had gone into
// the main window's. In every other state it keeps its frame: it can be moved, sized and maximised again,
// and minimised it leaves an icon to restore it from.
class TMDIFrame : public QObject
{
public:
    static void Watch(QMdiSubWindow* subWindow)
    {
        auto* frame = new TMDIFrame(subWindow);
        connect(subWindow, &QMdiSubWindow::windowStateChanged, frame, [frame] { frame->Follow(); });
        frame->Follow();
    }

private:
    explicit TMDIFrame(QMdiSubWindow* subWindow) : QObject(subWindow), m_subWindow(subWindow) {}

    void Follow()
    {
        const Qt::WindowStates state = m_subWindow->windowState();
        const bool frameless = state.testFlag(Qt::WindowMaximized) && !state.testFlag(Qt::WindowMinimized);
        if (m_subWindow->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
            return;
        const QRect before = m_subWindow->geometry();
        m_subWindow->setWindowFlag(Qt::FramelessWindowHint, frameless);
        // The area has just lined the icon up along its bottom by its height without the frame.
        if (state.testFlag(Qt::WindowMinimized))
            m_subWindow->move(before.left(), before.bottom() + 1 - m_subWindow->height());
    }

    QMdiSubWindow* m_subWindow;
};

TForm::TForm(QObject* owner) : QWidget(qobject_cast<QWidget*>(owner), Qt::Window)
{
    if (auto* application = qobject_cast<TApplication*>(owner))
        application->InsertComponent(this);
}

TForm::~TForm()
{
    TMDIActivation::Forget(m_mdiArea, this);
}

void TForm::Show()
{
    PlaceOnShow();
    m_showSeen = false;
    {
        m_inShow = true;
        const auto reset = qScopeGuard([this] { m_inShow = false; });
        QWidget::show();
        if (m_subWindow)
            m_subWindow->show();
    }
    if (!m_showSeen)
        return;
    m_showSeen = false;
    DoShow();
    Shown();
    KeepPlacedCentre();
}

void TForm::KeepPlacedCentre()
{
    // What the form fills in as it is shown may make it larger; it stays centred where it was placed.
    if (m_placedCentre.isNull() || !isWindow())
        return;
    if (QLayout* own = layout())
        own->activate();
    QRect placed = frameGeometry();
    placed.moveCenter(m_placedCentre);
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void TForm::Hide()
{
    WindowWidget()->hide();
}

void TForm::Close()
{
    if (m_modalLoop)
    {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = m_formStyle == fsMDIChild ? caMinimize : caHide;
    if (OnClose)
        OnClose(action);
    if (action == caNone)
        return;
    if (Application && Application->MainForm() == this)
    {
        Application->Terminate();
        return;
    }
    switch (action)
    {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    case caNone:
        break;
    }
}

bool TForm::CloseQuery()
{
    // A frame may close only when every one of its MDI children agrees.
    if (QMdiArea* area = MDIArea())
    {
        for (QMdiSubWindow* sub : area->subWindowList())
        {
            if (auto* child = qobject_cast<TForm*>(sub->widget()); child && !child->CloseQuery())
                return false;
        }
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    return canClose;
}

void TForm::Release()
{
    WindowWidget()->deleteLater();
}

void TForm::BringToFront()
{
    if (m_subWindow)
    {
        // A minimised child in front would still show nothing of itself: it is restored first.
        if (m_subWindow->isMinimized())
            m_subWindow->showNormal();
        if (QMdiArea* area = m_subWindow->mdiArea())
        {
            if (m_subWindow->isHidden())
                m_subWindow->show();
            area->setActiveSubWindow(m_subWindow);
        }
        m_subWindow->raise();
        return;
    }
    raise();
    activateWindow();
}

void TForm::Repaint()
{
    QWidget* window = WindowWidget();
    if (window->isWindow() && window->isVisible())
        WaitUntilExposed(window->windowHandle());
    window->repaint();
}

TModalResult TForm::ShowModal()
{
    return DialogHost().ShowModal(*this);
}

TModalResult TForm::RunModalLoop(const std::function<void(TForm&)>& whileShown)
{
    if (m_modalLoop || isVisible())
        throw Exception(QStringLiteral("Cannot make a visible window modal"));
    QPointer<TForm> self(this);
    QEventLoop loop;
    m_modalResult = mrNone;
    m_modalLoop = &loop;
    m_modalEnding = false;
    // The loop about to run is one level deeper than the current one.
    m_modalLoopLevel = QThread::currentThread()->loopLevel() + 1;
    const auto cleanup = qScopeGuard(
        [this, self]
        {
            if (!self)
                return;
            m_modalLoop = nullptr;
            m_modalEnding = false;
            hide();
            setWindowModality(Qt::NonModal);
        });
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (whileShown)
    {
        QMetaObject::invokeMethod(
            this,
            [this, whileShown]
            {
                Guarded([&] { whileShown(*this); });
                QMetaObject::invokeMethod(
                    this, [this] { FinishScriptedModal(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    if (Application)
        Application->RunLoop(loop);
    else
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    // A loop ended by the application's end has no result of its own.
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void TForm::FinishScriptedModal()
{
    if (!m_modalLoop || m_modalEnding)
        return;
    Guarded([this] { Close(); });
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            if (!m_modalLoop || m_modalEnding)
                return;
            m_modalResult = mrCancel;
            EndModalLoop();
        },
        Qt::QueuedConnection);
}

void TForm::SetModalResult(TModalResult result)
{
    if (m_modalEnding)
        return;
    m_modalResult = result;
    if (!m_modalLoop || result == mrNone)
        return;
    // Like the class library, the loop looks at the result once the current handler has finished, so the
    // handler may still take it back.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { CheckModalEnd(); }); }, Qt::QueuedConnection);
}

void TForm::CheckModalEnd()
{
    if (!m_modalLoop || m_modalEnding || m_modalResult == mrNone)
        return;
    // Queued work also runs inside a loop that a handler of this form opened itself, such as the message
    // box of a failed check: the handler has not finished yet and may still take the result back. The
    // result is looked at only from the form's own loop.
    if (QThread::currentThread()->loopLevel() > m_modalLoopLevel)
    {
        constexpr int kRecheckMs = 20;
        QTimer::singleShot(kRecheckMs, this, [this] { Guarded([this] { CheckModalEnd(); }); });
        return;
    }
    TCloseAction action = caNone;
    try
    {
        if (CloseQuery())
        {
            action = caHide;
            if (OnClose)
                OnClose(action);
        }
    }
    catch (...)
    {
        m_modalResult = mrNone;
        throw;
    }
    if (action == caNone)
    {
        m_modalResult = mrNone;
        return;
    }
    if (action == caFree)
        Release();
    EndModalLoop();
}

void TForm::EndModalLoop()
{
    m_modalEnding = true;
    m_modalLoop->exit(0);
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == m_formStyle)
        return;
    if (style != fsMDIChild)
    {
        m_formStyle = style;
        return;
    }
    QMdiArea* area = Application && Application->MainForm() ? Application->MainForm()->MDIArea() : nullptr;
    if (!area)
        throw Exception(QStringLiteral("Cannot create form. No MDI forms are currently active"));
    m_formStyle = fsMDIChild;
    TMDIActivation::Watch(area);
    // Children laid out beyond the area's edges (tiles that would be too small to use otherwise) are
    // reached by scrolling it.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea = area;
    m_subWindow = area->addSubWindow(this);
    m_subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    TMDIFrame::Watch(m_subWindow);
    Show();
}

QWidget* TForm::WindowWidget()
{
    if (m_subWindow)
        return m_subWindow;
    return this;
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates state = m_subWindow ? m_subWindow->windowState() : windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    QWidget* window = WindowWidget();
    switch (state)
    {
    case wsNormal:
        window->showNormal();
        break;
    case wsMinimized:
        window->showMinimized();
        break;
    case wsMaximized:
        window->showMaximized();
        break;
    }
}

void TForm::SetButtonModalResult(QAbstractButton* button, TModalResult result)
{
    button->setProperty(kModalResultProperty, result);
    WireButton(button);
}

void TForm::SetCancelButton(QAbstractButton* button, bool cancel)
{
    button->setProperty(kCancelProperty, cancel);
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    WireModalResultButtons();
    if (m_inShow)
    {
        m_showSeen = true;
        return;
    }
    Guarded([this] { DoShow(); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // Closing is ours to decide: the form hides itself when it may close.
    event->ignore();
    Guarded([this] { Close(); });
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (plain && (enter || event->key() == Qt::Key_Escape))
    {
        if (QAbstractButton* button = FindButton(!enter))
        {
            button->click();
            return;
        }
        // A dialog without a cancel button still takes Escape as its close box: Cancel.
        if (!enter && (m_modalLoop || (isWindow() && windowType() == Qt::Dialog)))
        {
            Close();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton* TForm::FindButton(bool cancel) const
{
    auto usable = [this](QAbstractButton* b)
    { return b->isVisible() && b->isEnabled() && BelongsTo(b, this); };
    if (!cancel)
    {
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && usable(focused))
            return focused;
    }
    const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
    {
        if (!usable(button))
            continue;
        if (cancel && button->property(kCancelProperty).toBool())
            return button;
        auto* push = qobject_cast<QPushButton*>(button);
        if (!cancel && push && push->isDefault())
            return button;
    }
    return nullptr;
}

namespace
{

bool IsTabStop(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

// The first Tab stop of the frame after (or before) the MDI area, outside it; null when there is none.
QWidget* TabStopBeside(QMdiArea* area, bool next)
{
    QWidget* frame = area->window();
    for (QWidget* w = next ? area->nextInFocusChain() : area->previousInFocusChain(); w && w != area;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain())
    {
        if (w->window() == frame && !area->isAncestorOf(w) && IsTabStop(w))
            return w;
    }
    return nullptr;
}

} // namespace

QList<QWidget*> TabStops(QWidget* within)
{
    QList<QWidget*> stops;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain())
    {
        if (within->isAncestorOf(w) && IsTabStop(w))
            stops.append(w);
    }
    return stops;
}

bool TForm::focusNextPrevChild(bool next)
{
    if (m_formStyle == fsMDIChild && m_mdiArea)
    {
        const QList<QWidget*> stops = TabStops(this);
        QWidget* focus = QApplication::focusWidget();
        const bool atEnd = !stops.isEmpty() && focus == (next ? stops.last() : stops.first());
        if (QWidget* beside = atEnd ? TabStopBeside(m_mdiArea, next) : nullptr)
        {
            beside->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || m_formStyle == fsMDIChild || !isWindow())
        return;
    const bool active = isActiveWindow();
    if (active == m_active)
        return;
    if (active)
        Guarded([this] { DoActivate(); });
    else
        Guarded([this] { DoDeactivate(); });
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow();
}

void TForm::DoActivate()
{
    m_active = true;
    if (OnActivate)
        OnActivate();
}

void TForm::DoDeactivate()
{
    m_active = false;
    if (OnDeactivate)
        OnDeactivate();
}

void TForm::PlaceOnShow()
{
    if (m_formStyle == fsMDIChild)
        return;
    // Centred at the size it will show with: the size its contents ask for when the program never sized it,
    // and never smaller than its layout allows.
    ensurePolished();
    if (QLayout* own = layout())
        own->activate();
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    else
        resize(size().expandedTo(minimumSizeHint()));
    QRect area;
    if (m_position == poScreenCenter && screen())
    {
        if (m_placed)
            return;
        area = screen()->availableGeometry();
    }
    else if (m_position == poOwnerFormCenter && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (m_position == poMainFormCenter || m_position == poOwnerFormCenter)
    {
        // Centred on the window that opens it: the dialog in front when one is (an editor opened from an
        // editor), else the main window; each time it is shown, since the main window may have moved.
        QWidget* opener = QApplication::activeModalWidget();
        if (!opener || opener == this)
            opener = Application ? Application->MainForm() : nullptr;
        if (opener && opener != this && opener->isVisible())
            area = opener->frameGeometry();
    }
    m_placed = true;
    m_placedCentre = QPoint();
    if (!area.isValid())
        return;
    QRect placed(QPoint(), frameGeometry().size());
    placed.moveCenter(area.center());
    // Never past the screen's edges: a dialog taller than the space below a small main window stays whole.
    const QScreen* target = QGuiApplication::screenAt(area.center());
    if (!target)
        target = screen();
    if (target)
    {
        const QRect available = target->availableGeometry();
        placed.moveRight(qMin(placed.right(), available.right()));
        placed.moveBottom(qMin(placed.bottom(), available.bottom()));
        placed.moveLeft(qMax(placed.left(), available.left()));
        placed.moveTop(qMax(placed.top(), available.top()));
    }
    move(placed.topLeft());
    m_placedCentre = placed.center();
}

void TForm::WireModalResultButtons()
{
    const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
    {
        if (button->property(kModalResultProperty).isValid())
            WireButton(button);
    }
}

TRedrawLock::TRedrawLock(QWidget* widget) : m_widget(widget)
{
    if (m_widget)
        m_widget->setUpdatesEnabled(false);
}

TRedrawLock::~TRedrawLock()
{
    if (!m_widget)
        return;
    m_widget->setUpdatesEnabled(true);
    m_widget->update();
}

int TitleBarWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const int button = qMax(QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
    constexpr int kEdges = 2 * 8;
    return QFontMetrics(font).horizontalAdvance(caption) + 4 * button + kEdges;
}
