/*
 * Builds the customers list on the shared list base. The customer grid reads the global customer
 * data set, and two detail queries fill grids in a bottom tab panel: one for the customer's items
 * with their service contracts, one for its calls. The base closes the detail queries when the row
 * changes, and RefreshDetails reopens them at idle; the observer Update makes them follow the
 * database's open state. The main list's constructor builds a popup twin on the same data set, and
 * ExecuteCustomerList shows that twin through the main list to return the picked customer's ID.
 */
#include "records/FCustomerList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCustomerEdtr.h"

#include <QLayout>
#include <QMenu>

// ExecuteCustomerList reads this pointer and returns the empty text while it is null.
TfrmCustomerList* frmCustomerList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FCustomerList");

} // namespace

TfrmCustomerList::TfrmCustomerList(QObject* owner) : TfrmDataList(owner, false)
{
    // The base constructor has just set frmPopup to null, so the main list always makes its twin
    // here. The twin uses the two-argument constructor, which makes no twin of its own, so
    // construction stops after one level.
    if (!frmPopup)
        frmPopup = new TfrmCustomerList(Application, true);
    SetupList();
    // Only the main list observes the database subject. The destructor detaches under the same
    // popup test, so the twin neither attaches nor detaches.
    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Attach(this);
}

TfrmCustomerList::TfrmCustomerList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetupList();
}

TfrmCustomerList::~TfrmCustomerList()
{
    if (!m_bPopup && dmlGlobals)
        dmlGlobals->DatabaseSubject.Detach(this);
}

void TfrmCustomerList::SetupList()
{
    // Both windows run this setup, so the twin also builds detail queries and panels, then hides
    // the tab panel at the end.
    setObjectName(m_bPopup ? QStringLiteral("frmCustomerListPopup") : QStringLiteral("frmCustomerList"));
    SetCaption(QStringLiteral("Customers"));
    SetTitle(QStringLiteral("Customers"));
    // The twin keeps the caption colour that the base layout gave it.
    if (!m_bPopup)
        pnlMain->SetCaptionColor(g_pActiveDataList == this ? ActiveCaptionColor() : InactiveCaptionColor());

    dbcGrid->SetColumns({{QStringLiteral("CustomerID"), QStringLiteral("Customer #"), 80},
                         {QStringLiteral("CompanyName"), QStringLiteral("Company"), 160},
                         {QStringLiteral("FirstName"), QStringLiteral("Name"), 100},
                         {QStringLiteral("LastName"), QStringLiteral("Surname"), 100}});

    // The queries must come first: NewNamedQuery fills dsQItems4Customer and dsQCalls4Customer,
    // which BuildDetails hands to the grids, so a reversed order would give the grids null
    // sources.
    BuildDetailQueries();
    BuildDetails();
    // The actions must exist before BuildMenu adds actAdd, actEdit and actDelete to the popup
    // menu.
    BuildActions();
    BuildMenu();
    OnShow = [this] { FormShow(); };

    if (dmlGlobals)
    {
        dbcGrid->SetDataSource(dmlGlobals->dsQCustomer);
        m_pDataset = dmlGlobals->sqlCustomer;
        m_pTableAccess = dmlGlobals->GetCustomerTableAccess();
    }
    // The editor is whatever frmCustomerEdtr points to at setup; while it is null, editing and
    // adding only trace and return false.
    m_pEditor = frmCustomerEdtr;
    m_KeyField = QStringLiteral("CustomerID");
    // Entry order is the combo's order, and ApplySearchByEntries selects index 0, so a fresh list
    // searches FirstName with normal text input, since no entry is numeric.
    m_SearchByList.Add({QStringLiteral("Name"), QStringLiteral("FirstName"), false});
    m_SearchByList.Add({QStringLiteral("Surname"), QStringLiteral("LastName"), false});
    m_SearchByList.Add({QStringLiteral("Company"), QStringLiteral("CompanyName"), false});
    m_SearchByList.Add({QStringLiteral("Customer ID"), QStringLiteral("CustomerID"), false});
    ApplySearchByEntries();

    if (m_bPopup)
        cmpCustomerListTabs->hide();
}

