#include "records/FCallEdtr.h"

#include "data/DMGlobals.h"
#include "data/Dbtableaccess.h"
#include "platform/report/Report.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/LinkLabel.h"
#include "records/FCallCommentEdtr.h"
#include "records/Picklists.h"
#include "core/Interfaces.h"

#include <QCursor>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

TfrmCallEdtr* frmCallEdtr = nullptr;

namespace
{

const QString StatusNew = QStringLiteral("New");
const QString StatusComplete = QStringLiteral("Complete");

const QStringList ItemSql{QStringLiteral("Select * "), QStringLiteral("From Item"),
                          QStringLiteral("Where SerialNr = :EquipmentSerialNr")};
const QStringList CustomerSql{QStringLiteral("Select * "), QStringLiteral("From Customer"),
                              QStringLiteral("where CustomerID = :CustomerID")};
const QStringList WorkerSql{
    QStringLiteral("Select WorkerNr, Name, Surname, (Name || ' ' || Surname) AS FullName from Worker"),
    QStringLiteral("where WorkerNR = :WorkerNr")};
const QStringList CommentsSql{
    QStringLiteral("SELECT C.ID, C.DateTime, C.DateTime AS TAG, C.CommentLine AS LINE"),
    QStringLiteral("FROM CallComments C"), QStringLiteral("WHERE C.CallNr = :CallNr"),
    QStringLiteral("ORDER BY C.DateTime")};
const QStringList ServiceContractSql{QStringLiteral("Select * from ServiceContract"),
                                     QStringLiteral("Where ItemSerialNr = :EquipmentSerialNr"),
                                     QStringLiteral("AND"), QStringLiteral("CustomerID = :CustomerID")};

const QString CustomerIDEmpty = QStringLiteral(
    "The Customer ID field can not be empty.\nPlease specifiy the ID of the Customer that the call "
    "pertain to.");
const QString CustomerNotFound =
    QStringLiteral("A customer could not be found for the Customer ID that you specified.\nPlease add this "
                   "Customer first or specify a different Customer ID.");
const QString BillTimeIncomplete = QStringLiteral(
    "The Bill Time is incomplete.\nPlease enter at least the hours and the minutes (hours:minutes:seconds).");
const QString CallNrEmpty =
    QStringLiteral("The Call Number field can not be empty.\nPlease specifiy an unique ID for this call.");
const QString CallNrInUse = QStringLiteral(
    "A Call with the specified Call Number already exist.\r\nPlease specify a unique number for this call.");
const QString WorkerNotFound =
    QStringLiteral("A worker could not be found for the Worker Number that you specified.\nPlease add this "
                   "Worker first or specify a different Worker Nr.");

const QString ItemKeySql = QStringLiteral("Select SerialNr from Item where SerialNr = :SerialNr");
const QString CustomerKeySql =
    QStringLiteral("Select CustomerID from Customer where CustomerID = :CustomerID");
const QString ItemOwnerSql = QStringLiteral("Select Owner from Item where SerialNr = :SerialNr");
const QString InsertItemSql = QStringLiteral("INSERT INTO Item (SerialNR, Owner) VALUES (:SerialNR, :Owner)");
const QString InsertCustomerSql = QStringLiteral("INSERT INTO Customer (CustomerID) VALUES (:CustomerID)");
const QString ItemOwnerUpdateSql =
    QStringLiteral("UPDATE Item \r\nSET Owner = :Owner \r\nWHERE (SerialNr = :SerialNr)");

const QString NewComment = QStringLiteral("Enter Comment");
const QString CommentNotFound = QStringLiteral("Record not found!");
const QString ConfirmCommentDelete = QStringLiteral("Delete the selected comment?");

// Reads a list window's query again, so that a record added or changed here shows in it.
void RefreshList(TDataSet* list)
{
    if (list && list->Active())
        list->Refresh();
}

bool IsEditing(const TDataSet* dataSet)
{
    return dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
}

// A detail query's values as they were stored, so that a store that failed as a whole can give them back.
struct StoredDetail
{
    TQuery* query;
    QStringList values;
};

QStringList FieldTexts(const TDataSet* dataSet)
{
    QStringList texts;
    for (const TField* field : dataSet->Fields())
        texts << field->AsString();
    return texts;
}

// Reads the detail afresh (it goes on editing while the editor is shown) and puts back what was typed.
void GiveBack(const StoredDetail& detail) noexcept
{
    try
    {
        detail.query->Close();
        dmlGlobals->ApplyDatabaseState(detail.query);
        if (detail.query->State() != TDataSetState::dsEdit)
            return;
        const QList<TField*>& fields = detail.query->Fields();
        for (int i = 0; i < fields.size() && i < detail.values.size(); ++i)
        {
            if (fields[i]->AsString() != detail.values[i])
                fields[i]->SetAsString(detail.values[i]);
        }
    }
    catch (...)
    {
        // The store's own failure is the one to report.
    }
}

} // namespace

