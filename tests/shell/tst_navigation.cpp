/*
 * Checks that clicking the nodes of the main window's navigation tree filters and titles the calls
 * list and brings it forward, and that the month and priority pickers these nodes open work on
 * their own. Each tree test seeds seven calls and three workers inside a MainWindowRun. It first
 * clicks the "New" child so that a filter left over from before would show. Before the click that
 * opens a picker it queues a PickerScript, because that queued script is what answers the modal
 * form. The picker tests run the forms without the main window, and ScriptedDialogs answers each
 * Execute in the order the scripts were queued.
 */
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "platform/ui/CaptionPanel.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FMain.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"
#include "support/MainWindowRun.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// Processing events after the click lets the slots and window changes the click queued run before
// the test checks them.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Builds a local date-time; with the defaults, At(2008, 3, 1) is midnight of 1 March.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Calls around the end of February 2008 (a leap year), with statuses written as the list and by hand.
void SeedCalls()
{
    // Each row feeds one INSERT; billed matters only for the "complete but not billed" node, where
    // call 6 is complete and billed and so drops out.
    struct Call
    {
        const char* nr;
        const char* worker;
        const char* status;
        QDateTime when;
        int priority;
        bool billed;
    };
    // Calls 2 and 7 sit in the last second of 29 February and call 3 at midnight of 1 March, so
    // the month filters show where a month ends; call 7's lower-case status must match no status
    // node.
    const Call calls[] = {
        {"1", "W1", "New", At(2008, 2, 10, 10), 3, false},
        {"2", "W2", "Busy", At(2008, 2, 29, 23, 59, 59), 7, false},
        {"3", "W1", "Pending", At(2008, 3, 1), 7, false},
        {"4", "O'Neil", "Awaiting Parts", At(2008, 1, 31, 23, 59, 59, 500), 1, false},
        {"5", "W1", "Complete", At(2008, 2, 1), 2, false},
        {"6", "W2", "Complete", At(2008, 3, 5), 7, true},
        {"7", "W2", "pending", At(2008, 2, 29, 23, 59, 59, 500), 4, true},
    };
    for (const Call& call : calls)
        MainWindowRun::Insert(
            "INSERT INTO Call (CallNr, WorkerNr, Status, Date_Time, Priority, Billed) VALUES "
            "(:CallNr, :WorkerNr, :Status, :Date_Time, :Priority, :Billed)",
            {call.nr, call.worker, call.status, call.when, call.priority, call.billed});
    // Every worker a call names gets a Worker row, the one with an apostrophe included, so the
    // worker picker can locate it and its quote has to pass through the filter.
    for (const char* worker : {"W1", "W2", "O'Neil"})
        MainWindowRun::Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:WorkerNR, :Surname)",
                              {worker, "Smith"});
}

// The call numbers the calls list shows, in order.
QStringList ListedCalls()
{
    // Walks the calls list's own query from first to last; sorting makes the comparison
    // independent of the order the list shows.
    TQuery* query = dmlGlobals->sqlCall;
    QStringList numbers;
    for (query->First(); !query->Eof(); query->Next())
        numbers << query->FieldByName("CallNr")->AsString();
    numbers.sort();
    return numbers;
}

QString Title(TfrmDataList* list)
{
    // Callers test this caption with contains, since the caption may carry markup around the
    // words.
    return list->pnlMain->Caption();
}

// Answers the picker a node opens: a worker number to pick, "month:yyyy-M" or "priority:N"; "cancel" closes
// the picker without a choice.
std::function<void(TForm&)> PickerScript(const QString& answer)
{
    // answer is captured by value because the lambda runs later from the modal queue, after
    // PickerScript has returned.
    return [answer](TForm& form)
    {
        if (answer == "cancel")
        {
            // Closing without OK is how a cancelled picker looks to the node, which must then fall
            // back to all calls.
            form.Close();
            return;
        }
        if (answer.startsWith("month:"))
        {
            auto& picker = static_cast<TfrmMonthPicker&>(form);
            // "month:2008-2" leaves "2008-2", split into year 2008 and month 2; the combo box
            // counts from zero, so February is index 1.
            const QStringList parts = answer.mid(6).split('-');
            picker.edtYear->setValue(parts[0].toInt());
            picker.cbxMonth->setCurrentIndex(parts[1].toInt() - 1);
            Click(picker.btnOK);
            return;
        }
        if (answer.startsWith("priority:"))
        {
            auto& picker = static_cast<TfrmPriorityPicker&>(form);
            // "priority:7" becomes 7 once the nine characters of the prefix are skipped.
            picker.edtPriority->setValue(answer.mid(9).toInt());
            Click(picker.btnOK);
            return;
        }
        // Any other answer is a worker number: the worker list serves as the picker, so its row is
        // located before OK takes the current worker, and the test fails if the worker is not
        // there.
        QVERIFY(dmlGlobals->sqlWorker->Locate("WorkerNR", answer));
        Click(static_cast<TfrmDataList&>(form).btnOK);
    };
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void callsNodes_data();
    void callsNodes();
    void cancelledPickerShowsAllCalls_data();
    void cancelledPickerShowsAllCalls();
    void otherNodesKeepTheCallsChoice_data();
    void otherNodesKeepTheCallsChoice();
    void onlyAClickRunsANode();
    void monthPicker_data();
    void monthPicker();
    void monthPickerNeedsAMonth();
    void priorityPickerRemembers();
};

