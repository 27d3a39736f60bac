#include "shell/FMain.h"

#include "core/ErrorHandling.h"
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/sys/Files.h"
#include "platform/sys/ResourceLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/HtmlItemDelegate.h"
#include "platform/ui/StatusBar.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FAbout.h"
#include "ui_FMain.h"

#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace
{

// Used when the resource library holds no list of its own.
const char* const kDefaultCallStatuses = "xNew\r\nxBusy\r\nxIncomplete\r\nxAwaiting Parts\r\nxComplete\r\n";

struct NavigationNode
{
    const char* caption;
    QList<const char*> children;
};

const NavigationNode kNavigation[] = {
    {"<b>Calls<b>",
     {"New", "Busy", "Pending", "Awaiting parts", "Complete", "Not complete", "Complete but not Billed",
      "By Worker", "By Month", "Complete by Month", "By Priority"}},
    {"<b>Customers</b>", {}},
    {"<b>Workers</b>", {}},
    {"<b>Items</b>", {}},
    {"<b>Service Contracts</b>", {}},
};

struct TableFile
{
    const char* file;
    const QString& createSql;
};

// The table files, in the order they are made.
const TableFile kTables[] = {
    {"Call.db", SqlCreateCall},
    {"CallComments.db", SqlCreateCallComments},
    {"Customer.db", SqlCreateCustomer},
    {"Item.db", SqlCreateItem},
    {"Representative.db", SqlCreateRepresentative},
    {"ServiceContract.db", SqlCreateServiceContract},
    {"StateTimes.db", SqlCreateStateTimes},
    {"Worker.db", SqlCreateWorker},
};

// Text files are UTF-8; one that is not is read as Latin-1 rather than refused.
QString DecodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void MakeFolder(const QString& folder)
{
    // A folder that cannot be made shows up later, when something is written into it.
    if (!DirectoryExists(folder))
        CreateDir(folder);
}

} // namespace

TfrmMain::TfrmMain(QObject* owner) : TForm(owner), ui(std::make_unique<Ui::frmMain>())
{
    frmMainWindow = new QMainWindow(this);
    // A main window is a window of its own unless told to be a part of this form.
    frmMainWindow->setWindowFlags(Qt::Widget);
    ui->setupUi(frmMainWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmMainWindow);
    SetCaption(frmMainWindow->windowTitle());
    resize(frmMainWindow->size());
    SetPosition(poScreenCenter);
    SetFormStyle(fsMDIForm);
    mdiClient = ui->mdiClient;
    toolpanelNavigation = ui->toolpanelNavigation;
    tvNavigation = ui->tvNavigation;
    sbMain = ui->sbMain;
    btnSBCancel = ui->btnSBCancel;
    BuildNavigation();
    BuildStatusBar();
    if (Application)
    {
        Application->OnException = [this](const Exception& E) { cmpApplicationEventsException(E); };
        Application->OnIdle = [this] { cmpApplicationEventsIdle(); };
    }
    OnShow = [this] { FormShow(); };

    g_pProgramSettings = this;
    g_pDataView = this;
    MakeFolder(UFiles::AppPath() + QStringLiteral("backups"));
    LoadCallStatuses();
    btnSBCancel->setParent(sbMain);
    btnSBCancel->move(186, 1);
    btnSBCancel->hide();
}

TfrmMain::~TfrmMain()
{
    if (Application)
    {
        Application->OnException = nullptr;
        Application->OnIdle = nullptr;
    }
}

QMdiArea* TfrmMain::MDIArea() const
{
    return mdiClient;
}

void TfrmMain::BuildNavigation()
{
    tvNavigation->setItemDelegate(new THtmlItemDelegate(16, tvNavigation));
    // The selection stays visible when the tree loses the focus.
    QPalette palette = tvNavigation->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    tvNavigation->setPalette(palette);
    for (const NavigationNode& node : kNavigation)
    {
        auto* root = new QTreeWidgetItem(tvNavigation, {QString::fromUtf8(node.caption)});
        for (const char* child : node.children)
            new QTreeWidgetItem(root, {QString::fromUtf8(child)});
    }
}

void TfrmMain::BuildStatusBar()
{
    sbMain->AddPanel(psCapsLock, 28);
    sbMain->AddPanel(psNumLock, 34, QStringLiteral("NUM"));
    sbMain->AddPanel(psProgress, 120);
    sbMain->AddPanel(psEllipsisText, 50);
    sbMain->AddPanel(psText, 50);
}

void TfrmMain::LoadCallStatuses()
{
    CallStatuses.SetText(kDefaultCallStatuses);
    const TResourceLibrary library(UFiles::AppPath(), QStringLiteral("Ostrel.dll"));
    if (!library.Loaded())
    {
        ShowError("Error Loading Ostrel.dll: Code = %d", library.ErrorCode());
        return;
    }
    const QString statuses = library.LoadString(1000, 255);
    if (!statuses.isEmpty())
        CallStatuses.SetText(statuses);
}

