/*
 * The item list: a data list over the data module's item query, with detail tabs for the owner,
 * the service contract and the item's call history, each fed by a query whose parameter follows
 * the current item row. The MDI constructor makes its popup twin and registers for database
 * notices, which reach Update; both constructors run SetupList, which builds columns, detail
 * queries, detail panels, actions and menus in that order and then binds the grid and the
 * search-by choices. Deleting, printing and the go-to commands read the current row's SerialNr and
 * Owner, and ExecuteItemList offers the list as a pick list of serial numbers.
 */
#include "records/FItemList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "records/RHistory.h"
#include "platform/db/DB.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ToolPanels.h"
#include "records/FBaseEditor.h"
#include "records/FItemEditor.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

// Stays null until the list is made; ExecuteItemList then returns the empty text.
TfrmItemList* frmItemList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FItemList");

// The <#...> marks name fields of the query whose data source the label is bound to in
// BuildDetails.
const QString kOwnerDetails = QStringLiteral(
    "<B>Name:</B> <#FirstName>  <#LastName><BR><B>Company:</B> <#CompanyName><BR><BR><B>Tel:</B> "
    "<#Tel><BR><B>Fax:</B> <#Fax><BR><B>Cell:</B> <#Cell><BR><B>Email:</B> <#Email>");
const QString kContractDetails = QStringLiteral(
    "<B>Valid? </B><#StillValid><BR><B>Service Type:</B><#ServiceType><BR><BR><B>Comments:</B><#Comments>");

} // namespace

TfrmItemList::TfrmItemList(QObject* owner) : TfrmDataList(owner, false)
{
    // The twin is built with the two-argument constructor, which makes no twin of its own and
    // registers for no notices.
    if (!frmPopup)
        frmPopup = new TfrmItemList(Application, true);
    SetupList();
    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Attach(this);
}

TfrmItemList::TfrmItemList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetupList();
}

void TfrmItemList::SetupList()
{
    setObjectName(m_bPopup ? QStringLiteral("frmItemListPopup") : QStringLiteral("frmItemList"));
    SetCaption(QStringLiteral("Items "));
    SetTitle(QStringLiteral("Items"));
    // Only the MDI list's header shows whether it is the current list.
    if (!m_bPopup)
        pnlMain->SetCaptionColor(g_pActiveDataList == this ? ActiveCaptionColor() : InactiveCaptionColor());

    dbcGrid->SetColumns({{QStringLiteral("SerialNr"), QStringLiteral("Serial #"), 80},
                         {QStringLiteral("Brand"), QStringLiteral("Brand"), 80},
                         {QStringLiteral("Model"), QString(), 80},
                         {QStringLiteral("Owner"), QStringLiteral("Owner ID"), 64},
                         {QStringLiteral("CompanyName"), QStringLiteral("Company"), 120},
                         {QStringLiteral("Description"), QString(), 160},
                         {QStringLiteral("ServiceType"), QStringLiteral("Contract"), 80}});

    // The detail queries come first because the panels bind to the data sources they create; the
    // actions come before the menus that hold them.
    BuildDetailQueries();
    BuildDetails();
    BuildActions();
    BuildMenus();
    OnShow = [this] { FormShow(); };

    if (dmlGlobals)
    {
        // Without the data module the grid stays unbound and m_pDataset null, so CanPrint is false
        // and DeleteCurrentRecord only traces.
        dbcGrid->SetDataSource(dmlGlobals->dsQItem);
        m_pDataset = dmlGlobals->sqlItem;
        m_pTableAccess = dmlGlobals->GetItemTableAccess();
    }
    // The editor pointer is read once here; an editor made after the list is not seen by it.
    m_pEditor = frmItemEdtr;
    m_KeyField = QStringLiteral("SerialNr");
    // Every search-by entry is text, so the search box never turns numbers-only;
    // ApplySearchByEntries starts on Serial #.
    m_SearchByList.Add({QStringLiteral("Serial #"), QStringLiteral("SerialNr"), false});
    m_SearchByList.Add({QStringLiteral("Owner ID"), QStringLiteral("Owner"), false});
    m_SearchByList.Add({QStringLiteral("Company"), QStringLiteral("CompanyName"), false});
    m_SearchByList.Add({QStringLiteral("Brand"), QStringLiteral("Brand"), false});
    m_SearchByList.Add({QStringLiteral("Model"), QStringLiteral("Model"), false});
    ApplySearchByEntries();

    // The pick list shows no detail tabs.
    if (m_bPopup)
        cmpItemListTabs->hide();
}

