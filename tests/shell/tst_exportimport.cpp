// The main window's XML export and address-book import: the questions, the status bar's progress and Cancel
// button, everything else shut while they run, the database closed and opened around the import, and what
// the user is told.
#include "data/DMGlobals.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"
#include "shell/FMain.h"
#include "support/DataModuleFixture.h"
#include "support/MainWindowRun.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{

// The question the export must show first. The comparison with the recorded dialog texts is exact,
// so any change to the program's wording has to be made here too.
const QString kExportQuestion = QStringLiteral(
    "This will export the whole Brenwick database to a XML file.\nIt may take a while. \n\nContinue?");
// The import question uses \r\n breaks, while the export question uses \n. The comparison is
// exact, so the breaks count.
const QString kImportQuestion = QStringLiteral("This will add all contacts in your Windows Address Book "
                                               "(Outlook)\r\nto your customer table.\r\n\r\nContinue?");

// What the main window shows while an operation runs, seen from inside one of its progress steps.
struct BusyState
{
    // Each default is the opposite of what the tests expect in the middle of an operation. If Take
    // never ran, the checks after the run fail instead of passing by accident.
    bool seen = false;
    bool busy = false;
    bool menusEnabled = true;
    bool toolbarsEnabled = true;
    bool listsEnabled = true;
    bool cancelShownAndEnabled = false;
    bool mayClose = true;
    bool percentageShown = false;
    QString statusText;

    // Take has to run inside a progress step, while the operation is still running within the
    // trigger call. Taken after the operation, every field would read the idle window.
    void Take()
    {
        seen = true;
        busy = frmMain->Busy();
        menusEnabled = frmMain->mnuMain->isEnabled();
        // Either toolbar being enabled counts as enabled, so the check made during an operation
        // needs both to be off.
        toolbarsEnabled = frmMain->tlbNew->isEnabled() || frmMain->tlbListFunctions->isEnabled();
        listsEnabled = frmMain->mdiClient->isEnabled();
        cancelShownAndEnabled = frmMain->btnSBCancel->isVisible() && frmMain->btnSBCancel->isEnabled();
        // Records the answer CloseQuery gives at this moment. The tests expect no while an
        // operation runs and yes afterwards.
        mayClose = frmMain->CloseQuery();
        // Panel 2 holds the progress bar and panel 4 the status text, the same indices
        // VerifyStatusBarIsBack reads afterwards.
        percentageShown = frmMain->sbMain->PanelProgress(2)->isTextVisible();
        statusText = frmMain->sbMain->PanelText(4);
    }
};

// Presses the status bar's Cancel button from inside the first progress step that shows at least `percent`
// in the status bar, after taking the main window's state: a click, or Alt and the letter of its caption.
class CancelClicker : public QObject
{
public:
    // `byKey` chooses Alt and the caption's letter instead of a mouse click. `state` is held by
    // reference, so it must outlive the clicker.
    CancelClicker(int percent, BusyState& state, bool byKey = false)
        : m_percent(percent), m_state(state), m_byKey(byKey)
    {
        m_timer.setInterval(0);
        // A zero interval fires on every pass of an event loop. Pass therefore runs between the
        // operation's progress steps whenever the operation processes events.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Pass(); });
        m_timer.start();
    }

private:
    // Does nothing until the window is busy and the progress bar has reached `m_percent`. With
    // four customers and 50, the bar reaches 50 after the second one, so the export stops with two
    // written.
    void Pass()
    {
        if (!frmMain->Busy() || frmMain->sbMain->PanelProgress(2)->value() < m_percent)
            return;
        // The timer stops before clicking, so a later pass cannot press Cancel a second time while
        // the click's own handling processes events.
        m_timer.stop();
        // The snapshot comes before the click, so it shows the window during the operation, not
        // after it was cancelled.
        m_state.Take();
        if (!m_byKey)
        {
            QTest::mouseClick(frmMain->btnSBCancel, Qt::LeftButton);
            return;
        }
        // The letter is the character after the first '&'. For a caption such as "&Cancel", Alt+c
        // is sent.
        const QString caption = frmMain->btnSBCancel->text();
        const qsizetype at = caption.indexOf(QLatin1Char('&'));
        QVERIFY2(at >= 0 && at + 1 < caption.size(), qPrintable(caption));
        // The key goes to the focused widget, or to the main window when nothing has focus, so it
        // enters through the usual route for shortcuts.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : frmMain->window(), caption.at(at + 1).toLower().toLatin1(),
                        Qt::AltModifier);
        // The button shows itself pressed for a moment, then clicks.
        QVERIFY(frmMain->btnSBCancel->isDown());
        // Polls events until the button comes back up. That is when its click, and so the cancel,
        // actually happens.
        QTRY_VERIFY(!frmMain->btnSBCancel->isDown());
    }

    // Destroyed together with the clicker. The tests scope each clicker around its trigger call,
    // so the timer stops once the operation has returned.
    QTimer m_timer;
    int m_percent;
    BusyState& m_state;
    bool m_byKey;
};