void TestNavigation::callsNodes_data()
{
    // child is the index under the Calls root, with -1 meaning the root itself; answer stays empty
    // for nodes that open no picker.
    QTest::addColumn<int>("child");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("Calls") << -1 << ""
                           << "All Calls" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    QTest::newRow("New") << 0 << ""
                         << "New Calls" << QStringList{"1"};
    QTest::newRow("Busy") << 1 << ""
                          << "Busy Calls" << QStringList{"2"};
    // Exactly "Pending": the lower-case one is not.
    QTest::newRow("Pending") << 2 << ""
                             << "Incomplete Calls" << QStringList{"3"};
    QTest::newRow("Awaiting parts") << 3 << ""
                                    << "Calls awaiting parts" << QStringList{"4"};
    QTest::newRow("Complete") << 4 << ""
                              << "Complete Calls" << QStringList{"5", "6"};
    // Not complete keeps every status other than exactly "Complete", so call 4 (awaiting parts)
    // and call 7 (lower-case pending) are both in it.
    QTest::newRow("Not complete") << 5 << ""
                                  << "Calls not complete" << QStringList{"1", "2", "3", "4", "7"};
    // Call 6 is complete but billed, which leaves only call 5.
    QTest::newRow("Complete but not billed") << 6 << ""
                                             << "Complete but not billed Calls" << QStringList{"5"};
    QTest::newRow("By worker") << 7 << "W1"
                               << "Calls by worker" << QStringList{"1", "3", "5"};
    QTest::newRow("By worker with a quote") << 7 << "O'Neil"
                                            << "Calls by worker" << QStringList{"4"};
    // February of a leap year runs to its last second; midnight of 1 March is the next month's.
    QTest::newRow("By month") << 8 << "month:2008-2"
                              << "Calls by month" << QStringList{"1", "2", "5", "7"};
    // Call 4 is at 23:59:59.500 on 31 January, so half a second before February still counts as
    // January.
    QTest::newRow("By month, January") << 8 << "month:2008-1"
                                       << "Calls by month" << QStringList{"4"};
    // Both conditions must hold: in February only call 5 is complete, since call 6 falls in March.
    QTest::newRow("Complete by month") << 9 << "month:2008-2"
                                       << "Completed Calls by month" << QStringList{"5"};
    QTest::newRow("Complete by month, March") << 9 << "month:2008-3"
                                              << "Completed Calls by month" << QStringList{"6"};
    // Priority 7 matches calls 2, 3 and 6, the only ones seeded with that value.
    QTest::newRow("By priority") << 10 << "priority:7"
                                 << "Calls by priotity" << QStringList{"2", "3", "6"};
}

void TestNavigation::callsNodes()
{
    QFETCH(int, child);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QStringList, calls);
    // MainWindowRun starts the program and runs the lambda once the main window is up.
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            SeedCalls();
            // A status filter first, which the node must not keep.
            MainWindowRun::ClickNavigationNode(0, 0);
            // Only the picker nodes get a script, and it has to be queued before the click because
            // the click opens the modal form.
            if (!answer.isEmpty())
                run.program.dialogs.modalScripts.enqueue(PickerScript(answer));
            MainWindowRun::ClickNavigationNode(0, child);
            // The node's filter replaces the New filter set by the first click rather than
            // narrowing it.
            QCOMPARE(ListedCalls(), calls);
            QVERIFY(Title(frmCallsList).contains(title));
            // The clicked node also makes the calls list the current data list.
            QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(frmCallsList));
            // QTRY_COMPARE retries while events are processed, since the MDI sub-window may become
            // active only after more events.
            QTRY_COMPARE(static_cast<QWidget*>(frmMain->mdiClient->activeSubWindow()),
                         frmCallsList->WindowWidget());
        }));
}