void TfrmItemList::BuildDetailQueries()
{
    // NewNamedQuery also returns the query's data source through its last argument; the :Owner and
    // :SerialNr parameters are named after fields of the item query set as their source below.
    sqlOwner = NewNamedQuery(this, "sqlOwner",
                             {QStringLiteral("Select * "), QStringLiteral("From Customer"),
                              QStringLiteral("Where CustomerID = :Owner")},
                             "dsQOwner", dsQOwner);
    sqlServiceContract = NewNamedQuery(this, "sqlServiceContract",
                                       {QStringLiteral("Select * "), QStringLiteral("From ServiceContract"),
                                        QStringLiteral("Where ItemSerialNr = :SerialNr")},
                                       "dsQsqlServiceContract", dsQsqlServiceContract);
    sqlRelatedCalls = NewNamedQuery(
        this, "sqlRelatedCalls",
        {QStringLiteral("Select C.CallNr, C.JobcardNumber, C.OrderNumber, C.WorkerNr, C.Date_Time, "
                        "C.ProblemDescr, (W.Name || ' ' || W.Surname) AS WorkerFullName"),
         QStringLiteral("FROM Call C"),
         QStringLiteral("LEFT OUTER JOIN Worker W ON (W.WorkerNr = C.WorkerNr)"),
         QStringLiteral("Where EquipmentSerialNr =  :SerialNr")},
        "dsQRelatedCalls", dsQRelatedCalls);
    // Each of the three detail queries takes the item query's source and gets its parameters typed
    // as strings.
    for (TQuery* query : DetailQueries())
    {
        if (dmlGlobals)
            query->SetDataSource(dmlGlobals->dsQItem);
        for (TParam* param : query->Params())
            param->SetDataType(TFieldType::ftString);
    }
    // Opening the contract query decides whether its data or the "No Contract..." label shows.
    sqlServiceContract->AfterOpen = [this](TDataSet* dataSet) { sqlServiceContractAfterOpen(dataSet); };
}

void TfrmItemList::BuildDetails()
{
    cmpItemListTabs = new TToolPanelTab(this, TToolPanelEdge::Bottom);
    cmpItemListTabs->setObjectName(QStringLiteral("cmpItemListTabs"));

    pnlDetails = new TToolPanel(QStringLiteral("Item Details"));
    pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
    pnlDetails->SetOrientation(Qt::Horizontal);
    // Builds a captioned panel in the horizontal details tool panel; a double click on its caption
    // runs `onDblClick`.
    auto makePanel = [this](const char* name, const QString& caption, void (TfrmItemList::*onDblClick)())
    {
        auto* panel = new TCaptionPanel;
        panel->setObjectName(QLatin1String(name));
        panel->SetCaption(caption);
        auto* layout = new QVBoxLayout(panel->Client());
        layout->setContentsMargins(4, 4, 4, 4);
        panel->OnCaptionDblClick = [this, onDblClick](TCaptionPanel*) { (this->*onDblClick)(); };
        pnlDetails->AddPanel(panel);
        return panel;
    };
    // Adds a bound HTML label to the panel's layout; its own double click runs the same handler as
    // the panel caption.
    auto makeLabel = [this](TCaptionPanel* panel, TDataSource* source, const QString& text,
                            void (TfrmItemList::*onDblClick)())
    {
        auto* label = new TDBHTMLabel(panel->Client());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setDataSource(source);
        label->setHtml(text);
        panel->Client()->layout()->addWidget(label);
        Connect(label, &THTMLabel::DblClick, this, onDblClick);
        return label;
    };
    pnlOwner = makePanel("pnlOwner", QStringLiteral("Owner"), &TfrmItemList::pnlOwnerDBlClick);
    lblOwner = makeLabel(pnlOwner, dsQOwner, kOwnerDetails, &TfrmItemList::pnlOwnerDBlClick);
    pnlContract =
        makePanel("pnlContract", QStringLiteral("Service Contract"), &TfrmItemList::pnlContractDBlClick);
    lblData =
        makeLabel(pnlContract, dsQsqlServiceContract, kContractDetails, &TfrmItemList::pnlContractDBlClick);
    lblData->setObjectName(QStringLiteral("lblData"));
    // Shown in place of the contract's data when the item has none.
    lblNoContract = new QLabel(QStringLiteral("No Contract..."), pnlContract->Client());
    lblNoContract->setObjectName(QStringLiteral("lblNoContract"));
    lblNoContract->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoContract->hide();
    pnlContract->Client()->layout()->addWidget(lblNoContract);

    pnlCallHistory = new TToolPanel(QStringLiteral("Item Call History"));
    pnlCallHistory->setObjectName(QStringLiteral("pnlCallHistory"));
    grdCalls = new TDBGrid;
    grdCalls->setObjectName(QStringLiteral("grdCalls"));
    grdCalls->SetDataSource(dsQRelatedCalls);
    // The number columns are right-aligned.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    grdCalls->SetColumns(
        {{QStringLiteral("CallNr"), QStringLiteral("Call #"), 57, right},
         {QStringLiteral("JobcardNumber"), QStringLiteral("Jobcard #"), 64, right},
         {QStringLiteral("OrderNumber"), QStringLiteral("Order #"), 64, right},
         {QStringLiteral("WorkerFullName"), QStringLiteral("Worker"), 100},
         {QStringLiteral("Date_Time"), QStringLiteral("Date"), TDBGrid::DateTimeColumnWidth()},
         {QStringLiteral("ProblemDescr"), QStringLiteral("Problem"), 200}});
    grdCalls->OnDblClick = [this](TDBGrid* sender) { grdCallsDblClick(sender); };
    pnlCallHistory->AddPanel(grdCalls);

    cmpItemListTabs->AddToolPanel(pnlDetails);
    cmpItemListTabs->AddToolPanel(pnlCallHistory);
    layout()->addWidget(cmpItemListTabs);
    // The layout is read from where the users' settings keep it; this window never writes it.
    cmpItemListTabs->SetLayoutKey(LayoutKey(kGuiLayoutKey, QString::fromLatin1(metaObject()->className()),
                                            cmpItemListTabs->objectName()));
    // The saved layout is loaded only once both tool panels are in the tab set.
    cmpItemListTabs->LoadLayout();
}

