#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAbstractEventDispatcher>
#include <QEventLoop>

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
    return QObject::eventFilter(watched, event);
}

void TApplication::Idle()
{
    if (m_inIdle || !m_eventsSinceIdle)
        return;
    m_eventsSinceIdle = false;
    m_inIdle = true;
    if (OnIdle)
        Guarded(OnIdle);
    Guarded([this] { emit ActionsUpdate(); });
    m_inIdle = false;
}

void TApplication::HandleException(std::exception_ptr error)
{
    const auto deliver = [this](const Exception& e)
    {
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
