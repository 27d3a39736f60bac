/*
 * Lists service contracts in a grid bound to the globals module's contract query and shows the
 * current contract's customer and item in a bottom tool panel. The constructor builds the detail
 * queries, then the panels that show them, then the commands, and finally the menus that use those
 * commands, so this order matters. Both detail queries take the contract query's data source and
 * so read the current row; RefreshDetails reopens them, and Update, run when the database subject
 * notifies, makes them follow the database's state. Deleting removes the contract by its item and
 * customer pair.
 */
#include "records/FServiceContractList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ToolPanels.h"
#include "records/FServiceContractEdtr.h"

#include <QMenu>
#include <QVBoxLayout>

TfrmServiceContractList* frmServiceContractList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FServiceContractList");

const QString kCustomerDetails = QStringLiteral(
    "<B>Name:</B> <#FirstName>  <#LastName><BR><B>Company:</B> <#CompanyName><BR><BR><B>Tel:</B> "
    "<#Tel><BR><B>Fax:</B> <#Fax><BR><B>Cell:</B> <#Cell><BR><B>Email:</B> <#Email>");
const QString kItemDetails =
    QStringLiteral("<B>Brand:</B> <#Brand><BR><B>Model:</B> <#Model><BR><BR><#Description>");

} // namespace

TfrmServiceContractList::TfrmServiceContractList(QObject* owner) : TfrmDataList(owner, false)
{
    setObjectName(QStringLiteral("frmServiceContractList"));
    SetCaption(QStringLiteral("Service Contracts"));
    SetTitle(QStringLiteral("Service Contracts"));
    // Picks the caption colour by whether this window is already the active data list.
    pnlMain->SetCaptionColor(g_pActiveDataList == this ? ActiveCaptionColor() : InactiveCaptionColor());

    // Comments and Model have no header text.
    constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    // Each entry gives the field, the header and the width; the two entries with an empty header
    // also pass left alignment and a true flag.
    dbcGrid->SetColumns({{QStringLiteral("CustomerID"), QStringLiteral("Customer ID"), 83},
                         {QStringLiteral("ItemSerialNr"), QStringLiteral("Serial #"), 73},
                         {QStringLiteral("ServiceType"), QStringLiteral("Service Type"), 87},
                         {QStringLiteral("StillValid"), QStringLiteral("Valid?"), 36},
                         {QStringLiteral("Comments"), QString(), 169, kLeft, true},
                         {QStringLiteral("CompanyName"), QStringLiteral("Company"), 91},
                         {QStringLiteral("Brand"), QStringLiteral("Brand"), 90},
                         {QStringLiteral("Model"), QString(), 83, kLeft, true}});

    // The actions must exist before BuildMenus adds them, and the detail data sources before
    // BuildDetails binds labels to them.
    BuildDetailQueries();
    BuildDetails();
    BuildActions();
    BuildMenus();

    // Without the globals module the grid has no data and the list base gets no data set or table
    // access.
    if (dmlGlobals)
    {
        dbcGrid->SetDataSource(dmlGlobals->dsQServiceContract);
        m_pDataset = dmlGlobals->sqlServiceContract;
        m_pTableAccess = dmlGlobals->GetServiceContractTableAccess();
    }
    m_pEditor = frmServiceContractEdtr;
    // Rows are located by item serial number, matching the editor's rule of one contract per item.
    m_KeyField = QStringLiteral("ItemSerialNr");
    m_SearchByList.Add({QStringLiteral("Customer ID"), QStringLiteral("CustomerID"), false});
    m_SearchByList.Add({QStringLiteral("Serial #"), QStringLiteral("ItemSerialNr"), false});
    m_SearchByList.Add({QStringLiteral("Company"), QStringLiteral("CompanyName"), false});
    m_SearchByList.Add({QStringLiteral("Brand"), QStringLiteral("Brand"), false});
    m_SearchByList.Add({QStringLiteral("Model"), QStringLiteral("Model"), false});
    ApplySearchByEntries();

    // Attached last, once the detail queries exist for Update to act on; the destructor detaches
    // it.
    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Attach(this);
}

