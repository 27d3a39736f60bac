#include "records/FCallsList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ToolPanels.h"
#include "records/FBaseEditor.h"
#include "records/FCallEdtr.h"

#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <type_traits>

TfrmCallsList* frmCallsList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FCallsList");

// The call editor is run as this list's record editor and previews the call card of the current call.
template <class Editor> TfrmBaseEditor* RecordEditor(Editor* editor)
{
    if constexpr (std::is_base_of_v<TfrmBaseEditor, Editor>)
        return editor;
    else
        return nullptr;
}

// A detail panel's text, scrolled within its panel when the panel is too small for it. It asks for the
// room its text asks for now, as the text would without the scroll area, so that the panels open at a
// size that shows their text whole.
class TDetailScroller : public QScrollArea
{
public:
    explicit TDetailScroller(QWidget* parent) : QScrollArea(parent) { viewport()->installEventFilter(this); }

    // The three panels share the width alike, each at least as wide as its longest word, and as tall as
    // its text is at that width.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        const int width = qMax(widget()->minimumSizeHint().width(),
                               kLongestUnscrolledWord * fontMetrics().averageCharWidth());
        const int height =
            widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
        return QSize(width + frame, height + frame);
    }
    // Its longest word, up to a width that lets three panels share a small screen's list; a longer word
    // scrolls.
    QSize minimumSizeHint() const override
    {
        QSize least = QScrollArea::minimumSizeHint();
        if (widget())
            least.setWidth(
                qMax(least.width(), qMin(widget()->minimumSizeHint().width() + 2 * frameWidth(),
                                         kLongestUnscrolledWord * fontMetrics().averageCharWidth())));
        return least;
    }

    static constexpr int kLongestUnscrolledWord = 30;

protected:
    // A new record changes what the text asks for, which the text tells the viewport: the panel's layout
    // hears of it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    // A text changed while its panel was closed told nobody.
    void showEvent(QShowEvent* event) override
    {
        updateGeometry();
        QScrollArea::showEvent(event);
    }
};

const QString kCustomerDetails = QStringLiteral(
    "<B>Name:</B> <#FirstName>  <#LastName><BR><B>Company:</B> <#CompanyName><BR><BR><B>Tel:</B> "
    "<#Tel><BR><B>Fax:</B> <#Fax><BR><B>Cell:</B> <#Cell><BR><B>Email:</B> <#Email>");
const QString kItemDetails = QStringLiteral(
    "<B>Brand:</B> <#Brand><BR><B>Model:</B> <#Model><BR><B>Meter Reading:</B><#MeterReading><BR><BR>"
    "<#Description>");
const QString kServiceDetails = QStringLiteral(
    "<B>Worker: </B><#Name> <#Surname><BR><B>S. Contract: </B><#ServiceType><BR><BR><B>Problem:</B> "
    "<#Problem>");

} // namespace

TfrmCallsList::TfrmCallsList(QObject* owner) : TfrmDataList(owner, false)
{
    setObjectName(QStringLiteral("frmCallsList"));
    SetCaption(QStringLiteral("Calls"));
    SetTitle(QStringLiteral("Calls"));
    // The header looks inactive until the window is first activated, which may have happened already as it
    // was put into the frame.
    pnlMain->SetCaptionColor(g_pActiveDataList == this ? ActiveCaptionColor() : InactiveCaptionColor());

    dbcGrid->SetColumns(
        {{QStringLiteral("CallNr"), QStringLiteral("Call #"), 57},
         {QStringLiteral("CustomerID"), QStringLiteral("Customer"), 60},
         {QStringLiteral("CompanyName"), QStringLiteral("Company"), 96},
         {QStringLiteral("EquipmentSerialNr"), QStringLiteral("Serial #"), 66},
         {QStringLiteral("Item"), QStringLiteral("Item"), 100},
         {QStringLiteral("JobcardNumber"), QStringLiteral("Jobcard #"), 64},
         {QStringLiteral("Worker"), QStringLiteral("Worker"), 87},
         {QStringLiteral("OrderNumber"), QStringLiteral("Order #"), 50},
         {QStringLiteral("Status"), QString(), 67},
         {QStringLiteral("Priority"), QString(), 41},
         {QStringLiteral("Date_Time"), QStringLiteral("Date"), TDBGrid::DateTimeColumnWidth()}});
    // A window wider than the columns gives the rest to the date; a narrower one scrolls.
    dbcGrid->SetFillWithLastColumn(true);

    BuildDetailQueries();
    BuildDetails();
    BuildActions();
    BuildMenus();

    if (dmlGlobals)
    {
        dbcGrid->SetDataSource(dmlGlobals->dsQCall);
        m_pDataset = dmlGlobals->sqlCall;
        m_pTableAccess = dmlGlobals->GetCallTableAccess();
    }
    m_pEditor = RecordEditor(frmCallEdtr);
    m_KeyField = QStringLiteral("CallNr");
    m_SearchByList.Add({QStringLiteral("Call #"), QStringLiteral("CallNr"), false});
    m_SearchByList.Add({QStringLiteral("Customer"), QStringLiteral("CustomerID"), false});
    m_SearchByList.Add({QStringLiteral("Company"), QStringLiteral("CompanyName"), false});
    m_SearchByList.Add({QStringLiteral("Serial #"), QStringLiteral("EquipmentSerialNr"), false});
    m_SearchByList.Add({QStringLiteral("Jobcard #"), QStringLiteral("JobcardNumber"), false});
    ApplySearchByEntries();

    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Attach(this);
}

