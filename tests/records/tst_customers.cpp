// The customer editor with its representatives and the customers list: adding a customer and the checks on
// it, the ID locked while editing, representatives only for a stored customer, the country lists, the
// detail panels, deleting a customer with everything that belongs to it, and the pick list.
#include "platform/ui/Actions.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCustomerEdtr.h"
#include "records/FCustomerList.h"
#include "records/FReprEditor.h"
#include "core/Interfaces.h"
#include "support/Caught.h"
#include "support/EditorDriving.h"
#include "support/RecordListFixture.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace
{

// Drives the customer editor and the customers list through the shared record-list fixture, then
// checks the dialogs they raise and the rows left in the Customer, Item, Call, ServiceContract,
// CallComments and Representative tables. Each test builds its own Fixture, which seeds two
// customers, installs a Countries object as g_pProgramSettings and opens the list. The editor is
// opened through f.add or f.edit with a callback that types into its fields and presses a button.
// No dialog is really shown: f.dialogs records each message and takes queued answers and modal
// scripts, which is how tests answer confirmations and drive the nested representative editor.
const QString IDEmpty = QStringLiteral("The Customer ID field cannot be empty.");
const QString NamesMissing =
    QStringLiteral("You will need to supply at least a Name, Surname or Company name.");
const QString IDInUse = QStringLiteral(
    "The Customer ID you specified already exists.\nPlease choose a different Customer ID that is unique.");
const QString AskDeleteRepr = QStringLiteral("Delete selected representative?");

// Supplies program settings with a fixed country list, given as one CRLF-separated string;
// emailAndCountries expects it split into three entries in each country box. Call statuses come
// back empty.
class Countries : public Interfaces::IProgramSettings
{
public:
    UStrings::ListStr GetCallStatuses() override { return {}; }
    UStrings::ListStr GetCountries() override
    {
        return UStrings::ListStr("Botswana\r\nNamibia\r\nSouth Africa");
    }
};

// Customers C1 (an item with a contract, a call, a representative) and C2 (nothing).
class Fixture : public RecordListFixture<TfrmCustomerList, TfrmCustomerEdtr>
{
public:
    // The rows are inserted before the forms are made and the list is opened, so the list reads
    // both customers from the start. C1 is chained to one row in each related table so
    // deleteCustomer can count what a delete removes, while C2 owns nothing. g_pProgramSettings is
    // set before any form exists.
    Fixture() : RecordListFixture(frmCustomerList, &TdmlGlobals::sqlCustomer, "CustomerID")
    {
        g_pProgramSettings = &countries;
        exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
             "('C1', 'Ann', 'Lee', 'Acme'), ('C2', 'Bob', 'Zulu', '')");
        exec("INSERT INTO Item (SerialNr, Brand, Owner) VALUES ('S1', 'Xerox', 'C1')");
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
             "('S1', 'C1', 'Full', 1)");
        exec("INSERT INTO Call (CallNr, CustomerID, EquipmentSerialNr) VALUES ('000001', 'C1', 'S1')");
        exec("INSERT INTO CallComments (CallNr, ID, CommentLine) VALUES ('000001', '{X}', 'note')");
        exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES ('{R1}', 'C1', 'Rita')");
        make(frmReprEditor);
        make(frmCustomerEdtr);
        open();
    }
    ~Fixture()
    {
        // The forms go while the countries they may ask for are still there.
        app.DestroyComponents();
        // Cleared only after the forms are destroyed, so the global never points at this fixture's
        // countries member once it is gone.
        g_pProgramSettings = nullptr;
    }

    // Reads every stored representative as customer|name|surname, NULLs shown as empty, ordered by
    // customer then name; the seeded one reads C1|Rita|.
    QStringList representatives() const
    {
        return column("SELECT FK_Customer || '|' || IFNULL(Name, '') || '|' || IFNULL(Surname, '') FROM "
                      "Representative ORDER BY FK_Customer, Name");
    }

    // Built before the constructor body runs, so it exists when its address is handed to
    // g_pProgramSettings, and it lives as long as the fixture.
    Countries countries;
};

// Runs the action's update handler first, so the returned state reflects the editor as it is now
// rather than whatever the action last held.
bool Enabled(TAction* action)
{
    action->Update();
    return action->isEnabled();
}

} // namespace

