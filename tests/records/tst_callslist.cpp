// The calls list: its search entries and columns, the detail panels refreshed once at idle time after the
// row changed, the go-to commands, deleting a call with its comment log, sorting and the panel layout.
#include "data/Queries.h"
#include "platform/ui/Actions.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "support/RecordListFixture.h"
#include "support/Recorders.h"
#include "support/StatementLog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTextDocument>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// Calls in list order:
//   000001  everything it refers to exists
//   000002  no service contract for its item and customer
//   000003  customer, item and worker all missing
//   000004  no worker
class Fixture : public RecordListFixture<TfrmCallsList>
{
public:
    // Builds the calls list over the data module's call query, keyed on CallNr; the constructor
    // body seeds every table before open() so the list reads the rows below.
    Fixture() : RecordListFixture(frmCallsList, &TdmlGlobals::sqlCall, "CallNr")
    {
        // Neither customer has a Fax or Cell, and C2's Email is empty, so those lines render empty
        // in detailTexts; C1's company holds an ampersand, which must reach the label as a plain
        // "&".
        exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName, Tel, Email) VALUES "
             "('C1', 'John', 'Smith', 'Acme & Sons', '555-1', 'john@acme.test'), "
             "('C2', 'Mary', 'Jones', 'beta', '555-2', '')");
        // SN1 belongs to C1 and SN2 to C2; there is no SN9, so call 000003's item lookup finds
        // nothing.
        exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
             "('SN1', 'Canon', 'IR2000', 'Copier', 'C1'), ('SN2', 'HP', 'LJ5', 'Printer', 'C2')");
        // W1 is the only worker: call 000003 names W9 and call 000004 has an empty worker, so
        // neither finds one.
        exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Ann', 'Lee')");
        // The only contract pairs SN1 with C1, so calls 000001 and 000004 have one and 000002
        // (SN2, C2) has none until goToChecksWaitForAChange inserts it.
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType) VALUES ('SN1', 'C1', "
             "'Gold')");
        // Dates are out of key order so a date sort moves rows: ascending gives 000004
        // (2023-12-24), 000002, 000003, 000001, which takes 000004 from record 4 to record 1.
        exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, JobcardNumber, Date_Time, "
             "Status, Priority, ProblemDescr, MeterReading) VALUES "
             "('000001', 'C1', 'W1', 'SN1', 'J-10', '2024-03-05 10:00:00.000', 'New', 1, 'Jams', 120), "
             "('000002', 'C2', 'W1', 'SN2', 'J-20', '2024-01-09 10:00:00.000', 'Busy', 2, 'No power', 7), "
             "('000003', 'GONE', 'W9', 'SN9', 'K-30', '2024-02-01 10:00:00.000', 'New', 1, 'Noise', 0), "
             "('000004', 'C1', '', 'SN1', 'K-40', '2023-12-24 10:00:00.000', 'Pending', 3, 'Smudges', 55)");
        // Call 000001 owns two comment lines and 000002 one, so deleteCall can see that a delete
        // removes exactly the deleted call's lines.
        exec("INSERT INTO CallComments (CallNr, ID, CommentLine) VALUES ('000001', 'a', 'one'), "
             "('000001', 'b', 'two'), ('000002', 'c', 'three')");
        // The AfterOpen handlers are attached after open(), so opens made while the fixture is set
        // up are never counted.
        open();
        // Each detail query counts its own opens under its object name, letting tests tell how
        // often each one ran.
        for (TQuery* query : {list->sqlCustomer, list->sqlItem, list->sqlService})
            query->AfterOpen = [this, query](TDataSet*) { ++runs[query->objectName()]; };
    }
    // Counts in customer, item, service order; value() yields 0 for a query not opened since runs
    // was last cleared.
    QList<int> runCounts() const
    {
        return {runs.value("sqlCustomer"), runs.value("sqlItem"), runs.value("sqlService")};
    }
    // Whether each detail query is active, in the same order as runCounts.
    QList<bool> detailsOpen() const
    {
        return {list->sqlCustomer->Active(), list->sqlItem->Active(), list->sqlService->Active()};
    }
    // Lets test slots read the values a raw SQL statement returns, through the fixture's column
    // helper.
    QStringList columnText(const QString& sql) const { return column(sql); }

    // Opens per detail query name; tests clear it right before the step they measure.
    QMap<QString, int> runs;
};

