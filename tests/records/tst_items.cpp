// Items: adding and changing an item in the item editor with its checks, and the items list with its
// search entries, what its detail panels show, go-to commands, deleting an item with what hangs on it and
// the items' pick list.
#include "platform/ui/Actions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/ToolPanels.h"
#include "records/FItemEditor.h"
#include "records/FItemList.h"
#include "support/EditorDriving.h"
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

// Customers C1 and C2; items SN1 (C1's, with a contract and two calls), SN2 (C2's, no contract) and SN3
// (owner GONE, no such customer; its contract is held by C1).
void Seed(const DataModuleFixture& data)
{
    // Only C1 and C2 get Customer rows, so SN3's owner GONE matches no customer. The edit test
    // stores SN3 unchanged anyway, while the detail and go-to rows expect no owner for it.
    data.exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
              "('C1', 'John', 'Smith', 'Acme'), ('C2', 'Mary', 'Jones', 'Beta')");
    data.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
              "('SN1', 'Canon', 'IR2000', 'Copier', 'C1'), ('SN2', 'HP', 'LJ5', 'Printer', 'C2'), "
              "('SN3', 'Ricoh', 'MP1', 'Fax', 'GONE')");
    // SN3's contract names C1 although SN3's owner is GONE. detailsShowTheItem therefore expects
    // the contract panel shown for SN3 but Go to Service Contract disabled.
    data.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType) VALUES ('SN1', 'C1', "
              "'Gold'), ('SN3', 'C1', 'Silver')");
    data.exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Ann', 'Lee')");
    // Call 000002 has an empty WorkerNr and still counts in SN1's history. Deleting SN1 with "yes"
    // removes both 000001 and 000002 and leaves only 000003.
    data.exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, Status) VALUES "
              "('000001', 'C1', 'W1', 'SN1', 'New'), ('000002', 'C1', '', 'SN1', 'New'), "
              "('000003', 'C2', 'W1', 'SN2', 'New')");
    // Comments hang on calls 000001 and 000003. Deleting SN1 drops the comment of 000001 with its
    // call, so this column shrinks from 000001, 000003 to 000003.
    data.exec("INSERT INTO CallComments (CallNr, ID, CommentLine) VALUES ('000001', 'a', 'one'), "
              "('000003', 'b', 'two')");
}

// The item editor over the seeded tables.
struct EditorFixture : RecordEditorFixture<TfrmItemEdtr>
{
    // Seed is handed to the editor fixture's base here, whereas ListFixture calls Seed itself
    // before opening its list.
    EditorFixture() : RecordEditorFixture(&TdmlGlobals::tblItem, "SerialNr", Seed) {}

    // Flattens each Item row to "serial|owner|brand|model", ordered by SerialNr, so before and
    // after snapshots compare as plain strings.
    QStringList items() const
    {
        // IFNULL turns a missing brand or model into an empty field, so a new item with brand
        // Epson and no model reads "SN9|C2|Epson|" rather than dropping out of the concatenation.
        return data.column(
            QStringLiteral("SELECT SerialNr || '|' || Owner || '|' || IFNULL(Brand, '') || '|' || "
                           "IFNULL(Model, '') FROM Item ORDER BY SerialNr"));
    }
};

// The items list with its popup twin over the seeded tables.
struct ListFixture : RecordListFixture<TfrmItemList>
{
    ListFixture() : RecordListFixture(frmItemList, &TdmlGlobals::sqlItem, "SerialNr")
    {
        // Seeding has to come before open(), so the opened list holds the three seeded items.
        Seed(*this);
        open();
    }
};

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, and QFETCH reads the current row's columns.
class TestItems : public QObject
{
    Q_OBJECT

private slots:
    void editorForm();
    void addItem_data();
    void addItem();
    void editLocksTheKeys();
    void brandAndModelStopAtTwenty();
    void listFormAndMenus();
    void detailsShowTheItem_data();
    void detailsShowTheItem();
    void goTo_data();
    void goTo();
    void deleteItem_data();
    void deleteItem();
    void pickList_data();
    void pickList();
};