TfrmCallsList::~TfrmCallsList()
{
    if (dmlGlobals)
        dmlGlobals->DatabaseSubject.Detach(this);
}

void TfrmCallsList::BuildDetailQueries()
{
    auto makeQuery = [this](const char* name, const QStringList& sql, TDataSource*& source)
    {
        auto* query = new TQuery(this);
        query->setObjectName(QLatin1String(name));
        query->SetSQL(sql);
        source = new TDataSource(this);
        source->SetDataSet(query);
        if (dmlGlobals)
            query->SetDataSource(dmlGlobals->dsQCall);
        return query;
    };
    sqlCustomer = makeQuery("sqlCustomer",
                            {QStringLiteral("Select * "), QStringLiteral("From Customer"),
                             QStringLiteral("where CustomerID = :CustomerID")},
                            dsQCustomer);
    // The item has no meter reading of its own: the panel shows the one taken on this call.
    sqlItem = makeQuery("sqlItem",
                        {QStringLiteral("Select *, (Select MeterReading From Call Where CallNr = :CallNr) As "
                                        "MeterReading "),
                         QStringLiteral("From Item"), QStringLiteral("where SerialNr = :EquipmentSerialNr")},
                        dsQItem);
    sqlItem->AddField(QStringLiteral("SerialNr"), TFieldType::ftString);
    sqlItem->AddField(QStringLiteral("Brand"), TFieldType::ftString);
    sqlItem->AddField(QStringLiteral("Model"), TFieldType::ftString);
    sqlItem->AddField(QStringLiteral("MeterReading"), TFieldType::ftInteger);
    sqlItem->AddField(QStringLiteral("Description"), TFieldType::ftString);
    sqlItem->AddField(QStringLiteral("Owner"), TFieldType::ftString);
    // Only the call is certain to be there; its worker and service contract may be missing.
    sqlService = makeQuery(
        "sqlService",
        {QStringLiteral("SELECT C.ProblemDescr AS Problem, C.CustomerID, C.WorkerNr, C.EquipmentSerialNr, "
                        "S.ServiceType, W.Name, W.Surname"),
         QStringLiteral("FROM Call C"),
         QStringLiteral("LEFT OUTER JOIN Worker W ON (C.WorkerNr = W.WorkerNR)"),
         QStringLiteral("LEFT OUTER JOIN ServiceContract S ON ((C.EquipmentSerialNr = S.ItemSerialNr) AND "
                        "(C.CustomerID = S.CustomerID))"),
         QStringLiteral("Where (C.CallNr = :CallNr)")},
        dsQService);
    for (TQuery* query : DetailQueries())
    {
        for (TParam* param : query->Params())
            param->SetDataType(TFieldType::ftString);
    }
}

void TfrmCallsList::BuildDetails()
{
    cmpCallDetails = new TToolPanelTab(this, TToolPanelEdge::Bottom);
    cmpCallDetails->setObjectName(QStringLiteral("cmpCallDetails"));
    pnlDetails = new TToolPanel(QStringLiteral("Call Details"));
    pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
    pnlDetails->SetOrientation(Qt::Horizontal);

    auto makePanel = [this](const char* name, const QString& caption, TDataSource* source,
                            const QString& text, TDBHTMLabel*& label, void (TfrmCallsList::*onDblClick)())
    {
        auto* panel = new TCaptionPanel;
        panel->setObjectName(QLatin1String(name));
        panel->SetCaption(caption);
        // The three panels share the list's width: a long value (an address, a description) must not
        // widen its panel past the window's edge, so what does not fit scrolls within the panel.
        auto* scroller = new TDetailScroller(panel->Client());
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->viewport()->setAutoFillBackground(false);
        label = new TDBHTMLabel;
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(4, 4, 4, 4);
        label->setDataSource(source);
        label->setHtml(text);
        scroller->setWidget(label);
        // The panel's own colour shows through, as it did before the text could scroll.
        label->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(panel->Client());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroller);
        panel->OnCaptionDblClick = [this, onDblClick](TCaptionPanel*) { (this->*onDblClick)(); };
        Connect(label, &THTMLabel::DblClick, this, onDblClick);
        pnlDetails->AddPanel(panel);
        return panel;
    };
    AdvPanel1 = makePanel("AdvPanel1", QStringLiteral("Customer"), dsQCustomer, kCustomerDetails, lblCustomer,
                          &TfrmCallsList::pnlCustomerDBlClick);
    AdvPanel2 = makePanel("AdvPanel2", QStringLiteral("Item"), dsQItem, kItemDetails, lblItem,
                          &TfrmCallsList::pnlItemDBlClick);
    AdvPanel3 = makePanel("AdvPanel3", QStringLiteral("Service"), dsQService, kServiceDetails, lblService,
                          &TfrmCallsList::pnlServiceDBlClick);

    cmpCallDetails->AddToolPanel(pnlDetails);
    layout()->addWidget(cmpCallDetails);
    cmpCallDetails->SetLayoutKey(LayoutKey(kGuiLayoutKey, QString::fromLatin1(metaObject()->className()),
                                           cmpCallDetails->objectName()));
    cmpCallDetails->LoadLayout();
    KeepDetailsLayout(cmpCallDetails);
    Connect(cmpCallDetails, &TToolPanelTab::LayoutChanged, this, [this] { cmpCallDetails->SaveLayout(); });
}

