#include "platform/ui/Application.h"

#include "platform/db/DB.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Screen.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

TApplication* Application = nullptr;

namespace
{

// The standard error box; a box that cannot be shown leaves its text in the log.
void ShowErrorBox(const Exception& error) noexcept
{
    try
    {
        MessageDlg(error.Message(), mtError, mbOK, 0);
    }
    catch (...)
    {
        qWarning("Error box could not be shown: %s", qUtf8Printable(error.Message()));
    }
}

} // namespace

TApplication::TApplication()
{
    Application = this;
    const TLockWatch& watch = TLockWatch::Instance();
    connect(&watch, &TLockWatch::Waiting, this, &TApplication::ShowWaiting);
    connect(&watch, &TLockWatch::Held, this,
            [this](const QStringList&, const QString& text)
            {
                m_heldText = text;
                m_heldSaid = false;
                QTimer::singleShot(0, this, &TApplication::SayHeld);
            });
    connect(&watch, &TLockWatch::Released, this, [this] { m_heldText.clear(); });
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (m_initialized)
        qApp->removeEventFilter(this);
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    // The program ends when its main form closes, not when Qt sees the last window go.
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
            &TApplication::Idle);
}

void TApplication::InsertComponent(QObject* component)
{
    if (!component)
        return;
    for (const QPointer<QObject>& owned : std::as_const(m_components))
    {
        if (owned == component)
            return;
    }
    m_components.append(component);
}

void TApplication::DestroyComponents()
{
    while (!m_components.isEmpty())
    {
        QPointer<QObject> component = m_components.takeLast();
        if (!component)
            continue;
        // A form inside an MDI frame goes with its sub-window, so no empty frame is left behind.
        if (auto* form = qobject_cast<TForm*>(component.data()))
            delete form->WindowWidget();
        else
            delete component.data();
    }
}

