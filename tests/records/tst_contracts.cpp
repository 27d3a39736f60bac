// Service contracts: adding and changing a contract in the service-contract editor with its checks, and the
// service-contracts list with its search entries, what its detail panels show, go-to commands and deleting
// a contract by its item and customer.
#include "platform/ui/Actions.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/HTMLabel.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "shell/FMain.h"
#include "records/FServiceContractEdtr.h"
#include "records/FServiceContractList.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"
#include "support/RecordEditorFixture.h"
#include "support/RecordListFixture.h"
#include "support/Recorders.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace
{

// Customers C1 and C2. Items SN1 and SN3 are C1's, SN2 is C2's, SN4 is C1's without a contract, SN5's owner
// GONE is no customer, sn-low (stored in lower case) is C1's. Contracts: SN1 with C1, SN3 with C2 (not its
// owner), SN5 with GONE (no such customer) and SNX with C1 (no such item).
void Seed(const DataModuleFixture& data)
{
    // Each seeded row serves a later case: SN4 has no contract so adding it succeeds, SN3's
    // contract with C2 blocks a second one, and SN5 and SNX give contracts whose customer or item
    // lookups find nothing.
    data.exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
              "('C1', 'John', 'Smith', 'Acme'), ('C2', 'Mary', 'Jones', 'Beta')");
    data.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
              "('SN1', 'Canon', 'IR2000', 'Copier', 'C1'), ('SN2', 'HP', 'LJ5', 'Printer', 'C2'), "
              "('SN3', 'Ricoh', 'MP1', 'Fax', 'C1'), ('SN4', 'Epson', 'EX1', 'Scanner', 'C1'), "
              "('SN5', 'Xerox', 'WC5', 'Copier', 'GONE'), ('sn-low', 'Sharp', 'AR5', 'Copier', 'C1')");
    // StillValid is stored as 1 or 0, and contracts() and deleteContract read these four rows back
    // as "serial|customer|…" text.
    data.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
              "('SN1', 'C1', 'Gold', 1), ('SN3', 'C2', 'Silver', 1), ('SN5', 'GONE', 'Bronze', 0), "
              "('SNX', 'C1', 'Tin', 1)");
}

// The service-contract editor over the seeded tables.
struct EditorFixture : RecordEditorFixture<TfrmServiceContractEdtr>
{
    // The editor works on tblServiceContract with ItemSerialNr as its key, and Seed is handed over
    // to fill the tables.
    EditorFixture() : RecordEditorFixture(&TdmlGlobals::tblServiceContract, "ItemSerialNr", Seed) {}

    // Renders every contract as one pipe-joined line, "serial|customer|type|comments|valid", with
    // NULL type, comments or validity shown as empty, so a test can compare the whole table as one
    // list; a new SN4 row with type Platinum reads "SN4|C1|Platinum||1".
    QStringList contracts() const
    {
        return data.column(QStringLiteral(
            "SELECT ItemSerialNr || '|' || CustomerID || '|' || IFNULL(ServiceType, '') || '|' || "
            "IFNULL(Comments, '') || '|' || IFNULL(StillValid, '') FROM ServiceContract ORDER BY "
            "ItemSerialNr"));
    }
};

// The service-contracts list over the seeded tables.
struct ListFixture : RecordListFixture<TfrmServiceContractList>
{
    // The rows are seeded before open(), so the list's query opens over them.
    ListFixture()
        : RecordListFixture(frmServiceContractList, &TdmlGlobals::sqlServiceContract, "ItemSerialNr")
    {
        // Seed takes a DataModuleFixture, and the list fixture is passed in as one.
        Seed(*this);
        open();
    }
};

} // namespace

