#pragma once
// The main window: the MDI frame that holds the list windows, the navigation panel, the menus, the two
// toolbars and the status bar. It finishes the start-up, runs the commands of its menus, toolbars and
// shortcuts, handles the exceptions nothing else caught and runs the idle step.
#include "core/Tmsprogress.h"
#include "core/UStrings.h"
#include "exchange/Exporting.h"
#include "platform/ui/Forms.h"
#include "core/Interfaces.h"
#include "ui_FMain.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <functional>
#include <memory>

class Exception;
class QMainWindow;
class QMdiArea;
class QMenu;
class QPushButton;
class QTreeWidgetItem;
class QToolButton;
class QUrl;
class TAction;
class TActionList;
class TDBTableAccess;
class TDockPanel;
class TfrmBaseEditor;
struct TIndexProgress;
class TImageList;
class TMenuMerger;
class TToolPanel;
class TWhatsThis;
class TWindowMenu;

namespace UAbstract
{
class IProgress;
}

// For the length of one operation, a click on the button cancels the progress sink. Neither is owned;
// either may be null.
class TProgressBtn
{
public:
    TProgressBtn(QPushButton* button, UAbstract::IProgress* progress);
    ~TProgressBtn();
    TProgressBtn(const TProgressBtn&) = delete;
    TProgressBtn& operator=(const TProgressBtn&) = delete;

    void Click();

private:
    QPushButton* m_pButton;
    UAbstract::IProgress* m_pProgress;
    QMetaObject::Connection m_click;
};

// The export's notifications, of which the main window needs only one: that no file was chosen.
class TExportProgress : public IExportProgress
{
public:
    void BeginExport() override {}
    void ProgressRangeSet() override {}
    void BeginWrite() override {}
    void EndExport() override {}
    void ExportCancelled() override { NoFileChosen = true; }
    void BeginTable() override {}
    void EndTable() override {}
    void BeginRow() override {}
    void EndRow() override {}
    void BeginField() override {}
    void EndField() override {}

    bool NoFileChosen = false;
};

// A status-bar progress for operations that step once a row: it lets events through (a repaint, a click on
// Cancel) when the percentage shown changes, and otherwise at most every few milliseconds. Doing so after
// every one of a hundred thousand rows would have the operation wait on the screen most of its time.
class TStatusBarProgress : public TMSStatusBarProgress
{
public:
    explicit TStatusBarProgress(TProgressStyle* panel) : TMSStatusBarProgress(panel) {}
    void SetPosition(int value) override;

private:
    int m_percentShown = -1;
    QElapsedTimer m_sinceEvents;
};

// The export's progress, shown in a progress panel of the status bar.
class TExportSBProgress : public TStatusBarProgress, public TExportProgress
{
public:
    explicit TExportSBProgress(TProgressStyle* panel) : TStatusBarProgress(panel) {}
};

