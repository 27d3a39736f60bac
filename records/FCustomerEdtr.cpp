/*
 * Edits one customer record in a dialog bound to the customer table, with a tab that lists the
 * customer's representatives. A change in any bound field marks the form modified, and Validate
 * checks the ID and names before the record is stored. ShowRepresentatives reopens the shared
 * representatives query for the current customer when the editor is shown and after Apply stores a
 * new customer. Its New, Edit and Delete buttons are enabled only for a stored customer whose list
 * is open. The "Same as physical" box copies the physical address into the postal fields and
 * restores the earlier postal text when it is cleared.
 */
#include "records/FCustomerEdtr.h"

#include "data/DMGlobals.h"
#include "platform/sys/Guid.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HTMLabel.h"
#include "records/FReprEditor.h"
#include "core/Interfaces.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

TfrmCustomerEdtr* frmCustomerEdtr = nullptr;

namespace
{

// Messages that Refuse shows when Validate turns a record down.
const QString CustomerIDEmpty = QStringLiteral("The Customer ID field cannot be empty.");
const QString NamesMissing =
    QStringLiteral("You will need to supply at least a Name, Surname or Company name.");
const QString CustomerIDInUse = QStringLiteral(
    "The Customer ID you specified already exists.\nPlease choose a different Customer ID that is unique.");
const QString ConfirmDeleteRepr = QStringLiteral("Delete selected representative?");

// The postal address and code as they stood when "Same as physical" was last ticked, in any showing.
QString SavedPostalAddr;
QString SavedPostalCode;

} // namespace

TfrmCustomerEdtr::TfrmCustomerEdtr(QObject* owner) : TfrmBaseEditor(owner)
{
    Ui::frmCustomerEdtr::setupUi(ClientArea());
    SetCaption(QStringLiteral("Customer Editor"));
    btnOk->setDefault(true);

    EntityName = QStringLiteral("Customer");
    DataSet = dmlGlobals ? dmlGlobals->tblCustomer : nullptr;
    BindDataControls(this, {dmlGlobals ? dmlGlobals->dsCustomer : nullptr});
    ConnectChanges();

    grdComments->SetDataSource(dmlGlobals ? dmlGlobals->dsQRepresentatives : nullptr);
    // Wide enough for ordinary names, numbers and addresses in the grid's font; the email takes the rest.
    const auto room = [this](int characters)
    { return TextWidthFor(grdComments->fontMetrics(), characters) + 8; };
    // Each width is the larger of a fixed floor and the room for a number of characters; for
    // example, if room(14) comes to 98 pixels, Name gets max(100, 98) = 100.
    grdComments->SetColumns({{QStringLiteral("Name"), QStringLiteral("Name"), qMax(100, room(14))},
                             {QStringLiteral("Surname"), QStringLiteral("Surname"), qMax(100, room(14))},
                             {QStringLiteral("Mobile"), QStringLiteral("Cell"), qMax(90, room(16))},
                             {QStringLiteral("Email"), QStringLiteral("Email"), qMax(150, room(32))}});
    grdComments->SetFillWithLastColumn(true);
    // The editor opens wide enough for every column.
    grdComments->SetAskForAllColumns(true);
    grdComments->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdComments->setAlternatingRowColors(true);
    // A double click edits the selected representative, just as the Edit button does.
    grdComments->OnDblClick = [this](TDBGrid* sender) { grdCommentsDblClick(sender); };
    BuildRepresentativeActions();

    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction&) { FormClose(); };
    // The isVisible check inside keeps this first call from opening the representatives query
    // before the editor is shown.
    EditModeChanged();

    // Loaded once: a changed country list shows after the next start.
    if (g_pProgramSettings)
    {
        edtCountry1->addItems(g_pProgramSettings->GetCountries().Strings());
        edtCountry2->addItems(g_pProgramSettings->GetCountries().Strings());
    }
}

TfrmCustomerEdtr::~TfrmCustomerEdtr() = default;