// Qt Test pairs each slot named X_data with X: the data slot adds named rows, and X runs once per
// row, reading its columns through QFETCH.
class TestContracts : public QObject
{
    Q_OBJECT

private slots:
    void editorForm();
    void addContract_data();
    void addContract();
    void editLocksTheKeys();
    void pick_data();
    void pick();
    void changesEnableApply_data();
    void changesEnableApply();
    void listFormAndMenus();
    void detailsAndGoTo_data();
    void detailsAndGoTo();
    void emptyListDisablesCommands();
    void deleteContract_data();
    void deleteContract();
    void newContractFromTheMainWindow_data();
    void newContractFromTheMainWindow();
};

// Checks the editor's fixed layout (captions, input modes, tab order, hidden twins, default
// button), then runs it once in add mode to see typing mirrored into the hidden edits.
void TestContracts::editorForm()
{
    EditorFixture f;
    TfrmServiceContractEdtr& editor = *f.editor;
    QCOMPARE(editor.Caption(), QString("Service Contract Editor"));
    QCOMPARE(editor.EntityName, QString("Service Contract"));
    QCOMPARE(editor.DataSet, f.data.dm->tblServiceContract);
    QCOMPARE((QStringList{editor.edtItemSerialNr->labelCaption(), editor.edtCustomerID->labelCaption(),
                          editor.edtContractType->labelCaption(), editor.chkValid->text()}),
             (QStringList{"Item Serial #", "Customer ID", "Contract Type", "Contract still &valid?"}));
    // A serial number is typed as the item has it.
    QCOMPARE(editor.edtItemSerialNr->inputMode(), TDBEdit::imNormal);
    // In upper-case mode, "c1" typed into the customer edit reads back as "C1", as checked further
    // down.
    QCOMPARE(editor.edtCustomerID->inputMode(), TDBEdit::imUpperCase);
    for (TDBLabeledEdit* key : {editor.edtItemSerialNr, editor.edtCustomerID})
        QCOMPARE(key->buttonCaption(), QString("..."));
    // The buttons come first in the tab order, then the fields from the top.
    QList<QWidget*> chain;
    // Walks the focus chain from OK and collects distinct focus targets until eight are gathered;
    // that is the number the expected order lists.
    for (QWidget* w = editor.btnOk; chain.size() < 8; w = w->nextInFocusChain())
    {
        // A widget counts only if it takes Tab focus and is not hidden, and each focus target is
        // kept once even when several widgets in the chain map to it.
        if (w->focusPolicy() & Qt::TabFocus && !w->isHidden() && !chain.contains(FocusOf(w)))
            chain << FocusOf(w);
    }
    QCOMPARE(chain, (QList<QWidget*>{editor.btnOk, editor.btnCancel, editor.btnApply,
                                     FocusOf(editor.edtItemSerialNr), FocusOf(editor.edtCustomerID),
                                     FocusOf(editor.edtContractType), FocusOf(editor.edtComments),
                                     FocusOf(editor.chkValid)}));
    // The twin edits stay hidden and only mirror the visible key edits.
    QVERIFY(editor.edtHidCustomerID->isHidden());
    QVERIFY(editor.edtHidItemSerial->isHidden());
    QVERIFY(editor.btnOk->isDefault());
    QCOMPARE(editor.findChild<QLabel*>("lblHeading")->text(),
             QString("Enter the details of the service contract"));

    // An empty key runs the editor in add mode, and the lambda acts on it while it is shown.
    f.execute(QString(),
              [&](TfrmServiceContractEdtr& e)
              {
                  QCOMPARE(e.Caption(), QString("Add a new Service Contract"));
                  QCOMPARE(e.focusWidget(), FocusOf(e.edtItemSerialNr));
                  Type(e.edtCustomerID, "c1");
                  QCOMPARE(e.edtCustomerID->text(), QString("C1"));
                  // The hidden twin follows its key edit.
                  QCOMPARE(e.edtHidCustomerID->text(), QString("C1"));
                  // The serial edit keeps case, so its twin holds "sn4" as typed, unlike the
                  // upper-cased customer ID.
                  Type(e.edtItemSerialNr, "sn4");
                  QCOMPARE(e.edtHidItemSerial->text(), QString("sn4"));
                  Click(e.btnCancel);
              });
}