void TfrmMain::FormShow()
{
    // However the start-up ends, the splash does not stay on the screen.
    const auto closeSplash = qScopeGuard(
        []
        {
            if (!frmAbout)
                return;
            frmAbout->Hide();
            delete frmAbout;
            frmAbout = nullptr;
        });
    // The list windows reach the data module as they are built, so it must exist first.
    if (!dmlGlobals)
        throw EFatalError(QStringLiteral("Unable to find database module: Null instance."));
    CreateListWindows();

    const QString databaseFolder = UFiles::AppPath() + QStringLiteral("database");
    MakeFolder(databaseFolder);
    CreateMissingTables(IncludeTrailingPathDelimiter(databaseFolder));
    dmlGlobals->SetDatabaseActive(true);

    frmCallsList->BringToFront();
    frmCallsList->SetTitle(QStringLiteral("All Calls"));
    tvNavigation->expandAll();
    tvNavigation->setCurrentItem(tvNavigation->topLevelItem(0));
}

void TfrmMain::CreateListWindows()
{
    const TRedrawLock redraw(this);
    Application->CreateForm(frmCallsList);
    Application->CreateForm(frmCustomerList);
    Application->CreateForm(frmWorkerList);
    Application->CreateForm(frmItemList);
    Application->CreateForm(frmServiceContractList);
    const QList<TfrmDataList*> order = {frmCallsList, frmServiceContractList, frmItemList, frmWorkerList,
                                        frmCustomerList};
    for (TfrmDataList* list : order)
        list->SetWindowState(wsNormal);
    for (TfrmDataList* list : order)
        list->SetWindowState(wsMaximized);
}

void TfrmMain::CreateMissingTables(const QString& databaseFolder)
{
    for (const TableFile& table : kTables)
    {
        if (!FindFileNoCase(databaseFolder, QString::fromLatin1(table.file)).isEmpty())
            continue;
        // Without its tables the program cannot work: a table that cannot be made ends it.
        try
        {
            dmlGlobals->ExecuteSQL(table.createSql);
        }
        catch (const Exception& e)
        {
            throw EFatalError(e.Message());
        }
    }
}

void TfrmMain::cmpApplicationEventsException(const Exception& E)
{
    ApplicationException(E);
}

void TfrmMain::ApplicationException(const Exception& E)
{
    if (!dynamic_cast<const EFatalError*>(&E))
    {
        Application->ShowException(E);
        return;
    }
    MessageDlg(E.Message() + QStringLiteral("\r\n\r\nThe Application will now terminate!"), mtError, mbOK, 0);
    Application->Terminate();
}

void TfrmMain::cmpApplicationEventsIdle()
{
    if (g_pActiveDataList)
        g_pActiveDataList->ProcessIdle();
}

UStrings::ListStr TfrmMain::GetCallStatuses()
{
    return CallStatuses;
}

UStrings::ListStr TfrmMain::GetCountries()
{
    // A country list that cannot be read leaves the lists empty; nothing else depends on it.
    QFile file(UFiles::AppPath() + QStringLiteral("Countries.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return UStrings::ListStr();
    return UStrings::ListStr(DecodeText(file.readAll()));
}

void TfrmMain::ActivateDataView(char view)
{
    TfrmDataList* const views[] = {frmCallsList, frmItemList, frmCustomerList, frmServiceContractList,
                                   frmWorkerList};
    const auto index = static_cast<unsigned char>(view);
    if (index >= std::size(views) || !views[index])
        return;
    views[index]->BringToFront();
}

TDataSet* TfrmMain::GetDataSet(char index)
{
    if (!dmlGlobals)
        return nullptr;
    TDataSet* const tables[] = {dmlGlobals->tblCall,     dmlGlobals->tblCallComments,
                                dmlGlobals->tblCustomer, dmlGlobals->tblItem,
                                dmlGlobals->tblWorker,   dmlGlobals->tblServiceContract};
    const auto i = static_cast<unsigned char>(index);
    return i < std::size(tables) ? tables[i] : nullptr;
}

QString TfrmMain::GetTargetFileName(const QString& filter, const QString& defaultExtension)
{
    TSaveDialogRequest request;
    request.title = QStringLiteral("Choose target file");
    request.fileName = QStringLiteral("Exported data");
    request.filter = QtFileFilter(filter);
    request.defaultExt =
        defaultExtension.startsWith(QLatin1Char('.')) ? defaultExtension.mid(1) : defaultExtension;
    // Writing over a file the user did not mean to replace would lose it: the dialog asks first.
    request.confirmOverwrite = true;
    return DialogHost().SaveFileName(request);
}