// A label as the user reads it: its lines, with runs of blanks as they render.
QString Shown(const TDBHTMLabel* label)
{
    // Renders the label's HTML as the user sees it: runs of blanks collapse, so "<#FirstName>
    // <#LastName>" reads "John Smith" with one space.
    QTextDocument document;
    document.setHtml(label->text());
    // QTextDocument turns each line break into U+2028; mapping it to '\n' lets the expected texts
    // be written line by line.
    return document.toPlainText().replace(QChar(0x2028), '\n');
}

// Flattens a menu into one string per action: "-" for a separator, and "Title > a, b" for a
// submenu, built by recursion.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
    {
        // The words, without the mnemonic's marker.
        QString text = action->isSeparator() ? QStringLiteral("-") : QString(action->text()).remove(u'&');
        if (action->menu())
            text += " > " + MenuTexts(action->menu()).join(", ");
        texts << text;
    }
    return texts;
}

} // namespace

// Each slot builds its own Fixture, so rows, positions and counters never carry from one test to
// the next.
class TestCallsList : public QObject
{
    Q_OBJECT

private slots:
    void formAndEntries();
    void gridColumns();
    void menus();
    void detailPanels();
    void rowChangeRefreshesDetailsAtIdle_data();
    void rowChangeRefreshesDetailsAtIdle();
    void rowChangeWhileAnotherListIsCurrent();
    void detailsFollowTheDatabase();
    void detailTexts_data();
    void detailTexts();
    void commandStates_data();
    void commandStates();
    void goTo_data();
    void goTo();
    void goToChecksWaitForAChange();
    void deleteCall_data();
    void deleteCall();
    void sortKeepsTheCall_data();
    void sortKeepsTheCall();
    void headerSortsReadTheirOrderFromAnIndex_data();
    void headerSortsReadTheirOrderFromAnIndex();
    void panelLayoutIsKept();
    void anIdleProgramLocksNoTable();
};

// Checks the window's captions, the five search choices starting on "Call #", the grid bound to
// the data module's dsQCall, and that it is not a popup.
void TestCallsList::formAndEntries()
{
    Fixture f;
    TfrmCallsList* list = f.list;
    QCOMPARE(list->Caption(), QString("Calls"));
    QCOMPARE(list->pnlMain->Caption(), QString("<B><P align=\"center\">Calls</P></B>"));
    QCOMPARE(list->cbxSearchBy->count(), 5);
    QCOMPARE(SearchByCaptions(list), (QStringList{"Call #", "Customer", "Company", "Serial #", "Jobcard #"}));
    QCOMPARE(list->cbxSearchBy->currentIndex(), 0);
    QCOMPARE(list->edtSearch->inputMode(), TDBEdit::imNormal);
    QCOMPARE(list->dbcGrid->DataSource(), f.dm->dsQCall);
    QVERIFY(!list->IsPopup());
    QCOMPARE(list->frmPopup, nullptr);

    // The freshly created list is the active data list, and its caption shows the active colour.
    QCOMPARE(list->pnlMain->CaptionColor(), TfrmDataList::ActiveCaptionColor());
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(list));

    // Another list window brought to the front takes over.
    TfrmCallsList* other = new TfrmCallsList(nullptr);
    // Creating a second list makes it active: the first list's caption and grid selection both
    // switch to the inactive colour.
    QCOMPARE(other->pnlMain->CaptionColor(), TfrmDataList::ActiveCaptionColor());
    QCOMPARE(list->pnlMain->CaptionColor(), TfrmDataList::InactiveCaptionColor());
    QCOMPARE(list->dbcGrid->SelectionColor(), TfrmDataList::InactiveCaptionColor());
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(other));
    delete other;
}

// Describes each column as "heading|width|field" so one comparison covers order, widths and bound
// fields.
void TestCallsList::gridColumns()
{
    Fixture f;
    const TDBGrid* grid = f.list->dbcGrid;
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shown << grid->model()->headerData(c, Qt::Horizontal).toString() + "|" +
                     QString::number(grid->Columns().at(c).Width) + "|" +
                     grid->GridModel()->ColumnAt(c).FieldName;
    // The date column shows a date with its time of day.
    const QString date = QString::number(TDBGrid::DateTimeColumnWidth());
    QCOMPARE(shown, (QStringList{"Call #|57|CallNr", "Customer|60|CustomerID", "Company|96|CompanyName",
                                 "Serial #|66|EquipmentSerialNr", "Item|100|Item",
                                 "Jobcard #|64|JobcardNumber", "Worker|87|Worker", "Order #|50|OrderNumber",
                                 "Status|67|Status", "Priority|41|Priority", "Date|" + date + "|Date_Time"}));
    // The heading may widen a column, never narrow it.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        QVERIFY(grid->horizontalHeader()->sectionSize(c) >= grid->Columns().at(c).Width);
    // No sort indicator is shown, although header clicks do sort (see sortKeepsTheCall).
    QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
}