void TestContracts::addContract_data()
{
    // An empty message marks a row whose contract should be stored; otherwise the message is the
    // single error box expected, and focus names the widget that should then hold focus.
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("customerID");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("stored") << "SN4"
                            << "C1" << QString() << QString();
    QTest::newRow("an item stored in lower case, typed as it is") << "sn-low"
                                                                  << "C1" << QString() << QString();
    // With both keys empty, the customer check reports first and takes the focus.
    QTest::newRow("both empty: the customer first") << ""
                                                    << ""
                                                    << "The Customer ID field can not be empty.\nPlease "
                                                       "specifiy the ID of the Customer that the contract "
                                                       "pertain to."
                                                    << "edtCustomerID";
    QTest::newRow("serial number empty") << ""
                                         << "C1"
                                         << "The 'Item Serial Number' field can not be empty.\nPlease "
                                            "specify the serial number of the item that "
                                            "this contract pertain to."
                                         << "edtItemSerialNr";
    // With both keys unknown, the customer is again reported before the item.
    QTest::newRow("no such customer, before the item")
        << "NOSUCH"
        << "NOBODY"
        << "A customer could not be found for the Customer ID that you specified.\nPlease add this Customer "
           "first or specify a different Customer ID."
        << "edtCustomerID";
    QTest::newRow("no such item") << "NOSUCH"
                                  << "C1"
                                  << "An item could not be found for the 'Item Serial Number' that you "
                                     "specified.\nPlease add this Item "
                                     "first or specify a new serial number."
                                  << "edtItemSerialNr";
    // Keys are found whole: one that is the start of a stored one is not that one.
    QTest::newRow("customer ID that starts a stored one")
        << "SN4"
        << "C"
        << "A customer could not be found for the Customer ID that you specified.\nPlease add this Customer "
           "first or specify a different Customer ID."
        << "edtCustomerID";
    QTest::newRow("serial number that starts a stored one")
        << "SN"
        << "C1"
        << "An item could not be found for the 'Item Serial Number' that you specified.\nPlease add this "
           "Item "
           "first or specify a new serial number."
        << "edtItemSerialNr";
    // SN4 belongs to C1, so pairing it with C2 fails the ownership check.
    QTest::newRow("item of another customer")
        << "SN4"
        << "C2"
        << "This Item does not seem to belong to the specified Customer."
        << "edtItemSerialNr";
    // The test sets focus on the contract type before pressing OK, so this row shows that a
    // duplicate pair leaves the focus where it was.
    QTest::newRow("pair has a contract: the focus stays")
        << "SN1"
        << "C1"
        << "A service contract for the Customer and Item you specified already exist!"
        << "edtContractType";
    // SN3 belongs to C1, so ownership passes, but its seeded contract with C2 blocks another one.
    QTest::newRow("item has a contract with another customer") << "SN3"
                                                               << "C1"
                                                               << "This item already has a service contract."
                                                               << "edtItemSerialNr";
    // A customer ID with quote marks is not found, so it is matched as a literal value and not
    // read as part of a query.
    QTest::newRow("quotes are only text")
        << "SN1"
        << "C1' OR '1'='1"
        << "A customer could not be found for the Customer ID that you specified.\nPlease add this Customer "
           "first or specify a different Customer ID."
        << "edtCustomerID";
}

