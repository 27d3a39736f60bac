/*
 * Edits one row of the service-contract table: the item serial number and customer ID keys, each
 * with a hidden twin edit, plus the contract type, comments and a validity check box. The keys can
 * be typed or picked from the item and customer pick lists, and picking an item also fills in its
 * owner as the customer. A change in any edit marks the form modified and copies the visible key
 * text into its twin. Before a new contract is saved, Validate runs its checks in order and stops
 * at the first failure; an existing contract's keys are locked instead.
 */
#include "records/FServiceContractEdtr.h"

#include "data/DMGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"

#include <QPushButton>

TfrmServiceContractEdtr* frmServiceContractEdtr = nullptr;

namespace
{

// Width of each key edit's pick button when adding; a width of zero hides the button while
// editing.
const int kPickButtonWidth = 16;

const QString CustomerIDEmpty = QStringLiteral("The Customer ID field can not be empty.\nPlease specifiy the "
                                               "ID of the Customer that the contract pertain to.");
const QString SerialNrEmpty = QStringLiteral(
    "The 'Item Serial Number' field can not be empty.\nPlease specify the serial number of the "
    "item that this contract pertain to.");
const QString CustomerNotFound =
    QStringLiteral("A customer could not be found for the Customer ID that you specified.\nPlease add this "
                   "Customer first or specify a different Customer ID.");
const QString ItemNotFound =
    QStringLiteral("An item could not be found for the 'Item Serial Number' that you specified.\nPlease add "
                   "this Item first or specify a new serial number.");
const QString NotOwner = QStringLiteral("This Item does not seem to belong to the specified Customer.");
const QString PairExists =
    QStringLiteral("A service contract for the Customer and Item you specified already exist!");
const QString ItemHasContract = QStringLiteral("This item already has a service contract.");

} // namespace

TfrmServiceContractEdtr::TfrmServiceContractEdtr(QObject* owner) : TfrmBaseEditor(owner)
{
    Ui::frmServiceContractEdtr::setupUi(ClientArea());
    SetCaption(QStringLiteral("Service Contract Editor"));
    btnOk->setDefault(true);
    edtHidCustomerID->hide();
    edtHidItemSerial->hide();
    // The buttons come first, then the fields from the top.
    const QList<QWidget*> tabOrder{btnOk,         btnCancel,       btnApply,    edtItemSerialNr,
                                   edtCustomerID, edtContractType, edtComments, chkValid};
    // Chains each widget to the next: the eight widgets give seven calls, from btnOk to btnCancel
    // through to edtComments to chkValid.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    EntityName = QStringLiteral("Service Contract");
    DataSet = dmlGlobals ? dmlGlobals->tblServiceContract : nullptr;
    BindDataControls(this, {dmlGlobals ? dmlGlobals->dsServiceContract : nullptr});
    WatchDataControls();
    OnShow = [this] { FormShow(); };
    Connect(edtItemSerialNr, &TDBLabeledEdit::ClickBtn, this,
            &TfrmServiceContractEdtr::edtItemSerialNrClickBtn);
    Connect(edtCustomerID, &TDBLabeledEdit::ClickBtn, this, &TfrmServiceContractEdtr::edtCustomerIDClickBtn);
    Connect(edtItemSerialNr, &TDBLabeledEdit::Change, this, &TfrmServiceContractEdtr::edtItemSerialNrChange);
    // The contract type edit shares the customer handler, so its changes also copy the customer ID
    // into its twin again.
    for (TDBLabeledEdit* edit : {edtCustomerID, edtContractType})
        Connect(edit, &TDBLabeledEdit::Change, this, &TfrmServiceContractEdtr::edtCustomerIDChange);
    Connect(edtComments, &TDBMemo::Change, this, &TfrmServiceContractEdtr::edtCustomerIDChange);
    // The twins report changes through the same handler, which only copies the customer text once
    // more.
    for (TDBEdit* edit : {edtHidCustomerID, edtHidItemSerial})
        Connect(edit, &TDBEdit::Change, this, &TfrmServiceContractEdtr::edtCustomerIDChange);
    Connect(chkValid, &TDBCheckBox::Click, this, &TfrmServiceContractEdtr::chkValidClick);
}

TfrmServiceContractEdtr::~TfrmServiceContractEdtr() = default;

void TfrmServiceContractEdtr::FormShow()
{
    EditModeChanged();
    if (EditMode)
        btnOk->setFocus();
    else
        edtItemSerialNr->setFocus();
}