// The popup names its submenu "Go to" and the main-menu copy "Goto"; both list the same four
// targets.
void TestCallsList::menus()
{
    Fixture f;
    QCOMPARE(MenuTexts(f.list->pmnuCallOptions),
             (QStringList{"New", "Edit", "Delete", "-", "Go to > Customer, Item, Service Contract, Worker",
                          "View Call Card"}));
    // Edit is the popup's default action, and the grid uses this popup as its context menu.
    QCOMPARE(f.list->pmnuCallOptions->defaultAction(), f.list->actEdit);
    QCOMPARE(f.list->dbcGrid->PopupMenu(), f.list->pmnuCallOptions);
    QCOMPARE(f.list->mnuCalls->title(), QString("&Calls"));
    QCOMPARE(MenuTexts(f.list->mnuCalls),
             (QStringList{"Goto > Customer, Item, Service Contract, Worker", "View Call Card"}));
    // The Calls menu carries a groupIndex property of 1.
    QCOMPARE(f.list->mnuCalls->property("groupIndex").toInt(), 1);
}

// Checks the details tool panel at the bottom and its three labels, whose templates hold <#Field>
// placeholders filled from each label's own data source.
void TestCallsList::detailPanels()
{
    Fixture f;
    TfrmCallsList* list = f.list;
    QCOMPARE(list->pnlDetails->Caption(), QString("Call Details"));
    QCOMPARE(list->cmpCallDetails->Edge(), TToolPanelEdge::Bottom);
    QCOMPARE(list->cmpCallDetails->ToolPanels(), QList<TToolPanel*>{list->pnlDetails});
    QCOMPARE(
        (QStringList{list->AdvPanel1->Caption(), list->AdvPanel2->Caption(), list->AdvPanel3->Caption()}),
        (QStringList{"Customer", "Item", "Service"}));
    QCOMPARE(
        list->lblCustomer->html(),
        QString("<B>Name:</B> <#FirstName>  <#LastName><BR><B>Company:</B> <#CompanyName><BR><BR><B>Tel:</B> "
                "<#Tel><BR><B>Fax:</B> <#Fax><BR><B>Cell:</B> <#Cell><BR><B>Email:</B> <#Email>"));
    QCOMPARE(list->lblItem->html(), QString("<B>Brand:</B> <#Brand><BR><B>Model:</B> <#Model><BR><B>Meter "
                                            "Reading:</B><#MeterReading><BR><BR><#Description>"));
    QCOMPARE(list->lblService->html(), QString("<B>Worker: </B><#Name> <#Surname><BR><B>S. Contract: "
                                               "</B><#ServiceType><BR><BR><B>Problem:</B> <#Problem>"));
    QCOMPARE(list->lblCustomer->dataLink()->DataSource(), list->dsQCustomer);
    QCOMPARE(list->lblItem->dataLink()->DataSource(), list->dsQItem);
    QCOMPARE(list->lblService->dataLink()->DataSource(), list->dsQService);
    // The detail queries are the window's own, not the data module's of the same names.
    QVERIFY(list->sqlCustomer != f.dm->sqlCustomer);
    QVERIFY(list->sqlItem != f.dm->sqlItem);
    // The customer detail query takes the data module's call source as its DataSource.
    QCOMPARE(list->sqlCustomer->DataSource(), f.dm->dsQCall);
    QCOMPARE(FieldNames(list->sqlItem),
             (QStringList{"SerialNr", "Brand", "Model", "MeterReading", "Description", "Owner"}));
}

// Starting on 000001, one rowDown reaches 000002 and three reach 000004.
void TestCallsList::rowChangeRefreshesDetailsAtIdle_data()
{
    QTest::addColumn<int>("moves");
    QTest::addColumn<QString>("reached");
    QTest::newRow("one row") << 1 << "000002";
    QTest::newRow("scrolling through several") << 3 << "000004";
}