class TfrmMain : public TForm,
                 public Interfaces::IProgramSettings,
                 public Interfaces::IDataView,
                 public IExportQuery,
                 public Ui::frmMain
{
    Q_OBJECT

public:
    explicit TfrmMain(QObject* owner);
    ~TfrmMain() override;

    QMdiArea* MDIArea() const override;

    // The call-status list the editors offer.
    UStrings::ListStr CallStatuses;
    void LoadCallStatuses();

    // Shows an exception that reached the application; a fatal one then ends the program.
    void ApplicationException(const Exception& E);

    // Runs a record editor from the main window: adding a record when `newRecord`, else editing the current
    // one. True when the editor stored the record and closed with OK.
    bool ExecEditor(TfrmBaseEditor* editor, bool newRecord);
    // Adds a record through `editor`; once it is stored, the list paired by `tableAccess` is read again and
    // shows it as its current row.
    void NewRecord(TfrmBaseEditor* editor, TDBTableAccess* tableAccess);
    // The text of the status bar's last panel; the empty text clears it.
    void SetStatusText(const QString& text);

    // Interfaces::IProgramSettings
    UStrings::ListStr GetCallStatuses() override;
    UStrings::ListStr GetCountries() override;
    // Interfaces::IDataView
    void ActivateDataView(char view) override;
    // IExportQuery
    TDataSet* GetDataSet(char index) override;
    QString GetTargetFileName(const QString& filter, const QString& defaultExtension) override;

    // The page "About Life" opens once its dialog has closed: the program's own page about it.
    static QUrl LifePageUrl();
    // The registry keys of the window's layouts.
    static const QString kToolbarLayoutKey;
    static const QString kWindowLayoutKey;
    static const QString kProgramKey;
    static const QString kOldDatabaseToldValue;
    // Says once, ever, that a database from an earlier version sits in oldFolder while newFolder is used.
    static void TellOfDatabaseBesideProgram(const QString& oldFolder, const QString& newFolder);
    static const QString kToolboxLayoutKey;

    // --- Command handlers --------------------------------------------------------------------------
    void actNewCallExecute(TAction* Sender);
    void actNewCustomerExecute(TAction* Sender);
    void actNewItemExecute(TAction* Sender);
    void actNewServiceContractExecute(TAction* Sender);
    void actNewWorkerExecute(TAction* Sender);
    void actNewUserExecute(TAction* Sender);
    void actAddNewRecExecute(TAction* Sender);
    void actAddNewRecUpdate(TAction* Sender);
    void actEditCurrentRecExecute(TAction* Sender);
    void actEditCurrentRecUpdate(TAction* Sender);
    void actDeleteCurrentRecExecute(TAction* Sender);
    void actDeleteCurrentRecUpdate(TAction* Sender);
    void actPrintExecute(TAction* Sender);
    void actPrintUpdate(TAction* Sender);
    void actPrinterSetupExecute(TAction* Sender);
    void actQuitExecute(TAction* Sender);
    void actHelpContentsExecute(TAction* Sender);
    void actHelpIndexExecute(TAction* Sender);
    void actAboutExecute(TAction* Sender);
    void actAboutLifeExecute(TAction* Sender);
    void actSMSSendExecute(TAction* Sender);
    void actSMSStatusExecute(TAction* Sender);
    void actSMSSettingsExecute(TAction* Sender);
    void actSearchExecute(TAction* Sender);
    void actSearchUpdate(TAction* Sender);
    void actNextPaneExecute(TAction* Sender);
    void actPreviousPaneExecute(TAction* Sender);
    void actViewNavigationPanelExecute(TAction* Sender);
    void actViewNavigationPanelUpdate(TAction* Sender);
    void miDBBackupClick();
    void miDBRestoreClick();
    // Empties the tables once the user confirms.
    void Clear1Click();
    // Removes the rows with empty keys once the user confirms, then opens the database afresh.
    void miFixClick();
    void miRefreshClick();
    void actExportToXMLExecute(TAction* Sender);
    void actImportWABExecute(TAction* Sender);
    // Asks `question`, then runs the exporter with the status bar's progress and reports what it wrote.
    void RunExport(IExporter* exporter, const QString& question);
    // True while an export or an import runs: every command but the status bar's Cancel is shut.
    bool Busy() const { return m_busy; }
    // The navigation tree's click: runs the selected node under the hourglass.
    void tvNavigationClick();
    // Brings the node's list window to the front; a node under "Calls" first chooses the calls shown.
    void ShowNavigationNode(QTreeWidgetItem* node);

    // --- The frame -----------------------------------------------------------------------------------
    QMainWindow* frmMainWindow;
    TToolPanel* toolpanelNavigation;

    // --- Menus ---------------------------------------------------------------------------------------
    QMenu* mnuFile;
    QMenu* mnuEdit;
    QMenu* SMS1;
    QMenu* mnuView;
    QMenu* mnuTools;
    QMenu* mnuWindow;
    QMenu* mnuHelp;
    QAction* miRefresh;
    QAction* miDBBackup;
    QAction* miDBRestore;
    QAction* Clear1;
    QAction* miFix;
    QAction* miWhatsThis;
    TWindowMenu* cmpWindowMenu;
    TMenuMerger* cmpMenuMerger;

    // --- Toolbars ------------------------------------------------------------------------------------
    QToolButton* btnNew;
    QToolButton* btnEdit;
    QToolButton* btnDelete;
    QToolButton* btnPrint;
    QToolButton* btnExport;
    QToolButton* btnNewCall;
    QToolButton* btnNewCustomer;
    QToolButton* btnNewItem;
    QToolButton* btnNewServiceContract;
    QToolButton* btnNewWorker;
    TDockPanel* cmpDockTop;

    // --- Actions -------------------------------------------------------------------------------------
    TImageList* imglMenu;
    TActionList* actmActions;
    TAction* actNewCall;
    TAction* actNewCustomer;
    TAction* actNewItem;
    TAction* actNewServiceContract;
    TAction* actNewWorker;
    TAction* actNewUser;
    TAction* actChangeUser;
    TAction* actViewCompanyInfo;
    TAction* actExport;
    TAction* actAddNewRec;
    TAction* actEditCurrentRec;
    TAction* actDeleteCurrentRec;
    TAction* actPrint;
    TAction* actPrinterSetup;
    TAction* actQuit;
    TAction* actImportWAB;
    TAction* actExportToXML;
    TAction* actHelpContents;
    TAction* actHelpIndex;
    TAction* actAbout;
    TAction* actAboutLife;
    TAction* actViewNavigationPanel;
    TAction* actSMSSend;
    TAction* actSMSStatus;
    TAction* actSMSSettings;
    TAction* actCut;
    TAction* actCopy;
    TAction* actPaste;
    TAction* actTileHorizontal;
    TAction* actTileVertical;
    TAction* actCascade;
    TAction* actMinimizeAll;
    TAction* actArrange;
    // Ctrl+F: to the current list's Search box.
    TAction* actSearch;
    // F6 / Ctrl+Tab and back: round the navigation tree, the Search box and the grid.
    TAction* actNextPane;
    TAction* actPreviousPane;

    TWhatsThis* cmpWhatsThis;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TBusyLock;
    void BuildNavigation();
    // The panes F6 goes round, in order: the navigation tree, the current list's Search box and grid.
    QList<QWidget*> Panes() const;
    void MovePane(int step);
    void BuildStatusBar();
    void BuildImages();
    void BuildActions();
    void BuildMenus();
    void BuildToolbars();
    void SetHelpContexts();
    void FormShow();
    void CreateListWindows();
    static std::function<void(const TIndexProgress&)> ShowIndexProgress();
    void PlaceMainWindow();
    void cmpApplicationEventsException(const Exception& E);
    void cmpApplicationEventsIdle();
    // The action named `name`, run by `execute` and brought up to date by `update` (either may be null).
    TAction* MakeAction(const QString& name, const QString& category, const QString& caption,
                        void (TfrmMain::*execute)(TAction*) = nullptr,
                        void (TfrmMain::*update)(TAction*) = nullptr);

    std::unique_ptr<TDockPanel> m_dockTop;
    bool m_busy = false;
    bool m_countriesRefused = false; // a country list too large to read has been reported
};

extern TfrmMain* frmMain;