void TestContracts::addContract()
{
    QFETCH(QString, serialNr);
    QFETCH(QString, customerID);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    EditorFixture f;
    // The table before the run, for checking that a refused add leaves it untouched.
    const QStringList before = f.contracts();
    bool open = false;
    QWidget* focused = nullptr;
    QList<ShownMessage> shown;
    // execute returns whether the editor closed with the record stored.
    const bool stored = f.execute(QString(),
                                  [&](TfrmServiceContractEdtr& editor)
                                  {
                                      Type(editor.edtItemSerialNr, serialNr);
                                      Type(editor.edtCustomerID, customerID);
                                      Type(editor.edtContractType, "Platinum");
                                      // Focus is set before OK so the duplicate-pair row can show
                                      // it unchanged.
                                      editor.edtContractType->setFocus();
                                      editor.btnOk->click();
                                      // Lets the click's effects, such as the error box and the
                                      // focus move, settle before the state is read.
                                      QCoreApplication::processEvents();
                                      // An editor still visible after OK means the add was
                                      // refused.
                                      open = editor.isVisible();
                                      focused = editor.focusWidget();
                                      // The dialogs are copied while the editor is open, before
                                      // Cancel closes it.
                                      shown = f.dialogs.shown;
                                      // A refused add leaves the editor open, and Cancel closes it
                                      // so execute can return.
                                      if (open)
                                          Click(editor.btnCancel);
                                  });
    if (message.isEmpty())
    {
        QVERIFY(stored);
        QVERIFY(shown.isEmpty());
        // A new contract is still valid unless the box is cleared.
        QStringList expected = before + QStringList{serialNr + "|" + customerID + "|Platinum||1"};
        // contracts() orders by serial, so the expected list is sorted the same way; "sn-low"
        // comes after "SNX" both in SQLite's binary order and in QStringList::sort.
        expected.sort();
        QCOMPARE(f.contracts(), expected);
        return;
    }
    // A refused add stores nothing, keeps the editor open and shows exactly one error box with
    // only OK.
    QVERIFY(!stored);
    QVERIFY(open);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().type, mtError);
    QCOMPARE(shown.first().buttons, TMsgDlgButtons(mbOK));
    // The widget named in the row is found by its object name.
    QCOMPARE(focused, FocusOf(f.editor->findChild<QWidget*>(focus)));
    QCOMPARE(f.contracts(), before);
}

// Opening a stored contract locks both keys and hides their pick buttons, while type, comments and
// validity stay editable; a later add in the same editor must undo this.
void TestContracts::editLocksTheKeys()
{
    EditorFixture f;
    bool keysLocked = false;
    bool buttonsShown = true;
    QWidget* focused = nullptr;
    QString caption;
    // SN3's contract is with C2, not the item's owner: no check runs on a stored contract.
    const bool stored = f.execute("SN3",
                                  [&](TfrmServiceContractEdtr& editor)
                                  {
                                      // Read while the editor is shown, since the caption depends
                                      // on the mode.
                                      caption = editor.Caption();
                                      focused = editor.focusWidget();
                                      // True only when both keys are read-only and the contract
                                      // type is not.
                                      keysLocked = editor.edtItemSerialNr->isReadOnly() &&
                                                   editor.edtCustomerID->isReadOnly() &&
                                                   !editor.edtContractType->isReadOnly();
                                      // Stays false only if neither pick button is visible.
                                      buttonsShown = editor.edtItemSerialNr->button()->isVisible() ||
                                                     editor.edtCustomerID->button()->isVisible();
                                      Type(editor.edtContractType, "Gold");
                                      editor.edtComments->setPlainText("Yearly");
                                      // The seeded StillValid is 1, so one click clears it and the
                                      // row ends in "|0".
                                      editor.chkValid->click();
                                      Click(editor.btnOk);
                                  });
    QVERIFY(stored);
    QCOMPARE(caption, QString("Service Contract Properties"));
    // In edit mode the focus starts on OK, not on the first field.
    QCOMPARE(focused, static_cast<QWidget*>(f.editor->btnOk));
    QVERIFY(keysLocked);
    QVERIFY(!buttonsShown);
    QVERIFY(f.dialogs.shown.isEmpty());
    // The item keeps C2 as its customer, so the edit wrote only the non-key fields.
    QVERIFY(f.contracts().contains("SN3|C2|Gold|Yearly|0"));

    // Adding afterwards unlocks them again and shows the pick buttons.
    f.execute(QString(),
              [&](TfrmServiceContractEdtr& editor)
              {
                  // The same editor object is reused, so the lock from the edit run must not carry
                  // over into add mode.
                  keysLocked = editor.edtItemSerialNr->isReadOnly() || editor.edtCustomerID->isReadOnly();
                  buttonsShown = editor.edtItemSerialNr->button()->isVisible() &&
                                 editor.edtCustomerID->button()->isVisible();
                  Click(editor.btnCancel);
              });
    QVERIFY(!keysLocked);
    QVERIFY(buttonsShown);
}