void TestCallsList::rowChangeRefreshesDetailsAtIdle()
{
    QFETCH(int, moves);
    QFETCH(QString, reached);
    Fixture f;
    // The first idle step opens all three details; runs is then cleared so only the row moves and
    // later steps are counted.
    f.idleStep();
    QCOMPARE(f.detailsOpen(), (QList<bool>{true, true, true}));
    f.runs.clear();

    for (int i = 0; i < moves; ++i)
        f.rowDown();
    QCOMPARE(f.current(), reached);
    // The row changes ran nothing: the details wait, closed, for the idle moment.
    QCOMPARE(f.runCounts(), (QList<int>{0, 0, 0}));
    QCOMPARE(f.detailsOpen(), (QList<bool>{false, false, false}));

    f.idleStep();
    // One idle step runs each query once whether the list moved one row or three, so only the
    // final row is read.
    QCOMPARE(f.runCounts(), (QList<int>{1, 1, 1}));
    // The service detail's Problem field comes from the reached call's ProblemDescr.
    QCOMPARE(f.list->sqlService->FieldByName("Problem")->AsString(),
             f.columnText("SELECT ProblemDescr FROM Call WHERE CallNr = '" + reached + "'").value(0));

    // Nothing changed since: the next idle moment runs nothing.
    f.idleStep();
    QCOMPARE(f.runCounts(), (QList<int>{1, 1, 1}));
}

// With g_pActiveDataList null no list is current, and the idle step must leave the pending refresh
// waiting.
void TestCallsList::rowChangeWhileAnotherListIsCurrent()
{
    Fixture f;
    f.idleStep();
    f.runs.clear();
    f.rowDown();
    g_pActiveDataList = nullptr;
    f.idleStep();
    QCOMPARE(f.runCounts(), (QList<int>{0, 0, 0}));

    // Caught up once the list is current again.
    g_pActiveDataList = f.list;
    f.idleStep();
    QCOMPARE(f.runCounts(), (QList<int>{1, 1, 1}));
    QCOMPARE(f.list->sqlCustomer->FieldByName("CustomerID")->AsString(), QString("C2"));
}

// Closing the database closes the details, and idle steps do not reopen them while it stays
// closed.
void TestCallsList::detailsFollowTheDatabase()
{
    Fixture f;
    f.rowDown();
    f.dm->SetDatabaseActive(false);
    QCOMPARE(f.detailsOpen(), (QList<bool>{false, false, false}));
    f.runs.clear();
    f.idleStep();
    QCOMPARE(f.runCounts(), (QList<int>{0, 0, 0}));
    QCOMPARE(f.detailsOpen(), (QList<bool>{false, false, false}));

    // Reopening the database reopens the details at once, without an idle step, and the call query
    // is back on 000001: Problem reads Jams, though the list had moved to 000002.
    f.dm->SetDatabaseActive(true);
    QCOMPARE(f.detailsOpen(), (QList<bool>{true, true, true}));
    QCOMPARE(f.list->sqlService->FieldByName("Problem")->AsString(), QString("Jams"));
}

// Expected plain text per call; "Meter Reading:" has no blank after it because the template has
// none after </B>.
void TestCallsList::detailTexts_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("service");
    QTest::newRow("everything there")
        << "000001"
        << "Name: John Smith\nCompany: Acme & Sons\n\nTel: 555-1\nFax: \nCell: \nEmail: john@acme.test"
        << "Brand: Canon\nModel: IR2000\nMeter Reading:120\n\nCopier"
        << "Worker: Ann Lee\nS. Contract: Gold\n\nProblem: Jams";
    QTest::newRow("no service contract")
        << "000002"
        << "Name: Mary Jones\nCompany: beta\n\nTel: 555-2\nFax: \nCell: \nEmail: "
        << "Brand: HP\nModel: LJ5\nMeter Reading:7\n\nPrinter"
        << "Worker: Ann Lee\nS. Contract: \n\nProblem: No power";
    // Every looked-up field is empty, yet Problem still shows Noise: it comes from the call
    // itself, not from a missing record.
    QTest::newRow("nothing it refers to") << "000003"
                                          << "Name: \nCompany: \n\nTel: \nFax: \nCell: \nEmail: "
                                          << "Brand: \nModel: \nMeter Reading:\n\n"
                                          << "Worker: \nS. Contract: \n\nProblem: Noise";
}

