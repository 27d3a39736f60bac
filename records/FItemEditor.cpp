/*
 * The item record's editor form: the constructor builds the generated UI into the base editor's
 * client area, chains the tab order, binds the edits to the data module's item table and hooks the
 * owner edit's pick button to a customer pick list. Each showing first matches the key edits to
 * the mode, then puts the focus on Ok when editing or on the serial number when adding. Validate
 * checks only a new item, in a fixed order: serial number given, serial number unused, owner
 * given, owner a stored customer.
 */
#include "records/FItemEditor.h"

#include "data/DMGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "records/Picklists.h"

#include <QPushButton>

TfrmItemEdtr* frmItemEdtr = nullptr;

namespace
{

const int kOwnerButtonWidth = 16;

const QString SerialNrEmpty = QStringLiteral("The Serial Number field can not be empty.");
const QString SerialNrInUse = QStringLiteral("An item with this serial number already exists!");
const QString OwnerEmpty = QStringLiteral("The Owner field can not be empty.");
const QString OwnerNotFound = QStringLiteral(
    "The Customer specified as the owner could not be found!\r\nPlease add this customer first "
    "or specify a different Customer ID");

} // namespace

TfrmItemEdtr::TfrmItemEdtr(QObject* owner) : TfrmBaseEditor(owner)
{
    Ui::frmItemEdtr::setupUi(ClientArea());
    SetCaption(QStringLiteral("Item Editor"));
    btnOk->setDefault(true);
    // The serial number comes last: it is only typed once, when the item is added, and gets the focus then.
    const QList<QWidget*> tabOrder{edtOwner, edtBrand,  edtModel, edtDescription,
                                   btnOk,    btnCancel, btnApply, edtSerialNr};
    // Each widget is chained to the one before it, so the eight widgets make seven calls, from
    // edtOwner to edtBrand through to btnApply to edtSerialNr.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    EntityName = QStringLiteral("Item");
    // Without the data module the table and the binding stay null, and Validate then refuses every
    // new item.
    DataSet = dmlGlobals ? dmlGlobals->tblItem : nullptr;
    BindDataControls(this, {dmlGlobals ? dmlGlobals->dsItem : nullptr});
    WatchDataControls();
    OnShow = [this] { FormShow(); };
    Connect(edtOwner, &TDBLabeledEdit::ClickBtn, this, &TfrmItemEdtr::edtOwnerClickBtn);
}

TfrmItemEdtr::~TfrmItemEdtr() = default;

void TfrmItemEdtr::FormShow()
{
    // The same form serves adding and editing, so the key edits are set from EditMode at each
    // showing rather than once in the constructor.
    EditModeChanged();
    if (EditMode)
        btnOk->setFocus();
    else
        edtSerialNr->setFocus();
}

void TfrmItemEdtr::EditModeChanged()
{
    for (TDBLabeledEdit* key : {edtSerialNr, edtOwner})
        key->setReadOnly(EditMode);
    // A width of 0 hides the pick button; kOwnerButtonWidth (16) shows it again for a new item.
    edtOwner->setButtonWidth(EditMode ? 0 : kOwnerButtonWidth);
}

void TfrmItemEdtr::edtOwnerClickBtn()
{
    const QString customerID = SelectCustomer();
    // An empty ID leaves the owner as it was.
    if (customerID.isEmpty())
        return;
    // The ID goes both into the record's Owner field and into the edit's text.
    DataSet->FieldByName(QStringLiteral("Owner"))->SetAsString(customerID);
    edtOwner->setText(customerID);
}

bool TfrmItemEdtr::Validate()
{
    if (EditMode)
        return true;
    if (!dmlGlobals)
        return false;
    const QString serialNr = TrimKey(edtSerialNr);
    if (serialNr.isEmpty())
        return Refuse(SerialNrEmpty, edtSerialNr);
    // Here a non-empty result means another item already has this serial number; the owner check
    // below is the reverse and refuses an empty result.
    if (!dmlGlobals->IsQueryEmpty(UStrings::ListStr("select * from Item where SerialNr = :SerialNr"),
                                  {serialNr}))
        return Refuse(SerialNrInUse, edtSerialNr);
    const QString owner = TrimKey(edtOwner);
    if (owner.isEmpty())
        return Refuse(OwnerEmpty, edtOwner);
    if (dmlGlobals->IsQueryEmpty(UStrings::ListStr("select * from Customer where CustomerID = :CustomerID"),
                                 {owner}))
        return Refuse(OwnerNotFound, edtOwner);
    return true;
}

bool TfrmItemEdtr::Refuse(const QString& message, QWidget* field)
{
    // Returns false so that Validate can return Refuse's result directly.
    MessageDlg(message, mtError, mbOK);
    field->setFocus();
    return false;
}