// Checks the editor's fixed setup first, then opens it once in add mode to watch focus and the
// owner field's case.
void TestItems::editorForm()
{
    EditorFixture f;
    TfrmItemEdtr& editor = *f.editor;
    QCOMPARE(editor.Caption(), QString("Item Editor"));
    QCOMPARE(editor.EntityName, QString("Item"));
    QCOMPARE(editor.DataSet, f.data.dm->tblItem);
    QCOMPARE((QStringList{editor.edtSerialNr->labelCaption(), editor.edtOwner->labelCaption(),
                          editor.edtBrand->labelCaption(), editor.edtModel->labelCaption()}),
             (QStringList{"Serial #", "Owner", "Brand/Make", "Model"}));
    QCOMPARE(editor.edtOwner->inputMode(), TDBEdit::imUpperCase);
    QCOMPARE(editor.edtOwner->buttonCaption(), QString("..."));
    QVERIFY(editor.btnOk->isDefault());
    QVERIFY(editor.findChild<QLabel*>("lblHeading"));
    QCOMPARE(editor.findChild<QLabel*>("lblHeading")->text(), QString("Enter the details of the item"));

    // The owner is typed in capitals.
    f.execute(QString(),
              [&](TfrmItemEdtr& e)
              {
                  // With an empty key the editor opens for adding: the add caption is shown and
                  // focus starts on the serial number.
                  QCOMPARE(e.Caption(), QString("Add a new Item"));
                  QCOMPARE(e.focusWidget(), FocusOf(e.edtSerialNr));
                  // "c1" typed in small letters reads back as "C1" because of the imUpperCase mode
                  // checked above.
                  Type(e.edtOwner, "c1");
                  QCOMPARE(e.edtOwner->text(), QString("C1"));
                  // Cancel ends the modal run, so execute returns.
                  Click(e.btnCancel);
              });
}

// A row with an empty message expects the item stored without dialogs; any other row expects
// exactly that error, focus on the named field and the table unchanged.
void TestItems::addItem_data()
{
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("stored") << "SN9"
                            << "C2" << QString() << QString();
    // Both fields are empty, yet only the serial-number message shows, so the serial number is
    // checked before the owner.
    QTest::newRow("serial number empty comes first") << ""
                                                     << ""
                                                     << "The Serial Number field can not be empty."
                                                     << "edtSerialNr";
    // SN2 exists and the owner is empty; the duplicate message wins, so the duplicate check also
    // comes before any owner check.
    QTest::newRow("serial number in use before the owner")
        << "SN2"
        << ""
        << "An item with this serial number already exists!"
        << "edtSerialNr";
    // Keys are found whole: one that is the start of a stored one is not that one.
    QTest::newRow("serial number that starts a stored one") << "SN"
                                                            << "C2" << QString() << QString();
    // "C" starts both C1 and C2 but is still rejected, so owners are looked up by exact match.
    QTest::newRow("owner that starts a customer's ID")
        << "SN9"
        << "C"
        << "The Customer specified as the owner could not be found!\r\nPlease add this customer first or "
           "specify a different Customer ID"
        << "edtOwner";
    QTest::newRow("owner empty") << "SN9"
                                 << ""
                                 << "The Owner field can not be empty."
                                 << "edtOwner";
    QTest::newRow("owner no customer has")
        << "SN9"
        << "NOBODY"
        << "The Customer specified as the owner could not be found!\r\nPlease add this customer first or "
           "specify a different Customer ID"
        << "edtOwner";
    // The quote-laden owner matches no customer and is rejected, so the quotes are compared as
    // text rather than widening the lookup to every customer.
    QTest::newRow("quotes are only text")
        << "SN'1"
        << "C1' OR '1'='1"
        << "The Customer specified as the owner could not be found!\r\n"
           "Please add this customer first or specify a different Customer ID"
        << "edtOwner";
}

