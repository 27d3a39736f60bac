// Tools > Database: backup and restore through their dialogs, clearing all data and removing rows with
// empty keys, each from the main window's menu.
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "exchange/FBackup.h"
#include "exchange/FRestore.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "platform/sys/KeyState.h"
#include "platform/ui/Application.h"
#include "platform/ui/BrowseEdit.h"
#include "platform/ui/DBGrid.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "shell/FMain.h"
#include "support/DataModuleFixture.h"
#include "support/MainWindowRun.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace
{
// Shared by the tests that compare the exact wording of the confirmation shown by the clear
// command.
const QString kClearQuestion = QStringLiteral("ALL DATA WILL BE LOST!\n\nAre you sure you want to proceed?");

// Inserts one customer, one worker, one call that refers to both, and one comment on that call.
// Each table cleared or restored then holds exactly one row.
void AddSomeData()
{
    MainWindowRun::Insert("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:a, :b)",
                          {"CUST0001", "Acme"});
    MainWindowRun::Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:a, :b)", {"W1", "Bell"});
    MainWindowRun::Insert("INSERT INTO Call (CallNr, CustomerID, WorkerNr) VALUES (:a, :b, :c)",
                          {"000001", "CUST0001", "W1"});
    MainWindowRun::Insert("INSERT INTO CallComments (CallNr, ID, CommentLine) VALUES (:a, :b, :c)",
                          {"000001", "{C1}", "Call Created."});
}

// Returns the count wrapped in a one-element QStringList, so QCOMPARE against a list literal
// prints the actual value when it fails.
QStringList Count(const QString& table)
{
    // The unique_ptr owns the query and frees it when Count returns.
    const std::unique_ptr<TQuery> query =
        dmlGlobals->CreateQuery(UStrings::ListStr("SELECT COUNT(*) FROM " + table), true);
    return {query->Fields().first()->AsString()};
}

// Clicks the button from inside the first progress step that finds it captioned `caption`.
class ClickWhenCaptioned : public QObject
{
public:
    // A zero-interval timer fires whenever the event loop runs. So the check happens inside any
    // work that processes events, such as the progress steps of a backup.
    ClickWhenCaptioned(QPushButton* button, const QString& caption) : m_button(button), m_caption(caption)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this]
                         {
                             // The timer keeps running until the caption appears, so a button that
                             // never shows the caption is never clicked.
                             if (m_button->text() != m_caption)
                                 return;
                             // Stopped before the click, so the button is clicked at most once.
                             m_timer.stop();
                             // Records whether the dialog's browse field was disabled at the
                             // moment of the click, while the work was still running.
                             inputsDisabled = !m_button->window()->findChild<TBrowseEdit*>()->isEnabled();
                             QTest::mouseClick(m_button, Qt::LeftButton);
                             clicked = true;
                         });
        m_timer.start();
    }
    bool clicked = false;
    bool inputsDisabled = false;

private:
    // A member timer is stopped by its destructor, so the helper leaves no timer running once it
    // goes out of scope.
    QTimer m_timer;
    QPushButton* m_button;
    QString m_caption;
};
} // namespace