// go() moves to the call and the idle step fills the details; each label is then compared as
// rendered.
void TestCallsList::detailTexts()
{
    QFETCH(QString, callNr);
    QFETCH(QString, customer);
    QFETCH(QString, item);
    QFETCH(QString, service);
    Fixture f;
    f.go(callNr);
    f.idleStep();
    QCOMPARE(Shown(f.list->lblCustomer), customer);
    QCOMPARE(Shown(f.list->lblItem), item);
    QCOMPARE(Shown(f.list->lblService), service);
}

// callEditor sets whether the global frmCallEdtr points at an editor, which View Call Card needs.
void TestCallsList::commandStates_data()
{
    // Enabled states of: New, Edit, Delete, Go to Customer, Item, Service Contract, Worker, View Call Card.
    QTest::addColumn<QString>("callNr"); // empty: the list filtered to nothing
    QTest::addColumn<bool>("callEditor");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("everything there")
        << "000001" << true << QList<bool>{true, true, true, true, true, true, true, true};
    QTest::newRow("no service contract")
        << "000002" << true << QList<bool>{true, true, true, true, true, false, true, true};
    QTest::newRow("nothing it refers to")
        << "000003" << true << QList<bool>{true, true, true, false, false, false, false, true};
    QTest::newRow("no worker") << "000004" << true
                               << QList<bool>{true, true, true, true, true, true, false, true};
    QTest::newRow("without the call editor")
        << "000001" << false << QList<bool>{true, true, true, true, true, true, true, false};
    // With the list empty only New stays enabled; every command that needs a current call is off.
    QTest::newRow("empty list") << "" << true
                                << QList<bool>{true, false, false, false, false, false, false, false};
}

void TestCallsList::commandStates()
{
    QFETCH(QString, callNr);
    QFETCH(bool, callEditor);
    QFETCH(QList<bool>, enabled);
    Fixture f;
    // The unique_ptr owns the editor and frees it at the end of the slot; the global only points
    // at it.
    std::unique_ptr<TfrmCallEdtr> editor;
    if (callEditor)
    {
        editor = std::make_unique<TfrmCallEdtr>(nullptr);
        frmCallEdtr = editor.get();
    }
    if (callNr.isEmpty())
    {
        // No seeded call has Status 'Complete', so this filter empties the list.
        f.dm->sqlCall->SetFilter("Status='Complete'");
        f.dm->sqlCall->SetFiltered(true);
    }
    else
        f.go(callNr);

    f.idleStep();

    TfrmCallsList* l = f.list;
    QList<bool> states;
    for (const TAction* action : {l->actAdd, l->actEdit, l->actDelete, l->actGotoCustomer, l->actGotoItem,
                                  l->actGotoServiceContract, l->actGotoWorker, l->actViewCallCard})
        states << action->isEnabled();
    // The global is cleared before the comparisons, because a failing QCOMPARE returns at once and
    // would otherwise leave it pointing at a freed editor.
    frmCallEdtr = nullptr;
    QCOMPARE(states, enabled);
    // Printing is allowed exactly when there is a current call.
    QCOMPARE(l->CanPrint(), !callNr.isEmpty());
}

// views lists the view numbers the command requested: 1 item, 2 customer, 3 service contract, 4
// worker, as the positions map below reads them.
void TestCallsList::goTo_data()
{
    // "panel x" double-clicks that detail panel's label; otherwise the go-to command runs.
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<QString>("target"); // where the target list stands afterwards
    QTest::newRow("customer") << "000002"
                              << "customer" << QList<int>{2} << "C2";
    QTest::newRow("item") << "000002"
                          << "item" << QList<int>{1} << "SN2";
    QTest::newRow("service contract") << "000001"
                                      << "contract" << QList<int>{3} << "SN1/C1";
    // Call 000004 has no worker, so Go to Worker requests no view at all.
    QTest::newRow("worker") << "000004"
                            << "worker" << QList<int>{} << "";
    QTest::newRow("worker there") << "000002"
                                  << "worker" << QList<int>{4} << "W1";
    QTest::newRow("customer panel") << "000002"
                                    << "panel customer" << QList<int>{2} << "C2";
    QTest::newRow("item panel") << "000001"
                                << "panel item" << QList<int>{1} << "SN1";
    QTest::newRow("service panel") << "000001"
                                   << "panel service" << QList<int>{3} << "SN1/C1";
    // Double-clicking a panel whose record is missing shows nothing, like the disabled command.
    QTest::newRow("missing customer, panel") << "000003"
                                             << "panel customer" << QList<int>{} << "";
    QTest::newRow("no contract, panel") << "000002"
                                        << "panel service" << QList<int>{} << "";
}