void TfrmItemList::BuildActions()
{
    // The three record actions come back through the reference arguments.
    MakeRecordActions(actNew, actEdit, actDelete);
    // The customer go-to follows the row's Owner field.
    actGotoCustomer = MakeGoToAction(TGoToTarget::Customer, {QStringLiteral("Owner")});
    // The contract of the item with its owner: one the item has with another customer is not this one.
    actGotoServiceContract =
        MakeGoToAction(TGoToTarget::ServiceContract, {QStringLiteral("SerialNr"), QStringLiteral("Owner")});
}

void TfrmItemList::BuildMenus()
{
    pmnuItemOptions = new QMenu(this);
    pmnuItemOptions->setObjectName(QStringLiteral("pmnuItemOptions"));
    miSelect = AddSelectItem(pmnuItemOptions);
    pmnuItemOptions->addSeparator();
    pmnuItemOptions->addAction(actNew);
    // miEdit is the Edit action itself, so ShowPickOrEdit can make it the menu's default on an MDI
    // list.
    miEdit = actEdit;
    pmnuItemOptions->addAction(miEdit);
    pmnuItemOptions->addAction(actDelete);
    pmnuItemOptions->addSeparator();
    QMenu* goTo = pmnuItemOptions->addMenu(QStringLiteral("&Go to"));
    // The owner is the customer command under another caption: it follows that command's state.
    QAction* owner = goTo->addAction(QStringLiteral("&Owner"));
    // The state is copied once here because `changed` only reports later changes.
    owner->setEnabled(actGotoCustomer->isEnabled());
    connect(actGotoCustomer, &QAction::changed, owner,
            [this, owner] { owner->setEnabled(actGotoCustomer->isEnabled()); });
    connect(owner, &QAction::triggered, this, [this] { actGotoCustomer->Execute(); });
    goTo->addAction(actGotoServiceContract);
    // Kept so that FormShow can hide the whole Go to submenu in the pick list.
    miGoto = goTo->menuAction();
    miGoto->setObjectName(QStringLiteral("miGoto"));
    pmnuItemOptions->setDefaultAction(miEdit);
    TAction::UpdateBeforeShow(pmnuItemOptions);
    dbcGrid->SetPopupMenu(pmnuItemOptions);

    mnuItems = new QMenu(QStringLiteral("&Items"), this);
    mnuItems->setObjectName(QStringLiteral("mnuItems"));
    mnuItems->setProperty("groupIndex", 1);
    QMenu* mainGoTo = mnuItems->addMenu(QStringLiteral("&Goto"));
    mainGoTo->addAction(actGotoCustomer);
    mainGoTo->addAction(actGotoServiceContract);
    TAction::UpdateBeforeShow(mnuItems);
}