class TestCustomers : public QObject
{
    Q_OBJECT

private slots:
    void addCustomer_data();
    void addCustomer();
    void editLocksTheID();
    void representativesOnlyOnceStored_data();
    void representativesOnlyOnceStored();
    void representatives();
    void emailAndCountries();
    void detailsAtIdle();
    void validTickOnlyWithAContract_data();
    void validTickOnlyWithAContract();
    void deleteCustomer_data();
    void deleteCustomer();
    void pickList();
};

// Each row types an ID, name, surname and company, then gives the one expected error text (empty
// for none), whether focus must return to the ID box, and the row that must be stored as
// ID|first|last|company. The rows expect the ID stored upper-cased (c9 becomes C9), an in-use
// check that ignores case (c2 clashes with C2), no prefix clash (C is new beside C1 and C2), and a
// quote kept as typed.
void TestCustomers::addCustomer_data()
{
    QTest::addColumn<QStringList>("typed"); // ID, name, surname, company
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusOnID");
    QTest::addColumn<QString>("stored"); // empty: nothing stored

    QTest::newRow("company only, ID typed small")
        << QStringList{"c9", "", "", "Beta"} << "" << false << "C9|||Beta";
    QTest::newRow("name only") << QStringList{"C9", "Dan", "", ""} << "" << false << "C9|Dan||";
    QTest::newRow("ID empty") << QStringList{"", "Dan", "", ""} << IDEmpty << true << "";
    QTest::newRow("no names") << QStringList{"C9", "", "", ""} << NamesMissing << false << "";
    QTest::newRow("ID in use") << QStringList{"c2", "Dan", "", ""} << IDInUse << true << "";
    QTest::newRow("ID that starts a stored one")
        << QStringList{"C", "Dan", "", ""} << "" << false << "C|Dan||";
    QTest::newRow("quote in the ID") << QStringList{"O'K", "Dan", "", ""} << "" << false << "O'K|Dan||";
}

// The callback records the caption and what pressing Ok did, including where focus ended. A
// refused add must leave only the two seeded customers; an accepted one adds the stored row. The
// expected list is sorted so it lines up with the ORDER BY 1 of the query.
void TestCustomers::addCustomer()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(bool, focusOnID);
    QFETCH(QString, stored);
    Fixture f;
    QString caption;
    OkPressed ok;
    const bool added = f.add(
        [&](TfrmCustomerEdtr& e)
        {
            caption = e.Caption();
            TypeInto(e.edtCustomerID, typed[0]);
            TypeInto(e.edtName, typed[1]);
            TypeInto(e.edtSurname, typed[2]);
            TypeInto(e.edtCompany, typed[3]);
            ok = PressOk(e);
        });
    QCOMPARE(caption, QString("Add a new Customer"));
    QCOMPARE(f.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Every message raised while adding must be an error dialog.
    for (const ShownMessage& shown : f.dialogs.shown)
        QCOMPARE(shown.type, mtError);
    QCOMPARE(added, !stored.isEmpty());
    // A rejected ID puts focus back on the ID box; when the customer is stored, focus must have
    // left it.
    if (focusOnID)
        QCOMPARE(ok.focus, FocusOf(frmCustomerEdtr->edtCustomerID));
    else if (!stored.isEmpty())
        QVERIFY(ok.focus != FocusOf(frmCustomerEdtr->edtCustomerID));
    QStringList expected{"C1|Ann|Lee|Acme", "C2|Bob|Zulu|"};
    if (!stored.isEmpty())
        expected << stored;
    expected.sort();
    QCOMPARE(f.column("SELECT CustomerID || '|' || IFNULL(FirstName, '') || '|' || IFNULL(LastName, '') || "
                      "'|' || IFNULL(CompanyName, '') FROM Customer ORDER BY 1"),
             expected);
}