void TestCallsList::goTo()
{
    QFETCH(QString, callNr);
    QFETCH(QString, command);
    QFETCH(QList<int>, views);
    QFETCH(QString, target);
    Fixture f;
    RecordingDataView dataView;
    // The target lists stand on their last rows, so a move shows.
    for (TDataSet* list :
         {static_cast<TDataSet*>(f.dm->sqlCustomer), static_cast<TDataSet*>(f.dm->sqlItem),
          static_cast<TDataSet*>(f.dm->sqlServiceContract), static_cast<TDataSet*>(f.dm->sqlWorker)})
        list->Last();
    // The idle step is needed so the go-to commands see this call's references before they are
    // run.
    f.go(callNr);
    f.idleStep();

    TfrmCallsList* l = f.list;
    const QMap<QString, TAction*> actions{{"customer", l->actGotoCustomer},
                                          {"item", l->actGotoItem},
                                          {"contract", l->actGotoServiceContract},
                                          {"worker", l->actGotoWorker}};
    const QMap<QString, TDBHTMLabel*> labels{
        {"customer", l->lblCustomer}, {"item", l->lblItem}, {"service", l->lblService}};
    // "panel " is six characters long, so mid(6) leaves the label's key.
    if (command.startsWith("panel "))
        QTest::mouseDClick(labels.value(command.mid(6)), Qt::LeftButton);
    else
        actions.value(command)->trigger();

    // An empty views list means nothing was shown, so there is no target position to check.
    QCOMPARE(dataView.views, views);
    if (views.isEmpty())
        return;
    // Maps each view number to the key of the row its data set now stands on; a contract's key is
    // item and customer joined by "/".
    const QMap<int, QString> positions{
        {1, f.dm->sqlItem->FieldByName("SerialNr")->AsString()},
        {2, f.dm->sqlCustomer->FieldByName("CustomerID")->AsString()},
        {3, f.dm->sqlServiceContract->FieldByName("ItemSerialNr")->AsString() + "/" +
                f.dm->sqlServiceContract->FieldByName("CustomerID")->AsString()},
        {4, f.dm->sqlWorker->FieldByName("WorkerNR")->AsString()}};
    QCOMPARE(positions.value(views.first()), target);
}

// The go-to commands look their targets up once for each row and state of the data: the idle passes in
// between read nothing, while a move or a write shows at the next one.
void TestCallsList::goToChecksWaitForAChange()
{
    Fixture f;
    TfrmCallsList* l = f.list;
    auto states = [l]
    {
        QList<bool> enabled;
        for (const TAction* action :
             {l->actGotoCustomer, l->actGotoItem, l->actGotoServiceContract, l->actGotoWorker})
            enabled << action->isEnabled();
        return enabled;
    };
    // Each entry is a piece of text looked for in the logged statements, one for each target
    // table.
    const QStringList lookups{"FROM Customer Where", "FROM Item Where", "FROM ServiceContract Where",
                              "FROM Worker Where"};
    // Records the statements run on the call query's session.
    StatementLog log(f.dm->sqlCall->Session());
    // Counts the statements matching each lookup, then clears the log, so each call reports only
    // what ran since the previous one.
    auto lookupCounts = [&]
    {
        QList<int> counts;
        for (const QString& lookup : lookups)
            counts << int(log.containing(lookup).size());
        log.statements.clear();
        return counts;
    };

    f.go("000001");
    f.idleStep();
    QCOMPARE(states(), QList<bool>(4, true));
    // The first idle step after arriving on 000001 runs each lookup once, and all four commands
    // are on.
    QCOMPARE(lookupCounts(), QList<int>(4, 1));

    for (int pass = 0; pass < 20; ++pass)
        f.idleStep();
    // Twenty idle passes with no move and no write run no statement at all.
    QCOMPARE(log.statements, QStringList());

    f.rowDown();
    QCOMPARE(f.current(), QStringLiteral("000002"));
    for (int pass = 0; pass < 5; ++pass)
        f.idleStep();
    // 000002 pairs SN2 with C2, which has no contract, so only that command turns off.
    QCOMPARE(states(), (QList<bool>{true, true, false, true}));
    // Both calls have the same worker: that answer still holds.
    QCOMPARE(lookupCounts(), (QList<int>{1, 1, 1, 0}));

    // A write, even one the list has not read yet, is a change.
    f.exec("DELETE FROM Worker WHERE WorkerNR = 'W1'");
    // The log is cleared so the test's own DELETE is not counted as a lookup.
    log.statements.clear();
    f.idleStep();
    f.idleStep();
    QCOMPARE(states(), (QList<bool>{true, true, false, false}));
    // Over the two idle steps after the write, each of the four lookups runs exactly once, and the
    // worker command turns off.
    QCOMPARE(lookupCounts(), QList<int>(4, 1));
    f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN2', 'C2')");
    // Inserting a contract for SN2 and C2 turns that command back on after a single idle step.
    f.idleStep();
    QCOMPARE(states(), (QList<bool>{true, true, true, false}));
}

