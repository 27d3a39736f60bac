#include "shell/FMain.h"

#include "core/Debugctrl.h"
#include "core/ErrorHandling.h"
#include "core/UAbstract.h"
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "exchange/FSMS.h"
#include "exchange/FSMSSettings.h"
#include "exchange/Wabdataexchange.h"
#include "platform/sys/Files.h"
#include "platform/sys/Help.h"
#include "platform/sys/Registry.h"
#include "platform/sys/ResourceLibrary.h"
#include "platform/sys/Shell.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/HtmlItemDelegate.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/ToolPanels.h"
#include "records/FBaseEditor.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "records/FCustomerEdtr.h"
#include "records/FCustomerList.h"
#include "records/FItemEditor.h"
#include "records/FItemList.h"
#include "records/FServiceContractEdtr.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerEdtr.h"
#include "records/FWorkerList.h"
#include "records/Picklists.h"
#include "exchange/FBackup.h"
#include "exchange/FRestore.h"
#include "shell/FAbout.h"
#include "shell/FGospel.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStringDecoder>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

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

// Text files are UTF-8; one that is not is read as Latin-1 rather than refused.
QString DecodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The images of the menu items, by index.
const char* const kMenuImages[] = {"new-user",   "new-customer", "new-call", "new-service-contract",
                                   "new-worker", "change-user",  "new-item", "cut",
                                   "copy",       "paste"};

// The editor global as a record editor; null while it is not one.
TfrmBaseEditor* RecordEditor(TForm* editor)
{
    return dynamic_cast<TfrmBaseEditor*>(editor);
}

TDBTableAccess* TableAccess(TDBTableAccess* (TdmlGlobals::*access)() const)
{
    return dmlGlobals ? (dmlGlobals->*access)() : nullptr;
}

// Whether a shortcut's receiver (a control, or an action a control owns) belongs to a window other than
// `main`.
bool OfAnotherWindow(const QObject* receiver, const QWidget* main)
{
    const QObject* owner = receiver;
    if (const auto* action = qobject_cast<const QAction*>(receiver))
        owner = action->parent();
    const auto* widget = qobject_cast<const QWidget*>(owner);
    return widget && widget->window() != main;
}

// A list window shown from the navigation or the Window menu fills the work area as at start, whatever
// the Window commands made of it.
void ShowListFilling(TForm* list)
{
    list->BringToFront();
    list->SetWindowState(wsMaximized);
}

// The current list, shown again as the navigation shows it when the Window commands left it minimised:
// the user sees the list, and the record, that a command acts on.
TfrmDataList* ShownCurrentList()
{
    TfrmDataList* list = g_pActiveDataList;
    if (list && list->WindowState() == wsMinimized)
        ShowListFilling(list);
    return list;
}

// The current list, shown; null, after telling the debug trace, when there is none.
TfrmDataList* CurrentDataList(const char* function)
{
    if (!g_pActiveDataList)
        DebugTrace(QStringLiteral("FMain"), QString::fromLatin1(function),
                   QStringLiteral("No Current Data List"));
    return ShownCurrentList();
}

void MakeFolder(const QString& folder)
{
    // A folder that cannot be made shows up later, when something is written into it.
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
}

// Why the folder could not be made, in plain words.
QString WhyNoFolder(const QString& folder)
{
    // The first missing folder on the way is where making it failed.
    QString missing = QDir::cleanPath(folder);
    while (!QFileInfo::exists(QFileInfo(missing).path()) && QFileInfo(missing).path() != missing)
        missing = QFileInfo(missing).path();
    if (QFileInfo::exists(missing))
        return QStringLiteral("A file of that name is in the way: %1").arg(QDir::toNativeSeparators(missing));
    if (!QFileInfo(QFileInfo(missing).path()).isDir())
        return QStringLiteral("A file is in the way: %1")
            .arg(QDir::toNativeSeparators(QFileInfo(missing).path()));
    if (::mkdir(QFile::encodeName(missing).constData(), 0755) == 0)
    {
        ::rmdir(QFile::encodeName(missing).constData());
        return QStringLiteral("It could not be made.");
    }
    return QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
}

} // namespace

const QString TfrmMain::kProgramKey = QStringLiteral("\\Software\\Marrowgate\\Brenwick\\1.x");
const QString TfrmMain::kOldDatabaseToldValue = QStringLiteral("OldDatabaseFolderTold");
const QString TfrmMain::kWindowLayoutKey = LayoutKey(kGuiLayoutKey, QStringLiteral("frmMain"));
const QString TfrmMain::kToolbarLayoutKey = QStringLiteral("Software\\Tarnquist\\Brenwick\\GUI\\DockTop");
const QString TfrmMain::kToolboxLayoutKey =
    LayoutKey(kGuiLayoutKey, QStringLiteral("frmMain"), QStringLiteral("cmpToolbox"));

TProgressBtn::TProgressBtn(QPushButton* button, UAbstract::IProgress* progress)
    : m_pButton(button), m_pProgress(progress)
{
    if (m_pButton)
        m_click = QObject::connect(m_pButton, &QPushButton::clicked, [this] { Click(); });
}

TProgressBtn::~TProgressBtn()
{
    QObject::disconnect(m_click);
}

void TProgressBtn::Click()
{
    if (m_pProgress)
        m_pProgress->Cancel();
}

TfrmMain::TfrmMain(QObject* owner) : TForm(owner)
{
    // The images and pictures are built into the program's library.
    Q_INIT_RESOURCE(Brenwick);
    setObjectName(QStringLiteral("frmMain"));
    frmMainWindow = new QMainWindow(this);
    // A main window is a window of its own unless told to be a part of this form.
    frmMainWindow->setWindowFlags(Qt::Widget);
    Ui::frmMain::setupUi(frmMainWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmMainWindow);
    SetCaption(frmMainWindow->windowTitle());
    resize(frmMainWindow->size());
    SetPosition(poScreenCenter);
    PlaceMainWindow();
    SetFormStyle(fsMDIForm);
    // Hints go to the buttons' tooltips only; the status bar keeps its own texts.
    frmMainWindow->installEventFilter(this);
    BuildNavigation();
    BuildStatusBar();
    BuildImages();
    BuildActions();
    BuildMenus();
    BuildToolbars();
    SetHelpContexts();
    if (Application)
    {
        Application->OnException = [this](const Exception& E) { cmpApplicationEventsException(E); };
        Application->OnIdle = [this] { cmpApplicationEventsIdle(); };
    }
    OnShow = [this] { FormShow(); };
    // The program does not end while an export or import runs: its Cancel button stops it first.
    OnCloseQuery = [this](bool& canClose) { canClose = !m_busy; };

    g_pProgramSettings = this;
    g_pDataView = this;
    MakeFolder(UFiles::BackupPath());
    ProgramHelp().SetFolder(UFiles::AppPath() + QStringLiteral("help/"));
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
    // The toolbars' layout and the window's place are saved while the window still stands.
    m_dockTop.reset();
    SaveWindowGeometry(kWindowLayoutKey, *this);
}