TfrmCallEdtr::TfrmCallEdtr(QObject* owner) : TfrmBaseEditor(owner)
{
    SetupForm();
    TdmlGlobals* dataModule = dmlGlobals;
    CreateDatasets(dataModule);
    SetupCallCard();
    m_LastStatus.clear();
    m_pCommentsAccess = std::make_unique<TDBTableAccess>(dataModule ? dataModule->tblCallComments : nullptr,
                                                         sqlComments, QStringLiteral("ID"));
    EntityName = QStringLiteral("Call");
    DataSet = dataModule ? dataModule->tblCall : nullptr;
    if (g_pProgramSettings)
        cbxStatus->addItems(g_pProgramSettings->GetCallStatuses().Strings());
    pgcMain->setTabVisible(pgcMain->indexOf(tsCallCard), false);
    if (dataModule)
    {
        m_dataModule = dataModule;
        dataModule->DatabaseSubject.Attach(this);
    }
    ShowComments();
    BindDataControls(this, {dataModule ? dataModule->dsCall : nullptr, dsQItem, dsQCustomer, dsQWorker,
                            dsQComments, dsQServiceContract});
    WatchDataControls();
    ConnectEvents();
    ShowDetailEditable();
}

TfrmCallEdtr::~TfrmCallEdtr()
{
    if (m_dataModule)
        m_dataModule->DatabaseSubject.Detach(this);
}

void TfrmCallEdtr::SetupForm()
{
    Ui::frmCallEdtr::setupUi(ClientArea());
    SetCaption(QStringLiteral("Call Editor"));
    btnOk->setDefault(true);
    timIdle = new QTimer(this);
    timIdle->setObjectName(QStringLiteral("timIdle"));
    timIdle->setInterval(1);
    timIdle->setSingleShot(true);

    // The call card button sits at the left end of the dialog's own button row.
    if (auto* buttonRow = findChild<QGridLayout*>(QStringLiteral("buttonRow")))
        buttonRow->addWidget(Button1, 0, 0, Qt::AlignLeft);
}

void TfrmCallEdtr::CreateDatasets(TdmlGlobals* dataModule)
{
    sqlItem = NewNamedQuery(this, "sqlItem", ItemSql, "dsQItem", dsQItem);
    sqlCustomer = NewNamedQuery(this, "sqlCustomer", CustomerSql, "dsQCustomer", dsQCustomer);
    sqlWorker = NewNamedQuery(this, "sqlWorker", WorkerSql, "dsQWorker", dsQWorker);
    sqlComments = NewNamedQuery(this, "sqlComments", CommentsSql, "dsQComments", dsQComments);
    sqlServiceContract = NewNamedQuery(this, "sqlServiceContract", ServiceContractSql, "dsQServiceContract",
                                       dsQServiceContract);
    sqlReport = new TQuery(this);
    sqlReport->setObjectName(QStringLiteral("sqlReport"));
    sqlItem->SetRequestLive(true);
    sqlCustomer->SetRequestLive(true);
    // A customer's details hold here what they hold in the customer editor, where the program keeps some
    // narrower than the file declares them (an Email of 40 characters).
    if (dataModule)
    {
        for (const TField* field : dataModule->tblCustomer->Fields())
            sqlCustomer->AddField(field->FieldName(), field->DataType(), field->Size())
                ->SetDisplayWidth(field->DisplayWidth());
    }
    for (TQuery* query : DetailQueries())
        query->SetDataSource(dataModule ? dataModule->dsCall : nullptr);
    for (TQuery* detail : {sqlItem, sqlCustomer})
        detail->AfterOpen = [this](TDataSet* dataSet) { EditDetail(dataSet); };
}