TfrmServiceContractList::~TfrmServiceContractList()
{
    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Detach(this);
}

void TfrmServiceContractList::BuildDetailQueries()
{
    // The parameter names match the contract row's CustomerID and ItemSerialNr columns, which the
    // queries read through the data source set below.
    sqlCustomer = NewNamedQuery(this, "sqlCustomer",
                                {QStringLiteral("Select * "), QStringLiteral("From Customer"),
                                 QStringLiteral("where CustomerID = :CustomerID")},
                                "dsQCustomer", dsQCustomer);
    // The item panel shows no meter reading (a call's value): the item's own columns are enough.
    sqlItem = NewNamedQuery(this, "sqlItem",
                            {QStringLiteral("Select * "), QStringLiteral("From Item"),
                             QStringLiteral("where SerialNr = :ItemSerialNr")},
                            "dsQItem", dsQItem);
    for (TQuery* query : DetailQueries())
    {
        if (dmlGlobals)
            query->SetDataSource(dmlGlobals->dsQServiceContract);
        // Every parameter is typed as a string, so the keys are compared as text.
        for (TParam* param : query->Params())
            param->SetDataType(TFieldType::ftString);
    }
}

void TfrmServiceContractList::BuildDetails()
{
    cmpServiceContractDetails = new TToolPanelTab(this, TToolPanelEdge::Bottom);
    cmpServiceContractDetails->setObjectName(QStringLiteral("cmpServiceContractDetails"));

    pnlDetails = new TToolPanel(QStringLiteral("Details"));
    pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
    pnlDetails->SetOrientation(Qt::Horizontal);
    // Builds one caption panel with an HTML label bound to `source`; the same handler runs on a
    // double-click of either the caption or the label, and the new label is handed back through
    // `label`.
    auto makePanel = [this](const char* name, const QString& caption, TDataSource* source,
                            const QString& text, TDBHTMLabel*& label,
                            void (TfrmServiceContractList::*onDblClick)())
    {
        auto* panel = new TCaptionPanel;
        panel->setObjectName(QLatin1String(name));
        panel->SetCaption(caption);
        auto* layout = new QVBoxLayout(panel->Client());
        layout->setContentsMargins(4, 4, 4, 4);
        panel->OnCaptionDblClick = [this, onDblClick](TCaptionPanel*) { (this->*onDblClick)(); };
        label = new TDBHTMLabel(panel->Client());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setDataSource(source);
        // The template's <#...> tags name columns of the bound detail query.
        label->setHtml(text);
        layout->addWidget(label);
        Connect(label, &THTMLabel::DblClick, this, onDblClick);
        pnlDetails->AddPanel(panel);
        return panel;
    };
    AdvPanel1 = makePanel("AdvPanel1", QStringLiteral("Customer"), dsQCustomer, kCustomerDetails, lblCustomer,
                          &TfrmServiceContractList::pnlCustomerDBlClick);
    AdvPanel2 = makePanel("AdvPanel2", QStringLiteral("Item"), dsQItem, kItemDetails, lblItem,
                          &TfrmServiceContractList::pnlItemDBlClick);

    cmpServiceContractDetails->AddToolPanel(pnlDetails);
    layout()->addWidget(cmpServiceContractDetails);
    // The layout key joins the global GUI key, the class name and the tab's object name, so each
    // list stores its panel layout separately; the saved layout is loaded now and kept by the list
    // base.
    cmpServiceContractDetails->SetLayoutKey(LayoutKey(kGuiLayoutKey,
                                                      QString::fromLatin1(metaObject()->className()),
                                                      cmpServiceContractDetails->objectName()));
    cmpServiceContractDetails->LoadLayout();
    KeepDetailsLayout(cmpServiceContractDetails);
}

