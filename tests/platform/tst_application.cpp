/*
 * Tests the application object's lifetime and event handling. It covers which objects CreateForm
 * owns and the order they are freed, which form becomes the main form, how closing the main form
 * or Terminate ends Run and modal loops, when OnIdle fires, and how exceptions from guarded code
 * reach OnException or the standard error box. NamedForm and NamedModule append their names to
 * g_destroyed as they are deleted, and init clears that list and the form counter before each
 * test. Ping posts a bare user event only to make the event queue non-empty.
 */
#include "core/ErrorHandling.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace
{

// Names of destroyed objects in the order they went; shared by all tests and reset by init.
QStringList g_destroyed;

class NamedForm : public TForm
{
public:
    explicit NamedForm(QObject* owner) : TForm(owner)
    {
        // Numbers forms form1, form2 and so on in order of construction, so g_destroyed shows
        // which form was freed when.
        setObjectName(QStringLiteral("form%1").arg(++s_count));
    }
    ~NamedForm() override { g_destroyed << objectName(); }
    static int s_count;
};
int NamedForm::s_count = 0;

class NamedModule : public QObject
{
public:
    explicit NamedModule(QObject*) { setObjectName(QStringLiteral("module")); }
    ~NamedModule() override { g_destroyed << objectName(); }
};

class FailingForm : public TForm
{
public:
    // Throws from its constructor, so a test can see what CreateForm does when a form cannot be
    // built.
    explicit FailingForm(QObject* owner) : TForm(owner) { throw Exception(QStringLiteral("cannot build")); }
};

// An event that only marks the queue busy.
class Ping : public QObject
{
public:
    // A plain QObject target ignores QEvent::User, so the event is delivered and dropped, having
    // only made the queue busy.
    static void Post(QObject* target) { QCoreApplication::postEvent(target, new QEvent(QEvent::User)); }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_destroyed.clear();
        NamedForm::s_count = 0;
    }

    // The expected order is: second, deleted early (form2), then the rest in reverse creation
    // order, third and first, and last the module created before them. The global Application
    // points to the live app and is null again after the app is destroyed.
    void formsAreFreedInReverseOrderOfCreation()
    {
        NamedModule* module = nullptr;
        NamedForm* first = nullptr;
        NamedForm* second = nullptr;
        NamedForm* third = nullptr;
        {
            TApplication app;
            QCOMPARE(Application, &app);
            app.CreateForm(module);
            app.CreateForm(first);
            app.CreateForm(second);
            app.CreateForm(third);
            // The first form, not the first component, is the main form.
            QCOMPARE(app.MainForm(), first);
            QVERIFY(module != nullptr);
            // A form freed early is not freed again.
            delete second;
        }
        QCOMPARE(g_destroyed, QStringList({"form2", "form3", "form1", "module"}));
        QCOMPARE(Application, nullptr);
    }

    void aFormThatFailsToBuildLeavesItsReferenceNull()
    {
        TApplication app;
        // Starts non-null so the test shows that CreateForm writes null on failure. A form that
        // failed to build never becomes the main form; the next one that succeeds does.
        FailingForm* failing = reinterpret_cast<FailingForm*>(0x1);
        QVERIFY_THROWS_EXCEPTION(Exception, app.CreateForm(failing));
        QCOMPARE(failing, nullptr);
        QCOMPARE(app.MainForm(), nullptr);
        NamedForm* next = nullptr;
        app.CreateForm(next);
        QCOMPARE(app.MainForm(), next);
    }

    // A form built with new and the app as its owner is freed with the app but never becomes the
    // main form. The splash is form1 and the main form form2, and the main form is freed first.
    void aFormCreatedDirectlyIsOwnedButNeverTheMainForm()
    {
        {
            TApplication app;
            auto* splash = new NamedForm(&app);
            NamedForm* main = nullptr;
            app.CreateForm(main);
            QCOMPARE(app.MainForm(), main);
            QVERIFY(splash != main);
        }
        QCOMPARE(g_destroyed, QStringList({"form2", "form1"}));
    }

    void closingTheMainFormEndsRun_data()
    {
        QTest::addColumn<bool>("allowClose");
        QTest::newRow("close allowed") << true;
        QTest::newRow("close refused, then terminated") << false;
    }
    // A zero-delay timer closes the main form from inside Run. If OnCloseQuery allows the close,
    // the app terminates; if it refuses, the app keeps running and the timer's handler terminates
    // it. Either way OnCloseQuery must be asked exactly once.
    void closingTheMainFormEndsRun()
    {
        QFETCH(bool, allowClose);
        TApplication app;
        app.Initialize();
        NamedForm* main = nullptr;
        app.CreateForm(main);
        int queries = 0;
        main->OnCloseQuery = [&](bool& canClose)
        {
            ++queries;
            canClose = allowClose;
        };
        bool stillRunningAfterClose = false;
        QTimer closer;
        closer.setSingleShot(true);
        Connect(&closer, &QTimer::timeout, &closer,
                [&]
                {
                    main->Close();
                    stillRunningAfterClose = !app.Terminated();
                    if (stillRunningAfterClose)
                        app.Terminate();
                });
        closer.start(0);
        app.Run();
        QCOMPARE(queries, 1);
        QCOMPARE(stillRunningAfterClose, !allowClose);
        QVERIFY(app.Terminated());
    }

    // Terminate, called from inside a modal loop that runs inside Run, must end that loop with
    // mrCancel, hide the dialog and end Run as well.
    void terminateEndsEveryLoop()
    {
        TApplication app;
        app.Initialize();
        NamedForm* main = nullptr;
        NamedForm* dialog = nullptr;
        app.CreateForm(main);
        app.CreateForm(dialog);
        TModalResult modal = mrNone;
        QTimer opener;
        opener.setSingleShot(true);
        Connect(&opener, &QTimer::timeout, &opener,
                [&] { modal = dialog->RunModalLoop([&](TForm&) { Application->Terminate(); }); });
        opener.start(0);
        app.Run();
        QCOMPARE(modal, mrCancel);
        QVERIFY(!dialog->isVisible());
        // A loop started after the end returns at once.
        QCOMPARE(dialog->RunModalLoop(), mrCancel);
    }

    void idleRunsOnceEachTimeTheQueueRunsEmpty_data()
    {
        QTest::addColumn<bool>("postEvents");
        QTest::addColumn<int>("expectedIdles");
        // Each idle step makes the queue busy once more, three times over: every busy moment gives one more
        // idle step, each followed by the actions' update.
        QTest::newRow("events arrive") << true << 4;
        // A loop woken without anything to handle is still idle: no second step.
        QTest::newRow("bare wake-ups") << false << 1;
    }
    // After its third call OnIdle returns without causing more activity. The trace must alternate
    // "idle" and "actions", with each idle call followed by one ActionsUpdate signal.
    void idleRunsOnceEachTimeTheQueueRunsEmpty()
    {
        QFETCH(bool, postEvents);
        QFETCH(int, expectedIdles);
        TApplication app;
        app.Initialize();
        QObject target;
        QStringList trace;
        int idles = 0;
        app.OnIdle = [&]
        {
            trace << QStringLiteral("idle");
            if (++idles > 3)
                return;
            if (postEvents)
                Ping::Post(&target);
            else
                QAbstractEventDispatcher::instance()->wakeUp();
        };
        connect(&app, &TApplication::ActionsUpdate, &target, [&] { trace << QStringLiteral("actions"); });

        QEventLoop loop;
        QTimer quit;
        quit.setSingleShot(true);
        QObject::connect(&quit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // While the loop waits for this timer nothing happens, so no idle step may run meanwhile.
        quit.start(50);
        // RunLoop runs the given loop with idle handling and returns once the timer quits it.
        app.RunLoop(loop);

        QCOMPARE(idles, expectedIdles);
        QStringList expected;
        for (int i = 0; i < expectedIdles; ++i)
            expected << QStringLiteral("idle") << QStringLiteral("actions");
        QCOMPARE(trace, expected);
    }

    // ProcessMessages handles the pending ping and leaves the queue empty, but must not call
    // OnIdle.
    void processingMessagesIsNoIdleMoment()
    {
        TApplication app;
        app.Initialize();
        int idles = 0;
        app.OnIdle = [&] { ++idles; };
        QObject target;
        Ping::Post(&target);
        app.ProcessMessages();
        QCOMPARE(idles, 0);
    }

    // The first idle call made while the dialog is in its loop ends it with mrOk. RunModalLoop can
    // therefore return only if idle handling runs inside modal loops.
    void idleRunsInsideModalLoops()
    {
        TApplication app;
        app.Initialize();
        NamedForm* dialog = nullptr;
        app.CreateForm(dialog);
        int idles = 0;
        int idlesWhileModal = -1;
        app.OnIdle = [&]
        {
            ++idles;
            if (dialog->InModalLoop() && idlesWhileModal < 0)
            {
                idlesWhileModal = idles;
                dialog->SetModalResult(mrOk);
            }
        };
        QCOMPARE(dialog->RunModalLoop(), mrOk);
        QVERIFY(idlesWhileModal > 0);
    }

    void exceptionsReachTheApplication_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("library exception") << 0 << "Record not found!" << false;
        QTest::newRow("fatal error keeps its kind") << 1 << "Unable to go on" << true;
        QTest::newRow("standard exception") << 2 << "bad thing" << false;
        QTest::newRow("anything else: empty message") << 3 << "" << false;
    }
    // Guarded calls the lambda and passes anything thrown to OnException as an Exception. A
    // library Exception keeps its message, an EFatalError stays detectable by dynamic_cast, a
    // std::runtime_error brings its text, and any other thrown value gives an empty message.
    void exceptionsReachTheApplication()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, fatal);
        auto raise = [&]
        {
            switch (kind)
            {
            case 0:
                throw Exception(message);
            case 1:
                throw EFatalError(message);
            case 2:
                throw std::runtime_error(message.toStdString());
            default:
                throw 42;
            }
        };

        TApplication app;
        QStringList received;
        QList<bool> fatality;
        app.OnException = [&](const Exception& e)
        {
            received << e.Message();
            fatality << (dynamic_cast<const EFatalError*>(&e) != nullptr);
        };
        Guarded(raise);
        QCOMPARE(received, QStringList{message});
        QCOMPARE(fatality, QList<bool>{fatal});

        // Without a handler of the program's, the standard error box shows it.
        app.OnException = nullptr;
        // The error box is recorded as one mtError box that offers only OK.
        ScriptedDialogs dialogs;
        Guarded(raise);
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(dialogs.shown[0].type, mtError);
        QCOMPARE(dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
    }

    // When OnException itself throws, the box shows the handler's message rather than the first
    // exception's.
    void aFailingExceptionHandlerIsShownInstead()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        app.OnException = [](const Exception&) { throw Exception(QStringLiteral("handler broke")); };
        Guarded([] { throw Exception(QStringLiteral("first")); });
        QCOMPARE(dialogs.texts(), QStringList{"handler broke"});
    }

    // Connect accepts handlers with or without the signal's arguments and runs them in connection
    // order. An exception from a handler goes to the error box as with Guarded, after the earlier
    // handler has already run.
    void connectedHandlersRunUnderTheGuard()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        QTimer timer;
        QStringList ran;
        // A handler may take the signal's arguments or none.
        Connect(&timer, &QObject::objectNameChanged, &timer, [&](const QString& name) { ran << name; });
        Connect(&timer, &QObject::objectNameChanged, &timer,
                [&]
                {
                    ran << QStringLiteral("no arguments");
                    throw Exception(QStringLiteral("handler failed"));
                });
        timer.setObjectName(QStringLiteral("renamed"));
        QCOMPARE(ran, QStringList({"renamed", "no arguments"}));
        QCOMPARE(dialogs.texts(), QStringList{"handler failed"});
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