void TfrmCustomerList::BuildDetailQueries()
{
    // Both queries read :CustomerID through the customers' data source set on them below, so they
    // follow the list's current customer.
    sqlItems4Customer =
        NewNamedQuery(this, "sqlItems4Customer",
                      {QStringLiteral("Select I.SerialNr, I.Brand, I.Model,  I.Description, S.ServiceType, "
                                      "S.StillValid,S.Comments"),
                       QStringLiteral("From Item I "),
                       QStringLiteral("LEFT OUTER JOIN ServiceContract S ON (I.SerialNr = S.ItemSerialNr)"),
                       QStringLiteral("WHERE I.Owner = :CustomerID")},
                      "dsQItems4Customer", dsQItems4Customer);
    sqlCalls4Customer = NewNamedQuery(
        this, "sqlCalls4Customer",
        {QStringLiteral("Select C.CallNr, C.EquipmentSerialNr, C.JobcardNumber, C.OrderNumber, C.WorkerNr, "
                        "C.Date_Time, C.ProblemDescr, (W.Name || ' ' || W.Surname) AS WorkerFullName"),
         QStringLiteral("FROM Call C"),
         QStringLiteral("LEFT OUTER JOIN Worker W ON (W.WorkerNr = C.WorkerNr)"),
         QStringLiteral("where C.CustomerID  = :CustomerID")},
        "dsQCalls4Customer", dsQCalls4Customer);
    // Every parameter is typed as a string, matching how the customer ID is read as text elsewhere
    // in this list.
    for (TQuery* query : DetailQueries())
    {
        if (dmlGlobals)
            query->SetDataSource(dmlGlobals->dsQCustomer);
        for (TParam* param : query->Params())
            param->SetDataType(TFieldType::ftString);
    }
}

void TfrmCustomerList::BuildDetails()
{
    cmpCustomerListTabs = new TToolPanelTab(this, TToolPanelEdge::Bottom);
    cmpCustomerListTabs->setObjectName(QStringLiteral("cmpCustomerListTabs"));
    auto makeGrid = [](const char* name, TDataSource* source, const QList<TDBGridColumn>& columns)
    {
        auto* grid = new TDBGrid;
        grid->setObjectName(QLatin1String(name));
        grid->SetDataSource(source);
        grid->SetColumns(columns);
        return grid;
    };
    // Used to right-align the number columns of the call history.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    pnlItems = new TToolPanel(QStringLiteral("Items"));
    pnlItems->setObjectName(QStringLiteral("pnlItems"));
    grdItems = makeGrid("grdItems", dsQItems4Customer,
                        {{QStringLiteral("SerialNr"), QStringLiteral("Serial #"), 80},
                         {QStringLiteral("Brand"), QStringLiteral("Brand"), 80},
                         {QStringLiteral("Model"), QStringLiteral("Model"), 80},
                         {QStringLiteral("Description"), QStringLiteral("Description"), 160},
                         {QStringLiteral("ServiceType"), QStringLiteral("Service Contract Type"), 120},
                         {QStringLiteral("StillValid"), QStringLiteral("Valid?"), 50},
                         {QStringLiteral("Comments"), QStringLiteral("Comments"), 160}});
    grdItems->OnDblClick = [this](TDBGrid* sender) { grdItemsDblClick(sender); };
    pnlItems->AddPanel(grdItems);

    pnlCallHistory = new TToolPanel(QStringLiteral("Customer Call History"));
    pnlCallHistory->setObjectName(QStringLiteral("pnlCallHistory"));
    grdCallHistory =
        makeGrid("grdCallHistory", dsQCalls4Customer,
                 {{QStringLiteral("CallNr"), QStringLiteral("Call #"), 57, right},
                  {QStringLiteral("EquipmentSerialNr"), QStringLiteral("Serial #"), 80},
                  {QStringLiteral("JobcardNumber"), QStringLiteral("Jobcard #"), 64, right},
                  {QStringLiteral("WorkerFullName"), QStringLiteral("Worker"), 100},
                  {QStringLiteral("OrderNumber"), QStringLiteral("Order #"), 64, right},
                  {QStringLiteral("Date_Time"), QStringLiteral("Date"), TDBGrid::DateTimeColumnWidth()},
                  {QStringLiteral("ProblemDescr"), QStringLiteral("Problem"), 200}});
    grdCallHistory->OnDblClick = [this](TDBGrid* sender) { grdCallHistoryDblClick(sender); };
    pnlCallHistory->AddPanel(grdCallHistory);

    cmpCustomerListTabs->AddToolPanel(pnlItems);
    cmpCustomerListTabs->AddToolPanel(pnlCallHistory);
    layout()->addWidget(cmpCustomerListTabs);
    // The key is built from the class name and the panel name, so the main list and its twin share
    // it. Only the main list saves the layout, in FormDestroy, through KeepDetailsLayout.
    cmpCustomerListTabs->SetLayoutKey(LayoutKey(kGuiLayoutKey, QString::fromLatin1(metaObject()->className()),
                                                cmpCustomerListTabs->objectName()));
    cmpCustomerListTabs->LoadLayout();
    KeepDetailsLayout(cmpCustomerListTabs);
}

