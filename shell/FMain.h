#pragma once
// The main window: the MDI frame that holds the list windows, the navigation panel and the status bar. It
// finishes the start-up, handles the exceptions nothing else caught and runs the idle step.
#include "core/UStrings.h"
#include "exchange/Exporting.h"
#include "platform/ui/Forms.h"
#include "shell/Interfaces.h"

#include <memory>

class Exception;
class QDockWidget;
class QMainWindow;
class QMdiArea;
class QPushButton;
class QTreeWidget;
class TStatusBar;

namespace Ui
{
class frmMain;
}

class TfrmMain : public TForm,
                 public Interfaces::IProgramSettings,
                 public Interfaces::IDataView,
                 public IExportQuery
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

    // Interfaces::IProgramSettings
    UStrings::ListStr GetCallStatuses() override;
    UStrings::ListStr GetCountries() override;
    // Interfaces::IDataView
    void ActivateDataView(char view) override;
    // IExportQuery
    TDataSet* GetDataSet(char index) override;
    QString GetTargetFileName(const QString& filter, const QString& defaultExtension) override;

    QMainWindow* frmMainWindow;
    QMdiArea* mdiClient;
    QDockWidget* toolpanelNavigation;
    QTreeWidget* tvNavigation;
    TStatusBar* sbMain;
    QPushButton* btnSBCancel;

private:
    void BuildNavigation();
    void BuildStatusBar();
    void FormShow();
    void CreateListWindows();
    void CreateMissingTables(const QString& databaseFolder);
    void cmpApplicationEventsException(const Exception& E);
    void cmpApplicationEventsIdle();

    std::unique_ptr<Ui::frmMain> ui;
};

extern TfrmMain* frmMain;