void TestContracts::pick_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picked"); // empty: the pick list is cancelled
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("customerID");
    // SN2's owner is C2, so picking it replaces the C1 typed before.
    QTest::newRow("item: the owner replaces the customer typed") << "item"
                                                                 << "SN2"
                                                                 << "SN2"
                                                                 << "C2";
    // SN6 is inserted by pick() with an empty Owner, so the typed C1 stays.
    QTest::newRow("item without owner keeps the customer") << "item"
                                                           << "SN6"
                                                           << "SN6"
                                                           << "C1";
    // A cancelled pick keeps both typed values.
    QTest::newRow("item cancelled") << "item" << QString() << "TYPED"
                                    << "C1";
    QTest::newRow("customer") << "customer"
                              << "C2"
                              << "TYPED"
                              << "C2";
    QTest::newRow("customer cancelled") << "customer" << QString() << "TYPED"
                                        << "C1";
}

// Runs the editor in add mode, types TYPED and C1, then presses one pick button and answers the
// list it opens, checking both key edits and their hidden twins.
void TestContracts::pick()
{
    QFETCH(QString, button);
    QFETCH(QString, picked);
    QFETCH(QString, serialNr);
    QFETCH(QString, customerID);
    // This test builds its own data, forms and database state instead of using EditorFixture.
    ListWindowFixture f;
    Seed(f);
    f.exec("INSERT INTO Item (SerialNr, Brand, Owner) VALUES ('SN6', 'Sharp', '')");
    // The item and customer list forms are created before the editor runs.
    f.app.CreateForm(frmItemList);
    f.app.CreateForm(frmCustomerList);
    f.dm->SetDatabaseActive(true);
    TfrmServiceContractEdtr editor(nullptr);
    // The dataset the chosen list shows is moved to the picked key by Locate before OK is clicked.
    TDataSet* pickedFrom = button == "item" ? static_cast<TDataSet*>(f.dm->sqlItem) : f.dm->sqlCustomer;
    const QString keyField = button == "item" ? "SerialNr" : "CustomerID";
    QStringList shown;
    // The first script runs for the editor, and it queues the script for the pick list because
    // that list only opens on the button click.
    f.dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            Type(editor.edtItemSerialNr, "TYPED");
            Type(editor.edtCustomerID, "C1");
            f.dialogs.modalScripts.enqueue(
                [&](TForm& pickList)
                {
                    // An empty pick means Cancel on the pick list.
                    if (picked.isEmpty())
                        return Click(static_cast<TfrmDataList&>(pickList).btnCancel);
                    QVERIFY(pickedFrom->Locate(keyField, picked));
                    Click(static_cast<TfrmDataList&>(pickList).btnOK);
                });
            (button == "item" ? editor.edtItemSerialNr : editor.edtCustomerID)->button()->click();
            // Each twin is expected to match its visible edit, so the expected list repeats each
            // value.
            shown = {editor.edtItemSerialNr->text(), editor.edtHidItemSerial->text(),
                     editor.edtCustomerID->text(), editor.edtHidCustomerID->text()};
            Click(editor.btnCancel);
        });
    // false puts the editor in add mode, so the keys and pick buttons are usable.
    editor.SetEditMode(false);
    editor.Execute();
    QCOMPARE(shown, (QStringList{serialNr, serialNr, customerID, customerID}));
    // The global form pointers are cleared along with the components so that no later test reaches
    // these forms.
    f.app.DestroyComponents();
    frmItemList = nullptr;
    frmCustomerList = nullptr;
}

void TestContracts::changesEnableApply_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("contract type") << "edtContractType";
    QTest::newRow("comments") << "edtComments";
    QTest::newRow("still valid") << "chkValid";
}