// answer is the result the confirmation dialog returns; messages, calls, commentsOf and listed are
// the dialog texts, the table's rows, the owners of comment lines, and the rows the list still
// holds.
void TestCallsList::deleteCall_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("vanished"); // the call was deleted behind the list
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("commentsOf"); // the calls the comment log still holds lines of
    QTest::addColumn<QStringList>("listed");

    const QString question = "Delete the selected record?";
    const QStringList all{"000001", "000002", "000003", "000004"};
    const QStringList rest{"000002", "000003", "000004"};
    // Answering No deletes nothing, and the question is the only message shown.
    QTest::newRow("no") << int(mrNo) << false << false << QStringList{question} << all
                        << QStringList{"000001", "000001", "000002"} << all;
    // Answering Yes removes the call and both of its comment lines, and the list drops the row.
    QTest::newRow("yes") << int(mrYes) << false << true << QStringList{question} << rest
                         << QStringList{"000002"} << rest;
    // Nothing was deleted, so the delete says so.
    QTest::newRow("call gone") << int(mrYes) << true << false
                               << QStringList{question, "Error deleting record: Record not found!"} << rest
                               << QStringList{"000001", "000001", "000002"} << all;
}

void TestCallsList::deleteCall()
{
    QFETCH(int, answer);
    QFETCH(bool, vanished);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, commentsOf);
    QFETCH(QStringList, listed);
    Fixture f;
    f.go("000001");
    // Deletes the row straight from the table, so the list still shows a call that is no longer
    // there.
    if (vanished)
        f.exec("DELETE FROM Call WHERE CallNr = '000001'");
    // Queues the answer the confirmation dialog returns.
    f.dialogs.answers.enqueue(answer);

    QCOMPARE(f.list->DeleteCurrentRecord(), result);

    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.columnText("SELECT CallNr FROM Call ORDER BY CallNr"), calls);
    QCOMPARE(f.columnText("SELECT CallNr FROM CallComments ORDER BY CallNr"), commentsOf);
    QStringList shown;
    // Reads the list's own rows from column 0 of each record, not from the table.
    for (int row = 0; row < f.dm->sqlCall->RecordCount(); ++row)
        shown << f.dm->sqlCall->RowValues(row).value(0).toString();
    QCOMPARE(shown, listed);
}

// Each sort moves the chosen call: by date, 000004 goes from record 4 to record 1.
void TestCallsList::sortKeepsTheCall_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("callNr");
    QTest::newRow("by date") << "Date"
                             << "000004";
    QTest::newRow("by company") << "Company"
                                << "000003";
    QTest::newRow("by priority") << "Priority"
                                 << "000002";
}

void TestCallsList::sortKeepsTheCall()
{
    QFETCH(QString, header);
    QFETCH(QString, callNr);
    Fixture f;
    f.go(callNr);
    // The record number is taken before the click, to show that the row really moved.
    const int before = f.dm->sqlCall->RecNo();
    int column = 0;
    while (f.list->dbcGrid->model()->headerData(column, Qt::Horizontal).toString() != header)
        ++column;

    QHeaderView* headers = f.list->dbcGrid->horizontalHeader();
    // Clicks 5 pixels inside the column's header section, at half the header's height.
    QTest::mouseClick(headers->viewport(), Qt::LeftButton, {},
                      QPoint(headers->sectionViewportPosition(column) + 5, headers->height() / 2));

    QCOMPARE(f.current(), callNr);
    // The query is now sorted on the field bound to the clicked column.
    QCOMPARE(f.dm->sqlCall->SortField(), f.list->dbcGrid->GridModel()->ColumnAt(column).FieldName);
    QVERIFY(f.dm->sqlCall->RecNo() != before);
    // The list stays on the same call at its new record number, and the grid's row follows it.
    QCOMPARE(f.list->dbcGrid->Row(), f.dm->sqlCall->RecNo());
}

