/*
 * Exercises the main window's commands, menus, toolbars and status bar as the user reaches them.
 * Each test builds a MainWindowRun and does its checks inside the lambda passed to Run, through
 * the global frmMain, the list windows and g_pActiveDataList. Tests seed rows with Insert, make a
 * list current with MakeCurrent, and call IdlePass before reading enabled states so the change of
 * list or focus has been seen. Dialog texts, input prompts and modal forms are read back from
 * run.program.dialogs, and modalScripts queue the steps taken inside the next modal form. Each
 * data-driven test pairs a _data slot, which names its rows, with a slot that fetches those
 * columns.
 */
#include "data/DMGlobals.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StatusBar.h"
#include "records/FBaseEditor.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FMain.h"
#include "support/MainWindowRun.h"

#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace
{

// One line an item: "-" a separator, "!" before a hidden one, a submenu's items indented under "Caption>".
QStringList MenuTree(const QMenu* menu, const QString& indent = QString())
{
    // Items are read in menu order. A submenu recurses with two more spaces of indent, so an item
    // two levels down, such as "    &XML" under Tools > Export, gets four spaces.
    QStringList lines;
    for (const QAction* action : menu->actions())
    {
        // Separators are written as a bare "-" whether or not they are visible, because the "!"
        // marker is only put before captions.
        const QString hidden = action->isVisible() ? QString() : QStringLiteral("!");
        if (action->isSeparator())
            lines << indent + QStringLiteral("-");
        else if (action->menu())
            lines << indent + hidden + action->text() + QLatin1Char('>')
                  << MenuTree(action->menu(), indent + "  ");
        else
            lines << indent + hidden + action->text();
    }
    // Each nested list is appended right after its parent's "Caption>" line, so the result stays
    // in reading order.
    return lines;
}

// Reads the top-level bar's entries, each with a leading "!" when hidden. The merged Calls menu
// shows up here only while its list is current.
QStringList BarMenus()
{
    QStringList menus;
    for (const QAction* action : frmMain->mnuMain->actions())
        menus << (action->isVisible() ? QString() : QStringLiteral("!")) + action->text();
    return menus;
}

// The list made current the way the user does it: its window comes to the front.
void MakeCurrent(TfrmDataList* list)
{
    // Bringing the window to the front, rather than setting the global, tests the path the user
    // takes. QTRY_COMPARE keeps the event loop running until g_pActiveDataList follows, and fails
    // after its timeout.
    list->BringToFront();
    QTRY_COMPARE(g_pActiveDataList, list);
}

// A list window of workers that, like every list but the calls and items lists, prints nothing.
class WorkerList : public TfrmDataList
{
public:
    // The dataset and table access are the global worker objects, so the enabled checks see
    // exactly the rows inserted into Worker.
    WorkerList() : TfrmDataList(Application, false)
    {
        m_pDataset = dmlGlobals->sqlWorker;
        m_pTableAccess = dmlGlobals->GetWorkerTableAccess();
    }
};

// A worker editor: its one field is the worker's number.
class WorkerEditor : public TfrmBaseEditor
{
public:
    // Has no owner. Its DataSet is the global worker table, which NewRecord later fills through
    // this editor.
    WorkerEditor() : TfrmBaseEditor(nullptr)
    {
        EntityName = QStringLiteral("Worker");
        DataSet = dmlGlobals->tblWorker;
    }
};

} // namespace