void TfrmCallEdtr::ConnectEvents()
{
    OnShow = [this] { FormShow(); };
    // A cancelled dialog closes whatever becomes of its call: its details stop before the call is put
    // back, so nothing is read again for a dialog on its way out.
    OnCloseQuery = [this, closeQuery = OnCloseQuery](bool& canClose)
    {
        if (ModalResult() == mrCancel)
            StopDetails();
        closeQuery(canClose);
    };
    Connect(cbxStatus, &TDBComboBox::Change, this, &TfrmCallEdtr::cbxStatusChange);
    Connect(chkBilled, &TDBCheckBox::Click, this, &TfrmCallEdtr::chkBilledClick);
    Connect(Button1, &QPushButton::clicked, this, &TfrmCallEdtr::Button1Click);

    Connect(edtItemSerialNr, &TDBLabeledEdit::Enter, this, &TfrmCallEdtr::edtItemSerialNrEnter);
    Connect(edtItemSerialNr, &TDBLabeledEdit::Change, this, &TfrmCallEdtr::edtItemSerialNrChange);
    Connect(edtItemSerialNr, &TDBLabeledEdit::Exit, this, &TfrmCallEdtr::edtItemSerialNrExit);
    Connect(edtCustomerID, &TDBLabeledEdit::Enter, this, &TfrmCallEdtr::edtCustomerIDEnter);
    Connect(edtCustomerID, &TDBLabeledEdit::Change, this, &TfrmCallEdtr::edtCustomerIDChange);
    Connect(edtCustomerID, &TDBLabeledEdit::Exit, this, &TfrmCallEdtr::edtCustomerIDExit);
    Connect(timIdle, &QTimer::timeout, this, &TfrmCallEdtr::timIdleTimer);
    Connect(SpeedButton1, &QToolButton::clicked, this, &TfrmCallEdtr::edtItemSerialNrClickBtn);
    Connect(SpeedButton2, &QToolButton::clicked, this, &TfrmCallEdtr::edtCustomerIDClickBtn);
    Connect(edtWorkerNr, &TDBLabeledEdit::ClickBtn, this, &TfrmCallEdtr::edtWorkerNrClickBtn);
    AttachPickKey(edtItemSerialNr->edit(), SpeedButton1);
    AttachPickKey(edtCustomerID->edit(), SpeedButton2);

    Connect(lnkAdd, &TLinkLabel::Click, this, &TfrmCallEdtr::lnkAddClick);
    Connect(lnkEdit, &TLinkLabel::Click, this, &TfrmCallEdtr::lnkEditClick);
    Connect(lnkDelete, &TLinkLabel::Click, this, &TfrmCallEdtr::lnkDeleteClick);
    grdComments->OnDeleteKey = [this](TDBGrid*) { lnkDeleteClick(); };
    grdComments->OnDblClick = [this](TDBGrid* grid)
    {
        const QModelIndex cell = grid->indexAt(grid->viewport()->mapFromGlobal(QCursor::pos()));
        if (cell.isValid())
            grdCommentsDblClickCell(cell.row(), cell.column());
    };
    for (TDataSource* source : {dsQItem, dsQCustomer})
    {
        Connect(source, &TDataSource::StateChange, this, &TfrmCallEdtr::ShowDetailEditable);
        Connect(source, &TDataSource::DataChange, this, &TfrmCallEdtr::ShowDetailEditable);
    }
}