// The state after an operation: the status bar as before it, every command open again.
void VerifyStatusBarIsBack()
{
    // Each check is the restored counterpart of a BusyState field, plus a progress value back at 0
    // and an empty status text.
    QVERIFY(!frmMain->Busy());
    QVERIFY(frmMain->btnSBCancel->isHidden());
    QCOMPARE(frmMain->sbMain->PanelText(4), QString());
    QCOMPARE(frmMain->sbMain->PanelProgress(2)->value(), 0);
    QVERIFY(!frmMain->sbMain->PanelProgress(2)->isTextVisible());
    QVERIFY(frmMain->mnuMain->isEnabled());
    QVERIFY(frmMain->mdiClient->isEnabled());
    QVERIFY(frmMain->tlbNew->isEnabled());
    QVERIFY(frmMain->CloseQuery());
}

// The file name is joined straight onto `folder`, so `folder` must end with a separator. qFatal
// ends the whole run if the file cannot be opened or the write comes up short.
QString WriteContacts(const QString& folder, const QByteArray& vcf)
{
    const QString name = folder + QStringLiteral("contacts.vcf");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(vcf) != vcf.size())
        qFatal("cannot write %s", qPrintable(name));
    return name;
}

// Builds one vCard 3.0 entry. The ORG line appears only when `org` is not empty, and `extra` is
// inserted verbatim before END, so each of its lines must carry its own \r\n.
QByteArray Card(const char* n, const char* org, const char* extra = "")
{
    // `*org` tests only the first character, so an empty string means no company line at all.
    return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + n + "\r\n" +
           (*org ? QByteArray("ORG:") + org + "\r\n" : "") + extra + "END:VCARD\r\n";
}

// An address book: two contacts of one new company, one without a company, a company whose name holds
// quotes and markup, a contact of a company that already is a customer, and a company name longer than
// the column.
const QByteArray kContacts =
    Card("Doe;Sam;;;", "Acme Repairs",
         "TEL;TYPE=WORK:011 555 0100\r\nTEL;TYPE=CELL:082 555 0101\r\n"
         "TEL;TYPE=WORK,FAX:011 555 0102\r\nEMAIL:sam@acme.example\r\n") +
    Card("Roe;Jo;;;", "Acme Repairs", "TEL;TYPE=CELL:083 555 0103\r\nEMAIL:jo@acme.example\r\n") +
    Card("Private;Pat;;;", "") +
    Card("O'Brien;Kate;;;", "\"Quoted\" & <Sons>', Ltd", "EMAIL:kate@example.ie\r\n") +
    Card("Beta;Bob;;;", "Beta Garage") +
    Card("Long;Lee;;;", "A Company Name Far Longer Than Forty Characters Of Text");

// Joins each row's fields with '|', so empty fields show as adjacent bars. "CUST0002|Beta
// Garage||||||" is an ID, a name and six empty fields, eight columns in all.
QStringList Rows(const QString& sql)
{
    QStringList rows;
    // The unique_ptr frees the query when Rows returns.
    const std::unique_ptr<TQuery> query = dmlGlobals->CreateQuery(UStrings::ListStr(sql), true);
    for (; !query->Eof(); query->Next())
    {
        QStringList values;
        for (TField* field : query->Fields())
            values << field->AsString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The column order fixes the shape of the joined strings the tests expect, and ORDER BY keeps the
// row order stable.
const QString kCustomers = QStringLiteral("SELECT CustomerID, CompanyName, FirstName, LastName, Tel, Fax, "
                                          "Cell, Email FROM Customer ORDER BY CustomerID");
// Sorted by customer, then by first name, so the expected list does not depend on insertion order.
const QString kRepresentatives = QStringLiteral(
    "SELECT FK_Customer, Name, Surname, Mobile, Email FROM Representative ORDER BY FK_Customer, Name");

// A message box that runs an event loop of its own, as the real one does, and notes what the lists show
// meanwhile.
class LoopingDialogs : public ScriptedDialogs
{
public:
    // Called only for information boxes, from inside the nested loop, that is, while the user is
    // being told the result.
    std::function<void()> whileShown;

    // Runs an event loop of its own before giving the scripted answer. Work the program queued
    // before the box, such as a list refresh, runs while the box is "up", as it would behind a
    // real modal box.
    TModalResult MessageBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                            TMsgDlgBtn defaultButton) override
    {
        QEventLoop loop;
        // With `loop` as the context, the lambda runs on the loop's first pass and then quits it.
        QTimer::singleShot(0, &loop,
                           [&]
                           {
                               if (whileShown && type == mtInformation)
                                   whileShown();
                               loop.quit();
                           });
        Application->RunLoop(loop);
        // The base class then supplies the scripted answer and records the text.
        return ScriptedDialogs::MessageBox(text, type, buttons, helpCtx, defaultButton);
    }
};

} // namespace

