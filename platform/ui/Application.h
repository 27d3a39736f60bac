#pragma once
// The application object: owns the long-lived forms, runs the message loop, tells the program when the
// queue runs empty and hands it every exception that a handler of ours let through.
#include "platform/db/DB.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QEventLoop;
class QKeyEvent;

class TApplication : public QObject
{
    Q_OBJECT

public:
    // Needs the QApplication to exist; becomes the global `Application` until it is destroyed.
    TApplication();
    // Frees the forms it owns, the last created first.
    ~TApplication() override;

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Starts watching the event queue so that OnIdle runs.
    void Initialize();

    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // Creates a form (or data module) owned by the application and stores it in `reference`; the first form
    // so created becomes the main form. A constructor that throws leaves `reference` null.
    template <class T> void CreateForm(T*& reference)
    {
        reference = nullptr;
        T* instance;
        if constexpr (std::is_constructible_v<T, TApplication*>)
            instance = new T(this);
        else
            instance = new T();
        reference = instance;
        InsertComponent(instance);
        if constexpr (std::is_base_of_v<TForm, T>)
            AdoptMainForm(instance);
    }

    // Takes ownership of a component created directly; it is freed with the forms, in reverse order.
    void InsertComponent(QObject* component);
    // Frees every owned component, the last created first. Components already freed are skipped.
    void DestroyComponents();

    TForm* MainForm() const { return m_mainForm; }

    // Shows the main form and runs the message loop until Terminate or the main form closes.
    void Run();
    // Ends the main loop and every modal loop at their next turn.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Runs the events waiting in the queue and returns; does not count as an idle moment.
    void ProcessMessages();

    // Runs a loop of ours (the main loop or a modal one) so that Terminate can end it; returns at once
    // when the application is already terminating.
    void RunLoop(QEventLoop& loop);

    // Runs once each time the event queue has run empty after something happened, in every loop.
    std::function<void()> OnIdle;
    // Receives every exception that reached the application; without it, the standard error box.
    std::function<void(const Exception&)> OnException;

    // Passes an exception to OnException, or shows it; a non-library exception becomes an Exception.
    void HandleException(std::exception_ptr error);
    // The standard error box.
    void ShowException(const Exception& error);

signals:
    // Emitted right after OnIdle: the actions update their state here.
    void ActionsUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // After a window closed: gives the keyboard back to a window when none holds it.
    static void ReactivateAfterClose();
    // Shift+F10 at a control: opens its context menu as the Menu key does. True when the key was taken.
    static bool OpenContextMenuByKey(QObject* watched, const QKeyEvent* key);

private:
    void AdoptMainForm(TForm* form);
    void Idle();
    // Shows one error, unless one with the same text is among `shown`; adds its text there.
    void Deliver(std::exception_ptr error, QStringList& shown);
    // Keys typed while a statement waited for a locked table file are still in the queue, and a box opened
    // now would block their window: they go where they were typed first, without waiting again for each.
    // Returns what they ran into.
    QList<std::exception_ptr> DeliverHeldUpInput();
    // A statement has been waiting a moment for a locked file: the busy cursor until the program is back in
    // its message loop.
    void ShowWaiting();
    // Says once that another program holds table files, unless a box has said so already.
    void SayHeld();

    QString m_title;
    QList<QPointer<QObject>> m_components;
    QPointer<TForm> m_mainForm;
    QList<QEventLoop*> m_loops;
    bool m_terminated = false;
    bool m_initialized = false;
    bool m_eventsSinceIdle = true;
    bool m_inIdle = false;
    bool m_deliveringInput = false;
    QList<std::exception_ptr> m_heldErrors; // raised while held-up input was delivered
    bool m_waitShown = false;
    // What says that another program holds table files, while it does, and whether it has been shown.
    QString m_heldText;
    bool m_heldSaid = false;
};

// The running application object; null when there is none.
extern TApplication* Application;

// Hands the exception being handled to the application (or shows it when there is none). For catch blocks.
void HandleCurrentException() noexcept;

// Runs a read that the user did not ask for in so many words: a repaint, a move in a list, a keystroke of
// an incremental search, the idle step. While another program holds a table file it needs, it fails at
// once; that has been said once already (and TLockWatch tells when the file is free), so the failure is
// dropped and false returned: the caller does it again once the file is free. Any other failure goes on.
template <class F> bool QuietWhileHeld(F&& read)
{
    const quint64 before = TDatabaseSession::HeldFailures();
    try
    {
        std::forward<F>(read)();
        return true;
    }
    catch (...)
    {
        if (TDatabaseSession::HeldFailures() == before)
            throw;
        return false;
    }
}

// Runs `handler`; an exception it raises goes to the application instead of crossing Qt's event loop.
template <class F> void Guarded(F&& handler) noexcept
{
    try
    {
        std::forward<F>(handler)();
    }
    catch (...)
    {
        HandleCurrentException();
    }
}

namespace GuardedDetail
{
template <class Receiver, class F, class... Args> constexpr bool Callable()
{
    if constexpr (std::is_member_function_pointer_v<F>)
        return std::is_invocable_v<F&, Receiver*, Args...> || std::is_invocable_v<F&, Receiver*>;
    else
        return std::is_invocable_v<F&, Args...> || std::is_invocable_v<F&>;
}

// A slot that calls a handler of ours with the signal's arguments (or none) under the guard.
template <class Receiver, class F> struct Slot
{
    Receiver* receiver;
    F handler;

    template <class... Args>
    requires(Callable<Receiver, F, Args...>()) void operator()(Args&&... args)
    {
        Guarded([&] { Invoke(std::forward<Args>(args)...); });
    }

private:
    template <class... Args> void Invoke(Args&&... args)
    {
        if constexpr (std::is_member_function_pointer_v<F>)
        {
            if constexpr (std::is_invocable_v<F&, Receiver*, Args...>)
                std::invoke(handler, receiver, std::forward<Args>(args)...);
            else
                std::invoke(handler, receiver);
        }
        else if constexpr (std::is_invocable_v<F&, Args...>)
            std::invoke(handler, std::forward<Args>(args)...);
        else
            std::invoke(handler);
    }
};
} // namespace GuardedDetail

// Connects a signal to a handler of ours (a lambda, or a member function of `receiver`) that runs under the
// guard. The handler may take the signal's arguments or none. The connection ends with `receiver`.
template <class Sender, class Signal, class Receiver, class F>
QMetaObject::Connection Connect(const Sender* sender, Signal signal, Receiver* receiver, F handler)
{
    return QObject::connect(sender, signal, receiver,
                            GuardedDetail::Slot<Receiver, F>{receiver, std::move(handler)});
}

// The Qt application of the program: an exception that slipped past every guard still reaches the
// application object rather than unwinding through Qt.
class TQtApplication : public QApplication
{
public:
    TQtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
