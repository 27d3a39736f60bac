/*
 * Tests the core services: line lists and their copies, formatted error and information boxes
 * recorded by scripted dialogs, exceptions that carry their message, the debug-trace listener
 * hook, observer notification order, and the program and data folders chosen from environment
 * variables.
 */
#include "core/Debugctrl.h"
#include "core/ErrorHandling.h"
#include "core/UAbstract.h"
#include "core/UFiles.h"
#include "core/UStrings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QtTest>

using UStrings::ListStr;

class TestServices : public QObject
{
    Q_OBJECT

private slots:
    void listStrSplitsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("textForm");
        QTest::newRow("crlf ended") << "xNew\r\nxBusy\r\n"
                                    << QStringList{"xNew", "xBusy"} << "xNew\r\nxBusy\r\n";
        // Text ends every line, including the last, with CR LF.
        QTest::newRow("no final break") << "a\r\nb" << QStringList{"a", "b"} << "a\r\nb\r\n";
        // A lone CR and a lone LF each end a line.
        QTest::newRow("lone cr and lf") << "a\rb\nc" << QStringList{"a", "b", "c"} << "a\r\nb\r\nc\r\n";
        QTest::newRow("empty line kept") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"} << "a\r\n\r\nb\r\n";
        // An empty text gives no lines and an empty Text.
        QTest::newRow("empty") << "" << QStringList{} << "";
        // LF followed by CR is two breaks, unlike CR LF, so an empty line appears between a and b.
        QTest::newRow("lf cr is two breaks") << "a\n\rb" << QStringList{"a", "", "b"} << "a\r\n\r\nb\r\n";
    }
    void listStrSplitsLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, textForm);
        const ListStr list(text);
        QCOMPARE(list.Strings(), lines);
        QCOMPARE(list.Text(), textForm);
    }

    void listStrCopiesAreIndependent()
    {
        ListStr original("one\r\n");
        ListStr copy(original);
        // Adding to the copy leaves the original with its single line; assignment below behaves
        // the same way.
        copy.Add("two");
        QCOMPARE(original.Strings().size(), 1);
        QCOMPARE(copy.Text(), QString("one\r\ntwo\r\n"));
        ListStr assigned;
        assigned = copy;
        assigned.Add("three");
        QCOMPARE(copy.Strings().size(), 2);
    }

    void showErrorFormatsIntoAnErrorBox()
    {
        // The scripted dialogs record each message box instead of showing it.
        ScriptedDialogs dialogs;
        // The arguments are formatted printf-style into the message text.
        ShowError("Error Loading Ostrel.dll: Code = %d", 126);
        ShowInfo("Export complete.\r\n%d records exported", 7);
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown[0].text, QString("Error Loading Ostrel.dll: Code = 126"));
        QCOMPARE(dialogs.shown[0].type, mtError);
        QCOMPARE(dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
        QCOMPARE(dialogs.shown[1].text, QString("Export complete.\r\n7 records exported"));
        QCOMPARE(dialogs.shown[1].type, mtInformation);
    }

    void formattedValuesAreNeverFormats()
    {
        // A value holding format directives is copied as it stands, and long texts are not cut.
        const QString hostile = QStringLiteral("%s%n%d ") + QString(3000, QLatin1Char('x'));
        try
        {
            // The text is passed as a %s argument, so its directives must appear literally, and
            // all 3000 x's must remain.
            ThrowError("Error during close:\r\n\r\n%s", hostile.toUtf8().constData());
            QFAIL("ThrowError returned");
        }
        catch (const Exception& e)
        {
            QCOMPARE(e.Message(), "Error during close:\r\n\r\n" + hostile);
        }
    }

    void fatalErrorIsAnException()
    {
        try
        {
            throw EFatalError("gone");
        }
        catch (const Exception& e)
        {
            QCOMPARE(e.Message(), QString("gone"));
            // EFatalError is caught through its Exception base.
            QVERIFY(dynamic_cast<const EFatalError*>(&e));
        }
    }

    void debugTraceReachesListener()
    {
        QStringList seen;
        // SetDebugTraceListener returns the listener it replaces. That listener is put back
        // afterwards, so the second trace does not reach this one.
        const DebugTraceListener old = SetDebugTraceListener(
            [&](const QString& u, const QString& f, const QString& m) { seen << u + "|" + f + "|" + m; });
        DebugTrace("FMain", "TfrmMain::ExecEditor", "Null Editor Specified");
        SetDebugTraceListener(old);
        DebugTrace("FMain", "ignored", "ignored");
        QCOMPARE(seen, QStringList{"FMain|TfrmMain::ExecEditor|Null Editor Specified"});
    }

    void observersAreToldInAttachOrder()
    {
        struct Recorder : UAbstract::IObserver
        {
            Recorder(QStringList* l, const QString& n) : log(l), name(n) {}
            QStringList* log;
            QString name;
            UAbstract::IObservableSubject* lastSubject = nullptr;
            void Update(UAbstract::IObservableSubject* s) override
            {
                *log << name;
                lastSubject = s;
            }
        };
        QStringList log;
        Recorder a(&log, "a"), b(&log, "b");
        UAbstract::TObservableSubject subject;
        // Notify with no observers calls nothing.
        subject.Notify();
        QVERIFY(log.isEmpty());
        subject.Attach(&a);
        subject.Attach(&b);
        // Attaching a twice keeps both entries, so a is told twice, in attach order.
        subject.Attach(&a);
        subject.Notify();
        QCOMPARE(log, (QStringList{"a", "b", "a"}));
        QCOMPARE(a.lastSubject, static_cast<UAbstract::IObservableSubject*>(&subject));
        log.clear();
        subject.Detach(&a);
        subject.Detach(&a);
        // After two Detach calls for a, only b is told.
        subject.Notify();
        QCOMPARE(log, QStringList{"b"});
    }

    void appPathFollowsProgramHome()
    {
        // While the folder object lives, AppPath resolves to its folder.
        TempProgramFolder folder;
        const QString path = UFiles::AppPath();
        // AppPath ends in exactly one slash.
        QVERIFY(path.endsWith('/'));
        QVERIFY(!path.endsWith("//"));
        QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
        // A trailing slash in the program-home variable does not double the final slash.
        qputenv("BRENWICK_HOME", (folder.path() + "/").toUtf8());
        QVERIFY(!UFiles::AppPath().endsWith("//"));
        // PathStr keeps a path that already ends in a slash unchanged.
        QCOMPARE(UFiles::PathStr(path).Str(), path);
    }

    // The shop's data lives in the user's data folder, so it survives a clean build or a new install;
    // the program home, when given, holds everything.
    void dataPathFollowsTheUsersDataFolder()
    {
        TempProgramFolder folder;
        // With a program home set, the data folder is the program folder.
        QCOMPARE(UFiles::DataPath(), UFiles::AppPath());

        const QByteArray home = qgetenv("BRENWICK_HOME");
        // Without a program home, an absolute XDG_DATA_HOME is used with the program's folder name
        // appended.
        qunsetenv("BRENWICK_HOME");
        qputenv("XDG_DATA_HOME", "/srv/data/");
        QCOMPARE(UFiles::DataPath(), QStringLiteral("/srv/data/Brenwick/"));
        QCOMPARE(UFiles::BackupPath(), QStringLiteral("/srv/data/Brenwick/backups/"));
        // A relative XDG_DATA_HOME is ignored, and the data folder falls back to .local/share
        // under the home folder, as when the variable is unset.
        qputenv("XDG_DATA_HOME", "relative/ignored");
        QCOMPARE(UFiles::DataPath(), QDir::homePath() + QStringLiteral("/.local/share/Brenwick/"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(UFiles::DataPath(), QDir::homePath() + QStringLiteral("/.local/share/Brenwick/"));
        // Restores the program-home variable for later tests.
        qputenv("BRENWICK_HOME", home);
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"