// Each test builds its own MainWindowRun, does its work inside Run, and verifies Run's result.
class tst_ExportImport : public QObject
{
    Q_OBJECT

private slots:
    void exportAsksAndReports_data();
    void exportAsksAndReports();
    void exportCancelledFromTheStatusBar_data();
    void exportCancelledFromTheStatusBar();
    void importCreatesCustomersAndRepresentatives();
    void importAsksFirst_data();
    void importAsksFirst();
    void importWithoutAnAddressBook_data();
    void importWithoutAnAddressBook();
    void importCancelledFromTheStatusBar();
};

// Answers are modal results stored as ints. The close box answers mrCancel, which must behave like
// No.
void tst_ExportImport::exportAsksAndReports_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("no") << int(mrNo) << true << QStringList{kExportQuestion};
    QTest::newRow("close box") << int(mrCancel) << true << QStringList{kExportQuestion};
    // Yes followed by an empty file name stands for a cancelled save dialog: only the question is
    // shown and no file is written.
    QTest::newRow("no file chosen") << int(mrYes) << false << QStringList{kExportQuestion};
    // The three records are the two customers and the one worker inserted by the test.
    QTest::newRow("exported") << int(mrYes) << true
                              << QStringList{kExportQuestion, "Export complete.\r\n3 records exported"};
}

void tst_ExportImport::exportAsksAndReports()
{
    QFETCH(int, answer);
    QFETCH(bool, chooseFile);
    QFETCH(QStringList, messages);

    MainWindowRun run;
    const QString target = run.program.folder.path() + QStringLiteral("export.xml");
    QVERIFY(run.Run(
        [&]
        {
            // The company names hold characters that XML has to escape, and the export must still
            // complete.
            run.Insert(QStringLiteral("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:a, :b)"),
                       {"C1", "A&B"});
            run.Insert(QStringLiteral("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:a, :b)"),
                       {"C2", "<x>"});
            run.Insert(QStringLiteral("INSERT INTO Worker (WorkerNR, Surname) VALUES (:a, :b)"),
                       {"W1", "Doe"});
            // The queues are consumed in order: first the answer to the question, then the save
            // dialog's file name.
            run.program.dialogs.answers.enqueue(answer);
            run.program.dialogs.fileNames.enqueue(chooseFile ? target : QString());
            frmMain->actExportToXML->trigger();
            QCOMPARE(run.program.dialogs.texts(), messages);
            // The save dialog is asked for only after Yes.
            QCOMPARE(run.program.dialogs.saveRequests.size(), answer == mrYes ? 1 : 0);
            if (answer == mrYes)
                QVERIFY(run.program.dialogs.saveRequests[0].confirmOverwrite);
            // The file exists only in the row whose messages include the completion report.
            QCOMPARE(QFile::exists(target), messages.size() == 2);
            VerifyStatusBarIsBack();
        }));
}

void tst_ExportImport::exportCancelledFromTheStatusBar_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("clicked") << false;
    QTest::newRow("Alt and its letter") << true;
}