void TfrmMain::PlaceMainWindow()
{
    // As the user left it; the first time, as designed where the screen has room, otherwise most of the
    // screen, centred.
    const bool restored = RestoreWindowGeometry(kWindowLayoutKey, *this);
    if (restored)
        SetPosition(poDesigned);
    const QScreen* target = screen();
    if (!target)
        return;
    const QRect screenArea = target->availableGeometry();
    // Room for the window manager's frame and title bar.
    const QMargins frame(8, 40, 8, 8);
    const QSize room = screenArea.size().shrunkBy(frame);
    if (restored)
    {
        // Left on a larger screen, or on one since taken away, the window comes back whole on this one.
        if (!isMaximized() && !isFullScreen() && !screenArea.contains(geometry()))
        {
            const QRect inside = screenArea.marginsRemoved(frame);
            QRect place(geometry().topLeft(), size().boundedTo(room));
            place.moveLeft(qBound(inside.left(), place.left(), inside.right() + 1 - place.width()));
            place.moveTop(qBound(inside.top(), place.top(), inside.bottom() + 1 - place.height()));
            setGeometry(place);
        }
        return;
    }
    const QSize available = screenArea.size();
    QSize size = this->size().boundedTo(room);
    if (available.width() >= 1600 && available.height() >= 1000)
        size = (available * 0.8).boundedTo(room);
    resize(size);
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
    tvNavigation->viewport()->installEventFilter(this);
    // The keyboard runs the selected node with Enter or Space, as a click does; moving through the tree
    // with the arrows runs nothing, so no picker opens on the way.
    tvNavigation->setFocusPolicy(Qt::StrongFocus);
    tvNavigation->installEventFilter(this);
    toolpanelNavigation = new TToolPanel(QStringLiteral("Navigation"));
    toolpanelNavigation->setObjectName(QStringLiteral("toolpanelNavigation"));
    toolpanelNavigation->AddPanel(tvNavigation);
    cmpToolbox->SetEdge(TToolPanelEdge::Left);
    cmpToolbox->AddToolPanel(toolpanelNavigation);
    cmpToolbox->SetPanelSize(180);
    cmpToolbox->SetOpen(true);
    cmpToolbox->SetLayoutKey(kToolboxLayoutKey);
    cmpToolbox->LoadLayout();
}