// Each slot builds its own MainWindowRun, and QVERIFY requires Run to return true, so a failure
// inside the lambda fails the slot.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void theRecordCommandsFollowTheCurrentList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("print");
        // With no current list only the five new-kind commands stay enabled. withRecord is true
        // here, so the disabled record commands cannot be blamed on an empty table.
        QTest::newRow("no current list") << "" << true << false << false << false;
        // An empty calls list can add but has no record to edit, delete or print.
        QTest::newRow("empty calls list") << "calls" << false << true << false << false;
        QTest::newRow("calls list with a call") << "calls" << true << true << true << true;
        // The workers list can add and, with a record, edit and delete, but it never prints. The
        // last two rows show this with and without a row.
        QTest::newRow("empty list that prints nothing") << "workers" << false << true << false << false;
        QTest::newRow("list that prints nothing, with a record")
            << "workers" << true << true << true << false;
    }
    void theRecordCommandsFollowTheCurrentList()
    {
        QFETCH(QString, list);
        QFETCH(bool, withRecord);
        QFETCH(bool, add);
        QFETCH(bool, edit);
        QFETCH(bool, print);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Calls and workers both get a row, so whichever list is made current, withRecord
                // alone decides whether it has a current record.
                if (withRecord)
                {
                    run.Insert("INSERT INTO Call (CallNr, CustomerID, Status) VALUES (:CallNr, :CustomerID, "
                               ":Status)",
                               {"000001", "C1", "New"});
                    run.Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:WorkerNR, :Surname)",
                               {"W1", "Smith"});
                }
                // The worker list lives only for this data row; unique_ptr destroys it when the
                // lambda returns, after every check has run.
                const std::unique_ptr<WorkerList> workers = std::make_unique<WorkerList>();
                // No window can be brought to the front to mean "no list", so the global is
                // cleared directly.
                if (list.isEmpty())
                    g_pActiveDataList = nullptr;
                else
                    MakeCurrent(list == "calls" ? static_cast<TfrmDataList*>(frmCallsList) : workers.get());
                // Enabled states are read only after the idle pass has let the update step see the
                // new current list.
                run.IdlePass();
                QCOMPARE(frmMain->actAddNewRec->isEnabled(), add);
                QCOMPARE(frmMain->actEditCurrentRec->isEnabled(), edit);
                // Delete must match edit in every row: both need a current record.
                QCOMPARE(frmMain->actDeleteCurrentRec->isEnabled(), edit);
                QCOMPARE(frmMain->actPrint->isEnabled(), print);
                // The toolbar buttons must mirror their actions' enabled state exactly.
                QCOMPARE(frmMain->btnNew->isEnabled(), add);
                QCOMPARE(frmMain->btnEdit->isEnabled(), edit);
                QCOMPARE(frmMain->btnDelete->isEnabled(), edit);
                QCOMPARE(frmMain->btnPrint->isEnabled(), print);
                // Adding a record of a kind never depends on the current list.
                for (TAction* action : {frmMain->actNewCall, frmMain->actNewCustomer, frmMain->actNewItem,
                                        frmMain->actNewServiceContract, frmMain->actNewWorker})
                    QVERIFY(action->isEnabled());
            }));
    }

    // Every action's fixed properties, read in one run of the program: one line an action, so a mismatch
    // names it.
    void theActions()
    {
        // One row for each action: its object name, then the values its properties must hold. An
        // image of -1 stands for no image index.
        const struct
        {
            const char* name;
            const char* category;
            const char* caption;
            const char* hint;
            const char* shortcut;
            int image;
        } actions[] = {
            {"actNewCall", "New", "&Call", "Add a new Call", "", 2},
            {"actNewCustomer", "New", "Cus&tomer", "Add a new Customer", "", 1},
            {"actNewItem", "New", "&Item", "Add a new Item", "", 6},
            {"actNewServiceContract", "New", "&Service Contract", "Add a new Service Contract", "", 3},
            {"actNewWorker", "New", "&Worker", "Add a new Worker", "", 4},
            {"actNewUser", "New", "New User", "Add a new User", "", 0},
            {"actChangeUser", "", "Change User", "", "", 5},
            {"actExport", "DataList", "Export", "Export the selection", "", -1},
            {"actAddNewRec", "DataList", "&Add New Record", "Add a new record", "Ctrl+Ins", -1},
            {"actEditCurrentRec", "DataList", "&Edit Record", "Edit the selected record", "Ctrl+E", -1},
            {"actDeleteCurrentRec", "DataList", "&Delete Record", "Delete the selected record", "Ctrl+D", -1},
            {"actPrint", "DataList", "&Print", "Print the selection", "Ctrl+P", -1},
            {"actPrinterSetup", "File", "Printer Set&up", "", "", -1},
            {"actQuit", "File", "E&xit", "", "Ctrl+Q", -1},
            {"actImportWAB", "File", "&Outlook Contacts", "", "", -1},
            {"actExportToXML", "File", "&XML", "", "", -1},
            {"actHelpContents", "Help", "&Contents", "", "F1", -1},
            {"actHelpIndex", "Help", "&Index", "", "", -1},
            {"actAbout", "Help", "&About", "", "", -1},
            {"actAboutLife", "Help", "About &Life", "", "", -1},
            {"actSMSSend", "SMS", "Send", "", "", -1},
            {"actSMSStatus", "SMS", "Status", "", "", -1},
            {"actSMSSettings", "SMS", "Settings", "", "", -1},
            {"actCut", "Edit", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", "Ctrl+X", 7},
            {"actCopy", "Edit", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", "Ctrl+C",
             8},
            {"actPaste", "Edit", "&Paste", "Paste|Inserts Clipboard contents", "Ctrl+V", 9},
            {"actTileHorizontal", "Window", "Tile &Horizontally", "Tile Horizontal", "", 7},
            {"actTileVertical", "Window", "&Tile Vertically", "Tile Vertical", "", 8},
            {"actCascade", "Window", "&Cascade", "Cascade", "", -1},
            {"actMinimizeAll", "Window", "&Minimize All", "Minimize All", "", -1},
            {"actArrange", "Window", "&Arrange", "", "", -1},
        };
        // One run serves all the actions, and each check stops the slot at the first action that
        // differs.
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                for (const auto& expected : actions)
                {
                    const QString name = QString::fromLatin1(expected.name);
                    // Actions are looked up by object name in the action list, so a renamed or
                    // missing action fails here with its name.
                    TAction* action = frmMain->actmActions->Find(name);
                    QVERIFY2(action, qPrintable("no action " + name));
                    // Joining every property into one " | " line makes a failing QCOMPARE print
                    // both whole lines, with the action's name first.
                    const auto line = [&](const QString& category, const QString& caption,
                                          const QString& hint, const QString& shortcut, int image,
                                          bool noIcon, const QString& tip)
                    {
                        return QStringList{name,
                                           category,
                                           caption,
                                           hint,
                                           shortcut,
                                           QString::number(image),
                                           noIcon ? QStringLiteral("no icon") : QStringLiteral("icon"),
                                           tip}
                            .join(QStringLiteral(" | "));
                    };
                    // Every action's status tip must be empty whatever its hint. It must have an
                    // icon exactly when its image is 0 or more: actCut with 7 must have one,
                    // actExport with -1 must not.
                    QCOMPARE(line(action->Category(), action->Caption(), action->Hint(),
                                  action->ShortCut().toString(), action->ImageIndex(),
                                  action->icon().isNull(), action->statusTip()),
                             line(expected.category, expected.caption, expected.hint, expected.shortcut,
                                  expected.image, expected.image < 0, QString()));
                }
            }));
    }

    void shortcutsReachTheCommandsFromTheSearchBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("questions");
        // The key column holds only the key; Ctrl is added when it is sent.
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << "actAddNewRec" << QStringList{};
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "actEditCurrentRec" << QStringList{};
        // Only delete asks a question before acting; its text is expected among the recorded
        // dialog texts.
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "actDeleteCurrentRec"
                                << QStringList{"Delete the selected record?"};
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << "actPrint" << QStringList{};
    }
    void shortcutsReachTheCommandsFromTheSearchBox()
    {
        QFETCH(int, key);
        QFETCH(QString, action);
        QFETCH(QStringList, questions);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // A call row gives the calls list a current record, so edit, delete and print are
                // enabled when their shortcuts arrive.
                run.Insert(
                    "INSERT INTO Call (CallNr, CustomerID, Status) VALUES (:CallNr, :CustomerID, :Status)",
                    {"000001", "C1", "New"});
                MakeCurrent(frmCallsList);
                QLineEdit* search = frmCallsList->edtSearch->edit();
                search->setFocus();
                // The key must go to the search box itself, so the test waits until the box really
                // has focus.
                QTRY_COMPARE(QApplication::focusWidget(), search);
                // Typing "00" first means that any key the box consumed would show up as a change
                // to its text.
                QTest::keyClicks(search, QStringLiteral("00"));
                TAction* command = frmMain->actmActions->Find(action);
                // The spy counts triggered signals, so a shortcut handled both by the box and by
                // the window would show as 0 or 2, not 1.
                QSignalSpy reached(command, &QAction::triggered);
                QTest::keyClick(search, Qt::Key(key), Qt::ControlModifier);
                QCOMPARE(reached.size(), 1);
                // Ctrl+D must yield its one question; every other key must yield none.
                QCOMPARE(run.program.dialogs.texts(), questions);
                // The search box did not take the key.
                QCOMPARE(search->text(), QString("00"));
            }));
    }

    void cutCopyAndPasteWorkOnTheFocusedEdit_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        // The search box holds "0012" with "12" selected; the clipboard holds "7".
        QTest::newRow("cut from the menu") << "actCut" << 0 << "00"
                                           << "12";
        // Copy leaves "0012" and puts the selected "12" on the clipboard. Cut removes "12",
        // leaving "00". Paste replaces "12" with "7", giving "007", and leaves the clipboard
        // holding "7".
        QTest::newRow("copy from the menu") << "actCopy" << 0 << "0012"
                                            << "12";
        QTest::newRow("paste from the menu") << "actPaste" << 0 << "007"
                                             << "7";
        // A key of 0 means the action is triggered as from the menu. Otherwise Ctrl plus that key
        // is typed into the focused box.
        QTest::newRow("cut by Ctrl+X") << "actCut" << int(Qt::Key_X) << "00"
                                       << "12";
        QTest::newRow("copy by Ctrl+C") << "actCopy" << int(Qt::Key_C) << "0012"
                                        << "12";
        QTest::newRow("paste by Ctrl+V") << "actPaste" << int(Qt::Key_V) << "007"
                                         << "7";
    }
    void cutCopyAndPasteWorkOnTheFocusedEdit()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The calls list is made current only so its search box exists and can take focus;
                // no rows are needed for editing text.
                MakeCurrent(frmCallsList);
                QLineEdit* search = frmCallsList->edtSearch->edit();
                search->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), search);
                QTest::keyClicks(search, QStringLiteral("0012"));
                // Selects from index 2 for two characters, which is "12" in "0012".
                search->setSelection(2, 2);
                // The clipboard is filled before the idle pass, so paste can see there is
                // something to paste when the enabled states are worked out.
                QGuiApplication::clipboard()->setText(QStringLiteral("7"));
                run.IdlePass();
                // All three must be enabled while an edit with a selection has focus, whichever
                // one the row then uses.
                for (TAction* edit : {frmMain->actCut, frmMain->actCopy, frmMain->actPaste})
                    QVERIFY(edit->isEnabled());
                // Ctrl is sent to the box, the same way the shortcut tests send it.
                if (key)
                    QTest::keyClick(search, Qt::Key(key), Qt::ControlModifier);
                else
                    frmMain->actmActions->Find(action)->trigger();
                QCOMPARE(search->text(), text);
                QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
                // Without an edit to work on they are disabled.
                frmCallsList->dbcGrid->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), frmCallsList->dbcGrid);
                run.IdlePass();
                for (TAction* edit : {frmMain->actCut, frmMain->actCopy, frmMain->actPaste})
                    QVERIFY(!edit->isEnabled());
            }));
    }

    // Every menu of the main window, read in one run of the program; the Window menu lists the open
    // windows after its commands.
    void theMenus()
    {
        // The expected tree for each menu, in MenuTree's format. Printer Set&up is listed but
        // hidden, and the Edit entries carry their shortcut text after a tab.
        const std::pair<QString, QStringList> menus[] = {
            {"mnuFile", QStringList{"&New>", "  &Call", "  Cus&tomer", "  &Item", "  &Service Contract",
                                    "  &Worker", "-", "&Print", "!Printer Set&up", "-", "-", "E&xit"}},
            {"mnuEdit",
             QStringList{"Cu&t", "&Copy", "&Paste", "-", "&Edit Record", "&Delete Record\tCtrl+D, Del",
                         "&Add New Record\tCtrl+Ins, Ctrl+N", "-", "&Refresh Data", "&Search"}},
            {"SMS1", QStringList{"Send", "-", "Status", "Settings"}},
            {"mnuView", QStringList{"Company Info", "-", "Toolbars>", "  New Items", "  Standard", "  -",
                                    "  Show All", "  Hide All", "-", "Settings"}},
            {"mnuTools", QStringList{"&Database>", "  &Backup", "  &Restore", "  -", "  &Clear all data",
                                     "  Remove &inconsistent data", "  -", "  I&mport>",
                                     "    &Outlook Contacts", "  &Export>", "    &XML"}},
            {"mnuWindow",
             QStringList{"Tile &Horizontally", "&Tile Vertically", "&Cascade", "&Minimize All", "-"}},
            {"mnuHelp", QStringList{"&Contents", "&Index", "&What's This?", "-", "&About", "About &Life"}},
        };
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                for (const auto& [menu, items] : menus)
                {
                    // The menu must be a direct child of the main window; a menu nested deeper
                    // would not be found.
                    auto* found = frmMain->findChild<QMenu*>(menu, Qt::FindDirectChildrenOnly);
                    QVERIFY2(found, qPrintable("no menu " + menu));
                    QStringList tree = MenuTree(found);
                    // The Window menu is cut to its four commands and separator, because the open
                    // list windows follow them.
                    if (menu == "mnuWindow")
                        tree = tree.mid(0, items.size());
                    // Prefixing the menu's name means a failed comparison says which menu differs.
                    QCOMPARE(menu + ": " + tree.join(" / "), menu + ": " + items.join(" / "));
                }
            }));
    }

    void theMenuBarMergesTheCallsMenu()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                MakeCurrent(frmCallsList);
                // With the calls list current, "&Calls" sits between Edit and SMS, while SMS and
                // View stay hidden.
                QCOMPARE(BarMenus(), QStringList({"&File", "&Edit", "&Calls", "!&SMS", "!&View", "&Tools",
                                                  "&Window", "&Help"}));
                // Making another list current removes "&Calls" again and leaves the other titles
                // and their visibility unchanged.
                MakeCurrent(frmCustomerList);
                QCOMPARE(BarMenus(),
                         QStringList({"&File", "&Edit", "!&SMS", "!&View", "&Tools", "&Window", "&Help"}));
                // The group indexes that put it there.
                for (QMenu* menu : FormMainMenu(frmMain))
                    QCOMPARE(MenuGroupIndex(menu),
                             menu == frmMain->mnuFile || menu == frmMain->mnuEdit ? 0 : 2);
            }));
    }

    void theWindowMenuListsTheListWindows()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                MakeCurrent(frmItemList);
                // Emitting aboutToShow rebuilds the window entries without opening the menu on
                // screen.
                emit frmMain->mnuWindow->aboutToShow();
                const QList<TfrmDataList*> lists = {frmCallsList, frmCustomerList, frmWorkerList, frmItemList,
                                                    frmServiceContractList};
                // The first five entries are the four commands and the separator, so the windows
                // start at index 5.
                const QList<QAction*> items = frmMain->mnuWindow->actions().mid(5);
                QCOMPARE(items.size(), lists.size());
                for (int i = 0; i < lists.size(); ++i)
                {
                    // Entries are numbered from 1 in the order of lists, for example "&2 " plus
                    // the customers list's caption for the second.
                    QCOMPARE(items[i]->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(lists[i]->Caption()));
                    // Only the current list's entry is checked: here the items list, made current
                    // above.
                    QCOMPARE(items[i]->isChecked(), lists[i] == frmItemList);
                }
                // The second entry is the customers list; triggering it must bring that window to
                // the front and make it current.
                items[1]->trigger();
                QTRY_COMPARE(g_pActiveDataList, frmCustomerList);
                QCOMPARE(frmMain->mdiClient->currentSubWindow()->widget(), frmCustomerList);
            }));
    }

    void theWindowCommandsNeedTheListWindows()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The list windows are open from start-up, so after one idle pass each window
                // command must be enabled.
                run.IdlePass();
                for (TAction* action : {frmMain->actTileHorizontal, frmMain->actTileVertical,
                                        frmMain->actCascade, frmMain->actMinimizeAll, frmMain->actArrange})
                    QVERIFY(action->isEnabled());
                // Execute returns true when the command ran; afterwards every sub-window must be
                // minimised.
                QVERIFY(frmMain->actMinimizeAll->Execute());
                for (QMdiSubWindow* sub : frmMain->mdiClient->subWindowList())
                    QVERIFY(sub->isMinimized());
            }));
    }

    // Minimising every list leaves the list the user had in front the current one: a record command that
    // follows acts on that list, not on the one minimised last.
    void minimisingAllKeepsTheCurrentList_data()
    {
        QTest::addColumn<QString>("list");
        // Each row names a list class whose window is then made current before Minimize All runs.
        QTest::newRow("calls, minimised first") << "TfrmCallsList";
        QTest::newRow("workers") << "TfrmWorkerList";
        QTest::newRow("service contracts, minimised last") << "TfrmServiceContractList";
    }
    void minimisingAllKeepsTheCurrentList()
    {
        QFETCH(QString, list);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                TfrmDataList* current = nullptr;
                // Rows are matched on class name, so each row string must be the exact class name
                // of one of these three windows.
                for (TfrmDataList* each :
                     {static_cast<TfrmDataList*>(frmCallsList), static_cast<TfrmDataList*>(frmWorkerList),
                      static_cast<TfrmDataList*>(frmServiceContractList)})
                    if (list == each->metaObject()->className())
                        current = each;
                // Fails here if a row names none of the three lists.
                QVERIFY(current);
                MakeCurrent(current);
                QVERIFY(frmMain->actMinimizeAll->Execute());
                // Lets the activation changes caused by minimising be delivered before the state
                // is checked.
                QCoreApplication::processEvents();
                for (QMdiSubWindow* sub : frmMain->mdiClient->subWindowList())
                    QVERIFY(sub->isMinimized());
                // The active sub-window must still be the one that was in front, not whichever was
                // minimised last.
                QCOMPARE(frmMain->mdiClient->activeSubWindow(), current->WindowWidget());
                QCOMPARE(g_pActiveDataList, current);
            }));
    }

    void theToolbars()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Lists the bar's direct child buttons that have a default action, as
                // "button:action" plus " hidden" when the button is hidden.
                const auto buttons = [](QToolBar* bar)
                {
                    QStringList names;
                    for (QToolButton* button :
                         bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
                    {
                        // Buttons with no default action are left out of the list.
                        if (button->defaultAction())
                            names << button->objectName() + QLatin1Char(':') +
                                         button->defaultAction()->objectName() +
                                         (button->isHidden() ? QStringLiteral(" hidden") : QString());
                    }
                    return names;
                };
                // The export button is on the bar but hidden.
                QCOMPARE(buttons(frmMain->tlbListFunctions),
                         QStringList({"btnNew:actAddNewRec", "btnEdit:actEditCurrentRec",
                                      "btnDelete:actDeleteCurrentRec", "btnPrint:actPrint",
                                      "btnExport:actExport hidden"}));
                // The New bar's buttons must appear in this order, each bound to its new-kind
                // action.
                QCOMPARE(buttons(frmMain->tlbNew),
                         QStringList({"btnNewCall:actNewCall", "btnNewCustomer:actNewCustomer",
                                      "btnNewItem:actNewItem", "btnNewServiceContract:actNewServiceContract",
                                      "btnNewWorker:actNewWorker"}));
                // The button's tooltip must match its action's hint.
                QCOMPARE(frmMain->btnNewCall->toolTip(), QString("Add a new Call"));
                QCOMPARE(frmMain->btnNewCall->size(), QSize(34, 34));
                QCOMPARE(frmMain->btnNewItem->size(), QSize(32, 32));
                QCOMPARE(frmMain->btnDelete->toolTip(), QString("Delete the selected record"));
                // The print button keeps its hint to itself.
                QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), frmMain->btnPrint->mapToGlobal(QPoint(2, 2)));
                // A true result means the print button handled the tooltip event itself.
                QVERIFY(QCoreApplication::sendEvent(frmMain->btnPrint, &tip));
                // actPrint has image -1 and so no icon, yet its button must still show one.
                // actAddNewRec must have no icon, like other actions with image -1.
                QVERIFY(!frmMain->btnPrint->icon().isNull());
                QVERIFY(!frmMain->actNewCall->icon().isNull());
                QVERIFY(frmMain->actAddNewRec->icon().isNull());
            }));
    }

    void theStatusText_data()
    {
        QTest::addColumn<QStringList>("texts");
        // The rows cover one text, a text replaced by a later one, and a text cleared with an
        // empty string.
        QTest::newRow("one text") << QStringList{"Exporting..."};
        QTest::newRow("replaced") << QStringList{"Importing...", "Finished with Import!"};
        QTest::newRow("cleared") << QStringList{"Exporting...", ""};
    }
    void theStatusText()
    {
        QFETCH(QStringList, texts);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Texts are set in order, so the last one must win.
                for (const QString& text : texts)
                    frmMain->SetStatusText(text);
                // Panel 4 must hold only the last text: "Finished with Import!" in the replaced
                // row, and an empty panel in the cleared row.
                QCOMPARE(frmMain->sbMain->PanelText(4), texts.last());
                // Setting the status text must not touch panels 0 to 3; panel 1 keeps "NUM" and
                // the rest stay empty.
                for (int panel = 0; panel < 4; ++panel)
                    QCOMPARE(frmMain->sbMain->PanelText(panel), panel == 1 ? QString("NUM") : QString());
            }));
    }

    void theRecordCommandsWithoutACurrentList_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("traces");
        // Each trace is module, handler and message, joined by "|". Add, edit and delete each log
        // that there is no current list.
        QTest::newRow("add") << "actAddNewRec"
                             << QStringList{"FMain|TfrmMain::actAddNewRecExecute|No Current Data List"};
        QTest::newRow("edit") << "actEditCurrentRec"
                              << QStringList{"FMain|TfrmMain::actEditCurrentRecExecute|No Current Data List"};
        QTest::newRow("delete") << "actDeleteCurrentRec"
                                << QStringList{
                                       "FMain|TfrmMain::actDeleteCurrentRecExecute|No Current Data List"};
        // Print logs nothing and shows nothing when there is no list.
        QTest::newRow("print") << "actPrint" << QStringList{};
    }
    void theRecordCommandsWithoutACurrentList()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, traces);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The global is cleared directly, with no update pass after it, so the action
                // still holds whatever enabled state it last had.
                g_pActiveDataList = nullptr;
                TAction* command = frmMain->actmActions->Find(action);
                // Run as the handler would be when the list went away after the last update.
                run.traces.clear();
                // Calling OnExecute goes straight to the handler and skips the enabled check,
                // which is how it would run if the list vanished after the last update.
                command->OnExecute(command);
                QCOMPARE(run.traces, traces);
                // The missing list is only traced; the user sees no message.
                QCOMPARE(run.program.dialogs.texts(), QStringList());
                // Run as the user can: its update disables it first.
                QVERIFY(!command->Execute());
                // The traces are unchanged, so the disabled command did not reach its handler a
                // second time.
                QCOMPARE(run.traces, traces);
            }));
    }

    void theCtrlOfTheAddShortcutDoesNotAskForTheCallNumber_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("prompts");
        // Prompts are recorded as caption and text joined by "|".
        const QStringList asked{"Provide Call #|Please type a unique number for the call."};
        // Only Ctrl+Insert skips the number prompt. Triggering the same commands from the menu
        // with Ctrl held still asks.
        QTest::newRow("Ctrl+Insert") << "shortcut" << QStringList{};
        QTest::newRow("Add New Record from the menu, Ctrl held") << "add menu" << asked;
        QTest::newRow("File > New > Call, Ctrl held") << "new call" << asked;
    }
    void theCtrlOfTheAddShortcutDoesNotAskForTheCallNumber()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, prompts);
        MainWindowRun run;
        // Set before Run, so Ctrl counts as held for the whole run.
        run.ctrlHeld = true;
        QVERIFY(run.Run(
            [&]
            {
                MakeCurrent(frmCallsList);
                QLineEdit* search = frmCallsList->edtSearch->edit();
                search->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), search);
                if (how == "shortcut")
                    QTest::keyClick(search, Qt::Key_Insert, Qt::ControlModifier);
                else if (how == "add menu")
                    frmMain->actAddNewRec->trigger();
                else
                    frmMain->actNewCall->trigger();
                // The prompts must match the row exactly: none for the shortcut, one call-number
                // prompt otherwise.
                QCOMPARE(run.program.dialogs.inputPrompts, prompts);
                // Without a number asked for, the editor opens on a numbered call.
                QCOMPARE(run.program.dialogs.modalForms,
                         prompts.isEmpty() ? QStringList{"TfrmCallEdtr"} : QStringList{});
            }));
    }

    // The number is typed into the program's own dialog, and each refusal is a real box: blanks around the
    // number are no part of it, for the checks, the call and the comment filed under it.
    void aTypedCallNumberIsTakenWithoutItsBlanks()
    {
        MainWindowRun run;
        run.ctrlHeld = true;
        QVERIFY(run.Run(
            [&]
            {
                // Customer C1 exists for the new call, and call 000005 exists so a duplicate
                // number can be refused.
                run.Insert("INSERT INTO Customer (CustomerID) VALUES (:CustomerID)", {"C1"});
                run.Insert("INSERT INTO Call (CallNr, CustomerID) VALUES (:CallNr, :CustomerID)",
                           {"000005", "C1"});
                ScriptedDialogs& dialogs = run.program.dialogs;
                // Messages shown at start-up are counted so that only those raised by this new
                // call are compared.
                const qsizetype startUpMessages = dialogs.texts().size();
                // Real input queries and message boxes are used, so the refusals go through the
                // program's own dialogs.
                dialogs.realInputQueries = true;
                dialogs.realMessageBoxes = true;
                // The answers, traced: "   " trims to empty and is refused as null; " 000005"
                // trims to an existing number and is refused as not unique; "  M78  " trims to M78
                // and is taken.
                dialogs.inputs << QString("   ") << QString(" 000005") << QString("  M78  ");
                QString shownNumber;
                // Inside the editor the script records the number it shows, enters customer C1 and
                // presses OK.
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmCallEdtr&>(form);
                        shownNumber = editor.edtCallNr->text();
                        QTest::keyClicks(editor.edtCustomerID->edit(), QStringLiteral("C1"));
                        editor.btnOk->click();
                    });
                frmMain->actNewCall->trigger();

                QCOMPARE(dialogs.texts().mid(startUpMessages),
                         QStringList({"Call Number cannot be null.\nPlease try again.",
                                      "The specified call number is not unique.\nPlease try again."}));
                // Three prompts were shown, one for each queued answer: two refused, one taken.
                QCOMPARE(dialogs.inputPrompts.size(), 3);
                QCOMPARE(shownNumber, QStringLiteral("M78"));
                QCOMPARE(run.Count("SELECT COUNT(*) FROM Call WHERE CallNr = 'M78' AND CustomerID = 'C1'"),
                         1);
                QCOMPARE(run.Count("SELECT COUNT(*) FROM CallComments WHERE CallNr = 'M78' AND "
                                   "CommentLine = 'Call Created.'"),
                         1);
                // Exactly one comment exists in all, so none was filed under an untrimmed number.
                QCOMPARE(run.Count("SELECT COUNT(*) FROM CallComments"), 1);
                // Deleting the call by its trimmed number must also remove the comment filed under
                // it.
                dmlGlobals->DeleteCall(QStringLiteral("M78"));
                QCOMPARE(run.Count("SELECT COUNT(*) FROM CallComments"), 0);
            }));
    }

    void aNewCallShowsInTheCallsListAtOnce_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("current");
        // After OK the new call, 000002, must become the current row. After Cancel the list stays
        // on 000001.
        QTest::newRow("OK") << true << "000002";
        QTest::newRow("Cancel") << false << "000001";
    }
    void aNewCallShowsInTheCallsListAtOnce()
    {
        QFETCH(bool, stored);
        QFETCH(QString, current);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                run.Insert(
                    "INSERT INTO Customer (CustomerID, CompanyName) VALUES (:CustomerID, :CompanyName)",
                    {"C1", "Acme"});
                run.Insert(
                    "INSERT INTO Call (CallNr, CustomerID, Status) VALUES (:CallNr, :CustomerID, :Status)",
                    {"000001", "C1", "New"});
                TQuery* list = dmlGlobals->sqlCall;
                // The list starts on 000001 so a move to the new call can be seen.
                QVERIFY(list->Locate("CallNr", "000001"));
                // The editor script enters customer C1, then closes with OK or Cancel depending on
                // the row.
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmCallEdtr&>(form);
                        QTest::keyClicks(editor.edtCustomerID->edit(), QStringLiteral("C1"));
                        (stored ? editor.btnOk : editor.btnCancel)->click();
                    });
                QVERIFY(frmMain->actNewCall->Execute());
                // Exactly one modal form, the call editor, opens, and no message box is shown.
                QCOMPARE(run.program.dialogs.modalForms, QStringList({"TfrmCallEdtr"}));
                QCOMPARE(run.program.dialogs.texts(), QStringList());
                QCOMPARE(list->FieldByName("CallNr")->AsString(), current);
                // The grid's cursor follows the dataset: row 1 for 000002 and row 0 for 000001.
                QCOMPARE(frmCallsList->dbcGrid->currentIndex().row(), current == "000002" ? 1 : 0);
            }));
    }

    void aMissingEditorOpensNothing()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                run.traces.clear();
                // A null editor is refused with a false result and a trace, and no modal form
                // opens.
                QVERIFY(!frmMain->ExecEditor(nullptr, true));
                QCOMPARE(run.traces, QStringList({"FMain|TfrmMain::ExecEditor|Null Editor Specified"}));
                QCOMPARE(run.program.dialogs.modalForms, QStringList());
            }));
    }

    void aNewRecordShowsInItsListAtOnce_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("current");
        // Apply stores W5, so cancelling afterwards still leaves W5 current. A plain Cancel leaves
        // the list on W1.
        QTest::newRow("OK") << "ok"
                            << "W5";
        QTest::newRow("Apply, then Cancel") << "apply"
                                            << "W5";
        QTest::newRow("Cancel") << "cancel"
                                << "W1";
    }
    void aNewRecordShowsInItsListAtOnce()
    {
        QFETCH(QString, closing);
        QFETCH(QString, current);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // W1 and W9 are seeded so that the new W5 falls between them and a move away from
                // W1 can be seen.
                for (const char* nr : {"W1", "W9"})
                    run.Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:WorkerNR, :Surname)",
                               {nr, "Smith"});
                TQuery* list = dmlGlobals->sqlWorker;
                // The list starts on W1, the row expected back after a cancel.
                QVERIFY(list->Locate("WorkerNR", "W1"));
                // The editor lives on the stack and the script captures it by reference, using it
                // rather than the form it is handed.
                WorkerEditor editor;
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm&)
                    {
                        // The number is written straight into the dataset, and the editor is
                        // marked modified so that OK or Apply has a change to store.
                        editor.DataSet->FieldByName("WorkerNR")->SetAsString("W5");
                        editor.SetModified(true);
                        if (closing == "ok")
                            editor.btnOk->click();
                        else if (closing == "apply")
                        {
                            editor.btnApply->click();
                            // Cancel is pressed only after Applied turns true, so it must not undo
                            // what Apply stored.
                            QTRY_VERIFY(editor.Applied);
                            editor.btnCancel->click();
                        }
                        else
                            editor.btnCancel->click();
                    });
                // NewRecord runs the editor modally with the worker table access; the queued
                // script closes it.
                frmMain->NewRecord(&editor, dmlGlobals->GetWorkerTableAccess());
                // The worker list's current row shows whether the record was stored and located.
                QCOMPARE(list->FieldByName("WorkerNR")->AsString(), current);
            }));
    }
};

// QTEST_MAIN supplies main, and including the moc output gives this file's Q_OBJECT class its
// meta-object code.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