// A header click on a column of the call itself reads the new order from that column's index: the engine
// never sorts every call in a temporary tree, in either direction.
void TestCallsList::headerSortsReadTheirOrderFromAnIndex_data()
{
    QTest::addColumn<QString>("header");
    // The loop below adds one ascending and one descending row for each of the eight headings of
    // the call's own columns; Company, Item and Worker are not among them.
    QTest::addColumn<int>("clicks"); // two: descending
    for (const char* header :
         {"Call #", "Customer", "Serial #", "Jobcard #", "Order #", "Status", "Priority", "Date"})
    {
        QTest::newRow(header) << header << 1;
        QTest::newRow(qPrintable(QString(header) + " descending")) << header << 2;
    }
}

void TestCallsList::headerSortsReadTheirOrderFromAnIndex()
{
    QFETCH(QString, header);
    QFETCH(int, clicks);
    Fixture f;
    // Creates every index listed in SqlCreateIndexes.
    for (const auto& [table, sql] : SqlCreateIndexes)
        f.exec(sql);
    // Clears the sort field so the first click sets a fresh ascending order.
    f.dm->sqlCall->SetSortField(QString());
    f.go("000003");
    int column = 0;
    while (f.list->dbcGrid->model()->headerData(column, Qt::Horizontal).toString() != header)
        ++column;

    // The log starts after setup, so only statements caused by the header clicks are checked.
    StatementLog log(f.dm->sqlCall->Session());
    QHeaderView* headers = f.list->dbcGrid->horizontalHeader();
    for (int click = 0; click < clicks; ++click)
        QTest::mouseClick(headers->viewport(), Qt::LeftButton, {},
                          QPoint(headers->sectionViewportPosition(column) + 5, headers->height() / 2));

    // One click sorts ascending and a second click reverses it.
    QCOMPARE(f.dm->sqlCall->SortAscending(), clicks == 1);
    QCOMPARE(f.current(), QStringLiteral("000003"));
    // At least one ORDER BY ran, and no statement on the session sorted its rows in a temporary
    // b-tree.
    QVERIFY(!log.containing("ORDER BY").isEmpty());
    QCOMPARE(log.sortedInTempTrees(f.dm->sqlCall->Session()), QStringList());
}

void TestCallsList::panelLayoutIsKept()
{
    Fixture f;
    // Opens the panel and widens it by 37, then deletes the form so its layout has to come back on
    // the next creation.
    f.list->cmpCallDetails->SetOpen(true);
    f.list->cmpCallDetails->SetPanelSize(f.list->cmpCallDetails->PanelSize() + 37);
    const int size = f.list->cmpCallDetails->PanelSize();
    delete f.list;

    // Clears the pointer to the deleted form before CreateForm fills it with the new one.
    f.list = nullptr;
    f.app.CreateForm(f.list);
    // The recreated window opens the panel again at the size it had.
    QVERIFY(f.list->cmpCallDetails->IsOpen());
    QCOMPARE(f.list->cmpCallDetails->PanelSize(), size);
}

// Once idle, with the list on a call and its details shown, another program can write every table file.
void TestCallsList::anIdleProgramLocksNoTable()
{
    Fixture f;
    f.go("000002");
    f.idleStep();
    // Reads the fourth grid row through the model, then lets queued events run before the check.
    f.list->dbcGrid->GridModel()->index(3, 0).data();
    QCoreApplication::processEvents();
    QCOMPARE(f.detailsOpen(), (QList<bool>{true, true, true}));
    const QDir database(f.folder.databasePath());
    const QStringList files = database.entryList({"*.db"}, QDir::Files);
    // One .db file for each of the eight tables.
    QCOMPARE(files.size(), 8);
    for (const QString& file : files)
    {
        sqlite3* other = nullptr;
        sqlite3_open_v2(database.absoluteFilePath(file).toUtf8().constData(), &other, SQLITE_OPEN_READWRITE,
                        nullptr);
        // BEGIN EXCLUSIVE succeeds only if no other connection holds a lock on that file.
        const int rc = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        // The rollback and close come before QVERIFY2, which returns on failure and would
        // otherwise leave the connection open.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(rc == SQLITE_OK, qPrintable(file));
    }
}

// Generates main(), which runs every private slot; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestCallsList)
#include "tst_callslist.moc"