void TestItems::addItem()
{
    QFETCH(QString, serialNr);
    QFETCH(QString, owner);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    EditorFixture f;
    // Snapshot taken before the run; a rejected add must leave the table exactly like this.
    const QStringList before = f.items();
    bool open = false;
    QWidget* focused = nullptr;
    QList<ShownMessage> shown;
    // execute opens the editor in add mode for an empty key and returns whether the item was
    // stored.
    const bool stored = f.execute(QString(),
                                  [&](TfrmItemEdtr& editor)
                                  {
                                      Type(editor.edtSerialNr, serialNr);
                                      Type(editor.edtOwner, owner);
                                      Type(editor.edtBrand, "Epson");
                                      Click(editor.btnOk);
                                      // Read inside the script while the editor still runs: an
                                      // editor that is still visible after OK means the input was
                                      // rejected.
                                      open = editor.isVisible();
                                      focused = editor.focusWidget();
                                      // The dialogs recorded so far are copied here, before Cancel
                                      // can add any.
                                      shown = f.dialogs.shown;
                                      // An error keeps the editor open, and only Cancel then ends
                                      // the modal run.
                                      if (open)
                                          Click(editor.btnCancel);
                                  });
    if (message.isEmpty())
    {
        QVERIFY(stored);
        QVERIFY(shown.isEmpty());
        // Compared as sorted texts: a key that is the start of another sorts before it as a key only.
        QStringList items = f.items();
        // The new row carries the typed serial and owner, brand Epson and an empty model, e.g.
        // "SN9|C2|Epson|".
        QStringList expected = before + QStringList{serialNr + "|" + owner + "|Epson|"};
        items.sort();
        expected.sort();
        QCOMPARE(items, expected);
        return;
    }
    QVERIFY(!stored);
    QVERIFY(open);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().type, mtError);
    // Errors come as error dialogs with a single OK button.
    QCOMPARE(shown.first().buttons, TMsgDlgButtons(mbOK));
    // Focus goes back to the field the message is about: edtSerialNr for serial errors and
    // edtOwner for owner errors.
    QCOMPARE(focused, FocusOf(f.editor->findChild<QWidget*>(focus)));
    QCOMPARE(f.items(), before);
}

void TestItems::editLocksTheKeys()
{
    EditorFixture f;
    bool keysLocked = false;
    bool buttonShown = true;
    QWidget* focused = nullptr;
    QString caption;
    // A stored key opens the editor on that item instead of adding one.
    const bool stored = f.execute("SN3",
                                  [&](TfrmItemEdtr& editor)
                                  {
                                      caption = editor.Caption();
                                      focused = editor.focusWidget();
                                      // In edit mode only brand and model stay editable; serial
                                      // number and owner are read-only.
                                      keysLocked =
                                          editor.edtSerialNr->isReadOnly() && editor.edtOwner->isReadOnly() &&
                                          !editor.edtBrand->isReadOnly() && !editor.edtModel->isReadOnly();
                                      // The owner's "..." pick button is hidden while the owner
                                      // cannot be changed.
                                      buttonShown = editor.edtOwner->button()->isVisible();
                                      Type(editor.edtModel, "MP2");
                                      Click(editor.btnOk);
                                  });
    // The owner no customer has is not checked again: the item is stored as it is.
    QVERIFY(stored);
    QCOMPARE(caption, QString("Item Properties"));
    // Editing starts with focus on OK rather than on the read-only serial number.
    QCOMPARE(focused, static_cast<QWidget*>(f.editor->btnOk));
    QVERIFY(keysLocked);
    QVERIFY(!buttonShown);
    QVERIFY(f.dialogs.shown.isEmpty());
    // Only the model changed; the unknown owner GONE stays as stored.
    QVERIFY(f.items().contains("SN3|GONE|Ricoh|MP2"));

    // Adding afterwards unlocks them again and shows the pick button.
    f.execute(QString(),
              [&](TfrmItemEdtr& editor)
              {
                  // The same editor is reused, so the add run must undo the read-only state left
                  // by the edit run.
                  keysLocked = editor.edtSerialNr->isReadOnly() || editor.edtOwner->isReadOnly();
                  buttonShown = editor.edtOwner->button()->isVisible();
                  Click(editor.btnCancel);
              });
    QVERIFY(!keysLocked);
    QVERIFY(buttonShown);
}

void TestItems::brandAndModelStopAtTwenty()
{
    EditorFixture f;
    // 25 characters are typed into each field, five more than the fields keep.
    const QString typed = QString(25, QLatin1Char('x'));
    f.execute("SN1",
              [&](TfrmItemEdtr& editor)
              {
                  Type(editor.edtBrand, typed);
                  Type(editor.edtModel, typed);
                  Click(editor.btnOk);
              });
    // Each field keeps the first 20 characters: brand and model each hold 20 x's.
    QVERIFY(f.items().contains("SN1|C1|" + typed.left(20) + "|" + typed.left(20)));
}