// Editing C2 expects the Properties caption, a read-only ID box and focus starting on Ok. With the
// company already blank, emptying both names makes the first Ok fail with NamesMissing while the
// editor stays open, so the second Ok after typing a company succeeds and stores C2 with no first
// name and company Zed.
void TestCustomers::editLocksTheID()
{
    Fixture f;
    bool readOnly = false;
    QWidget* focus = nullptr;
    QString caption;
    const bool changed = f.edit("C2",
                                [&](TfrmCustomerEdtr& e)
                                {
                                    caption = e.Caption();
                                    readOnly = e.edtCustomerID->isReadOnly();
                                    focus = e.focusWidget();
                                    // A stored customer still needs one of the three names.
                                    TypeInto(e.edtName, "");
                                    TypeInto(e.edtSurname, "");
                                    e.btnOk->click();
                                    QCoreApplication::processEvents();
                                    TypeInto(e.edtCompany, "Zed");
                                    Click(e.btnOk);
                                });
    QCOMPARE(caption, QString("Customer Properties"));
    QVERIFY(readOnly);
    QCOMPARE(focus, static_cast<QWidget*>(frmCustomerEdtr->btnOk));
    QCOMPARE(f.dialogs.texts(), QStringList{NamesMissing});
    QVERIFY(changed);
    QCOMPARE(f.column("SELECT CustomerID || '|' || IFNULL(FirstName, '') || '|' || IFNULL(CompanyName, '') "
                      "FROM Customer WHERE CustomerID = 'C2'"),
             QStringList{"C2||Zed"});
}

// how chooses whether the editor opens to add, opens to add and then Applies, or opens on C1;
// canAdd and listed give whether New must be enabled and which names the grid must show.
void TestCustomers::representativesOnlyOnceStored_data()
{
    QTest::addColumn<QString>("how"); // "add", "add and apply", "edit"
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<QStringList>("listed"); // the grid's names

    QTest::newRow("adding") << "add" << false << QStringList{};
    QTest::newRow("after Apply") << "add and apply" << true << QStringList{};
    QTest::newRow("editing") << "edit" << true << QStringList{"Rita"};
}

// New representatives must wait for a stored customer: New is expected enabled only after Apply
// has stored C9 or when editing C1. Edit is expected enabled exactly when the grid lists someone.
// Every case closes the editor with Cancel.
void TestCustomers::representativesOnlyOnceStored()
{
    QFETCH(QString, how);
    QFETCH(bool, canAdd);
    QFETCH(QStringList, listed);
    Fixture f;
    // newEnabled starts at the opposite of its expected value, so its check fails if the callback
    // never runs.
    bool newEnabled = !canAdd, editEnabled = true;
    QStringList shown;
    auto look = [&](TfrmCustomerEdtr& e)
    {
        if (how == "add and apply")
        {
            TypeInto(e.edtCustomerID, "C9");
            TypeInto(e.edtName, "Dan");
            Click(e.btnApply);
        }
        newEnabled = Enabled(e.actNewRepr);
        editEnabled = Enabled(e.actEditRepr);
        shown = SortedColumn(f.dm->sqlRepresentatives, "Name");
        Click(e.btnCancel);
    };
    if (how == "edit")
        f.edit("C1", look);
    else
        f.add(look);
    QCOMPARE(newEnabled, canAdd);
    QCOMPARE(editEnabled, !listed.isEmpty());
    QCOMPARE(shown, listed);
    // The representatives are open only while the editor is shown.
    QVERIFY(!f.dm->sqlRepresentatives->Active());
}

// New is run with a modal script that drives the representative editor: Ok with neither name is
// refused, then a surname is typed and Ok stores it. The first delete is answered No and the
// second Yes, so the grid goes from Moyo to empty while Rita, who belongs to C1, stays in the
// table.
void TestCustomers::representatives()
{
    Fixture f;
    QStringList afterAdd, afterDelete;
    QString recID;
    f.edit("C2",
           [&](TfrmCustomerEdtr& e)
           {
               f.dialogs.modalScripts.enqueue(
                   [](TForm&)
                   {
                       // Neither name: refused with the editor's message.
                       frmReprEditor->btnOk->click();
                       QCoreApplication::processEvents();
                       TypeInto(frmReprEditor->edtSurname, "Moyo");
                       Click(frmReprEditor->btnOk);
                   });
               e.actNewRepr->Execute();
               afterAdd = SortedColumn(f.dm->sqlRepresentatives, "Surname");
               // Read while the new representative is still current, to check below that its RecID
               // is a braced, upper-case GUID.
               recID = f.dm->sqlRepresentatives->FieldByName("RecID")->AsString();
               // Each answer is queued before its Execute because the delete asks its question
               // while Execute runs.
               f.dialogs.answers.enqueue(mrNo);
               e.actDeleteRepr->Execute();
               f.dialogs.answers.enqueue(mrYes);
               e.actDeleteRepr->Execute();
               afterDelete = SortedColumn(f.dm->sqlRepresentatives, "Surname");
               Click(e.btnCancel);
           });
    QCOMPARE(afterAdd, QStringList{"Moyo"});
    QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                .match(recID)
                .hasMatch());
    QCOMPARE(f.dialogs.texts(),
             (QStringList{"You will need to supply the Name or Surname.", AskDeleteRepr, AskDeleteRepr}));
    // Enter keeps the representative.
    QCOMPARE(f.dialogs.shown[1].defaultButton, mbNo);
    QCOMPARE(afterDelete, QStringList());
    QCOMPARE(f.representatives(), QStringList{"C1|Rita|"});
}