void TestNavigation::cancelledPickerShowsAllCalls_data()
{
    QTest::addColumn<int>("child");
    // Only children 7 to 10 open a picker, so only these can be cancelled.
    QTest::newRow("By worker") << 7;
    QTest::newRow("By month") << 8;
    QTest::newRow("Complete by month") << 9;
    QTest::newRow("By priority") << 10;
}

void TestNavigation::cancelledPickerShowsAllCalls()
{
    QFETCH(int, child);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            SeedCalls();
            // A priority set before the cancel must still be there afterwards, showing the picker
            // keeps a new value only on OK.
            frmPriorityPicker->Priority = 4;
            MainWindowRun::ClickNavigationNode(0, 0);
            run.program.dialogs.modalScripts.enqueue(PickerScript("cancel"));
            MainWindowRun::ClickNavigationNode(0, child);
            QCOMPARE(ListedCalls(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
            QVERIFY(Title(frmCallsList).contains("All Calls"));
            // After the cancel the tree's current item goes back to the Calls root, which matches
            // the all-calls list.
            QCOMPARE(frmMain->tvNavigation->currentItem(), frmMain->tvNavigation->topLevelItem(0));
            QCOMPARE(frmPriorityPicker->Priority, 4);
            // Only the cancelled picker was shown; nothing reopened it.
            QCOMPARE(run.program.dialogs.modalForms.size(), 1);
        }));
}

void TestNavigation::otherNodesKeepTheCallsChoice_data()
{
    QTest::addColumn<int>("root");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("list");
    QTest::newRow("Customers") << 1 << "All Customers"
                               << "customers";
    QTest::newRow("Workers") << 2 << "All Workers"
                             << "workers";
    QTest::newRow("Items") << 3 << "All Items"
                           << "items";
    QTest::newRow("Service Contracts") << 4 << "All Service Contracts"
                                       << "contracts";
}

void TestNavigation::otherNodesKeepTheCallsChoice()
{
    QFETCH(int, root);
    QFETCH(QString, title);
    QFETCH(QString, list);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            SeedCalls();
            // Maps each row's name to the list form that its root node should bring forward.
            const QMap<QString, TfrmDataList*> lists{{"customers", frmCustomerList},
                                                     {"workers", frmWorkerList},
                                                     {"items", frmItemList},
                                                     {"contracts", frmServiceContractList}};
            TfrmDataList* expected = lists.value(list);
            MainWindowRun::ClickNavigationNode(0, 0);
            // Child -1 clicks the root node itself.
            MainWindowRun::ClickNavigationNode(root, -1);
            QCOMPARE(g_pActiveDataList, expected);
            QVERIFY(Title(expected).contains(title));
            QTRY_COMPARE(static_cast<QWidget*>(frmMain->mdiClient->activeSubWindow()),
                         expected->WindowWidget());
            // Back on the calls list by its window: still the new calls only.
            frmCallsList->BringToFront();
            // Other roots change neither the calls query nor its filter, so the New filter from
            // the first click still applies.
            QCOMPARE(ListedCalls(), QStringList{"1"});
        }));
}

void TestNavigation::onlyAClickRunsANode()
{
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            SeedCalls();
            QTreeWidget* tree = frmMain->tvNavigation;
            tree->setFocus();
            tree->setCurrentItem(tree->topLevelItem(0));
            // Moving the selection with the keyboard changes the current item but runs no node, so
            // the list still shows all seven calls.
            QTest::keyClick(tree, Qt::Key_Down);
            QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
            QCOMPARE(ListedCalls(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
            // A click below the last node runs the node selected at that moment.
            const QRect last = tree->visualItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
            const QPoint beside(last.center().x(), last.bottom() + 20);
            // The point must hit no item; otherwise the click would run that item instead.
            QVERIFY(!tree->itemAt(beside));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, beside);
            QCoreApplication::processEvents();
            // The click in empty space ran the New child that the key press had selected.
            QCOMPARE(ListedCalls(), QStringList{"1"});
            QVERIFY(Title(frmCallsList).contains("New Calls"));
        }));
}