class TestDatabaseCommands : public QObject
{
    Q_OBJECT

private slots:
    void backUpClearAndRestoreFromTheMenus()
    {
        MainWindowRun run;
        // With the clock fixed at 2006-03-07 14:05:31, the archive is named BrenwickDB 2006-03-07
        // 14h05.zip; the seconds do not appear in the name.
        FixClock(QDateTime(QDate(2006, 3, 7), QTime(14, 5, 31)));
        auto& dialogs = run.program.dialogs;
        QString archive;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& backup = dynamic_cast<TfrmBackup&>(form);
                        QCOMPARE(backup.edtBackupPath->Text(), run.program.folder.path() + "backups/");
                        QCOMPARE(backup.prgOverall->value(), 0);
                        QCOMPARE(backup.prgCurrent->value(), 0);
                        // Pads the folder with two blanks on each side and drops its trailing
                        // slash. For example, /p/backups/ becomes "  /p/backups  ", which names no
                        // existing folder.
                        backup.edtBackupPath->SetText("  " + backup.edtBackupPath->Text().chopped(1) + "  ");
                        QTest::mouseClick(backup.btnBackup, Qt::LeftButton);
                        QCOMPARE(dialogs.shown.size(),
                                 1); // a folder text with blanks does not exist as typed
                        backup.edtBackupPath->SetText(run.program.folder.path() + "backups");
                        QTest::mouseClick(backup.btnBackup, Qt::LeftButton);
                        // On success both bars reach 100 and the dialog stays open, with its
                        // button captioned Close again.
                        QCOMPARE(backup.prgOverall->value(), 100);
                        QCOMPARE(backup.prgCurrent->value(), 100);
                        QVERIFY(backup.btnClose->isEnabled());
                        QVERIFY(backup.btnBackup->isEnabled());
                        QCOMPARE(backup.btnClose->text(), "&Close");
                        QVERIFY(form.isVisible());
                    });
                frmMain->miDBBackup->trigger();
                QCOMPARE(dialogs.modalForms, QStringList{"TfrmBackup"});
                // Exactly one message was shown, the one from the padded attempt; the second click
                // succeeded without a message.
                QCOMPARE(dialogs.texts(), QStringList{"The specified backup folder does not exists."});
                archive = run.program.folder.path() + "backups/BrenwickDB 2006-03-07 14h05.zip";
                QVERIFY(QFile::exists(archive));
                QVERIFY(dmlGlobals->DatabaseActive);

                // The answer is queued before the command, because the confirmation blocks until
                // it is answered.
                dialogs.answers.enqueue(mrYes);
                frmMain->Clear1->trigger();
                QCOMPARE(dialogs.texts().last(), kClearQuestion);
                QCOMPARE(dialogs.shown.last().type, mtWarning);
                QCOMPARE(Count("Customer"), QStringList{"0"});
                QCOMPARE(Count("CallComments"), QStringList{"0"});

                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& restore = dynamic_cast<TfrmRestore&>(form);
                        // The restore dialog starts with the backups folder in its file field, not
                        // with the archive just written.
                        QCOMPARE(restore.edtFileName->Text(), run.program.folder.path() + "backups/");
                        restore.edtFileName->SetText(archive);
                        QTest::mouseClick(restore.btnRestore, Qt::LeftButton);
                        QCOMPARE(restore.prgOverall->value(), 100);
                        QVERIFY(restore.edtFileName->isEnabled());
                    });
                frmMain->miDBRestore->trigger();
                QVERIFY(dmlGlobals->DatabaseActive);
                QCOMPARE(Count("Customer"), QStringList{"1"});
                QCOMPARE(Count("Call"), QStringList{"1"});
                QCOMPARE(Count("CallComments"), QStringList{"1"});
                // The restored customer is visible through the program's own customer data set,
                // not only in a raw count.
                QCOMPARE(SortedColumn(dmlGlobals->sqlCustomer, "CompanyName"), QStringList{"Acme"});
            }));
        // An empty QDateTime is passed after the run to undo the fixed time.
        FixClock(QDateTime());
    }

    void restoringAnArchiveThatCannotBeTakenKeepsTheTables_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notATable =
            "Unable to restore the database: the archive's Call.db is not a table file of this database: ";
        QTest::newRow("a damaged table")
            << "damaged" << notATable + "it is damaged (database disk image is malformed).";
        QTest::newRow("a table that would stop new calls")
            << "not null"
            << notATable + "its table Call refuses a row without a value in Date_TimeFinished (NOT NULL).";
        // qt_error_string(ENOSPC) gives the system's own text for a full disk, so the expected
        // message matches whatever the platform reports.
        QTest::newRow("a disk that fills up") << "full disk"
                                              << "Unable to restore the database: Unable to extract Call.db "
                                                 "from the archive: " +
                                                     qt_error_string(ENOSPC);
    }
    // A person restores an archive that cannot be taken: the restore dialog's error box says which entry
    // and why, and the program goes on working on the tables it had; a new call goes in as before.
    void restoringAnArchiveThatCannotBeTakenKeepsTheTables()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        MainWindowRun run;
        auto& dialogs = run.program.dialogs;
        dialogs.realMessageBoxes = true;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                // The database folder path is used to copy the live table files, and later to look
                // for leftover working folders.
                const QString database = dmlGlobals->DatabasePath.Str();
                QTemporaryDir copy;
                // The database is switched off while its .db files are copied, so the copies are
                // taken while the program is not using them, then switched back on.
                dmlGlobals->SetDatabaseActive(false);
                for (const QString& name : QDir(database).entryList({"*.db"}, QDir::Files))
                    QVERIFY(QFile::copy(database + name, copy.filePath(name)));
                dmlGlobals->SetDatabaseActive(true);
                if (kind == "damaged")
                {
                    QFile call(copy.filePath("Call.db"));
                    QVERIFY(call.open(QIODevice::ReadWrite));
                    const QByteArray header = call.read(100);
                    // The file's 100-byte header holds the page size big-endian at offsets 16 and
                    // 17. For example, bytes 0x10 and 0x00 give 4096.
                    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
                    call.seek(pageSize);
                    // Overwrites the first 64 bytes of the second page with 0xff, damaging the
                    // copied Call table.
                    call.write(QByteArray(64, '\xff'));
                }
                else if (kind == "not null")
                {
                    // The copied Call.db is replaced by a fresh table whose Date_TimeFinished must
                    // not be null, so the archive's table would refuse rows the program inserts
                    // without that value.
                    QVERIFY(QFile::remove(copy.filePath("Call.db")));
                    TDatabaseSession& other = TDatabaseSession::ForFolder(copy.path());
                    other.Exec(QString(SqlCreateCall)
                                   .replace("Date_TimeFinished DATE,", "Date_TimeFinished DATE NOT NULL,"));
                    // The session on the copy folder is released before the files are zipped.
                    other.Release();
                }
                const QString archive = run.program.folder.path() + "backups/other.zip";
                TAbZipper zipper;
                zipper.OpenArchive(archive);
                zipper.AddFiles(copy.path() + "/*.DB");
                zipper.CloseArchive();
                // Added after the archive was built, so finding both Acme and Later afterwards
                // proves the live tables were kept and not replaced.
                MainWindowRun::Insert("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:a, :b)",
                                      {"CUST0002", "Later"});

                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& restore = dynamic_cast<TfrmRestore&>(form);
                        restore.edtFileName->SetText(archive);
                        // The fourth write of the restore unpacks its first table.
                        FillDiskAtWrite(kind == "full disk" ? 4 : 0);
                        QTest::mouseClick(restore.btnRestore, Qt::LeftButton);
                        // Reset straight after the click, so no later write in the test hits the
                        // simulated full disk.
                        FillDiskAtWrite(0);
                        QVERIFY(form.isVisible());
                        QVERIFY(restore.btnRestore->isEnabled());
                        // Nothing was restored, and the bars do not say otherwise.
                        QCOMPARE(restore.prgOverall->value(), 0);
                        QCOMPARE(restore.prgCurrent->value(), 0);
                    });
                frmMain->miDBRestore->trigger();
                // The single message is the restore's error box, whose text names the archive
                // entry and the cause for each row.
                QCOMPARE(dialogs.texts(), QStringList{message});
                QCOMPARE(dialogs.shown[0].type, mtError);
                QVERIFY(dmlGlobals->DatabaseActive);
                QCOMPARE(SortedColumn(dmlGlobals->sqlCustomer, "CompanyName"),
                         (QStringList{"Acme", "Later"}));
                QCOMPARE(Count("Call"), QStringList{"1"});
                // No hidden .restore-* working folder is left behind in the database folder.
                QCOMPARE(QDir(database).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden), QStringList());
                // The Ctrl-key probe reports not pressed for the insert and is cleared right after
                // it.
                SetCtrlKeyProbe([] { return false; });
                dmlGlobals->tblCall->Insert();
                dmlGlobals->tblCall->Post();
                SetCtrlKeyProbe({});
                // The new call goes in next to the one already there, so the kept Call table still
                // accepts rows.
                QCOMPARE(Count("Call"), QStringList{"2"});
            }));
    }

    void restoreInputIsChecked()
    {
        MainWindowRun run;
        auto& dialogs = run.program.dialogs;
        // The boxes run their own event loop while the dialog's runs underneath.
        dialogs.boxesRunEventLoop = true;
        QVERIFY(run.Run(
            [&]
            {
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& restore = dynamic_cast<TfrmRestore&>(form);
                        QCOMPARE(restore.edtFileName->Edit()->placeholderText(),
                                 "Enter filename or click browse button");
                        // The first click uses the starting text, the backups folder, which is not
                        // a file and gives the does-not-exist message.
                        QTest::mouseClick(restore.btnRestore, Qt::LeftButton);
                        restore.edtFileName->SetText(QString());
                        // Focus is moved away first, so the check below shows that the empty-name
                        // error put focus back on the file field.
                        restore.btnClose->setFocus();
                        QTest::mouseClick(restore.btnRestore, Qt::LeftButton);
                        QVERIFY(restore.edtFileName->Edit()->hasFocus());
                        QVERIFY(form.isVisible());
                    });
                frmMain->miDBRestore->trigger();
                // The two messages appear in click order, one per failed attempt, and the dialog
                // stays open through both.
                QCOMPARE(dialogs.texts(),
                         (QStringList{"The specified file does not exists.", "Please supply a file name"}));
                QCOMPARE(dialogs.shown[0].type, mtError);
                // The error boxes offer only OK.
                QCOMPARE(dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
                QVERIFY(dmlGlobals->DatabaseActive);
            }));
    }

    // A backup closes and reopens the tables; each list then stands on the record it stood on before.
    void aBackupKeepsTheListsOnTheirRecords_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("calls") << "frmCallsList"
                               << "CallNr"
                               << "000003";
        QTest::newRow("customers") << "frmCustomerList"
                                   << "CustomerID"
                                   << "CUST0002";
    }
    void aBackupKeepsTheListsOnTheirRecords()
    {
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(QString, value);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Three customers and four calls give each list more than one row, so keeping the
                // chosen record is not just landing on the first row.
                for (const char* id : {"CUST0001", "CUST0002", "CUST0003"})
                    MainWindowRun::Insert("INSERT INTO Customer (CustomerID) VALUES (:a)", {id});
                for (const char* number : {"000001", "000002", "000003", "000004"})
                    MainWindowRun::Insert("INSERT INTO Call (CallNr, CustomerID) VALUES (:a, 'CUST0001')",
                                          {number});
                TfrmDataList* window = list == "frmCallsList" ? static_cast<TfrmDataList*>(frmCallsList)
                                                              : static_cast<TfrmDataList*>(frmCustomerList);
                window->BringToFront();
                TDataSet* rows = window->dbcGrid->DataSet();
                // Locate moves the list's data set onto the chosen record before the backup closes
                // the tables.
                QVERIFY(rows->Locate(key, value));
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& backup = dynamic_cast<TfrmBackup&>(form);
                        QTest::mouseClick(backup.btnBackup, Qt::LeftButton);
                        QCOMPARE(backup.prgOverall->value(), 100);
                    });
                frmMain->miDBBackup->trigger();
                QVERIFY(dmlGlobals->DatabaseActive);
                // After the backup, the same data set must stand on the same key value again.
                QCOMPARE(rows->FieldByName(key)->AsString(), value);
                // The grid's row must agree with the data set's record number, so the grid and the
                // data set were brought back together.
                QCOMPARE(window->dbcGrid->Row(), rows->RecNo());
            }));
    }

    void cancelStopsABackup()
    {
        MainWindowRun run;
        auto& dialogs = run.program.dialogs;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& backup = dynamic_cast<TfrmBackup&>(form);
                        // The helper lives inside the script, so its timer fires during the backup
                        // the next click starts, once the close button has turned into Cancel.
                        ClickWhenCaptioned cancel(backup.btnClose, "&Cancel");
                        QTest::mouseClick(backup.btnBackup, Qt::LeftButton);
                        QVERIFY(cancel.clicked);
                        QVERIFY(cancel.inputsDisabled);
                        // The dialog remains, and its button reads Close again, with the overall
                        // bar back at 0.
                        QVERIFY(form.isVisible()); // the click cancelled the work, not the dialog
                        QCOMPARE(backup.btnClose->text(), "&Close");
                        QCOMPARE(backup.prgOverall->value(), 0);
                    });
                frmMain->miDBBackup->trigger();
                // An empty backups folder shows that the cancelled work left no partial archive.
                QVERIFY(QDir(run.program.folder.path() + "backups").isEmpty());
                QVERIFY(dmlGlobals->DatabaseActive);
                QCOMPARE(Count("Customer"), QStringList{"1"});
            }));
    }

    void clearOnlyOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << mrYes;
        QTest::newRow("no") << mrNo;
        // The close box is modelled as mrCancel; like No, it must keep every row.
        QTest::newRow("close box") << mrCancel;
    }
    void clearOnlyOnYes()
    {
        QFETCH(int, answer);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                run.program.dialogs.answers.enqueue(answer);
                frmMain->Clear1->trigger();
                QCOMPARE(run.program.dialogs.texts(), QStringList{kClearQuestion});
                // The question offers exactly Yes and No.
                QCOMPARE(run.program.dialogs.shown[0].buttons, mbYes | mbNo);
                for (const char* table : {"Customer", "Worker", "Call", "CallComments"})
                    QCOMPARE(Count(table), QStringList{answer == mrYes ? "0" : "1"});
                QVERIFY(dmlGlobals->DatabaseActive);
            }));
    }

    // The question whose Yes empties every table, answered by a key in the real message box: Enter and
    // Escape both keep every row, Yes is only pressed on purpose.
    void keysAnswerTheDestructiveQuestionsNo_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("removes");
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Y") << int(Qt::Key_Y) << true;
    }
    void keysAnswerTheDestructiveQuestionsNo()
    {
        QFETCH(int, key);
        QFETCH(bool, removes);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                run.program.dialogs.realMessageBoxes = true;
                // The key is queued for the real message box before the command that shows it.
                run.program.dialogs.keysForBoxes.enqueue(Qt::Key(key));
                frmMain->Clear1->trigger();
                QCOMPARE(run.program.dialogs.shown.size(), 1);
                // No is the default button, which is why Enter and keypad Enter keep the rows,
                // while Y still picks Yes.
                QCOMPARE(run.program.dialogs.shown[0].defaultButton, mbNo);
                QCOMPARE(Count("Call"), QStringList{removes ? "0" : "1"});
                QVERIFY(dmlGlobals->DatabaseActive);
            }));
    }

    // Runs at once, without a question: the rows with empty keys go, with the comments of the calls removed,
    // and the lists are opened again.
    void fixRemovesAndReopensWithoutAQuestion()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                AddSomeData();
                // A call with an empty customer key, with its own comment, is expected to be
                // removed together with that comment.
                MainWindowRun::Insert("INSERT INTO Call (CallNr, CustomerID) VALUES (:a, :b)",
                                      {"000002", ""});
                MainWindowRun::Insert("INSERT INTO CallComments (CallNr, ID) VALUES (:a, :b)",
                                      {"000002", "{C2}"});
                // A worker whose key is a single blank counts as empty: afterwards only the worker
                // from AddSomeData remains.
                MainWindowRun::Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:a, :b)",
                                      {" ", "Blank"});
                int told = 0;
                // Counts every Update the database subject sends, to measure how often the program
                // is told of the change.
                struct Counter : UAbstract::IObserver
                {
                    int& n;
                    explicit Counter(int& count) : n(count) {}
                    void Update(UAbstract::IObservableSubject*) override { ++n; }
                } counter(told);
                // Attached just around the command, so only the fix's notifications are counted.
                dmlGlobals->DatabaseSubject.Attach(&counter);
                frmMain->miFix->trigger();
                dmlGlobals->DatabaseSubject.Detach(&counter);
                QCOMPARE(run.program.dialogs.texts(), QStringList());
                QCOMPARE(Count("Call"), QStringList{"1"});
                QCOMPARE(Count("CallComments"), QStringList{"1"});
                QCOMPARE(Count("Worker"), QStringList{"1"});
                QCOMPARE(Count("Customer"), QStringList{"1"});
                // The fix notifies observers twice.
                QCOMPARE(told, 2);
                QVERIFY(dmlGlobals->DatabaseActive);
            }));
    }
};

QTEST_MAIN(TestDatabaseCommands)
#include "tst_databasecommands.moc"