// Typing 45 characters into the email box must leave only 40 stored. Both country boxes are read
// while the editor is open and must list the three configured countries in the order given.
void TestCustomers::emailAndCountries()
{
    Fixture f;
    QStringList countries1, countries2;
    f.edit("C2",
           [&](TfrmCustomerEdtr& e)
           {
               TypeInto(e.edtEmail, QString(45, 'x'));
               for (int i = 0; i < e.edtCountry1->count(); ++i)
                   countries1 << e.edtCountry1->itemText(i);
               for (int i = 0; i < e.edtCountry2->count(); ++i)
                   countries2 << e.edtCountry2->itemText(i);
               Click(e.btnOk);
           });
    QCOMPARE(f.column("SELECT Email FROM Customer WHERE CustomerID = 'C2'"), QStringList{QString(40, 'x')});
    const QStringList expected{"Botswana", "Namibia", "South Africa"};
    QCOMPARE(countries1, expected);
    QCOMPARE(countries2, expected);
}

// A row change alone must not open the detail queries; they stay closed until the idle step, which
// must raise nothing and load C1's item S1 with its Full contract and call 000001. Moving to C2
// and idling again must reload both queries, now empty.
void TestCustomers::detailsAtIdle()
{
    Fixture f;
    f.go("C1");
    f.list->dbcGridRowChanging(f.list->dbcGrid, 0, 1);
    QVERIFY(!f.list->sqlItems4Customer->Active());
    // CaughtMessage returns the text <no error> when the idle step throws nothing.
    QCOMPARE(CaughtMessage([&] { f.idleStep(); }), QString("<no error>"));
    QCOMPARE(SortedColumn(f.list->sqlItems4Customer, "SerialNr"), QStringList{"S1"});
    QCOMPARE(SortedColumn(f.list->sqlItems4Customer, "ServiceType"), QStringList{"Full"});
    QCOMPARE(SortedColumn(f.list->sqlCalls4Customer, "CallNr"), QStringList{"000001"});
    f.go("C2");
    f.list->dbcGridRowChanging(f.list->dbcGrid, 1, 0);
    f.idleStep();
    QCOMPARE(SortedColumn(f.list->sqlItems4Customer, "SerialNr"), QStringList());
    QCOMPARE(SortedColumn(f.list->sqlCalls4Customer, "CallNr"), QStringList());
}

// The items panel ticks "Valid?" for a valid contract, leaves the box empty for one no longer valid, and
// shows no box for an item that has no contract.
void TestCustomers::validTickOnlyWithAContract_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QVariant>("tick");
    QTest::newRow("valid contract") << "S1" << QVariant::fromValue(Qt::Checked);
    QTest::newRow("contract no longer valid") << "S3" << QVariant::fromValue(Qt::Unchecked);
    QTest::newRow("no contract") << "S2" << QVariant();
}