void TfrmCustomerEdtr::ConnectChanges()
{
    // Every edit in the bound fields marks the record modified, whichever kind of control it comes
    // from.
    for (TDBLabeledEdit* edit :
         {edtCustomerID, edtName, edtSurname, edtCompany, edtTel, edtCell, edtFax, edtEmail})
        Connect(edit, &TDBLabeledEdit::Change, this, &TfrmCustomerEdtr::edtChange);
    for (TDBMemo* memo : {edtPhyAddr, edtPOAddr, edtNotes})
        Connect(memo, &TDBMemo::Change, this, &TfrmCustomerEdtr::edtChange);
    for (TDBEdit* edit : {edtPhyCode, edtPOCode})
        Connect(edit, &TDBEdit::Change, this, &TfrmCustomerEdtr::edtChange);
    for (TDBComboBox* combo : {edtCountry1, edtCountry2})
        Connect(combo, &TDBComboBox::Change, this, &TfrmCustomerEdtr::edtChange);
    Connect(chkSameAsPhy, &QCheckBox::toggled, this, &TfrmCustomerEdtr::chkSameAsPhyClick);
}

void TfrmCustomerEdtr::BuildRepresentativeActions()
{
    auto makeAction = [this](const QString& caption, QToolButton* button,
                             void (TfrmCustomerEdtr::*execute)(TAction*),
                             void (TfrmCustomerEdtr::*update)(TAction*))
    {
        auto* action = new TAction(caption, this);
        action->OnExecute = [this, execute](TAction* sender) { (this->*execute)(sender); };
        action->OnUpdate = [this, update](TAction* sender) { (this->*update)(sender); };
        // The button shows the caption with its mnemonic, which an icon text taken from it would drop.
        action->setIconText(caption);
        button->setDefaultAction(action);
        return action;
    };
    actNewRepr = makeAction(QStringLiteral("&New"), btnNewRepr, &TfrmCustomerEdtr::actNewReprExecute,
                            &TfrmCustomerEdtr::actNewReprUpdate);
    actEditRepr = makeAction(QStringLiteral("&Edit"), btnEditRepr, &TfrmCustomerEdtr::actEditReprExecute,
                             &TfrmCustomerEdtr::actEditReprUpdate);
    actDeleteRepr =
        makeAction(QStringLiteral("&Delete"), btnDeleteRepr, &TfrmCustomerEdtr::actDeleteReprExecute,
                   &TfrmCustomerEdtr::actDeleteReprUpdate);
}

void TfrmCustomerEdtr::FormShow()
{
    pgcSelection->setCurrentIndex(0);
    EditModeChanged();
    // The box is cleared on each showing, which enables the postal fields again. m_bShowing stops
    // chkSameAsPhyClick from writing postal text saved in an earlier showing over the record just
    // loaded. setChecked emits toggled only if the box was ticked.
    m_bShowing = true;
    chkSameAsPhy->setChecked(false);
    m_bShowing = false;
    if (EditMode)
        btnOk->setFocus();
    else
        edtCustomerID->setFocus();
    // Run last, once the mode is known, so that the list matches the customer now loaded.
    ShowRepresentatives();
}

void TfrmCustomerEdtr::FormClose()
{
    if (dmlGlobals)
        dmlGlobals->sqlRepresentatives->Close();
}

void TfrmCustomerEdtr::ShowRepresentatives()
{
    // Without the data module or a bound table there is no query to open.
    if (!dmlGlobals || !DataSet)
        return;
    // A customer not stored yet has no representatives: the list stays empty until it is.
    TQuery* query = dmlGlobals->sqlRepresentatives;
    query->Close();
    TParam* param = query->Params().at(0);
    param->SetAsString(EditMode ? DataSet->FieldByName(QStringLiteral("CustomerID"))->AsString() : QString());
    param->SetBound(true);
    dmlGlobals->ActivateDataset(query);
}

void TfrmCustomerEdtr::EditModeChanged()
{
    // Items, calls and contracts refer to a customer by its ID, so a stored customer keeps the ID it has.
    edtCustomerID->setReadOnly(EditMode);
    // Apply stored a new customer: its representatives can be given from now on.
    if (EditMode && isVisible() && RepresentativesOpen())
        ShowRepresentatives();
}

void TfrmCustomerEdtr::edtChange()
{
    SetModified(true);
}

// Ticking saves the current postal address and code, then copies the physical ones in. Unticking
// puts the saved text back: a postal text A with physical text B shows B in both while ticked and
// A again once cleared. The postal country is disabled but never copied.
void TfrmCustomerEdtr::chkSameAsPhyClick()
{
    SetModified(true);
    const bool same = chkSameAsPhy->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{edtPOAddr, edtPOCode, edtCountry2})
        control->setEnabled(!same);
    if (same)
    {
        SavedPostalAddr = edtPOAddr->text();
        SavedPostalCode = edtPOCode->text();
        edtPOAddr->setText(edtPhyAddr->text());
        edtPOCode->setText(edtPhyCode->text());
        return;
    }
    if (m_bShowing)
        return;
    edtPOAddr->setText(SavedPostalAddr);
    edtPOCode->setText(SavedPostalCode);
}