// On a stored contract Apply starts disabled, and any one change to type, comments or validity
// enables it.
void TestContracts::changesEnableApply()
{
    QFETCH(QString, control);
    EditorFixture f;
    bool before = true;
    bool after = false;
    f.execute("SN1",
              [&](TfrmServiceContractEdtr& editor)
              {
                  before = editor.btnApply->isEnabled();
                  if (control == "edtContractType")
                      Type(editor.edtContractType, "Silver");
                  else if (control == "edtComments")
                      QTest::keyClicks(editor.edtComments, "x");
                  else
                      editor.chkValid->click();
                  after = editor.btnApply->isEnabled();
                  Click(editor.btnCancel);
              });
    QVERIFY(!before);
    QVERIFY(after);
}

// Checks the list's captions, search entries, grid source and headers, its registration as the
// active list, and both menus with their texts and default action.
void TestContracts::listFormAndMenus()
{
    ListFixture f;
    TfrmServiceContractList* list = f.list;
    QCOMPARE(list->Caption(), QString("Service Contracts"));
    QCOMPARE(list->pnlMain->Caption(), QString("<B><P align=\"center\">Service Contracts</P></B>"));
    // The search entries are listed in order; index 0, Customer ID, is selected at start.
    QCOMPARE(SearchByCaptions(list), (QStringList{"Customer ID", "Serial #", "Company", "Brand", "Model"}));
    QCOMPARE(list->cbxSearchBy->currentIndex(), 0);
    QCOMPARE(list->dbcGrid->DataSource(), f.dm->dsQServiceContract);
    QStringList headers;
    for (int c = 0; c < list->dbcGrid->model()->columnCount(); ++c)
        headers << list->dbcGrid->model()->headerData(c, Qt::Horizontal).toString();
    // Comments and Model have no header text.
    QCOMPARE(headers,
             (QStringList{"Customer ID", "Serial #", "Service Type", "Valid?", "", "Company", "Brand", ""}));
    // Opening the list makes it the global active data list.
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(list));
    // In the expected texts a separator reads "-" and a submenu reads as "title > its items".
    QCOMPARE(MenuTexts(list->pmnuServiceContractOptions),
             (QStringList{"New", "Edit", "Delete", "-", "Go To > Customer, Item"}));
    QCOMPARE(list->pmnuServiceContractOptions->defaultAction(), static_cast<QAction*>(list->actEdit));
    // The main-menu entry reads "Goto" while the popup reads "Go To".
    QCOMPARE(MenuTexts(list->mnuServiceContracts), (QStringList{"Goto > Customer, Item"}));
    // The main menu carries group index 1 as a property.
    QCOMPARE(list->mnuServiceContracts->property("groupIndex").toInt(), 1);
}

void TestContracts::detailsAndGoTo_data()
{
    // "panel x" double-clicks that detail panel's label; otherwise the go-to command runs.
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<bool>("gotoCustomer");
    QTest::addColumn<bool>("gotoItem");
    QTest::addColumn<QString>("command");
    // The recorded view numbers: 1 is the item list and 2 the customer list, as the positions map
    // at the end reads them.
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<QString>("target");
    QTest::newRow("customer") << "SN3"
                              << "Mary"
                              << "Ricoh" << true << true << "customer" << QList<int>{2} << "C2";
    QTest::newRow("item") << "SN3"
                          << "Mary"
                          << "Ricoh" << true << true << "item" << QList<int>{1} << "SN3";
    QTest::newRow("customer panel") << "SN1"
                                    << "John"
                                    << "Canon" << true << true << "panel customer" << QList<int>{2} << "C1";
    QTest::newRow("item panel") << "SN1"
                                << "John"
                                << "Canon" << true << true << "panel item" << QList<int>{1} << "SN1";
    // SN5's customer GONE does not exist, so the customer panel is empty, the go-to customer
    // command is disabled and a double-click opens nothing.
    QTest::newRow("no such customer")
        << "SN5" << QString() << "Xerox" << false << true << "panel customer" << QList<int>{} << "";
    // SNX has no item, so only the item side is empty and disabled.
    QTest::newRow("no such item") << "SNX"
                                  << "John" << QString() << true << false << "panel item" << QList<int>{}
                                  << "";
}