// Listed in the order the base's detail handling opens and closes them.
QList<TQuery*> TfrmItemList::DetailQueries() const
{
    return {sqlRelatedCalls, sqlOwner, sqlServiceContract};
}

bool TfrmItemList::CanPrint()
{
    // Printing needs the item query, the history report and at least one row.
    return m_pDataset && rptHistory && !m_pDataset->IsEmpty();
}

bool TfrmItemList::DeleteCurrentRecord()
{
    if (!dmlGlobals || !m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmItemList::DeleteCurrentRecord"),
                   QStringLiteral("dmlGlobals or m_pDataset is NULL"));
        return false;
    }
    // Only a Deleted outcome counts as done; a refusal or a row already gone gives false.
    return ConfirmAndDelete([this] { dmlGlobals->DeleteItem(CurrentValue("SerialNr")); }) ==
           TDeleteOutcome::Deleted;
}

void TfrmItemList::PrintCurrentRecord()
{
    // The title is built from the row, for example serial "A12", brand "Acme", model "X2" and
    // description "spare" give "A12, Acme X2 (spare)"; with no brand it is "A12 X2 (spare)".
    QString title;
    QString contact;
    QString company;
    try
    {
        title = CurrentValue("SerialNr");
        if (const QString brand = CurrentValue("Brand"); !brand.isEmpty())
            title += QStringLiteral(", ") + brand;
        if (const QString model = CurrentValue("Model"); !model.isEmpty())
            title += QLatin1Char(' ') + model;
        if (const QString description = CurrentValue("Description"); !description.isEmpty())
            title += QStringLiteral(" (") + description + QLatin1Char(')');
        // The owner's name is "FirstName LastName" read from the owner detail query.
        contact = sqlOwner->FieldByName(QStringLiteral("FirstName"))->AsString() + QLatin1Char(' ') +
                  sqlOwner->FieldByName(QStringLiteral("LastName"))->AsString();
        company = sqlOwner->FieldByName(QStringLiteral("CompanyName"))->AsString();
    }
    catch (...)
    {
        // The history still prints, headed by what could be read (the owner's query may be closed).
    }
    // The report is given the call history query's SQL text; without the report nothing prints.
    if (rptHistory)
        rptHistory->ShowHistory(sqlRelatedCalls->SQLText() + QStringLiteral("\r\n"), title, contact, company);
}

void TfrmItemList::RefreshDetails()
{
    // The three detail queries are reopened for the row now current.
    OpenDetailQueries();
}

void TfrmItemList::Update(UAbstract::IObservableSubject*)
{
    DetailQueriesFollowDatabase();
}

void TfrmItemList::FormShow()
{
    // The go-to submenu is shown only in the MDI list.
    miGoto->setVisible(!m_bPopup);
    ShowPickOrEdit(pmnuItemOptions, miSelect, miEdit);
}

// Replaces the base click: the list becomes the current one, but the grid is not refocused through
// the search box.
void TfrmItemList::dbcGridClick(TDBGrid*)
{
    if (!m_bPopup)
        g_pActiveDataList = this;
}

void TfrmItemList::sqlServiceContractAfterOpen(TDataSet* DataSet)
{
    // The twin's detail tabs are hidden, so its labels are left as they are.
    if (m_bPopup)
        return;
    // An item without a contract shows "No Contract..." and hides the contract's data label.
    const bool none = DataSet->IsEmpty();
    lblNoContract->setVisible(none);
    lblData->setVisible(!none);
}

void TfrmItemList::pnlOwnerDBlClick()
{
    actGotoCustomer->Execute();
}

void TfrmItemList::pnlContractDBlClick()
{
    actGotoServiceContract->Execute();
}

void TfrmItemList::grdCallsDblClick(TDBGrid*)
{
    // Opens the call of the selected history row by its CallNr.
    GoToRecordOfDetail(sqlRelatedCalls, 0, "CallNr");
}

// The owner argument is not read; the result is the chosen serial number, or the empty text when
// cancelled, when the list is empty or when no item list exists.
QString ExecuteItemList(QObject*)
{
    if (!frmItemList)
    {
        DebugTrace(kUnit, QStringLiteral("frmItemList::ExecuteItemList"),
                   QStringLiteral("frmItemList is Null"));
        return QString();
    }
    return frmItemList->ExecutePopup(QStringLiteral("SerialNr"));
}