void TfrmCallsList::BuildActions()
{
    MakeRecordActions(actAdd, actEdit, actDelete);
    actGotoCustomer = MakeGoToAction(TGoToTarget::Customer, {QStringLiteral("CustomerID")});
    actGotoItem = MakeGoToAction(TGoToTarget::Item, {QStringLiteral("EquipmentSerialNr")});
    actGotoServiceContract = MakeGoToAction(
        TGoToTarget::ServiceContract, {QStringLiteral("EquipmentSerialNr"), QStringLiteral("CustomerID")});
    actGotoWorker = MakeGoToAction(TGoToTarget::Worker, {QStringLiteral("WorkerNr")});
    actViewCallCard =
        MakeListAction(this, QStringLiteral("&View Call Card"), &TfrmCallsList::actViewCallCardExecute,
                       &TfrmCallsList::actViewCallCardUpdate);
}

void TfrmCallsList::BuildMenus()
{
    const QList<TAction*> gotoActions{actGotoCustomer, actGotoItem, actGotoServiceContract, actGotoWorker};

    pmnuCallOptions = new QMenu(this);
    pmnuCallOptions->setObjectName(QStringLiteral("pmnuCallOptions"));
    pmnuCallOptions->addAction(actAdd);
    pmnuCallOptions->addAction(actEdit);
    pmnuCallOptions->addAction(actDelete);
    pmnuCallOptions->addSeparator();
    QMenu* goTo = pmnuCallOptions->addMenu(QStringLiteral("&Go to"));
    for (TAction* action : gotoActions)
        goTo->addAction(action);
    pmnuCallOptions->addAction(actViewCallCard);
    pmnuCallOptions->setDefaultAction(actEdit);
    TAction::UpdateBeforeShow(pmnuCallOptions);
    dbcGrid->SetPopupMenu(pmnuCallOptions);

    mnuCalls = new QMenu(QStringLiteral("&Calls"), this);
    mnuCalls->setObjectName(QStringLiteral("mnuCalls"));
    mnuCalls->setProperty("groupIndex", 1);
    QMenu* mainGoTo = mnuCalls->addMenu(QStringLiteral("&Goto"));
    for (TAction* action : gotoActions)
        mainGoTo->addAction(action);
    mnuCalls->addAction(actViewCallCard);
    TAction::UpdateBeforeShow(mnuCalls);
}

QList<TQuery*> TfrmCallsList::DetailQueries() const
{
    return {sqlCustomer, sqlItem, sqlService};
}

bool TfrmCallsList::CanPrint()
{
    return m_pDataset && !m_pDataset->IsEmpty();
}

bool TfrmCallsList::DeleteCurrentRecord()
{
    if (!dmlGlobals || !m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmCallsList::DeleteCurrentRecord"),
                   QStringLiteral("dmlGlobals or m_pDataset is NULL"));
        return false;
    }
    return ConfirmAndDelete([this] { dmlGlobals->DeleteCall(CurrentValue("CallNr")); }) ==
           TDeleteOutcome::Deleted;
}

void TfrmCallsList::PrintCurrentRecord()
{
    if (frmCallEdtr)
        frmCallEdtr->ViewCallCard();
}

void TfrmCallsList::RefreshDetails()
{
    OpenDetailQueries();
}

void TfrmCallsList::Update(UAbstract::IObservableSubject*)
{
    DetailQueriesFollowDatabase();
}

void TfrmCallsList::actViewCallCardExecute(TAction*)
{
    PrintCurrentRecord();
}

void TfrmCallsList::actViewCallCardUpdate(TAction* Sender)
{
    Sender->setEnabled(frmCallEdtr && CanEdit());
}

void TfrmCallsList::pnlCustomerDBlClick()
{
    actGotoCustomer->Execute();
}

void TfrmCallsList::pnlItemDBlClick()
{
    actGotoItem->Execute();
}

void TfrmCallsList::pnlServiceDBlClick()
{
    actGotoServiceContract->Execute();
}
