#include "records/FCallEdtr.h"

#include "data/DMGlobals.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/report/Report.h"
#include "platform/ui/HTMLabel.h"
#include "shell/Interfaces.h"
#include "ui_FCallEdtr.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QPushButton>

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
const QString CallNrEmpty =
    QStringLiteral("The Call Number field can not be empty.\nPlease specifiy an unique ID for this call.");
const QString CallNrInUse = QStringLiteral(
    "A Call with the specified Call Number already exist.\r\nPlease specify a unique number for this call.");
const QString WorkerNotFound =
    QStringLiteral("A worker could not be found for the Worker Number that you specified.\nPlease add this "
                   "Worker first or specify a different Worker Nr.");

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

TfrmCallEdtr::TfrmCallEdtr(QObject* owner) : TfrmBaseEditor(owner), ui(std::make_unique<Ui::frmCallEdtr>())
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
    ui->setupUi(ClientArea());
    SetCaption(QStringLiteral("Call Editor"));
    btnOk->setDefault(true);

    pgcMain = ui->pgcMain;
    AdvTabSheet3 = ui->AdvTabSheet3;
    AdvTabSheet1 = ui->AdvTabSheet1;
    AdvTabSheet4 = ui->AdvTabSheet4;
    tsCallStats = ui->tsCallStats;
    tsCallCard = ui->tsCallCard;
    Button1 = ui->Button1;

    edtItemSerialNr = ui->edtItemSerialNr;
    SpeedButton1 = ui->SpeedButton1;
    edtBrand = ui->edtBrand;
    edtModel = ui->edtModel;
    edtDescription = ui->edtDescription;
    edtMeterReading = ui->edtMeterReading;
    edtCustomerID = ui->edtCustomerID;
    SpeedButton2 = ui->SpeedButton2;
    edtCompany = ui->edtCompany;
    edtName = ui->edtName;
    edtSurname = ui->edtSurname;
    edtTel = ui->edtTel;
    edtCell = ui->edtCell;
    edtEmail = ui->edtEmail;

    edtCallNr = ui->edtCallNr;
    dteStartDate = ui->dteStartDate;
    cmpPriority = ui->cmpPriority;
    edtOrderNr = ui->edtOrderNr;
    edtJobcard = ui->edtJobcard;
    cbxCallOut = ui->cbxCallOut;
    edtWorkerNr = ui->edtWorkerNr;
    DBHTMLabel3 = ui->DBHTMLabel3;
    edtStorageArea = ui->edtStorageArea;
    edtrProblem = ui->edtrProblem;
    edtrParts = ui->edtrParts;

    cbxStatus = ui->cbxStatus;
    dteCompleted = ui->dteCompleted;
    lblComplDT = ui->lblComplDT;
    chkBilled = ui->chkBilled;
    edtBillTime = ui->edtBillTime;
    lblhms = ui->lblhms;
    lnkAdd = ui->lnkAdd;
    lnkEdit = ui->lnkEdit;
    lnkDelete = ui->lnkDelete;
    grdComments = ui->grdComments;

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
    for (TQuery* query : DetailQueries())
        query->SetDataSource(dataModule ? dataModule->dsCall : nullptr);
    for (TQuery* detail : {sqlItem, sqlCustomer})
        detail->AfterOpen = [this](TDataSet* dataSet) { EditDetail(dataSet); };
}

void TfrmCallEdtr::ConnectEvents()
{
    OnShow = [this] { FormShow(); };
    Connect(cbxStatus, &TDBComboBox::Change, this, &TfrmCallEdtr::cbxStatusChange);
    Connect(chkBilled, &TDBCheckBox::Click, this, &TfrmCallEdtr::chkBilledClick);
    Connect(Button1, &QPushButton::clicked, this, &TfrmCallEdtr::Button1Click);
    for (TDataSource* source : {dsQItem, dsQCustomer})
    {
        Connect(source, &TDataSource::StateChange, this, &TfrmCallEdtr::ShowDetailEditable);
        Connect(source, &TDataSource::DataChange, this, &TfrmCallEdtr::ShowDetailEditable);
    }
}

void TfrmCallEdtr::ShowComments()
{
    grdComments->SetDataSource(dsQComments);
    // The time stamp needs no heading; the grid names a column by its field when its heading is empty.
    grdComments->SetColumns({{QStringLiteral("TAG"), QStringLiteral(" "), 98},
                             {QStringLiteral("LINE"), QStringLiteral("Comment"), 700}});
}

QList<TQuery*> TfrmCallEdtr::DetailQueries() const
{
    return {sqlItem, sqlCustomer, sqlWorker, sqlComments, sqlServiceContract};
}

// ---------------------------------------------------------------------------------------------------
// Showing

void TfrmCallEdtr::FormShow()
{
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
    // Whatever was typed about the item or the customer and not stored with the call is dropped.
    Guarded(
        [this]
        {
            sqlItem->Cancel();
            sqlCustomer->Cancel();
        });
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
    const QString customerID = edtCustomerID->text();
    if (customerID.isEmpty())
        return Refuse(CustomerIDEmpty, AdvTabSheet3, edtCustomerID);
    if (dataModule.IsQueryEmpty(UStrings::ListStr("select * from Customer where CustomerID = :CustomerID"),
                                {customerID}))
        return Refuse(CustomerNotFound, AdvTabSheet3, edtCustomerID);
    if (!EditMode)
    {
        const QString callNr = edtCallNr->text();
        if (callNr.isEmpty())
            return Refuse(CallNrEmpty, AdvTabSheet1, edtCallNr);
        if (!dataModule.IsQueryEmpty(UStrings::ListStr("select * from Call where CallNr = :CallNr"),
                                     {callNr}))
            return Refuse(CallNrInUse, AdvTabSheet1, edtCallNr);
    }
    const QString workerNr = edtWorkerNr->text();
    if (!workerNr.isEmpty() &&
        dataModule.IsQueryEmpty(UStrings::ListStr("select * from Worker where WorkerNr = :WorkerNr"),
                                {workerNr}))
        return Refuse(WorkerNotFound, AdvTabSheet1, edtWorkerNr);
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
    for (TQuery* query : DetailQueries())
        dmlGlobals->ApplyDatabaseState(query);
    sqlReport->SetDatabaseName(dmlGlobals->DatabasePath.Str());
}