void tst_ExportImport::exportCancelledFromTheStatusBar()
{
    QFETCH(bool, byKey);
    MainWindowRun run;
    const QString target = run.program.folder.path() + QStringLiteral("export.xml");
    BusyState during;
    QVERIFY(run.Run(
        [&]
        {
            // Four customers and nothing else to export, so each customer is a quarter of the
            // progress bar.
            for (const char* id : {"C1", "C2", "C3", "C4"})
                run.Insert(QStringLiteral("INSERT INTO Customer (CustomerID) VALUES (:a)"),
                           {QString::fromLatin1(id)});
            run.program.dialogs.answers.enqueue(mrYes);
            run.program.dialogs.fileNames.enqueue(target);
            {
                // Two customers of four.
                CancelClicker clicker(50, during, byKey);
                // The clicker lives only in this block, so its timer is gone once the export has
                // returned.
                frmMain->actExportToXML->trigger();
            }
            QCOMPARE(run.program.dialogs.texts(),
                     (QStringList{kExportQuestion, "Export cancelled.\r\n2 records exported"}));
            // The file holds the two customers it says, and is whole.
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Reads the whole file. A cancelled export that left elements unclosed would make the
            // reader report an error at the end.
            QXmlStreamReader reader(&file);
            int rows = 0;
            while (!reader.atEnd())
                if (reader.readNext() == QXmlStreamReader::StartElement &&
                    reader.name() == QLatin1String("Row"))
                    ++rows;
            QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
            // Counts "Row" start elements: two, matching "2 records exported".
            QCOMPARE(rows, 2);
            VerifyStatusBarIsBack();
            // The button is no longer bound to the finished export.
            frmMain->btnSBCancel->click();
        }));
    // `seen` shows that the clicker fired at all. Without it, the checks below would only be
    // testing the defaults.
    QVERIFY(during.seen);
    QVERIFY(during.busy);
    QVERIFY(!during.menusEnabled);
    QVERIFY(!during.toolbarsEnabled);
    QVERIFY(!during.listsEnabled);
    QVERIFY(during.cancelShownAndEnabled);
    QVERIFY(!during.mayClose);
    QVERIFY(during.percentageShown);
    QCOMPARE(during.statusText, QStringLiteral("Exporting..."));
}

void tst_ExportImport::importCreatesCustomersAndRepresentatives()
{
    MainWindowRun run;
    LoopingDialogs dialogs;
    const QString contacts = WriteContacts(run.program.folder.path(), kContacts);
    QStringList customersWhileTold;
    // SortedColumn reads the company names of the customer dataset while the completion box is up.
    dialogs.whileShown = [&] { customersWhileTold = SortedColumn(dmlGlobals->sqlCustomer, "CompanyName"); };
    QVERIFY(run.Run(
        [&]
        {
            // With CUST0002 already taken, the new customers receive CUST0001, CUST0003 and
            // CUST0004. The book's contact for this company becomes a representative of CUST0002
            // instead of a new customer.
            run.Insert(QStringLiteral("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:a, :b)"),
                       {"CUST0002", "Beta Garage"});
            dialogs.answers.enqueue(mrYes);
            dialogs.fileNames.enqueue(contacts);
            frmMain->actImportWAB->trigger();
            // Five of the six cards have a company, and the card without one is skipped.
            QCOMPARE(dialogs.texts(),
                     (QStringList{kImportQuestion, "Import complete.\r\n5 contacts imported."}));
            // The first card's work phone, cell and work-fax lines fill Tel, Cell and Fax. The
            // long name is cut to its first 40 characters, ending in "Cha".
            QCOMPARE(
                Rows(kCustomers),
                (QStringList{
                    "CUST0001|Acme Repairs|Sam|Doe|011 555 0100|011 555 0102|082 555 0101|sam@acme.example",
                    "CUST0002|Beta Garage||||||",
                    "CUST0003|\"Quoted\" & <Sons>', Ltd|Kate|O'Brien||||kate@example.ie",
                    "CUST0004|A Company Name Far Longer Than Forty Cha|Lee|Long||||"}));
            // The second contact of the shared company becomes a representative of CUST0001, not a
            // second customer.
            QCOMPARE(Rows(kRepresentatives),
                     (QStringList{"CUST0001|Jo|Roe|083 555 0103|jo@acme.example", "CUST0002|Bob|Beta||"}));
            // The database closed around the import is open again.
            QVERIFY(dmlGlobals->DatabaseActive);
            VerifyStatusBarIsBack();

            // The same address book again adds nobody.
            dialogs.answers.enqueue(mrYes);
            dialogs.fileNames.enqueue(contacts);
            // Every company now matches an existing customer, so this import adds nothing.
            frmMain->actImportWAB->trigger();
            QCOMPARE(dialogs.texts().last(), QStringLiteral("Import complete.\r\n0 contacts imported."));
            QCOMPARE(Rows(kCustomers).size(), 4);
            QCOMPARE(Rows(kRepresentatives).size(), 2);
        }));
    // The lists showed the new customers while the user was told.
    QCOMPARE(customersWhileTold,
             (QStringList{"\"Quoted\" & <Sons>', Ltd", "A Company Name Far Longer Than Forty Cha",
                          "Acme Repairs", "Beta Garage"}));
}