void TfrmMain::BuildStatusBar()
{
    // While an export or import runs, its Cancel button stands over the fourth panel: the button is as
    // wide as its caption needs with room either side, and the panel as wide as the button, which then
    // covers none of the status text beside it.
    const QFontMetrics metrics(btnSBCancel->font());
    const int caption = metrics.horizontalAdvance(QString(btnSBCancel->text()).remove(QLatin1Char('&')));
    btnSBCancel->resize(qMax(44, caption + 2 * metrics.averageCharWidth()), qMax(17, metrics.height() + 2));
    sbMain->AddPanel(psCapsLock, 28);
    sbMain->AddPanel(psNumLock, 34, QStringLiteral("NUM"));
    sbMain->AddPanel(psProgress, 120);
    sbMain->AddPanel(psEllipsisText, qMax(50, btnSBCancel->width() + 4));
    sbMain->AddPanel(psText, 50);

    // While another program holds table files the status bar says so, until they are free.
    const auto heldStatus = std::make_shared<QString>();
    Connect(&TLockWatch::Instance(), &TLockWatch::Held, this,
            [this, heldStatus](const QStringList& files)
            {
                QStringList names;
                for (const QString& file : files)
                    names << QFileInfo(file).fileName();
                const QString last = names.takeLast();
                const bool one = names.isEmpty();
                *heldStatus =
                    (one ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
                    (one ? QStringLiteral(" is in use by another program; the program carries on "
                                          "with it once it is free.")
                         : QStringLiteral(" are in use by another program; the program carries on "
                                          "with them once they are free."));
                SetStatusText(*heldStatus);
            });
    Connect(&TLockWatch::Instance(), &TLockWatch::Released, this,
            [this, heldStatus]
            {
                if (sbMain->PanelText(4) == *heldStatus)
                    SetStatusText(QString());
                heldStatus->clear();
            });
}

void TfrmMain::BuildImages()
{
    imglMenu = new TImageList(this);
    for (const char* name : kMenuImages)
        imglMenu->Add(QIcon(QStringLiteral(":/icons/menu/%1.png").arg(QLatin1String(name))));
}

TAction* TfrmMain::MakeAction(const QString& name, const QString& category, const QString& caption,
                              void (TfrmMain::*execute)(TAction*), void (TfrmMain::*update)(TAction*))
{
    auto* action = actmActions->Add(new TAction(caption, this), name);
    action->SetCategory(category);
    if (execute)
        action->OnExecute = [this, execute](TAction* sender) { (this->*execute)(sender); };
    if (update)
        action->OnUpdate = [this, update](TAction* sender) { (this->*update)(sender); };
    return action;
}

void TfrmMain::BuildActions()
{
    actmActions = new TActionList(this);
    actmActions->SetImages(imglMenu);
    const QString New = QStringLiteral("New");
    const QString DataList = QStringLiteral("DataList");
    const QString File = QStringLiteral("File");
    const QString Help = QStringLiteral("Help");
    const QString SMS = QStringLiteral("SMS");

    actNewCall = MakeAction("actNewCall", New, "&Call", &TfrmMain::actNewCallExecute);
    actNewCustomer = MakeAction("actNewCustomer", New, "Cus&tomer", &TfrmMain::actNewCustomerExecute);
    actNewItem = MakeAction("actNewItem", New, "&Item", &TfrmMain::actNewItemExecute);
    actNewServiceContract = MakeAction("actNewServiceContract", New, "&Service Contract",
                                       &TfrmMain::actNewServiceContractExecute);
    actNewWorker = MakeAction("actNewWorker", New, "&Worker", &TfrmMain::actNewWorkerExecute);
    actNewUser = MakeAction("actNewUser", New, "New User", &TfrmMain::actNewUserExecute);
    actChangeUser = MakeAction("actChangeUser", QString(), "Change User");
    actViewCompanyInfo = MakeAction("actViewCompanyInfo", QStringLiteral("View"), "Company Info");
    actExport = MakeAction("actExport", DataList, "Export");
    actAddNewRec = MakeAction("actAddNewRec", DataList, "&Add New Record", &TfrmMain::actAddNewRecExecute,
                              &TfrmMain::actAddNewRecUpdate);
    actEditCurrentRec = MakeAction("actEditCurrentRec", DataList, "&Edit Record",
                                   &TfrmMain::actEditCurrentRecExecute, &TfrmMain::actEditCurrentRecUpdate);
    actDeleteCurrentRec =
        MakeAction("actDeleteCurrentRec", DataList, "&Delete Record", &TfrmMain::actDeleteCurrentRecExecute,
                   &TfrmMain::actDeleteCurrentRecUpdate);
    actPrint =
        MakeAction("actPrint", DataList, "&Print", &TfrmMain::actPrintExecute, &TfrmMain::actPrintUpdate);
    actPrinterSetup =
        MakeAction("actPrinterSetup", File, "Printer Set&up", &TfrmMain::actPrinterSetupExecute);
    actQuit = MakeAction("actQuit", File, "E&xit", &TfrmMain::actQuitExecute);
    actImportWAB = MakeAction("actImportWAB", File, "&Outlook Contacts", &TfrmMain::actImportWABExecute);
    actExportToXML = MakeAction("actExportToXML", File, "&XML", &TfrmMain::actExportToXMLExecute);
    actHelpContents = MakeAction("actHelpContents", Help, "&Contents", &TfrmMain::actHelpContentsExecute);
    actHelpIndex = MakeAction("actHelpIndex", Help, "&Index", &TfrmMain::actHelpIndexExecute);
    actAbout = MakeAction("actAbout", Help, "&About", &TfrmMain::actAboutExecute);
    actAboutLife = MakeAction("actAboutLife", Help, "About &Life", &TfrmMain::actAboutLifeExecute);
    actViewNavigationPanel =
        MakeAction("actViewNavigationPanel", QStringLiteral("View"), "Navigation Panel",
                   &TfrmMain::actViewNavigationPanelExecute, &TfrmMain::actViewNavigationPanelUpdate);
    actSMSSend = MakeAction("actSMSSend", SMS, "Send", &TfrmMain::actSMSSendExecute);
    actSMSStatus = MakeAction("actSMSStatus", SMS, "Status", &TfrmMain::actSMSStatusExecute);
    actSMSSettings = MakeAction("actSMSSettings", SMS, "Settings", &TfrmMain::actSMSSettingsExecute);

    actNewCall->SetHint(QStringLiteral("Add a new Call"));
    actNewCustomer->SetHint(QStringLiteral("Add a new Customer"));
    actNewItem->SetHint(QStringLiteral("Add a new Item"));
    actNewServiceContract->SetHint(QStringLiteral("Add a new Service Contract"));
    actNewWorker->SetHint(QStringLiteral("Add a new Worker"));
    actNewUser->SetHint(QStringLiteral("Add a new User"));
    actExport->SetHint(QStringLiteral("Export the selection"));
    actAddNewRec->SetHint(QStringLiteral("Add a new record"));
    actEditCurrentRec->SetHint(QStringLiteral("Edit the selected record"));
    actDeleteCurrentRec->SetHint(QStringLiteral("Delete the selected record"));
    actPrint->SetHint(QStringLiteral("Print the selection"));

    actAddNewRec->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actEditCurrentRec->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actDeleteCurrentRec->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_D));
    actPrint->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actHelpContents->SetShortCut(QKeySequence(Qt::Key_F1));
    // The desktop's usual keys beside the program's own: Ctrl+N adds to the current list as Ctrl+Insert
    // does, Del in a list's grid deletes as Ctrl+D does, Ctrl+Q ends the program.
    actAddNewRec->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)});
    actAddNewRec->SetShortCutText(QStringLiteral("Ctrl+Ins, Ctrl+N"));
    actDeleteCurrentRec->SetShortCutText(QStringLiteral("Ctrl+D, Del"));
    actQuit->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actSearch =
        MakeAction("actSearch", DataList, "&Search", &TfrmMain::actSearchExecute, &TfrmMain::actSearchUpdate);
    actSearch->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // F6 and Ctrl+Tab go round the navigation tree, the list's Search box and its grid; with Shift, back.
    actNextPane =
        MakeAction("actNextPane", QStringLiteral("View"), "Next Pane", &TfrmMain::actNextPaneExecute);
    actNextPane->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    actPreviousPane = MakeAction("actPreviousPane", QStringLiteral("View"), "Previous Pane",
                                 &TfrmMain::actPreviousPaneExecute);
    actPreviousPane->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F6),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});

    actPrinterSetup->SetVisible(false);
    actViewNavigationPanel->SetAutoCheck(true);
    actViewNavigationPanel->SetChecked(true);

    const auto edit =
        [this](const char* name, const char* caption, const char* hint, Qt::Key key, TEditAction::Kind kind)
    {
        auto* action = actmActions->Add(new TEditAction(QString::fromUtf8(caption), this, kind),
                                        QString::fromLatin1(name));
        action->SetCategory(QStringLiteral("Edit"));
        action->SetHint(QString::fromUtf8(hint));
        // Only Ctrl and the letter: Ctrl+Insert belongs to the add command here.
        action->SetShortCut(QKeySequence(Qt::CTRL | key));
        return action;
    };
    actCut = edit("actCut", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", Qt::Key_X,
                  TEditAction::Cut);
    actCopy = edit("actCopy", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", Qt::Key_C,
                   TEditAction::Copy);
    actPaste = edit("actPaste", "&Paste", "Paste|Inserts Clipboard contents", Qt::Key_V, TEditAction::Paste);

    const auto window =
        [this](const char* name, const char* caption, const char* hint, TWindowAction::Kind kind)
    {
        auto* action = actmActions->Add(new TWindowAction(QString::fromUtf8(caption), this, kind, mdiClient),
                                        QString::fromLatin1(name));
        action->SetCategory(QStringLiteral("Window"));
        action->SetHint(QString::fromUtf8(hint));
        return action;
    };
    actTileHorizontal =
        window("actTileHorizontal", "Tile &Horizontally", "Tile Horizontal", TWindowAction::TileHorizontal);
    actTileVertical =
        window("actTileVertical", "&Tile Vertically", "Tile Vertical", TWindowAction::TileVertical);
    actCascade = window("actCascade", "&Cascade", "Cascade", TWindowAction::Cascade);
    actMinimizeAll = window("actMinimizeAll", "&Minimize All", "Minimize All", TWindowAction::MinimizeAll);
    actArrange = window("actArrange", "&Arrange", "", TWindowAction::Arrange);

    const std::pair<TAction*, int> images[] = {
        {actNewUser, 0},   {actNewCustomer, 1},  {actNewCall, 2}, {actNewServiceContract, 3},
        {actNewWorker, 4}, {actChangeUser, 5},   {actNewItem, 6}, {actTileHorizontal, 7},
        {actCut, 7},       {actTileVertical, 8}, {actCopy, 8},    {actPaste, 9}};
    for (const auto& [action, index] : images)
        action->SetImageIndex(index);
}