void TfrmCallEdtr::ShowComments()
{
    grdComments->SetDataSource(dsQComments);
    // The time stamp needs no heading. Its column takes a whole stamp in the system's font.
    const int stampWidth = qMax(98, TDBGrid::DateTimeColumnWidth());
    grdComments->SetColumns(
        {{QStringLiteral("TAG"), QString(), stampWidth, Qt::AlignLeft | Qt::AlignVCenter, true},
         {QStringLiteral("LINE"), QStringLiteral("Comment"), 700}});
    // The line fills the grid, so that a click on it does not scroll the grid sideways.
    grdComments->SetStretchLastColumn(true);
}

QList<TQuery*> TfrmCallEdtr::DetailQueries() const
{
    return {sqlItem, sqlCustomer, sqlWorker, sqlComments, sqlServiceContract};
}

// ---------------------------------------------------------------------------------------------------
// Showing

void TfrmCallEdtr::FormShow()
{
    ForgetLookups();
    pgcMain->setTabVisible(pgcMain->indexOf(tsCallStats), false);
    pgcMain->setCurrentIndex(0);
    m_showing = true;
    // The new call's number and first comment were written after the queries last ran, and a query may
    // have been left on another record: they show the call being edited from the start.
    ReopenDetailQueries();
    if (!EditMode)
    {
        dteStartDate->setDateTime(Now());
        const int index = cbxStatus->findText(StatusNew, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            cbxStatus->setCurrentIndex(index);
        edtItemSerialNr->setFocus();
    }
    else
        btnOk->setFocus();
    EnableCompletion(cbxStatus->currentText() == StatusComplete);
    EnableBillTime(chkBilled->isChecked());
    m_LastStatus = cbxStatus->currentText();
}

void TfrmCallEdtr::hideEvent(QHideEvent* event)
{
    TfrmBaseEditor::hideEvent(event);
    if (event->spontaneous())
        return;
    m_showing = false;
    ForgetLookups();
    // Hidden, the editor reads nothing: the call table may move a million times before it is shown again.
    Guarded([this] { StopDetails(); });
}

void TfrmCallEdtr::ReopenDetailQueries()
{
    if (!dmlGlobals)
        return;
    for (TQuery* query : DetailQueries())
    {
        query->Close();
        dmlGlobals->ApplyDatabaseState(query);
    }
}

void TfrmCallEdtr::CloseDetailQueries()
{
    for (TQuery* query : DetailQueries())
        query->Close();
}

void TfrmCallEdtr::StopDetails()
{
    // Whatever was typed about the item or the customer and not stored with the call is dropped.
    for (TQuery* detail : {sqlItem, sqlCustomer})
        detail->Cancel();
    CloseDetailQueries();
}

void TfrmCallEdtr::EditDetail(TDataSet* detail)
{
    if (m_showing && detail->State() == TDataSetState::dsBrowse && !detail->IsEmpty() && detail->CanModify())
        detail->Edit();
}

void TfrmCallEdtr::ShowDetailEditable()
{
    const bool item = sqlItem->State() == TDataSetState::dsEdit;
    edtBrand->setReadOnly(!item);
    edtModel->setReadOnly(!item);
    edtDescription->setReadOnly(!item);
    const bool customer = sqlCustomer->State() == TDataSetState::dsEdit;
    for (TDBLabeledEdit* edit : {edtCompany, edtName, edtSurname, edtTel, edtCell, edtEmail})
        edit->setReadOnly(!customer);
}

void TfrmCallEdtr::EnableCompletion(bool enabled)
{
    dteCompleted->setEnabled(enabled);
    lblComplDT->setEnabled(enabled);
}

void TfrmCallEdtr::EnableBillTime(bool enabled)
{
    edtBillTime->setEnabled(enabled);
    lblhms->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------------
// Status and billing

void TfrmCallEdtr::cbxStatusChange()
{
    const bool complete = cbxStatus->currentText() == StatusComplete;
    EnableCompletion(complete);
    if (complete)
    {
        const QDateTime now = Now();
        dteCompleted->setDateTime(now);
        DataSet->FieldByName(QStringLiteral("Date_TimeFinished"))->SetAsDateTime(now);
    }
    SetModified(true);
}

void TfrmCallEdtr::chkBilledClick()
{
    SetModified(true);
    EnableBillTime(chkBilled->isChecked());
}

// ---------------------------------------------------------------------------------------------------
// Validation and storing

bool TfrmCallEdtr::Validate()
{
    if (!dmlGlobals)
        return false;
    TdmlGlobals& dataModule = *dmlGlobals;
    const QString customerID = TrimKey(edtCustomerID);
    if (customerID.isEmpty())
        return Refuse(CustomerIDEmpty, AdvTabSheet3, edtCustomerID);
    if (dataModule.IsQueryEmpty(UStrings::ListStr("select * from Customer where CustomerID = :CustomerID"),
                                {customerID}))
        return Refuse(CustomerNotFound, AdvTabSheet3, edtCustomerID);
    if (!EditMode)
    {
        const QString callNr = TrimKey(edtCallNr);
        if (callNr.isEmpty())
            return Refuse(CallNrEmpty, AdvTabSheet1, edtCallNr);
        if (!dataModule.IsQueryEmpty(UStrings::ListStr("select * from Call where CallNr = :CallNr"),
                                     {callNr}))
            return Refuse(CallNrInUse, AdvTabSheet1, edtCallNr);
    }
    const QString workerNr = TrimKey(edtWorkerNr);
    if (!workerNr.isEmpty() &&
        dataModule.IsQueryEmpty(UStrings::ListStr("select * from Worker where WorkerNr = :WorkerNr"),
                                {workerNr}))
        return Refuse(WorkerNotFound, AdvTabSheet1, edtWorkerNr);
    // A bill time is left empty or given whole, at least to the minute: a half-typed one would be stored as
    // its separators and a stray digit.
    const TDBEdit& billTime = *edtBillTime->edit();
    if (chkBilled->isChecked() && !billTime.IsMaskEmpty() && !billTime.hasAcceptableInput())
        return Refuse(BillTimeIncomplete, AdvTabSheet4, edtBillTime);
    return true;
}

bool TfrmCallEdtr::Refuse(const QString& message, QWidget* page, QWidget* field)
{
    MessageDlg(message, mtError, mbOK);
    pgcMain->setCurrentWidget(page);
    field->setFocus();
    return false;
}

void TfrmCallEdtr::StoreRecord()
{
    const QString lastStatus = m_LastStatus;
    QList<StoredDetail> stored;
    bool logged = false;
    try
    {
        TTransaction transaction(DataSet->Session());
        logged = LogStatusChange();
        for (TQuery* detail : {sqlItem, sqlCustomer})
        {
            if (!IsEditing(detail))
                continue;
            // Posting lets the controls write what they still hold; an untouched record is left alone.
            detail->CheckBrowseMode();
            stored << StoredDetail{detail, FieldTexts(detail)};
        }
        TfrmBaseEditor::StoreRecord();
        OwnCreatedItem();
        transaction.Commit();
    }
    catch (...)
    {
        // Nothing was stored: the dialog stays as the user left it.
        m_LastStatus = lastStatus;
        for (const StoredDetail& detail : stored)
            GiveBack(detail);
        throw;
    }
    if (logged)
        m_pCommentsAccess->RefreshView();
    // The item and customer lists show what was stored about them with the call.
    if (dmlGlobals)
    {
        RefreshList(dmlGlobals->sqlItem);
        RefreshList(dmlGlobals->sqlCustomer);
    }
}

bool TfrmCallEdtr::LogStatusChange()
{
    const QString status = cbxStatus->currentText();
    if (status == m_LastStatus)
        return false;
    m_LastStatus = status;
    dmlGlobals->AddCallComment(edtCallNr->text(), QStringLiteral("Status changed to ") + status);
    return true;
}

void TfrmCallEdtr::EditModeChanged() {}

// ---------------------------------------------------------------------------------------------------
// The database opened or closed

void TfrmCallEdtr::Update(UAbstract::IObservableSubject*)
{
    if (!dmlGlobals)
        return;
    if (m_showing)
    {
        for (TQuery* query : DetailQueries())
            dmlGlobals->ApplyDatabaseState(query);
    }
    else
        CloseDetailQueries();
    sqlReport->SetDatabaseName(dmlGlobals->DatabasePath.Str());
}

// ---------------------------------------------------------------------------------------------------
// Look-ups of the serial number and the customer ID, automatic inserts and picks

void TfrmCallEdtr::ForgetLookups()
{
    timIdle->stop();
    m_lookups = Lookups();
}

void TfrmCallEdtr::edtItemSerialNrEnter()
{
    m_lookups.serialFocused = true;
    // A customer taken from an item named earlier is the user's choice now.
    m_lookups.ownerFill.reset();
}

void TfrmCallEdtr::edtItemSerialNrChange()
{
    if (!m_lookups.serialFocused)
        return;
    m_lookups.serialChanged = true;
    timIdle->start();
}

void TfrmCallEdtr::edtCustomerIDEnter()
{
    m_lookups.customerFocused = true;
}

void TfrmCallEdtr::edtCustomerIDChange()
{
    if (!m_lookups.customerFocused)
        return;
    m_lookups.customerChanged = true;
    timIdle->start();
}

void TfrmCallEdtr::timIdleTimer()
{
    timIdle->stop();
    ProcessPendingLookups();
}

void TfrmCallEdtr::ProcessPendingLookups()
{
    if (m_lookups.serialFocused && m_lookups.serialChanged)
    {
        m_lookups.serialChanged = false;
        LookupItem();
    }
    if (m_lookups.customerFocused && m_lookups.customerChanged)
    {
        m_lookups.customerChanged = false;
        LookupCustomer();
    }
}

bool TfrmCallEdtr::LookupItem()
{
    try
    {
        sqlItem->Close();
        m_lookups.itemNotFound = true;
        if (!dmlGlobals || !DataSet)
            return false;
        const QString serialNr = edtItemSerialNr->text();
        if (serialNr.isEmpty() || dmlGlobals->IsQueryEmpty(UStrings::ListStr(ItemKeySql), {serialNr}))
        {
            UndoOwnerFill();
            return false;
        }
        ShowDetailFor("EquipmentSerialNr", serialNr, sqlItem);
        m_lookups.itemNotFound = false;
        FillOwnerFromItem(serialNr);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool TfrmCallEdtr::LookupCustomer()
{
    try
    {
        sqlCustomer->Close();
        m_lookups.customerNotFound = true;
        if (!dmlGlobals || !DataSet)
            return false;
        const QString customerID = edtCustomerID->text();
        if (dmlGlobals->IsQueryEmpty(UStrings::ListStr(CustomerKeySql), {customerID}))
            return false;
        ShowDetailFor("CustomerID", customerID, sqlCustomer);
        m_lookups.customerNotFound = false;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void TfrmCallEdtr::FillOwnerFromItem(const QString& serialNr)
{
    try
    {
        if (!dmlGlobals)
            return;
        const std::unique_ptr<TQuery> query =
            dmlGlobals->CreateQuery(UStrings::ListStr(ItemOwnerSql), true, {serialNr});
        const QString owner =
            query->IsEmpty() ? QString() : query->FieldByName(QStringLiteral("Owner"))->AsString();
        if (owner.isEmpty())
        {
            UndoOwnerFill();
            return;
        }
        const QString before = m_lookups.ownerFill ? m_lookups.ownerFill->before : edtCustomerID->text();
        m_lookups.ownerFill = OwnerFill{before, owner};
        SetCustomer(owner);
    }
    catch (...)
    {
        // The customer stays as it is.
    }
}

void TfrmCallEdtr::UndoOwnerFill()
{
    if (!m_lookups.ownerFill)
        return;
    const OwnerFill fill = *m_lookups.ownerFill;
    m_lookups.ownerFill.reset();
    // A customer the user typed or picked since stays.
    if (edtCustomerID->text() == fill.owner && fill.before != fill.owner)
        SetCustomer(fill.before);
}

void TfrmCallEdtr::ShowDetailFor(const char* field, const QString& value, TQuery* detail)
{
    DataSet->FieldByName(QLatin1String(field))->SetAsString(value);
    detail->Close();
    dmlGlobals->ApplyDatabaseState(detail);
}

void TfrmCallEdtr::SetCustomer(const QString& customerID)
{
    ShowDetailFor("CustomerID", customerID, sqlCustomer);
    edtCustomerID->setText(customerID);
    // A value written into the call's field does not pass through a control.
    SetModified(true);
}

void TfrmCallEdtr::edtItemSerialNrExit()
{
    // Trimmed while the field still counts as focused, so the trimmed text is what is looked up.
    SettleSerialNr();
    m_lookups.serialFocused = false;
}

void TfrmCallEdtr::edtCustomerIDExit()
{
    SettleCustomerID();
    m_lookups.customerFocused = false;
}

void TfrmCallEdtr::FinishFieldEntry()
{
    // Enter presses OK with the caret still in a field: a serial number or customer ID typed there is
    // taken as the field being left would take it, so no call is stored naming an item or a customer that
    // is not there. The serial number goes first, as its item's owner may fill in the customer.
    SettleSerialNr();
    SettleCustomerID();
}

bool TfrmCallEdtr::NeedsLookup(TDBLabeledEdit* field, bool& changed, bool notFound)
{
    // Blanks around the text are no part of a key; trimming them is a change to look up.
    const QString before = field->text();
    if (TrimKey(field) != before)
        changed = true;
    if (!changed && !notFound)
        return false;
    changed = false;
    return true;
}

void TfrmCallEdtr::SettleSerialNr()
{
    // The text the field holds decides, also when its last change has not been looked up yet, and a serial
    // number reported missing is looked up once more right before it is added.
    if (NeedsLookup(edtItemSerialNr, m_lookups.serialChanged, m_lookups.itemNotFound))
        LookupItem();
    m_lookups.ownerFill.reset();
    const QString serialNr = edtItemSerialNr->text();
    if (!m_lookups.itemNotFound || serialNr.isEmpty() || !dmlGlobals)
        return;
    // The new item gets its owner when the call is stored with it.
    dmlGlobals->ExecuteSQL(InsertItemSql, {serialNr, QStringLiteral("")});
    ShowDetailFor("EquipmentSerialNr", serialNr, sqlItem);
    m_lookups.itemNotFound = false;
    m_lookups.createdItem = serialNr;
    RefreshList(dmlGlobals->sqlItem);
}

void TfrmCallEdtr::SettleCustomerID()
{
    if (NeedsLookup(edtCustomerID, m_lookups.customerChanged, m_lookups.customerNotFound))
        LookupCustomer();
    const QString customerID = edtCustomerID->text();
    if (!m_lookups.customerNotFound || customerID.isEmpty() || !dmlGlobals)
        return;
    dmlGlobals->ExecuteSQL(InsertCustomerSql, {customerID});
    ShowDetailFor("CustomerID", customerID, sqlCustomer);
    m_lookups.customerNotFound = false;
    RefreshList(dmlGlobals->sqlCustomer);
}

void TfrmCallEdtr::OwnCreatedItem()
{
    if (m_lookups.createdItem.isEmpty() || !dmlGlobals)
        return;
    // Only while the call names the item this showing created: an item the user moved away from stays
    // without an owner.
    const QString serialNr = DataSet->FieldByName(QStringLiteral("EquipmentSerialNr"))->AsString();
    if (serialNr != m_lookups.createdItem)
        return;
    dmlGlobals->ExecuteSQL(ItemOwnerUpdateSql,
                           {DataSet->FieldByName(QStringLiteral("CustomerID"))->AsString(), serialNr});
}

void TfrmCallEdtr::edtItemSerialNrClickBtn()
{
    const QString serialNr = SelectItem();
    if (serialNr.isEmpty() || !dmlGlobals || !DataSet)
        return;
    ShowDetailFor("EquipmentSerialNr", serialNr, sqlItem);
    edtItemSerialNr->setText(serialNr);
    m_lookups.itemNotFound = false;
    m_lookups.ownerFill.reset();
    SetModified(true);
    FillOwnerFromItem(serialNr);
}

void TfrmCallEdtr::edtCustomerIDClickBtn()
{
    const QString customerID = SelectCustomer();
    if (!dmlGlobals || !DataSet)
        return;
    if (!customerID.isEmpty())
    {
        DataSet->FieldByName(QStringLiteral("CustomerID"))->SetAsString(customerID);
        edtCustomerID->setText(customerID);
        SetModified(true);
    }
    // Also after a cancelled pick: the customer shown is looked up.
    LookupCustomer();
}

void TfrmCallEdtr::edtWorkerNrClickBtn()
{
    const QString workerNr = SelectWorker();
    if (workerNr.isEmpty() || !dmlGlobals || !DataSet)
        return;
    ShowDetailFor("WorkerNr", workerNr, sqlWorker);
    edtWorkerNr->setText(workerNr);
    SetModified(true);
}

// ---------------------------------------------------------------------------------------------------
// The comment log

void TfrmCallEdtr::lnkAddClick()
{
    if (!dmlGlobals)
        return;
    const QString id = dmlGlobals->AddCallComment(edtCallNr->text(), NewComment);
    m_pCommentsAccess->RefreshView();
    if (EditComment())
        return;
    // The line just added goes again, found by its own ID wherever the comment table stands.
    TTable* comments = dmlGlobals->tblCallComments;
    if (comments->Locate(QStringLiteral("ID"), id))
        comments->Delete();
    m_pCommentsAccess->RefreshView();
}

void TfrmCallEdtr::lnkEditClick()
{
    EditComment();
}

void TfrmCallEdtr::grdCommentsDblClickCell(int, int)
{
    EditComment();
}

bool TfrmCallEdtr::EditComment()
{
    if (!dmlGlobals || !sqlComments->Active() || sqlComments->IsEmpty())
        return false;
    const QString line = sqlComments->FieldByName(QStringLiteral("LINE"))->AsString();
    const QDateTime stamp = sqlComments->FieldByName(QStringLiteral("DateTime"))->AsDateTime();

    const auto dialog = std::make_unique<TfrmCallCommentEdtr>(this);
    dialog->edtComment->setText(line);
    dialog->edtDate->setDate(stamp.date());
    dialog->edtTime->setTime(stamp.time());
    dialog->adjustSize();
    dialog->move(frameGeometry().center() - dialog->rect().center());
    if (dialog->ShowModal() != mrOk)
        return false;
    const QDateTime newStamp(dialog->edtDate->date(), dialog->edtTime->time());
    const QString newLine = dialog->edtComment->text();

    if (!SyncComment())
        return false;
    TTable* comments = dmlGlobals->tblCallComments;
    comments->Edit();
    try
    {
        comments->FieldByName(QStringLiteral("CommentLine"))->SetAsString(newLine);
        comments->FieldByName(QStringLiteral("DateTime"))->SetAsDateTime(newStamp);
        comments->Post();
    }
    catch (...)
    {
        comments->Cancel();
        throw;
    }
    m_pCommentsAccess->RefreshView();
    return true;
}

void TfrmCallEdtr::lnkDeleteClick()
{
    if (!dmlGlobals ||
        MessageDlg(ConfirmCommentDelete, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo, 0, mbNo) != mrYes)
        return;
    if (!SyncComment())
        return;
    dmlGlobals->tblCallComments->Delete();
    m_pCommentsAccess->RefreshView();
}

bool TfrmCallEdtr::SyncComment()
{
    if (m_pCommentsAccess->SyncTableToView())
        return true;
    MessageDlg(CommentNotFound, mtError, mbOK);
    return false;
}