void TestItems::listFormAndMenus()
{
    ListFixture f;
    TfrmItemList* list = f.list;
    // The window caption carries a trailing space, unlike the panel heading.
    QCOMPARE(list->Caption(), QString("Items "));
    QCOMPARE(list->pnlMain->Caption(), QString("<B><P align=\"center\">Items</P></B>"));
    // Five search entries in this order, with index 0, Serial #, chosen at start.
    QCOMPARE(SearchByCaptions(list), (QStringList{"Serial #", "Owner ID", "Company", "Brand", "Model"}));
    QCOMPARE(list->cbxSearchBy->currentIndex(), 0);
    QCOMPARE(list->dbcGrid->DataSource(), f.dm->dsQItem);
    // Opening the list makes it the active data list.
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(list));
    // "-" entries are separators. The main list's menu has no Select entry and ends with the go-to
    // entry.
    QCOMPARE(MenuTexts(list->pmnuItemOptions),
             (QStringList{"-", "New", "Edit", "Delete", "-", "Go to > Owner, Service Contract"}));
    QCOMPARE(list->pmnuItemOptions->defaultAction(), list->miEdit);
    QCOMPARE(MenuTexts(list->mnuItems), (QStringList{"Goto > Customer, Service Contract"}));
    QCOMPARE(list->mnuItems->property("groupIndex").toInt(), 1);

    // The twin: a pick list without detail panels or "Go to", with "Select" as its default.
    auto* twin = qobject_cast<TfrmItemList*>(list->frmPopup);
    QVERIFY(twin);
    QVERIFY(twin->IsPopup());
    QVERIFY(twin->cmpItemListTabs->isHidden());
    // FormShow is run on the twin before its menu is read; once shown, Select leads the menu and
    // is the default, and the go-to entry is absent.
    twin->FormShow();
    QCOMPARE(MenuTexts(twin->pmnuItemOptions), (QStringList{"Select", "-", "New", "Edit", "Delete", "-"}));
    QCOMPARE(twin->pmnuItemOptions->defaultAction(), twin->miSelect);
}

void TestItems::detailsShowTheItem_data()
{
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("ownerName");
    QTest::addColumn<bool>("contract");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("gotoCustomer");
    QTest::addColumn<bool>("gotoContract");
    // Each row names the item, its owner's first name, whether a contract panel shows, the item's
    // calls and which go-to commands are enabled.
    QTest::newRow("owner and contract") << "SN1"
                                        << "John" << true << QStringList{"000001", "000002"} << true << true;
    QTest::newRow("no contract") << "SN2"
                                 << "Mary" << false << QStringList{"000003"} << true << false;
    // SN3 has no calls and no owner, and its contract belongs to C1, so neither go-to command is
    // enabled.
    QTest::newRow("owner missing, contract of another customer")
        << "SN3" << QString() << true << QStringList() << false << false;
}

void TestItems::detailsShowTheItem()
{
    QFETCH(QString, serialNr);
    QFETCH(QString, ownerName);
    QFETCH(bool, contract);
    QFETCH(QStringList, calls);
    QFETCH(bool, gotoCustomer);
    QFETCH(bool, gotoContract);
    ListFixture f;
    f.go(serialNr);
    // The row-change handler is called directly, and the details only load at the following idle
    // step.
    f.list->dbcGridRowChanging(f.list->dbcGrid, 0, 0);
    f.idleStep();
    // sqlOwner is empty when no customer matches, which is compared as an empty name.
    QCOMPARE(f.list->sqlOwner->IsEmpty() ? QString() : f.list->sqlOwner->FieldByName("FirstName")->AsString(),
             ownerName);
    // Exactly one of the two labels shows: lblData when the item has a contract, lblNoContract
    // otherwise.
    QCOMPARE(!f.list->lblData->isHidden(), contract);
    QCOMPARE(!f.list->lblNoContract->isHidden(), !contract);
    // Sorted before comparing, so the query's own order is not asserted.
    QCOMPARE(SortedColumn(f.list->sqlRelatedCalls, "CallNr"), calls);
    QCOMPARE(f.list->actGotoCustomer->isEnabled(), gotoCustomer);
    QCOMPARE(f.list->actGotoServiceContract->isEnabled(), gotoContract);
}