void TfrmServiceContractList::BuildActions()
{
    MakeRecordActions(actAdd, actEdit, actDelete);
    // Each go-to command carries the contract column whose value names the target record.
    actGotoCustomer = MakeGoToAction(TGoToTarget::Customer, {QStringLiteral("CustomerID")});
    actGotoItem = MakeGoToAction(TGoToTarget::Item, {QStringLiteral("ItemSerialNr")});
    // Two commands the menus never show; nothing runs them.
    actGotoWorker = MakeListAction(this, QStringLiteral("&Worker"), nullptr, nullptr);
    actGotoServiceContract = MakeListAction(this, QStringLiteral("&Service Contract"), nullptr, nullptr);
}

void TfrmServiceContractList::BuildMenus()
{
    pmnuServiceContractOptions = new QMenu(this);
    pmnuServiceContractOptions->setObjectName(QStringLiteral("pmnuServiceContractOptions"));
    pmnuServiceContractOptions->addAction(actAdd);
    pmnuServiceContractOptions->addAction(actEdit);
    pmnuServiceContractOptions->addAction(actDelete);
    pmnuServiceContractOptions->addSeparator();
    QMenu* goTo = pmnuServiceContractOptions->addMenu(QStringLiteral("&Go To"));
    goTo->addAction(actGotoCustomer);
    goTo->addAction(actGotoItem);
    // A menu entry kept hidden and connected to nothing here.
    miViewContractCard = pmnuServiceContractOptions->addAction(QStringLiteral("&View Contract Card"));
    miViewContractCard->setObjectName(QStringLiteral("miViewContractCard"));
    miViewContractCard->setVisible(false);
    pmnuServiceContractOptions->setDefaultAction(actEdit);
    TAction::UpdateBeforeShow(pmnuServiceContractOptions);
    dbcGrid->SetPopupMenu(pmnuServiceContractOptions);

    mnuServiceContracts = new QMenu(QStringLiteral("Se&rviceContracts"), this);
    mnuServiceContracts->setObjectName(QStringLiteral("mnuServiceContracts"));
    mnuServiceContracts->setProperty("groupIndex", 1);
    QMenu* mainGoTo = mnuServiceContracts->addMenu(QStringLiteral("&Goto"));
    mainGoTo->addAction(actGotoCustomer);
    mainGoTo->addAction(actGotoItem);
    TAction::UpdateBeforeShow(mnuServiceContracts);
}

QList<TQuery*> TfrmServiceContractList::DetailQueries() const
{
    // Both queries must exist before this is called, since the loop in BuildDetailQueries and the
    // list base use the returned pointers.
    return {sqlCustomer, sqlItem};
}

bool TfrmServiceContractList::DeleteCurrentRecord()
{
    // Logged and refused rather than deleted when the data module or the list's data set is
    // missing.
    if (!dmlGlobals || !m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmServiceContractList::DeleteCurrentRecord"),
                   QStringLiteral("dmlGlobals or m_pDataset is NULL"));
        return false;
    }
    // Only a Deleted outcome counts as success; the lambda deletes the contract whose item serial
    // number and customer ID are in the current row.
    return ConfirmAndDelete(
               [this] {
                   dmlGlobals->DeleteServiceContract(CurrentValue("ItemSerialNr"),
                                                     CurrentValue("CustomerID"));
               }) == TDeleteOutcome::Deleted;
}

void TfrmServiceContractList::RefreshDetails()
{
    OpenDetailQueries();
}

void TfrmServiceContractList::Update(UAbstract::IObservableSubject*)
{
    // The subject argument is ignored: the database subject is the only one this list attaches to.
    DetailQueriesFollowDatabase();
}

void TfrmServiceContractList::pnlCustomerDBlClick()
{
    // Double-clicking the customer panel does exactly what the Go To Customer command does.
    actGotoCustomer->Execute();
}

void TfrmServiceContractList::pnlItemDBlClick()
{
    // Likewise for the item panel and the Go To Item command.
    actGotoItem->Execute();
}