void TApplication::AdoptMainForm(TForm* form)
{
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::Run()
{
    if (!m_mainForm || m_terminated)
        return;
    Guarded([this] { m_mainForm->Show(); });
    QEventLoop loop;
    RunLoop(loop);
}

void TApplication::RunLoop(QEventLoop& loop)
{
    if (m_terminated)
        return;
    m_loops.append(&loop);
    loop.exec(QEventLoop::AllEvents);
    m_loops.removeOne(&loop);
}

void TApplication::Terminate()
{
    m_terminated = true;
    for (QEventLoop* loop : std::as_const(m_loops))
        loop->exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever the idle step itself sends does not make the next empty queue a new idle moment.
    if (!m_inIdle)
        m_eventsSinceIdle = true;
    if (event->type() == QEvent::KeyPress && OpenContextMenuByKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Hide)
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            QTimer::singleShot(0, this, [] { ReactivateAfterClose(); });
    return QObject::eventFilter(watched, event);
}

bool TApplication::OpenContextMenuByKey(QObject* watched, const QKeyEvent* key)
{
    // Shift+F10 is the desktop's other key for the context menu: it asks the window for the menu of the
    // control that has the keyboard exactly as the Menu key does, so each opens the same menu in the same
    // place. The key reaches the window first and the control after; it is taken at the control.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F10 || modifiers != Qt::ShiftModifier || !widget)
        return false;
    QWindow* window = widget->window()->windowHandle();
    if (!window)
        return false;
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
    QCoreApplication::sendEvent(window, &menu);
    return true;
}

void TApplication::ReactivateAfterClose()
{
    // A window system without a window manager gives the keyboard to no window once a dialog closes: the
    // window beneath, the dialog still open or else the main form, takes it back, so its keys work again.
    if (QApplication::activeWindow() || QApplication::activePopupWidget())
        return;
    QWidget* beneath = QApplication::activeModalWidget();
    if (!beneath && Application && Application->MainForm())
        beneath = Application->MainForm()->window();
    if (beneath && beneath->isVisible())
        beneath->activateWindow();
}

void TApplication::Idle()
{
    if (m_inIdle || !m_eventsSinceIdle)
        return;
    m_eventsSinceIdle = false;
    // A wait that ended well is over: the input that came meanwhile has been handled.
    TDatabaseSession::TakeWaitedForLock();
    m_inIdle = true;
    // What the idle step reads is done again at the next one.
    if (OnIdle)
        Guarded([this] { QuietWhileHeld(OnIdle); });
    Guarded([this] { QuietWhileHeld([this] { emit ActionsUpdate(); }); });
    m_inIdle = false;
}

void TApplication::ShowWaiting()
{
    if (m_waitShown || Screen->Cursor() == crHourGlass)
        return;
    m_waitShown = true;
    Screen->SetCursor(crHourGlass);
    QTimer::singleShot(0, this,
                       [this]
                       {
                           m_waitShown = false;
                           Screen->SetCursor(crDefault);
                       });
}

QList<std::exception_ptr> TApplication::DeliverHeldUpInput()
{
    m_deliveringInput = true;
    const int wait = TDatabaseSession::LockWait();
    TDatabaseSession::SetLockWait(0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    TDatabaseSession::SetLockWait(wait);
    TDatabaseSession::TakeWaitedForLock();
    m_deliveringInput = false;
    return std::exchange(m_heldErrors, {});
}

void TApplication::SayHeld()
{
    if (m_heldSaid || m_heldText.isEmpty() || m_deliveringInput)
        return;
    const QList<std::exception_ptr> held = DeliverHeldUpInput();
    QStringList shown;
    if (!m_heldSaid && !m_heldText.isEmpty())
        Deliver(std::make_exception_ptr(EDatabaseError(m_heldText)), shown);
    for (const std::exception_ptr& later : held)
        Deliver(later, shown);
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (m_deliveringInput)
    {
        m_heldErrors.append(error);
        return;
    }
    // What the keys typed during a wait run into is shown with this error (once, however often it
    // happened).
    QList<std::exception_ptr> held;
    if (TDatabaseSession::TakeWaitedForLock())
        held = DeliverHeldUpInput();
    QStringList shown;
    Deliver(error, shown);
    for (const std::exception_ptr& later : std::as_const(held))
        Deliver(later, shown);
    // A file found held while the keys were delivered is said now, unless this box said it.
    SayHeld();
}

void TApplication::Deliver(std::exception_ptr error, QStringList& shown)
{
    const auto deliver = [this, &shown](const Exception& e)
    {
        if (shown.contains(e.Message()))
            return;
        shown << e.Message();
        if (!m_heldText.isEmpty() && e.Message().contains(m_heldText))
            m_heldSaid = true;
        if (OnException)
            OnException(e);
        else
            ShowException(e);
    };
    try
    {
        try
        {
            std::rethrow_exception(error);
        }
        catch (const Exception& e)
        {
            deliver(e);
        }
        catch (const std::exception& e)
        {
            deliver(Exception(QString::fromLocal8Bit(e.what())));
        }
        catch (...)
        {
            deliver(Exception(QString()));
        }
    }
    catch (const Exception& e)
    {
        // The handler itself failed: show that failure rather than lose it.
        ShowException(e);
    }
    catch (...)
    {
        ShowException(Exception(QString()));
    }
}

void TApplication::ShowException(const Exception& error)
{
    ShowErrorBox(error);
}

void HandleCurrentException() noexcept
{
    const std::exception_ptr error = std::current_exception();
    if (!error)
        return;
    if (Application)
    {
        Application->HandleException(error);
        return;
    }
    try
    {
        std::rethrow_exception(error);
    }
    catch (const Exception& e)
    {
        ShowErrorBox(e);
    }
    catch (...)
    {
        qWarning("Unhandled exception without an application object");
    }
}

// The lists hold large buffers (a million calls' keys) that are given up and made again with every sort,
// and a print preview holds its pages until it closes. By default the C library serves blocks of up to
// 32 MB from its heap once a block that large was freed, and such memory is seldom given back to the
// system: the program would keep the size of its largest moment. Blocks from 1 MB up are mapped on their
// own instead, and go back to the system when freed.
static int& FixedMapThreshold(int& argc)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return argc;
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(FixedMapThreshold(argc), argv) {}

bool TQtApplication::notify(QObject* receiver, QEvent* event)
{
    try
    {
        return QApplication::notify(receiver, event);
    }
    catch (...)
    {
        HandleCurrentException();
        return false;
    }
}