void TestItems::goTo_data()
{
    // "panel x" double-clicks that detail panel's label, "call x" double-clicks that call in the history;
    // otherwise the go-to command runs.
    QTest::addColumn<QString>("serialNr");
    QTest::addColumn<QString>("command");
    // The view numbers used here are 0 for calls, 2 for customers and 3 for service contracts, as
    // the positions map in goTo reads them.
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<QString>("target"); // where the target list stands afterwards
    QTest::newRow("customer") << "SN2"
                              << "customer" << QList<int>{2} << "C2";
    QTest::newRow("service contract") << "SN1"
                                      << "contract" << QList<int>{3} << "SN1/C1";
    QTest::newRow("owner panel") << "SN1"
                                 << "panel owner" << QList<int>{2} << "C1";
    QTest::newRow("contract panel") << "SN1"
                                    << "panel contract" << QList<int>{3} << "SN1/C1";
    // With no owner and a contract of another customer, double-clicking either panel of SN3 opens
    // nothing.
    QTest::newRow("missing owner, panel") << "SN3"
                                          << "panel owner" << QList<int>{} << "";
    QTest::newRow("contract of another customer, panel") << "SN3"
                                                         << "panel contract" << QList<int>{} << "";
    // The history row is located first, so the calls list must end on 000002 rather than on its
    // last row.
    QTest::newRow("call in the history") << "SN1"
                                         << "call 000002" << QList<int>{0} << "000002";
    // "call" without a number double-clicks SN3's empty history, which opens nothing.
    QTest::newRow("empty history") << "SN3"
                                   << "call" << QList<int>{} << "";
}

void TestItems::goTo()
{
    QFETCH(QString, serialNr);
    QFETCH(QString, command);
    QFETCH(QList<int>, views);
    QFETCH(QString, target);
    ListFixture f;
    // Collects the views opened while it lives, compared with the expected list below.
    RecordingDataView dataView;
    // The target lists stand on their last rows, so a move shows.
    for (TDataSet* list :
         {static_cast<TDataSet*>(f.dm->sqlCustomer), static_cast<TDataSet*>(f.dm->sqlServiceContract),
          static_cast<TDataSet*>(f.dm->sqlCall)})
        list->Last();
    f.go(serialNr);
    f.list->dbcGridRowChanging(f.list->dbcGrid, 0, 0);
    f.idleStep();

    TfrmItemList* l = f.list;
    if (command == "panel owner")
        QTest::mouseDClick(l->lblOwner, Qt::LeftButton);
    else if (command == "panel contract")
        QTest::mouseDClick(l->lblData, Qt::LeftButton);
    else if (command.startsWith("call"))
    {
        // "call 000002" has more than four characters; mid(5) gives "000002". A bare "call" skips
        // the locate.
        if (command.size() > 4)
            QVERIFY(l->sqlRelatedCalls->Locate("CallNr", command.mid(5)));
        l->grdCalls->OnDblClick(l->grdCalls);
    }
    else
        (command == "customer" ? l->actGotoCustomer : l->actGotoServiceContract)->trigger();

    QCOMPARE(dataView.views, views);
    // Nothing opened, so no list position is checked.
    if (views.isEmpty())
        return;
    // Maps each view number to where its list now stands. For "contract" on SN1 this is "SN1/C1",
    // which proves the contract list left the row it was put on.
    const QMap<int, QString> positions{
        {0, f.dm->sqlCall->FieldByName("CallNr")->AsString()},
        {2, f.dm->sqlCustomer->FieldByName("CustomerID")->AsString()},
        {3, f.dm->sqlServiceContract->FieldByName("ItemSerialNr")->AsString() + "/" +
                f.dm->sqlServiceContract->FieldByName("CustomerID")->AsString()}};
    // Only the first opened view's position is compared.
    QCOMPARE(positions.value(views.first()), target);
}