// The names rule holds in both modes. The ID is checked only for a new customer, because a stored
// one cannot change its ID.
bool TfrmCustomerEdtr::Validate()
{
    // A new ID is trimmed by TrimKey before the checks; a stored ID is read-only and taken as
    // shown.
    const QString customerID = EditMode ? edtCustomerID->text() : TrimKey(edtCustomerID);
    if (!EditMode && customerID.isEmpty())
        return Refuse(CustomerIDEmpty, edtCustomerID);
    if (edtName->text().isEmpty() && edtSurname->text().isEmpty() && edtCompany->text().isEmpty())
        return Refuse(NamesMissing);
    if (EditMode)
        return true;
    // Without the data module the uniqueness check cannot run, so a new customer is refused
    // without a message.
    if (!dmlGlobals)
        return false;
    // Any row with the same ID makes the query non-empty, and the ID is refused.
    if (!dmlGlobals->IsQueryEmpty(
            UStrings::ListStr("Select CustomerID\r\nFrom Customer\r\nWhere CustomerID = "
                              ":CustomerID"),
            {customerID}))
        return Refuse(CustomerIDInUse, edtCustomerID);
    return true;
}

// Returns false so that a check can end with return Refuse(...). Focus moves to the field to
// correct when one is given.
bool TfrmCustomerEdtr::Refuse(const QString& message, QWidget* field)
{
    MessageDlg(message, mtError, mbOK);
    if (field)
        field->setFocus();
    return false;
}

bool TfrmCustomerEdtr::RepresentativesOpen() const
{
    return dmlGlobals && dmlGlobals->sqlRepresentatives->Active();
}

// A representative refers to a stored customer, so New works only in edit mode with the list open.
void TfrmCustomerEdtr::actNewReprUpdate(TAction* Sender)
{
    Sender->setEnabled(EditMode && RepresentativesOpen());
}

void TfrmCustomerEdtr::actEditReprUpdate(TAction* Sender)
{
    // Edit and Delete also need a selected row. RepresentativesOpen is tested first, so
    // sqlRepresentatives is reached only when dmlGlobals is set.
    Sender->setEnabled(EditMode && RepresentativesOpen() && !dmlGlobals->sqlRepresentatives->IsEmpty());
}

void TfrmCustomerEdtr::actDeleteReprUpdate(TAction* Sender)
{
    actEditReprUpdate(Sender);
}

void TfrmCustomerEdtr::actNewReprExecute(TAction*)
{
    if (!frmReprEditor || !dmlGlobals)
        return;
    TQuery* query = dmlGlobals->sqlRepresentatives;
    // The handler fills in the key fields of the row that the representative editor inserts;
    // Refresh then rereads the list so the new row shows in the grid.
    query->OnNewRecord = [this](TDataSet* dataSet) { sqlRepresentativesNewRecord(dataSet); };
    frmReprEditor->SetEditMode(false);
    frmReprEditor->Execute();
    query->Refresh();
}

void TfrmCustomerEdtr::sqlRepresentativesNewRecord(TDataSet* dataSet)
{
    // A fresh GUID keys each representative, and FK_Customer ties it to the customer being edited.
    dataSet->FieldByName(QStringLiteral("RecID"))->SetAsString(NewGuidString());
    dataSet->FieldByName(QStringLiteral("FK_Customer"))
        ->SetAsString(DataSet->FieldByName(QStringLiteral("CustomerID"))->AsString());
}

void TfrmCustomerEdtr::actEditReprExecute(TAction*)
{
    if (!frmReprEditor)
        return;
    frmReprEditor->SetEditMode(true);
    frmReprEditor->Execute();
}

void TfrmCustomerEdtr::grdCommentsDblClick(TDBGrid*)
{
    actEditRepr->Execute();
}

void TfrmCustomerEdtr::actDeleteReprExecute(TAction*)
{
    if (!dmlGlobals)
        return;
    // No is the default button, so pressing Enter alone does not delete.
    if (MessageDlg(ConfirmDeleteRepr, mtConfirmation, mbYes | mbNo, 0, mbNo) != mrYes)
        return;
    TQuery* query = dmlGlobals->sqlRepresentatives;
    // Deletes by the RecID of the grid's current row; Refresh then rereads the list without it.
    dmlGlobals->DeleteRepresentative(query->FieldByName(QStringLiteral("RecID"))->AsString());
    query->Refresh();
}