// Both No and the close box must stop the import before anything else happens.
void tst_ExportImport::importAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no") << int(mrNo);
    QTest::newRow("close box") << int(mrCancel);
}

void tst_ExportImport::importAsksFirst()
{
    QFETCH(int, answer);
    MainWindowRun run;
    const QString contacts = WriteContacts(run.program.folder.path(), kContacts);
    QVERIFY(run.Run(
        [&]
        {
            // Any state change of the customer dataset would show that the database was closed and
            // opened. A count of zero shows the import stopped before that.
            QSignalSpy closed(dmlGlobals->sqlCustomer, &TDataSet::StateChanged);
            run.program.dialogs.answers.enqueue(answer);
            run.program.dialogs.fileNames.enqueue(contacts);
            frmMain->actImportWAB->trigger();
            QCOMPARE(run.program.dialogs.texts(), QStringList{kImportQuestion});
            // The file name queued above is still there, so the file dialog never took it.
            QCOMPARE(run.program.dialogs.fileNames.size(), 1); // no file was asked for
            QCOMPARE(closed.count(), 0);
            QVERIFY(Rows(kCustomers).isEmpty());
        }));
}

void tst_ExportImport::importWithoutAnAddressBook_data()
{
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<QString>("message");
    // Cancelling the file dialog is no failure: nothing more is said.
    QTest::newRow("none chosen") << false << QString();
    // %1 is replaced by the path of the missing file.
    QTest::newRow("unreadable") << true << "Unable to load the address book: The file \"%1\" does not exist.";
}

void tst_ExportImport::importWithoutAnAddressBook()
{
    QFETCH(bool, chooseFile);
    QFETCH(QString, message);
    MainWindowRun run;
    // gone.vcf is never written, so choosing it gives the load error.
    const QString missing = run.program.folder.path() + QStringLiteral("gone.vcf");
    QVERIFY(run.Run(
        [&]
        {
            QSignalSpy closed(dmlGlobals->sqlCustomer, &TDataSet::StateChanged);
            run.program.dialogs.answers.enqueue(mrYes);
            run.program.dialogs.fileNames.enqueue(chooseFile ? missing : QString());
            frmMain->actImportWAB->trigger();
            if (message.isNull())
                QCOMPARE(run.program.dialogs.texts(), QStringList{kImportQuestion});
            else
            {
                QCOMPARE(run.program.dialogs.texts(), (QStringList{kImportQuestion, message.arg(missing)}));
                // The load failure is shown as an error box, not as information.
                QCOMPARE(run.program.dialogs.shown.last().type, mtError);
            }
            QCOMPARE(closed.count(), 0);
            QVERIFY(dmlGlobals->DatabaseActive);
            VerifyStatusBarIsBack();
        }));
}

void tst_ExportImport::importCancelledFromTheStatusBar()
{
    MainWindowRun run;
    const QString contacts = WriteContacts(run.program.folder.path(), kContacts);
    BusyState during;
    QVERIFY(run.Run(
        [&]
        {
            run.program.dialogs.answers.enqueue(mrYes);
            run.program.dialogs.fileNames.enqueue(contacts);
            {
                // Two contacts of six.
                CancelClicker clicker(33, during);
                // Six contacts: 2 of 6 is about 33%, while 1 of 6 is about 17%, so Cancel is
                // pressed after the second contact.
                frmMain->actImportWAB->trigger();
            }
            QCOMPARE(run.program.dialogs.texts(),
                     (QStringList{kImportQuestion, "Import cancelled.\r\n2 contacts imported."}));
            // The first two cards share a company, which yields one customer and one
            // representative.
            QCOMPARE(Rows(kCustomers).size(), 1);
            QCOMPARE(Rows(kRepresentatives).size(), 1);
            QVERIFY(dmlGlobals->DatabaseActive);
            VerifyStatusBarIsBack();
        }));
    QVERIFY(during.busy);
    QVERIFY(!during.menusEnabled);
    QVERIFY(!during.listsEnabled);
    QVERIFY(during.cancelShownAndEnabled);
    QVERIFY(!during.mayClose);
    QCOMPARE(during.statusText, QStringLiteral("Importing..."));
}

// QTEST_MAIN creates the application and runs each private slot in declaration order.
QTEST_MAIN(tst_ExportImport)
#include "tst_exportimport.moc"