// Moves the list to a contract, refreshes its detail panels, checks the shown customer and item
// and the enabled go-to commands, then runs one go-to and checks which view opened and where its
// list stands.
void TestContracts::detailsAndGoTo()
{
    QFETCH(QString, serialNr);
    QFETCH(QString, firstName);
    QFETCH(QString, brand);
    QFETCH(bool, gotoCustomer);
    QFETCH(bool, gotoItem);
    QFETCH(QString, command);
    QFETCH(QList<int>, views);
    QFETCH(QString, target);
    ListFixture f;
    // dataView collects the view numbers requested while it exists.
    RecordingDataView dataView;
    // The target lists stand on their last rows, so a move shows.
    for (TDataSet* list : {static_cast<TDataSet*>(f.dm->sqlCustomer), static_cast<TDataSet*>(f.dm->sqlItem)})
        list->Last();
    // The row-changing handler is called directly so the detail panels load for the new row, and
    // the idle step then lets the command states update.
    f.go(serialNr);
    f.list->dbcGridRowChanging(f.list->dbcGrid, 0, 0);
    f.idleStep();

    TfrmServiceContractList* l = f.list;
    // An empty detail dataset reads as an empty string, matching the empty column of the
    // missing-record rows.
    QCOMPARE(l->sqlCustomer->IsEmpty() ? QString() : l->sqlCustomer->FieldByName("FirstName")->AsString(),
             firstName);
    QCOMPARE(l->sqlItem->IsEmpty() ? QString() : l->sqlItem->FieldByName("Brand")->AsString(), brand);
    QCOMPARE(l->actGotoCustomer->isEnabled(), gotoCustomer);
    QCOMPARE(l->actGotoItem->isEnabled(), gotoItem);

    if (command == "panel customer")
        QTest::mouseDClick(l->lblCustomer, Qt::LeftButton);
    else if (command == "panel item")
        QTest::mouseDClick(l->lblItem, Qt::LeftButton);
    else
        (command == "customer" ? l->actGotoCustomer : l->actGotoItem)->trigger();

    QCOMPARE(dataView.views, views);
    // With no view opened there is no list position to check.
    if (views.isEmpty())
        return;
    // Maps each view number to the current key of its list; for the "customer" row on SN3 the
    // customer list must stand on C2, not on the last row set earlier.
    const QMap<int, QString> positions{{1, f.dm->sqlItem->FieldByName("SerialNr")->AsString()},
                                       {2, f.dm->sqlCustomer->FieldByName("CustomerID")->AsString()}};
    QCOMPARE(positions.value(views.first()), target);
}

void TestContracts::emptyListDisablesCommands()
{
    ListFixture f;
    // The query is closed and reopened so the list sees the emptied table.
    f.exec("DELETE FROM ServiceContract");
    f.dm->sqlServiceContract->Close();
    f.dm->sqlServiceContract->Open();
    f.idleStep();
    TfrmServiceContractList* l = f.list;
    // With no rows only New stays enabled; edit, delete and both go-to commands need a selected
    // contract.
    QCOMPARE((QList<bool>{l->actAdd->isEnabled(), l->actEdit->isEnabled(), l->actDelete->isEnabled(),
                          l->actGotoCustomer->isEnabled(), l->actGotoItem->isEnabled()}),
             (QList<bool>{true, false, false, false, false}));
}