void TestNavigation::monthPicker_data()
{
    // offered is the Date set before Execute; shownMonth and shownYear are what the form displays;
    // month and year are what the script enters; chosen is the Date afterwards.
    QTest::addColumn<QDateTime>("offered");
    QTest::addColumn<int>("shownMonth");
    QTest::addColumn<int>("shownYear");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDateTime>("chosen");

    // In every row chosen is the first day of the entered month at midnight: 14 July 2026 09:30,
    // kept as July, gives 1 July 2026 00:00.
    QTest::newRow("offered month kept") << At(2026, 7, 14, 9, 30) << 7 << 2026 << 7 << 2026 << At(2026, 7, 1);
    QTest::newRow("February 2008") << At(2026, 7, 14) << 7 << 2026 << 2 << 2008 << At(2008, 2, 1);
    // An offered year of 1899 is shown as 1900 and an entered 1800 becomes 1900; in the next row
    // an entered 3500 becomes 3000.
    QTest::newRow("year below the range") << At(1899, 12, 30) << 12 << 1900 << 1 << 1800 << At(1900, 1, 1);
    QTest::newRow("year above the range") << At(2026, 1, 1) << 1 << 2026 << 12 << 3500 << At(3000, 12, 1);
}

void TestNavigation::monthPicker()
{
    QFETCH(QDateTime, offered);
    QFETCH(int, shownMonth);
    QFETCH(int, shownYear);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(QDateTime, chosen);
    ScriptedDialogs dialogs;
    TfrmMonthPicker picker(nullptr);
    // A new picker starts at 30 December 1899.
    QCOMPARE(picker.Date, At(1899, 12, 30));
    picker.Date = offered;
    int seenMonth = 0;
    int seenYear = 0;
    dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            // The script first reads what the form shows, and only then enters its own month and
            // year.
            seenMonth = picker.cbxMonth->currentIndex() + 1;
            seenYear = picker.edtYear->value();
            picker.cbxMonth->setCurrentIndex(month - 1);
            picker.edtYear->setValue(year);
            Click(picker.btnOK);
        });
    QVERIFY(picker.Execute());
    QCOMPARE(seenMonth, shownMonth);
    QCOMPARE(seenYear, shownYear);
    QCOMPARE(picker.Date, chosen);
    // The month names run in calendar order, with February at index 1.
    QCOMPARE(picker.cbxMonth->itemText(1), QString("February"));

    // Cancelled: the date stays.
    dialogs.modalScripts.enqueue([&](TForm&) { Click(picker.btnCancel); });
    // Execute returns false on Cancel and leaves Date at the last accepted month.
    QVERIFY(!picker.Execute());
    QCOMPARE(picker.Date, chosen);
}

void TestNavigation::monthPickerNeedsAMonth()
{
    ScriptedDialogs dialogs;
    TfrmMonthPicker picker(nullptr);
    picker.Date = At(2026, 5, 3);
    bool stayedOpen = false;
    dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            // Index -1 leaves no month chosen, so OK shows an error and the form stays open.
            picker.cbxMonth->setCurrentIndex(-1);
            Click(picker.btnOK);
            stayedOpen = picker.isVisible();
            // Index 10 is November, so the accepted date is 1 November 2026, the year 2026 kept
            // from the offered date.
            picker.cbxMonth->setCurrentIndex(10);
            Click(picker.btnOK);
        });
    QVERIFY(picker.Execute());
    QVERIFY(stayedOpen);
    // Only the one error box appeared; the second OK closed the form without a message.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.first().text, QString("Please select a month."));
    QCOMPARE(dialogs.shown.first().type, mtError);
    QCOMPARE(dialogs.shown.first().buttons, TMsgDlgButtons(mbOK));
    QCOMPARE(picker.Date, At(2026, 11, 1));
}

void TestNavigation::priorityPickerRemembers()
{
    ScriptedDialogs dialogs;
    TfrmPriorityPicker picker(nullptr);
    QList<int> shown;
    // Each call queues one answer; value and ok are copied into the script because the parameters
    // of answer are gone by the time Execute runs it.
    const auto answer = [&](int value, bool ok)
    {
        dialogs.modalScripts.enqueue(
            [&, value, ok](TForm&)
            {
                // Records what the spin box shows on opening: 1 the first time, then the last
                // accepted priority.
                shown << picker.edtPriority->value();
                picker.edtPriority->setValue(value);
                Click(ok ? picker.btnOK : picker.btnCancel);
            });
    };
    answer(9, true);
    QVERIFY(picker.Execute());
    QCOMPARE(picker.Priority, 9);
    answer(3, false);
    QVERIFY(!picker.Execute());
    // Cancel leaves Priority at 9, and the next opening still shows 9.
    QCOMPARE(picker.Priority, 9);
    answer(20, true);
    QVERIFY(picker.Execute());
    // 20 comes back as 15, so entries are held to at most 15.
    QCOMPARE(picker.Priority, 15);
    QCOMPARE(shown, (QList<int>{1, 9, 9}));
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