void TfrmCustomerList::BuildActions()
{
    MakeRecordActions(actAdd, actEdit, actDelete);
}

void TfrmCustomerList::BuildMenu()
{
    pmnuCustomerOptions = new QMenu(this);
    pmnuCustomerOptions->setObjectName(QStringLiteral("pmnuCustomerOptions"));
    // Select stays hidden outside the popup. The default action is Select in the twin and Edit in
    // the main list, and FormShow applies this again on each show.
    miSelect = AddSelectItem(pmnuCustomerOptions);
    pmnuCustomerOptions->addSeparator();
    pmnuCustomerOptions->addAction(actAdd);
    miEdit = actEdit;
    pmnuCustomerOptions->addAction(miEdit);
    pmnuCustomerOptions->addAction(actDelete);
    pmnuCustomerOptions->setDefaultAction(m_bPopup ? miSelect : miEdit);
    TAction::UpdateBeforeShow(pmnuCustomerOptions);
    dbcGrid->SetPopupMenu(pmnuCustomerOptions);
}

QList<TQuery*> TfrmCustomerList::DetailQueries() const
{
    return {sqlItems4Customer, sqlCalls4Customer};
}

// Unlike the base, this returns true only when the customer was actually deleted. Declining, or a
// row the table cannot find, gives false.
bool TfrmCustomerList::DeleteCurrentRecord()
{
    if (!dmlGlobals || !m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmCustomerList::DeleteCurrentRecord"),
                   QStringLiteral("dmlGlobals or m_pDataset is NULL"));
        return false;
    }
    return ConfirmAndDelete(
               [this] {
                   // The ID is read inside the callback, after ConfirmAndDelete has synced the
                   // table to the view.
                   dmlGlobals->DeleteCustomer(
                       m_pDataset->FieldByName(QStringLiteral("CustomerID"))->AsString());
               }) == TDeleteOutcome::Deleted;
}

void TfrmCustomerList::RefreshDetails()
{
    OpenDetailQueries();
}

void TfrmCustomerList::Update(UAbstract::IObservableSubject*)
{
    // The subject argument is ignored: every notification reapplies the database state to both
    // detail queries.
    DetailQueriesFollowDatabase();
}

void TfrmCustomerList::FormShow()
{
    // Hides the detail panels in the pick list on every show, then resets the menu default and the
    // search text.
    cmpCustomerListTabs->setVisible(!m_bPopup);
    ShowPickOrEdit(pmnuCustomerOptions, miSelect, miEdit);
}

void TfrmCustomerList::grdItemsDblClick(TDBGrid*)
{
    // Kind 2 is the item target, found by the detail row's serial number; a row with no query open
    // or no rows does nothing.
    GoToRecordOfDetail(sqlItems4Customer, 2, "SerialNr");
}

void TfrmCustomerList::grdCallHistoryDblClick(TDBGrid*)
{
    // Kind 0 is a call, found by the call number of the selected history row.
    GoToRecordOfDetail(sqlCalls4Customer, 0, "CallNr");
}

// Runs through the main list, which shows its twin modally. The picked ID is read from the data
// set the two share, and afterwards the main list returns to the customer it showed before.
QString ExecuteCustomerList(QObject*)
{
    if (!frmCustomerList)
    {
        DebugTrace(kUnit, QStringLiteral("frmCustomerList::ExecuteCustomerList"),
                   QStringLiteral("frmCustomerList is Null"));
        return QString();
    }
    return frmCustomerList->ExecutePopup(QStringLiteral("CustomerID"));
}