void TestContracts::deleteContract_data()
{
    // answer is the modal result queued for the confirmation, vanished deletes the row behind the
    // list's back, and result is what DeleteCurrentRecord must return.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("vanished");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("contracts");
    // Every seeded contract, as serial and customer.
    const QStringList all{"SN1|C1", "SN3|C2", "SN5|GONE", "SNX|C1"};
    // Only the selected pair goes: C1's other contract and the item itself stay.
    QTest::newRow("yes") << int(mrYes) << false << true << QStringList{"Delete the selected record?"}
                         << QStringList{"SN3|C2", "SN5|GONE", "SNX|C1"};
    // Answering No keeps every contract and returns false.
    QTest::newRow("no") << int(mrNo) << false << false << QStringList{"Delete the selected record?"} << all;
    // Nothing was deleted, so the delete says so.
    QTest::newRow("gone from the table")
        << int(mrYes) << true << false
        << QStringList{"Delete the selected record?", "Error deleting record: Record not found!"}
        << QStringList{"SN3|C2", "SN5|GONE", "SNX|C1"};
}

void TestContracts::deleteContract()
{
    QFETCH(int, answer);
    QFETCH(bool, vanished);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, contracts);
    ListFixture f;
    // The list stands on SN1 before any change, so a vanished row is still the selected one.
    f.go("SN1");
    if (vanished)
        f.exec("DELETE FROM ServiceContract WHERE ItemSerialNr = 'SN1'");
    // The queued answer replies to the confirmation box.
    f.dialogs.answers.enqueue(TModalResult(answer));

    QCOMPARE(f.list->DeleteCurrentRecord(), result);

    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.column("SELECT ItemSerialNr || '|' || CustomerID FROM ServiceContract ORDER BY ItemSerialNr"),
             contracts);
    // Deleting a contract leaves its item in the Item table.
    QCOMPARE(f.column("SELECT SerialNr FROM Item WHERE SerialNr = 'SN1'"), QStringList{"SN1"});
}

void TestContracts::newContractFromTheMainWindow_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("listed");
    // OK stores the new SN2 contract next to the inserted SN1 one; Cancel leaves only SN1.
    QTest::newRow("OK") << true << QStringList{"SN1", "SN2"};
    QTest::newRow("Cancel") << false << QStringList{"SN1"};
}

// Starts the whole program, adds C2, its item SN2 and a contract for SN1, then runs the main
// window's new-contract command and answers the editor with OK or Cancel.
void TestContracts::newContractFromTheMainWindow()
{
    QFETCH(bool, stored);
    QFETCH(QStringList, listed);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            // Only the key columns are filled; the SN1 contract is inserted without rows for its
            // item or customer.
            run.Insert("INSERT INTO Customer (CustomerID) VALUES (:CustomerID)", {"C2"});
            run.Insert("INSERT INTO Item (SerialNr, Owner) VALUES (:SerialNr, :Owner)", {"SN2", "C2"});
            run.Insert(
                "INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES (:ItemSerialNr, :CustomerID)",
                {"SN1", "C1"});
            run.program.dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    auto& editor = static_cast<TfrmServiceContractEdtr&>(form);
                    // Typing goes into each labeled edit's inner edit; "c2" is typed in lower case
                    // into the upper-case customer field.
                    QTest::keyClicks(editor.edtItemSerialNr->edit(), QStringLiteral("SN2"));
                    QTest::keyClicks(editor.edtCustomerID->edit(), QStringLiteral("c2"));
                    (stored ? editor.btnOk : editor.btnCancel)->click();
                });
            // What the start-up said is not the editor's.
            const qsizetype startUpMessages = run.program.dialogs.texts().size();
            // The command reports that it ran.
            QVERIFY(frmMain->actNewServiceContract->Execute());
            // Exactly one modal form opens, the editor.
            QCOMPARE(run.program.dialogs.modalForms, QStringList{"TfrmServiceContractEdtr"});
            // Messages are counted from after start-up, so the OK case shows the SN2/C2 pair
            // passing every check with no box.
            QCOMPARE(run.program.dialogs.texts().mid(startUpMessages), QStringList());
            // The list query is read sorted, so it shows the new contract only when OK stored it.
            QCOMPARE(SortedColumn(dmlGlobals->sqlServiceContract, "ItemSerialNr"), listed);
        }));
}

QTEST_MAIN(TestContracts)
#include "tst_contracts.moc"