// Adds S2 with no contract and S3 with a contract no longer valid, shows C1's details, and finds
// the Valid? and Serial # columns by their headings. It then reads the check state of the wanted
// serial's row; a row with no box must give an invalid QVariant.
void TestCustomers::validTickOnlyWithAContract()
{
    QFETCH(QString, serial);
    QFETCH(QVariant, tick);
    Fixture f;
    f.exec("INSERT INTO Item (SerialNr, Brand, Owner) VALUES ('S2', 'Canon', 'C1'), ('S3', 'Ricoh', 'C1')");
    f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
           "('S3', 'C1', 'Basic', 0)");
    f.go("C1");
    f.list->dbcGridRowChanging(f.list->dbcGrid, 1, 0);
    f.idleStep();
    QAbstractItemModel* items = f.list->grdItems->model();
    int valid = -1;
    int serials = -1;
    for (int column = 0; column < items->columnCount(); ++column)
    {
        const QString heading = items->headerData(column, Qt::Horizontal).toString();
        valid = heading == "Valid?" ? column : valid;
        serials = heading == "Serial #" ? column : serials;
    }
    QVERIFY(valid >= 0 && serials >= 0);
    // The model may hold only part of its rows, so all are fetched before the search for the
    // serial.
    while (items->canFetchMore({}))
        items->fetchMore({});
    int row = 0;
    while (row < items->rowCount() && items->index(row, serials).data().toString() != serial)
        ++row;
    QVERIFY(row < items->rowCount());
    QCOMPARE(items->index(row, valid).data(Qt::CheckStateRole), tick);
}

// answer is the reply to the delete question; left gives the row count of each of the five tables,
// in the order the test reads them. Declining keeps everything. Yes removes C1 with its item,
// call, contract, call comment and representative, which leaves zero everywhere because C2 owns
// nothing. In the last row only the customer row was removed beforehand, so all related rows
// remain.
void TestCustomers::deleteCustomer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("customers");
    QTest::addColumn<QStringList>("left"); // items, calls, contracts, comments, representatives

    QTest::newRow("declined") << int(mrNo) << QStringList{"C1", "C2"} << QStringList{"1", "1", "1", "1", "1"};
    QTest::newRow("deleted") << int(mrYes) << QStringList{"C2"} << QStringList{"0", "0", "0", "0", "0"};
    QTest::newRow("gone already") << int(mrAbort) << QStringList{"C2"}
                                  << QStringList{"1", "1", "1", "1", "1"};
}

// For a customer that has vanished the user still agrees, yet the delete must return false, end
// with a Record not found error and leave C1's related rows in place.
void TestCustomers::deleteCustomer()
{
    QFETCH(int, answer);
    QFETCH(QStringList, customers);
    QFETCH(QStringList, left);
    Fixture f;
    f.go("C1");
    // mrAbort: the user agrees, but the customer was deleted elsewhere after the list was read.
    const bool vanished = answer == mrAbort;
    if (vanished)
        f.exec("DELETE FROM Customer WHERE CustomerID = 'C1'");
    // The vanished case queues Yes, because mrAbort only picks the case and is never a real
    // answer.
    f.dialogs.answers.enqueue(vanished ? mrYes : answer);
    QCOMPARE(f.list->DeleteCurrentRecord(), answer == mrYes);
    if (vanished)
        QCOMPARE(f.dialogs.texts().last(), QString("Error deleting record: Record not found!"));
    QCOMPARE(f.column("SELECT CustomerID FROM Customer ORDER BY CustomerID"), customers);
    QStringList remaining;
    // column returns text, so each COUNT(*) arrives as a string such as 1 or 0, matching left.
    for (const char* table : {"Item", "Call", "ServiceContract", "CallComments", "Representative"})
        remaining << f.column(QString("SELECT COUNT(*) FROM %1").arg(table)).value(0);
    QCOMPARE(remaining, left);
}

// ExecuteCustomerList shows the twin list modally as a pick list, with the tabs hidden and Select
// visible as the default of the options menu. Selecting C2 must return its ID, and a Cancel must
// return an empty string.
void TestCustomers::pickList()
{
    Fixture f;
    f.go("C1");
    f.dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            QVERIFY(f.twin->cmpCustomerListTabs->isHidden());
            QVERIFY(f.twin->miSelect->isVisible());
            QCOMPARE(f.twin->pmnuCustomerOptions->defaultAction(), f.twin->miSelect);
            f.go("C2");
            f.twin->miSelectClick();
        });
    QCOMPARE(ExecuteCustomerList(nullptr), QString("C2"));
    // The twin must not remain the active data list once the pick list has closed.
    QVERIFY(g_pActiveDataList != f.twin);
    f.dialogs.modalScripts.enqueue([&](TForm& form) { form.SetModalResult(mrCancel); });
    QCOMPARE(ExecuteCustomerList(nullptr), QString());
}

QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