void TestItems::deleteItem_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("vanished");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("comments");
    QTest::addColumn<QStringList>("contracts");
    const QStringList all{"SN1", "SN2", "SN3"};
    const QStringList allCalls{"000001", "000002", "000003"};
    // Yes removes SN1 together with its calls 000001 and 000002, the comment on 000001 and SN1's
    // contract; SN3's contract stays.
    QTest::newRow("yes") << int(mrYes) << false << true << QStringList{"Delete the selected record?"}
                         << QStringList{"SN2", "SN3"} << QStringList{"000003"} << QStringList{"000003"}
                         << QStringList{"SN3"};
    // No leaves every table as seeded and makes the delete report false.
    QTest::newRow("no") << int(mrNo) << false << false << QStringList{"Delete the selected record?"} << all
                        << allCalls << QStringList{"000001", "000003"} << QStringList{"SN1", "SN3"};
    // The row is removed behind the list's back, so after the confirmation the delete fails with
    // "Record not found!" and returns false. SN1's calls, comment and contract stay here.
    QTest::newRow("gone from the table")
        << int(mrYes) << true << false
        << QStringList{"Delete the selected record?", "Error deleting record: Record not found!"}
        << QStringList{"SN2", "SN3"} << allCalls << QStringList{"000001", "000003"}
        << QStringList{"SN1", "SN3"};
}

void TestItems::deleteItem()
{
    QFETCH(int, answer);
    QFETCH(bool, vanished);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, items);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, comments);
    QFETCH(QStringList, contracts);
    ListFixture f;
    f.go("SN1");
    // Deleted by SQL after go(), so the list still stands on the old SN1 row.
    if (vanished)
        f.exec("DELETE FROM Item WHERE SerialNr = 'SN1'");
    // Answers the confirmation question the delete asks first.
    f.dialogs.answers.enqueue(TModalResult(answer));

    QCOMPARE(f.list->DeleteCurrentRecord(), result);

    // The dialog texts are compared in the order they were shown.
    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.column("SELECT SerialNr FROM Item ORDER BY SerialNr"), items);
    QCOMPARE(f.column("SELECT CallNr FROM Call ORDER BY CallNr"), calls);
    QCOMPARE(f.column("SELECT CallNr FROM CallComments ORDER BY CallNr"), comments);
    QCOMPARE(f.column("SELECT ItemSerialNr FROM ServiceContract ORDER BY ItemSerialNr"), contracts);
}

void TestItems::pickList_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("picked");
    // OK and Select both return the row the twin stands on; Cancel returns an empty string.
    QTest::newRow("ok") << "ok"
                        << "SN2";
    QTest::newRow("select") << "select"
                            << "SN2";
    QTest::newRow("cancel") << "cancel" << QString();
}

void TestItems::pickList()
{
    QFETCH(QString, action);
    QFETCH(QString, picked);
    ListFixture f;
    // The list starts on SN3, the item it must be back on after picking.
    f.go("SN3");
    auto* twin = qobject_cast<TfrmItemList*>(f.list->frmPopup);
    // Runs when the twin is shown modally. It moves the shared item query to SN2, which is the row
    // then picked.
    f.dialogs.modalScripts.enqueue(
        [&](TForm& form)
        {
            QCOMPARE(&form, static_cast<TForm*>(twin));
            QVERIFY(twin->miSelect->isVisible());
            QVERIFY(!twin->miGoto->isVisible());
            QCOMPARE(twin->pmnuItemOptions->defaultAction(), twin->miSelect);
            // The main list and the twin share sqlItem, so this move is also what makes the list
            // return to SN3 afterwards worth checking.
            QVERIFY(f.dm->sqlItem->Locate("SerialNr", "SN2"));
            if (action == "ok")
                Click(twin->btnOK);
            else if (action == "select")
                twin->miSelect->trigger();
            else
                Click(twin->btnCancel);
        });

    // Shows the twin modally and returns the picked serial number, or an empty string on Cancel.
    QCOMPARE(ExecuteItemList(nullptr), picked);
    // The list is back on the item it showed.
    QCOMPARE(f.current(), QString("SN3"));
}

// QTEST_MAIN supplies main() and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestItems)
#include "tst_items.moc"