void TfrmMain::BuildMenus()
{
    mnuFile = AddMainMenu(this, QStringLiteral("mnuFile"), QStringLiteral("&File"), 0);
    QMenu* miNew = AddSubMenu(mnuFile, QStringLiteral("miNew"), QStringLiteral("&New"));
    miNew->addActions({actNewCall, actNewCustomer, actNewItem, actNewServiceContract, actNewWorker});
    mnuFile->addSeparator();
    mnuFile->addActions({actPrint, actPrinterSetup});
    mnuFile->addSeparator();
    mnuFile->addSeparator();
    mnuFile->addAction(actQuit);

    mnuEdit = AddMainMenu(this, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"), 0);
    mnuEdit->addActions({actCut, actCopy, actPaste});
    mnuEdit->addSeparator();
    mnuEdit->addActions({actEditCurrentRec, actDeleteCurrentRec, actAddNewRec});
    mnuEdit->addSeparator();
    miRefresh = AddMenuItem(mnuEdit, QStringLiteral("miRefresh"), QStringLiteral("&Refresh Data"));
    miRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    mnuEdit->addAction(actSearch);
    Connect(miRefresh, &QAction::triggered, this, &TfrmMain::miRefreshClick);

    SMS1 = AddMainMenu(this, QStringLiteral("SMS1"), QStringLiteral("&SMS"), 2);
    SMS1->addAction(actSMSSend);
    SMS1->addSeparator();
    SMS1->addActions({actSMSStatus, actSMSSettings});
    SMS1->menuAction()->setVisible(false);

    mnuView = AddMainMenu(this, QStringLiteral("mnuView"), QStringLiteral("&View"), 2);
    AddMenuItem(mnuView, QStringLiteral("miCompanyInfo"), QStringLiteral("Company Info"));
    mnuView->addSeparator();
    QMenu* toolbars = AddSubMenu(mnuView, QStringLiteral("miToolbars"), QStringLiteral("Toolbars"));
    for (const char* caption : {"New Items", "Standard"})
    {
        QAction* item = toolbars->addAction(QString::fromUtf8(caption));
        item->setCheckable(true);
        item->setChecked(true);
    }
    toolbars->addSeparator();
    toolbars->addAction(QStringLiteral("Show All"));
    toolbars->addAction(QStringLiteral("Hide All"));
    mnuView->addSeparator();
    AddMenuItem(mnuView, QStringLiteral("miSettings"), QStringLiteral("Settings"));
    mnuView->menuAction()->setVisible(false);

    mnuTools = AddMainMenu(this, QStringLiteral("mnuTools"), QStringLiteral("&Tools"), 2);
    QMenu* database = AddSubMenu(mnuTools, QStringLiteral("miDatabase"), QStringLiteral("&Database"));
    miDBBackup = AddMenuItem(database, QStringLiteral("miDBBackup"), QStringLiteral("&Backup"));
    miDBRestore = AddMenuItem(database, QStringLiteral("miDBRestore"), QStringLiteral("&Restore"));
    database->addSeparator();
    Clear1 = AddMenuItem(database, QStringLiteral("Clear1"), QStringLiteral("&Clear all data"));
    miFix = AddMenuItem(database, QStringLiteral("miFix"), QStringLiteral("Remove &inconsistent data"));
    Connect(miDBBackup, &QAction::triggered, this, [this] { miDBBackupClick(); });
    Connect(miDBRestore, &QAction::triggered, this, [this] { miDBRestoreClick(); });
    Connect(Clear1, &QAction::triggered, this, [this] { Clear1Click(); });
    Connect(miFix, &QAction::triggered, this, [this] { miFixClick(); });
    database->addSeparator();
    AddSubMenu(database, QStringLiteral("miImport"), QStringLiteral("I&mport"))->addAction(actImportWAB);
    AddSubMenu(database, QStringLiteral("miExport"), QStringLiteral("&Export"))->addAction(actExportToXML);

    mnuWindow = AddMainMenu(this, QStringLiteral("mnuWindow"), QStringLiteral("&Window"), 2);
    mnuWindow->addActions({actTileHorizontal, actTileVertical, actCascade, actMinimizeAll});
    mnuWindow->addSeparator();
    cmpWindowMenu = new TWindowMenu(mnuWindow, mdiClient);
    cmpWindowMenu->OnChoose = [](QMdiSubWindow* child)
    {
        if (auto* list = qobject_cast<TForm*>(child->widget()))
            ShowListFilling(list);
    };

    mnuHelp = AddMainMenu(this, QStringLiteral("mnuHelp"), QStringLiteral("&Help"), 2);
    mnuHelp->addActions({actHelpContents, actHelpIndex});
    miWhatsThis = AddMenuItem(mnuHelp, QStringLiteral("miWhatsThis"), QStringLiteral("&What's This?"));
    miWhatsThis->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    Connect(miWhatsThis, &QAction::triggered, this, [] { TWhatsThis::EnterMode(); });
    mnuHelp->addSeparator();
    mnuHelp->addActions({actAbout, actAboutLife});
    cmpWhatsThis = new TWhatsThis(this);

    for (QMenu* menu : FormMainMenu(this))
        TAction::UpdateBeforeShow(menu);
    cmpMenuMerger = new TMenuMerger(mnuMain, this, mdiClient);
}

void TfrmMain::BuildToolbars()
{
    const auto glyph = [](const char* name)
    { return QIcon(QStringLiteral(":/icons/toolbar/%1.png").arg(QLatin1String(name))); };
    btnNew = AddToolButton(tlbListFunctions, actAddNewRec, QStringLiteral("btnNew"), 34, glyph("add-record"));
    btnEdit = AddToolButton(tlbListFunctions, actEditCurrentRec, QStringLiteral("btnEdit"), 34,
                            glyph("edit-record"));
    btnDelete = AddToolButton(tlbListFunctions, actDeleteCurrentRec, QStringLiteral("btnDelete"), 34,
                              glyph("delete-record"));
    btnPrint = AddToolButton(tlbListFunctions, actPrint, QStringLiteral("btnPrint"), 34, glyph("print"));
    SetShowHint(btnPrint, false);
    btnExport =
        AddToolButton(tlbListFunctions, actExport, QStringLiteral("btnExport"), 34, glyph("export"), false);
    btnNewCall = AddToolButton(tlbNew, actNewCall, QStringLiteral("btnNewCall"), 34, glyph("new-call"));
    btnNewCustomer =
        AddToolButton(tlbNew, actNewCustomer, QStringLiteral("btnNewCustomer"), 34, glyph("new-customer"));
    btnNewItem = AddToolButton(tlbNew, actNewItem, QStringLiteral("btnNewItem"), 32, glyph("new-item"));
    btnNewServiceContract =
        AddToolButton(tlbNew, actNewServiceContract, QStringLiteral("btnNewServiceContract"), 34,
                      glyph("new-service-contract"));
    btnNewWorker =
        AddToolButton(tlbNew, actNewWorker, QStringLiteral("btnNewWorker"), 34, glyph("new-worker"));

    m_dockTop = std::make_unique<TDockPanel>(frmMainWindow, Qt::TopToolBarArea, QStringLiteral("cmpDockTop"));
    cmpDockTop = m_dockTop.get();
    cmpDockTop->AddToolBar(tlbListFunctions);
    cmpDockTop->AddToolBar(tlbNew);
    cmpDockTop->SetLayoutKey(kToolbarLayoutKey);
    cmpDockTop->LoadLayout();
    // A right click on the toolbars asks What's This, like anywhere else in the window; it offers no menu
    // to hide them.
    frmMainWindow->setContextMenuPolicy(Qt::NoContextMenu);
}

void TfrmMain::SetHelpContexts()
{
    // The dock is the frame's own space around the toolbars; the menu bar and the client area belong to the
    // form.
    const std::pair<QWidget*, int> contexts[] = {
        {this, 1},       {frmMainWindow, 23},      {mnuMain, 1}, {centralWidget, 1}, {tvNavigation, 2},
        {cmpToolbox, 3}, {toolpanelNavigation, 3}, {sbMain, 11}, {tlbNew, 12},       {tlbListFunctions, 18}};
    for (const auto& [widget, context] : contexts)
        SetHelpContext(widget, context);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // While an export or import runs, no shortcut runs a command; the letter of its Cancel button still
    // presses it, and a dialog the operation opens (the file to write, a question) keeps its own keys.
    if (m_busy && event->type() == QEvent::Shortcut && watched != btnSBCancel &&
        !OfAnotherWindow(watched, frmMainWindow->window()))
        return true;
    if (watched == frmMainWindow && event->type() == QEvent::StatusTip)
        return true;
    // Any click on the tree, also one beside the nodes, runs the node selected at that moment.
    if (watched == tvNavigation->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Guarded([this] { tvNavigationClick(); });
    if (watched == tvNavigation && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space))
        {
            Guarded([this] { tvNavigationClick(); });
            return true;
        }
        // Tab goes on into the list in front, not into one of those behind it.
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        const bool tab = key->key() == Qt::Key_Tab || back;
        const QList<QWidget*> stops = g_pActiveDataList ? TabStops(g_pActiveDataList) : QList<QWidget*>();
        if (tab && !(key->modifiers() & Qt::ControlModifier) && !stops.isEmpty())
        {
            (back ? stops.last() : stops.first())
                ->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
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
    // A start-up that cannot go on says so on its own, without an empty main window behind its message.
    auto hideOnFailure = qScopeGuard([this] { QWidget::hide(); });

    TellOfDatabaseBesideProgram(UFiles::AppPath() + QStringLiteral("database"),
                                UFiles::DataPath() + QStringLiteral("database"));
    const QString databaseFolder = UFiles::DataPath() + QStringLiteral("database");
    MakeFolder(databaseFolder);
    if (!DirectoryExists(databaseFolder))
        throw EFatalError(QStringLiteral("The database folder could not be created:\r\n%1\r\n\r\n%2")
                              .arg(QDir::toNativeSeparators(databaseFolder), WhyNoFolder(databaseFolder)));
    dmlGlobals->LockDatabase();
    // Before any table is made: a restore cut short must find the folder as it left it.
    QString recovered;
    try
    {
        recovered = dmlGlobals->RecoverUnfinishedWork();
    }
    catch (const Exception& e)
    {
        throw EFatalError(e.Message());
    }
    if (!recovered.isEmpty())
        ShowInfo("%s", qUtf8Printable(recovered));
    const QString prepared = dmlGlobals->CreateMissingTables(ShowIndexProgress());
    if (frmAbout)
        frmAbout->ShowProgress(QString());
    if (!prepared.isEmpty())
        SetStatusText(prepared);
    dmlGlobals->SetDatabaseActive(true);
    hideOnFailure.dismiss();

    frmCallsList->BringToFront();
    frmCallsList->SetTitle(QStringLiteral("All Calls"));
    tvNavigation->expandAll();
    tvNavigation->setCurrentItem(tvNavigation->topLevelItem(0));
    // Said once, over the calls list it concerns rather than over the splash.
    const QString readOnly = dmlGlobals->ReadOnlyNotice();
    if (!readOnly.isEmpty())
    {
        if (frmAbout)
            frmAbout->Hide();
        MessageDlg(readOnly, mtWarning, mbOK, 0);
    }
}

void TfrmMain::TellOfDatabaseBesideProgram(const QString& oldFolder, const QString& newFolder)
{
    // Earlier versions kept the database beside the program. It is not moved behind the user's back: the
    // program says once where it is, and the user decides (a restore from a backup brings its data over).
    if (QFileInfo(oldFolder).canonicalFilePath() == QFileInfo(newFolder).canonicalFilePath())
        return;
    if (QDir(oldFolder).entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty())
        return;
    TRegistry registry;
    if (!registry.OpenKey(kProgramKey, true) || registry.ReadBool(kOldDatabaseToldValue))
        return;
    ShowInfo("A database was found beside the program, in %s.\r\n\r\nBrenwick now keeps its data in %s; the "
             "old database has been left where it is and is not used.",
             qUtf8Printable(QDir::toNativeSeparators(oldFolder)),
             qUtf8Printable(QDir::toNativeSeparators(newFolder)));
    registry.WriteBool(kOldDatabaseToldValue, true);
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

// The splash says which index is being made and how far it has come. The start-up has not reached the
// message loop yet: without letting the window system's events in, the main window stays unpainted,
// black, until every index is made. Within one index the splash is painted a few times a second, not at
// every per cent.
std::function<void(const TIndexProgress&)> TfrmMain::ShowIndexProgress()
{
    return [sincePainted = QElapsedTimer()](const TIndexProgress& progress) mutable
    {
        if (progress.Percent > 0 && sincePainted.isValid() && sincePainted.elapsed() < 100)
            return;
        sincePainted.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (frmAbout)
            frmAbout->ShowProgress(progress.Text());
    };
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
    // A country list that cannot be read leaves the lists empty; nothing else depends on it. The list of
    // the world's countries is a few kilobytes: a file far beyond that is not one, and loading it would
    // stall the editor, so it is refused before it is read (and said once).
    constexpr qint64 kCountriesSizeLimit = 1024 * 1024;
    const QString path = UFiles::AppPath() + QStringLiteral("Countries.dat");
    QByteArray bytes;
    const TLimitedRead read = ReadLimitedFile(path, kCountriesSizeLimit, bytes);
    if (read == TLimitedRead::TooLarge && !m_countriesRefused)
    {
        m_countriesRefused = true;
        MessageDlg(
            QStringLiteral("The country list '%1' is far too large to be one (%2), so it was not read. "
                           "The country lists stay empty.")
                .arg(QDir::toNativeSeparators(path), FileSizeText(QFileInfo(path).size())),
            mtWarning, mbOK, 0);
    }
    if (read != TLimitedRead::Read)
        return UStrings::ListStr();
    return UStrings::ListStr(DecodeText(bytes));
}

void TfrmMain::ActivateDataView(char view)
{
    TfrmDataList* const views[] = {frmCallsList, frmItemList, frmCustomerList, frmServiceContractList,
                                   frmWorkerList};
    const auto index = static_cast<unsigned char>(view);
    if (index >= std::size(views) || !views[index])
        return;
    ShowListFilling(views[index]);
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
    // The export asks while its hourglass stands; choosing a file needs the ordinary pointer.
    const TCursorGuard arrow(crDefault);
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

// --- Commands ------------------------------------------------------------------------------------------

bool TfrmMain::ExecEditor(TfrmBaseEditor* editor, bool newRecord)
{
    if (!editor)
    {
        DebugTrace(QStringLiteral("FMain"), QStringLiteral("TfrmMain::ExecEditor"),
                   QStringLiteral("Null Editor Specified"));
        return false;
    }
    editor->SetEditMode(!newRecord);
    return editor->Execute();
}

void TfrmMain::NewRecord(TfrmBaseEditor* editor, TDBTableAccess* tableAccess)
{
    const bool stored = ExecEditor(editor, true);
    // Apply stores the record too, so a dialog cancelled after an Apply still added one.
    if (!editor || !(stored || editor->Applied) || !tableAccess)
        return;
    // Lets the closed dialog be painted away before the list is read again.
    Application->ProcessMessages();
    tableAccess->RefreshView();
}

void TfrmMain::actNewCallExecute(TAction*)
{
    NewRecord(RecordEditor(frmCallEdtr), TableAccess(&TdmlGlobals::GetCallTableAccess));
    if (frmCallsList && frmCallsList->dbcGrid)
        frmCallsList->dbcGrid->viewport()->update();
}

void TfrmMain::actNewCustomerExecute(TAction*)
{
    NewRecord(RecordEditor(frmCustomerEdtr), TableAccess(&TdmlGlobals::GetCustomerTableAccess));
}

void TfrmMain::actNewItemExecute(TAction*)
{
    NewRecord(RecordEditor(frmItemEdtr), TableAccess(&TdmlGlobals::GetItemTableAccess));
}

void TfrmMain::actNewServiceContractExecute(TAction*)
{
    NewRecord(RecordEditor(frmServiceContractEdtr), TableAccess(&TdmlGlobals::GetServiceContractTableAccess));
}

void TfrmMain::actNewWorkerExecute(TAction*)
{
    NewRecord(RecordEditor(frmWorkerEdtr), TableAccess(&TdmlGlobals::GetWorkerTableAccess));
}

void TfrmMain::actNewUserExecute(TAction*) {}

void TfrmMain::actAddNewRecExecute(TAction* Sender)
{
    TfrmDataList* list = CurrentDataList("TfrmMain::actAddNewRecExecute");
    if (!list)
        return;
    // The Ctrl of the command's own shortcut does not ask for a typed call number.
    std::optional<TdmlGlobals::SuppressManualNumbering> byShortCut;
    if (Sender && Sender->InShortCut() && dmlGlobals)
        byShortCut.emplace(*dmlGlobals);
    list->AppendRecord();
}

void TfrmMain::actAddNewRecUpdate(TAction* Sender)
{
    Sender->SetEnabled(g_pActiveDataList != nullptr);
}

void TfrmMain::actEditCurrentRecExecute(TAction*)
{
    TfrmDataList* list = CurrentDataList("TfrmMain::actEditCurrentRecExecute");
    if (!list)
        return;
    list->EditCurrentRecord();
}

void TfrmMain::actEditCurrentRecUpdate(TAction* Sender)
{
    Sender->SetEnabled(g_pActiveDataList && g_pActiveDataList->CanEdit());
}

void TfrmMain::actDeleteCurrentRecExecute(TAction*)
{
    TfrmDataList* list = CurrentDataList("TfrmMain::actDeleteCurrentRecExecute");
    if (!list)
        return;
    list->DeleteCurrentRecord();
}

void TfrmMain::actDeleteCurrentRecUpdate(TAction* Sender)
{
    Sender->SetEnabled(g_pActiveDataList && g_pActiveDataList->CanDelete());
}

void TfrmMain::actPrintExecute(TAction*)
{
    if (TfrmDataList* list = ShownCurrentList())
        list->PrintCurrentRecord();
}

void TfrmMain::actPrintUpdate(TAction* Sender)
{
    Sender->SetEnabled(g_pActiveDataList && g_pActiveDataList->CanPrint());
}

void TfrmMain::actSearchExecute(TAction*)
{
    TfrmDataList* list = ShownCurrentList();
    if (!list)
        return;
    list->edtSearch->setFocus(Qt::ShortcutFocusReason);
    list->edtSearch->edit()->selectAll();
}

void TfrmMain::actSearchUpdate(TAction* Sender)
{
    Sender->SetEnabled(g_pActiveDataList != nullptr);
}

QList<QWidget*> TfrmMain::Panes() const
{
    QList<QWidget*> panes{tvNavigation};
    if (g_pActiveDataList)
        panes << g_pActiveDataList->edtSearch->edit() << g_pActiveDataList->dbcGrid;
    return panes;
}

void TfrmMain::MovePane(int step)
{
    const QList<QWidget*> panes = Panes();
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < panes.size() && at < 0; ++i)
    {
        if (focus && (focus == panes.at(i) || panes.at(i)->isAncestorOf(focus)))
            at = i;
    }
    // From anywhere else the way starts at the tree (forward) or the grid (back).
    const qsizetype count = panes.size();
    const qsizetype next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    // A closed navigation panel opens to take the focus.
    if (panes.at(next) == tvNavigation && !tvNavigation->isVisible())
    {
        cmpToolbox->SetPanelVisible(toolpanelNavigation, true);
        cmpToolbox->SetActivePanel(toolpanelNavigation);
        cmpToolbox->SetOpen(true);
    }
    panes.at(next)->setFocus(Qt::TabFocusReason);
}

void TfrmMain::actNextPaneExecute(TAction*)
{
    MovePane(1);
}

void TfrmMain::actPreviousPaneExecute(TAction*)
{
    MovePane(-1);
}

void TfrmMain::actPrinterSetupExecute(TAction*)
{
    DialogHost().PrinterSetup();
}

void TfrmMain::actQuitExecute(TAction*)
{
    Close();
}

void TfrmMain::actHelpContentsExecute(TAction*)
{
    HelpService().ShowContents();
}

void TfrmMain::actHelpIndexExecute(TAction*)
{
    HelpService().KeywordLookup(QString());
}

void TfrmMain::actAboutExecute(TAction*)
{
    const std::unique_ptr<TfrmAbout> about = std::make_unique<TfrmAbout>(this);
    about->ShowModal();
}

void TfrmMain::actAboutLifeExecute(TAction*)
{
    const std::unique_ptr<TfrmGospel> gospel = std::make_unique<TfrmGospel>(this);
    gospel->ShowModal();
    // Whatever the answer, the page opens; a page that cannot be opened is no reason for a message.
    Shell().OpenUrl(LifePageUrl());
}

void TfrmMain::actSMSSendExecute(TAction*)
{
    // What was typed goes with the dialog: nothing is sent.
    const std::unique_ptr<TfrmSMS> dialog = std::make_unique<TfrmSMS>(this);
    dialog->ShowModal();
}

void TfrmMain::actSMSStatusExecute(TAction*)
{
    ShowSMSStatus(this);
}

void TfrmMain::actSMSSettingsExecute(TAction*)
{
    EditSMSSettings();
}

QUrl TfrmMain::LifePageUrl()
{
    return QUrl::fromLocalFile(UFiles::AppPath() + QStringLiteral("help/life.html"));
}

void TfrmMain::actViewNavigationPanelExecute(TAction* Sender)
{
    cmpToolbox->SetPanelVisible(toolpanelNavigation, Sender->Checked());
}

void TfrmMain::actViewNavigationPanelUpdate(TAction* Sender)
{
    Sender->SetChecked(cmpToolbox->PanelVisible(toolpanelNavigation));
}

void TfrmMain::miDBBackupClick()
{
    const auto dialog = std::make_unique<TfrmBackup>(this);
    dialog->ShowModal();
}

void TfrmMain::miDBRestoreClick()
{
    const auto dialog = std::make_unique<TfrmRestore>(this);
    dialog->ShowModal();
}

void TfrmMain::Clear1Click()
{
    if (MessageDlg(QStringLiteral("ALL DATA WILL BE LOST!\n\nAre you sure you want to proceed?"), mtWarning,
                   mbYes | mbNo, 0, mbNo) != mrYes)
        return;
    if (dmlGlobals)
        dmlGlobals->ClearDatabase();
}

void TfrmMain::miFixClick()
{
    if (!dmlGlobals)
        return;
    TCursorGuard hourglass;
    dmlGlobals->RemoveInconsistentData();
    dmlGlobals->SetDatabaseActive(false);
    dmlGlobals->SetDatabaseActive(true);
}

void TfrmMain::miRefreshClick()
{
    if (dmlGlobals)
        dmlGlobals->RefreshQueries();
}

// --- Export and import --------------------------------------------------------------------------------

void TStatusBarProgress::SetPosition(int value)
{
    constexpr qint64 kEventsEveryMs = 25;
    const int percent = Max != 0 ? int(qint64(value) * 100 / Max) : value;
    if (percent == m_percentShown && m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventsEveryMs)
    {
        UAbstract::TProgress::SetPosition(value);
        return;
    }
    m_percentShown = percent;
    m_sinceEvents.start();
    TMSStatusBarProgress::SetPosition(value);
}

// While it lives, every command of the main window is shut but the status bar with its Cancel button:
// the menus, toolbars, navigation and list windows are disabled and no shortcut runs. Each progress step
// lets events through, and a command run then would work on tables being written or closed.
class TfrmMain::TBusyLock
{
public:
    explicit TBusyLock(TfrmMain& main) : m_main(main)
    {
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 main.mnuMain, main.cmpToolbox, main.tlbListFunctions, main.tlbNew, main.mdiClient})
            if (widget && widget->isEnabled())
            {
                widget->setEnabled(false);
                m_disabled.append(widget);
            }
        main.m_busy = true;
        qApp->installEventFilter(&main);
    }
    ~TBusyLock()
    {
        qApp->removeEventFilter(&m_main);
        m_main.m_busy = false;
        for (QWidget* widget : std::as_const(m_disabled))
            if (widget)
                widget->setEnabled(true);
    }
    TBusyLock(const TBusyLock&) = delete;
    TBusyLock& operator=(const TBusyLock&) = delete;

private:
    TfrmMain& m_main;
    QList<QPointer<QWidget>> m_disabled;
};

namespace
{

// Shows an operation's progress in the status bar while it lives, with the Cancel button and the hourglass,
// and puts the status bar back as it was on every path.
class TStatusBarShowing
{
public:
    TStatusBarShowing(TfrmMain& main, TProgressStyle* panel, const QString& text)
        : m_main(main), m_panel(panel), m_hourglass(crHourGlass)
    {
        m_main.btnSBCancel->show();
        if (m_panel)
            m_panel->SetShowPercentage(true);
        m_main.SetStatusText(text);
    }
    ~TStatusBarShowing()
    {
        m_main.btnSBCancel->hide();
        m_main.SetStatusText(QString());
        if (m_panel)
        {
            m_panel->SetPosition(0);
            m_panel->SetShowPercentage(false);
        }
    }
    TStatusBarShowing(const TStatusBarShowing&) = delete;
    TStatusBarShowing& operator=(const TStatusBarShowing&) = delete;

private:
    TfrmMain& m_main;
    TProgressStyle* m_panel;
    TCursorGuard m_hourglass;
};

} // namespace

void TfrmMain::actExportToXMLExecute(TAction*)
{
    const std::unique_ptr<TXMLExporter> exporter = std::make_unique<TXMLExporter>();
    RunExport(
        exporter.get(),
        QStringLiteral("This will export the whole Brenwick database to a XML file.\nIt may take a while. "
                       "\n\nContinue?"));
}

void TfrmMain::RunExport(IExporter* exporter, const QString& question)
{
    // Only Yes goes on: a question closed with its close box writes nothing.
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return;
    if (!exporter)
        throw Exception(QStringLiteral("Unable to export data: No export object."));
    TProgressStyle* const panel = sbMain->PanelProgressStyle(2);
    TExportSBProgress progress(panel);
    const TProgressBtn cancel(btnSBCancel, &progress);
    {
        const TBusyLock busy(*this);
        const TStatusBarShowing showing(*this, panel, QStringLiteral("Exporting..."));
        exporter->Export(this, &progress);
    }
    if (progress.NoFileChosen)
        return;
    // A cancelled export still leaves a whole file, with the rows written up to the cancel.
    if (progress.IsCancelled())
        ShowInfo("Export cancelled.\r\n%d records exported", progress.Position);
    else
        ShowInfo("Export complete.\r\n%d records exported", progress.Position);
}

void TfrmMain::actImportWABExecute(TAction*)
{
    if (MessageDlg(
            QStringLiteral("This will add all contacts in your Windows Address Book (Outlook)\r\nto your "
                           "customer table.\r\n\r\nContinue?"),
            mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return;
    if (!dmlGlobals)
        return;
    // The address book is a vCard file, as every address book, phone and web mail exports them.
    const QString fileName = DialogHost().OpenFileName(
        QStringLiteral("Choose the address book to import"), QDir::homePath(),
        QtFileFilter(QStringLiteral("vCard files (*.vcf *.vcard)|*.vcf;*.vcard|All files "
                                    "(*)|*")));
    // No file chosen: the user changed their mind, as with the export's save dialog.
    if (fileName.isEmpty())
        return;
    // Reading it first: an address book that cannot be read leaves the database untouched.
    CWABIterator iterator(fileName);

    TProgressStyle* const panel = sbMain->PanelProgressStyle(2);
    TStatusBarProgress progress(panel);
    const TProgressBtn cancel(btnSBCancel, &progress);
    int written = 0;
    std::exception_ptr failure;
    dmlGlobals->SetDatabaseActive(false);
    {
        const TBusyLock busy(*this);
        const TStatusBarShowing showing(*this, panel, QStringLiteral("Importing..."));
        try
        {
            CWABImporter importer;
            const auto count =
                qScopeGuard([&] { written = importer.CustomersAdded + importer.RepresentativesAdded; });
            iterator.Iterate(&importer, &progress);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }
    // The lists show the imported customers again before anything is said.
    dmlGlobals->SetDatabaseActive(true);
    if (failure)
        std::rethrow_exception(failure);
    SetStatusText(QStringLiteral("Finished with Import!"));
    const auto clear = qScopeGuard([this] { SetStatusText(QString()); });
    if (progress.IsCancelled())
        ShowInfo("Import cancelled.\r\n%d contacts imported.", written);
    else
        ShowInfo("Import complete.\r\n%d contacts imported.", written);
}

void TfrmMain::SetStatusText(const QString& text)
{
    sbMain->SetPanelText(4, text);
}

namespace
{

// What a navigation node asks of its list window.
struct QueryInfo_t
{
    QString Caption;
    TQuery* Query = nullptr;
    QString SQL;
    QString Filter;
    bool Filtered = false;
    // Values bound to the query's parameters, by name.
    QList<QPair<QString, QVariant>> Params;
};

struct StatusFilter
{
    const char* caption;
    const char* filter;
};

// The children of "Calls" that filter the rows of the whole calls list, by child index.
constexpr StatusFilter kStatusFilters[] = {
    {"New Calls", "Status='New'"},
    {"Busy Calls", "Status='Busy'"},
    {"Incomplete Calls", "Status='Pending'"},
    {"Calls awaiting parts", "Status='Awaiting Parts'"},
    {"Complete Calls", "Status='Complete'"},
    {"Calls not complete", "Status<>'Complete'"},
    {"Complete but not billed Calls", "Status='Complete'and Billed='False'"},
};

enum CallsChild
{
    kByWorker = 7,
    kByMonth = 8,
    kCompleteByMonth = 9,
    kByPriority = 10
};

// The calls of one month: from its first day at midnight up to, not including, the next month's.
void SetMonthRange(QueryInfo_t& info, const QDateTime& monthStart)
{
    info.Params = {{QStringLiteral("MonthStart"), monthStart},
                   {QStringLiteral("NextMonthStart"), monthStart.addMonths(1)}};
}

const QString kMonthCondition =
    QStringLiteral("(C.Date_Time >= :MonthStart AND C.Date_Time < :NextMonthStart)");

// Fills `info` for a child of "Calls"; false when the user cancelled the picker it asked.
bool ChooseCalls(int child, QueryInfo_t& info)
{
    if (child >= 0 && child < int(std::size(kStatusFilters)))
    {
        info.Caption = QString::fromUtf8(kStatusFilters[child].caption);
        info.Filter = QString::fromUtf8(kStatusFilters[child].filter);
        info.Filtered = true;
        return true;
    }
    switch (child)
    {
    case kByWorker:
    {
        const QString worker = SelectWorker();
        if (worker.isEmpty())
            return false;
        info.Caption = QStringLiteral("Calls by worker");
        info.SQL = SqlCallsList + QStringLiteral("WHERE C.WorkerNr = :WorkerNr");
        info.Params = {{QStringLiteral("WorkerNr"), worker}};
        return true;
    }
    case kByMonth:
    case kCompleteByMonth:
    {
        if (!frmMonthPicker)
            return false;
        frmMonthPicker->Date = QDateTime(QDate::currentDate(), QTime(0, 0));
        if (!frmMonthPicker->Execute())
            return false;
        SetMonthRange(info, frmMonthPicker->Date);
        if (child == kByMonth)
        {
            info.Caption = QStringLiteral("Calls by month");
            info.SQL = SqlCallsList + QStringLiteral(" WHERE ") + kMonthCondition;
        }
        else
        {
            info.Caption = QStringLiteral("Completed Calls by month");
            info.SQL = SqlCallsList + QStringLiteral(" WHERE ") + kMonthCondition +
                       QStringLiteral(" AND (C.Status='Complete')");
        }
        return true;
    }
    case kByPriority:
        if (!frmPriorityPicker || !frmPriorityPicker->Execute())
            return false;
        info.Caption = QStringLiteral("Calls by priotity");
        info.SQL = SqlCallsList + QStringLiteral(" WHERE C.Priority=:Priority");
        info.Params = {{QStringLiteral("Priority"), frmPriorityPicker->Priority}};
        return true;
    default:
        return true;
    }
}

// The calls list's query takes the node's text, filter and values, in the order that keeps the old filter
// from being applied to the new text.
void ApplyQueryInfo(const QueryInfo_t& info)
{
    TQuery* query = info.Query;
    query->Close();
    query->SetFiltered(false);
    query->SetFilter(info.Filter);
    query->SetFiltered(info.Filtered);
    query->SetSQL(info.SQL);
    for (const auto& [name, value] : info.Params)
    {
        TParam* param = query->ParamByName(name);
        if (value.typeId() == QMetaType::QDateTime)
            param->SetAsDateTime(value.toDateTime());
        else if (value.typeId() == QMetaType::Int)
            param->SetAsInteger(value.toInt());
        else
            param->SetAsString(value.toString());
    }
    query->Open();
}

} // namespace

void TfrmMain::tvNavigationClick()
{
    QTreeWidgetItem* node = tvNavigation->currentItem();
    if (!node)
        return;
    const TCursorGuard hourglass(crHourGlass);
    ShowNavigationNode(node);
}

void TfrmMain::ShowNavigationNode(QTreeWidgetItem* node)
{
    if (!dmlGlobals || !dmlGlobals->DatabaseActive || !node)
        return;
    QTreeWidgetItem* parent = node->parent();
    const int rootIndex = tvNavigation->indexOfTopLevelItem(parent ? parent : node);
    const int childIndex = parent ? parent->indexOfChild(node) : -1;

    QueryInfo_t info;
    TfrmDataList* list = nullptr;
    switch (rootIndex)
    {
    case 0:
        list = frmCallsList;
        info.Query = dmlGlobals->sqlCall;
        info.SQL = SqlCallsList;
        info.Caption = QStringLiteral("All Calls");
        if (childIndex >= 0)
        {
            QueryInfo_t chosen = info;
            if (ChooseCalls(childIndex, chosen))
                info = chosen;
            else
                tvNavigation->setCurrentItem(tvNavigation->topLevelItem(0));
        }
        break;
    case 1:
        list = frmCustomerList;
        info.Caption = QStringLiteral("All Customers");
        break;
    case 2:
        list = frmWorkerList;
        info.Caption = QStringLiteral("All Workers");
        break;
    case 3:
        list = frmItemList;
        info.Caption = QStringLiteral("All Items");
        break;
    case 4:
        list = frmServiceContractList;
        info.Caption = QStringLiteral("All Service Contracts");
        break;
    default:
        return;
    }
    // The title names what the list shows, also when another program's lock keeps it from reading now
    // (it reads once the table is free).
    if (list)
        list->SetTitle(info.Caption);
    if (info.Query)
        ApplyQueryInfo(info);
    if (!list)
        return;
    ShowListFilling(list);
    g_pActiveDataList = list;
}