void TfrmServiceContractEdtr::EditModeChanged()
{
    // A read-only edit is shown greyed.
    for (TDBLabeledEdit* key : {edtCustomerID, edtItemSerialNr})
    {
        // Editing a stored contract keeps its keys; a zero button width hides the pick button.
        key->setReadOnly(EditMode);
        key->setButtonWidth(EditMode ? 0 : kPickButtonWidth);
    }
}

void TfrmServiceContractEdtr::SetKey(TDBLabeledEdit* edit, TDBEdit* twin, const QString& text)
{
    edit->setText(text);
    twin->setText(text);
}

void TfrmServiceContractEdtr::edtCustomerIDClickBtn()
{
    const QString customerID = ExecuteCustomerList(this);
    // An empty result leaves the customer as it was.
    if (!customerID.isEmpty())
        SetKey(edtCustomerID, edtHidCustomerID, customerID);
}

void TfrmServiceContractEdtr::edtItemSerialNrClickBtn()
{
    const QString serialNr = ExecuteItemList(this);
    if (serialNr.isEmpty())
        return;
    SetKey(edtItemSerialNr, edtHidItemSerial, serialNr);
    // The item's owner is the contract's customer; without one the customer typed before stays.
    const QString owner = ItemOwner(serialNr);
    if (!owner.isEmpty())
        SetKey(edtCustomerID, edtHidCustomerID, owner);
}

QString TfrmServiceContractEdtr::ItemOwner(const QString& serialNr)
{
    if (!dmlGlobals)
        return QString();
    try
    {
        const auto query = dmlGlobals->CreateQuery(
            UStrings::ListStr("Select Owner from Item where SerialNr = :SerialNr"), true, {serialNr});
        // An unknown serial number gives the empty text, so the caller keeps the current customer.
        return query->IsEmpty() ? QString() : query->FieldByName(QStringLiteral("Owner"))->AsString();
    }
    catch (const std::exception&)
    {
        // The pick itself stands; the customer is then left as it was.
        return QString();
    }
}

void TfrmServiceContractEdtr::edtCustomerIDChange()
{
    SetModified(true);
    // Keeps the hidden customer twin equal to the visible edit on every change.
    edtHidCustomerID->setText(edtCustomerID->text());
}

void TfrmServiceContractEdtr::edtItemSerialNrChange()
{
    SetModified(true);
    edtHidItemSerial->setText(edtItemSerialNr->text());
}

void TfrmServiceContractEdtr::chkValidClick()
{
    SetModified(true);
}

bool TfrmServiceContractEdtr::Validate()
{
    // A stored contract's keys are read-only, so there is nothing to check.
    if (EditMode)
        return true;
    // Without the globals module the save is refused with no message.
    if (!dmlGlobals)
        return false;
    // The trimmed keys feed every look-up below; for serial A1 and customer C7: C7 must exist, A1
    // must exist, A1 must be owned by C7, no contract may pair them, and A1 may have no contract
    // at all.
    const QString customerID = TrimKey(edtCustomerID);
    const QString serialNr = TrimKey(edtItemSerialNr);
    if (customerID.isEmpty())
        return Refuse(CustomerIDEmpty, edtCustomerID);
    if (serialNr.isEmpty())
        return Refuse(SerialNrEmpty, edtItemSerialNr);
    if (dmlGlobals->IsQueryEmpty(UStrings::ListStr("select * from Customer where CustomerID = :CustomerID"),
                                 {customerID}))
        return Refuse(CustomerNotFound, edtCustomerID);
    if (dmlGlobals->IsQueryEmpty(UStrings::ListStr("select * from Item where SerialNr = :SerialNr"),
                                 {serialNr}))
        return Refuse(ItemNotFound, edtItemSerialNr);
    if (dmlGlobals->IsQueryEmpty(
            UStrings::ListStr("select * from Item where SerialNr = :SerialNr and Owner = :CustomerID"),
            {serialNr, customerID}))
        return Refuse(NotOwner, edtItemSerialNr);
    // No field gets the focus here, since the clash is between the two keys together.
    if (dmlGlobals->ServiceContractExists(serialNr, customerID))
        return Refuse(PairExists, nullptr);
    // The table holds one contract an item: a contract with another customer blocks this one too.
    if (!dmlGlobals->IsQueryEmpty(
            UStrings::ListStr("select * from ServiceContract where ItemSerialNr = :ItemSerialNr"),
            {serialNr}))
        return Refuse(ItemHasContract, edtItemSerialNr);
    return true;
}

// Always returns false, so each check can return its result directly.
bool TfrmServiceContractEdtr::Refuse(const QString& message, QWidget* field)
{
    MessageDlg(message, mtError, mbOK);
    if (field)
        field->setFocus();
    return false;
}
