/*
 * Drives the main window's Help, About, View, File and Tools commands and checks that the toolbar
 * and navigation-panel layout survives between windows. Most tests build a MainWindowRun and pass
 * a lambda to its Run. Commands are fired through their actions, and each modal dialog is handled
 * by a script queued on run.program.dialogs.modalScripts before the command that opens it. Help
 * requests and opened URLs are collected by run.help and run.shell, so tests compare those lists
 * instead of showing anything. The two layout tests create a TfrmMain inside a block, change it,
 * let it be destroyed, then build a second window that must load what the first left.
 */
#include "platform/sys/Help.h"
#include "platform/sys/Registry.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FServiceContractList.h"
#include "shell/FAbout.h"
#include "shell/FGospel.h"
#include "shell/FMain.h"
#include "support/MainWindowRun.h"
#include "support/RightClick.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWhatsThis>
#include <QtTest>
#include <memory>

namespace
{

// Help files are looked up under the folder named by the BRENWICK_RESOURCES environment variable.
// If the variable is unset, qEnvironmentVariable gives an empty string and the result is "/help/",
// so the file checks below fail rather than skip.
QString BuiltHelpFolder()
{
    return qEnvironmentVariable("BRENWICK_RESOURCES") + QStringLiteral("/help/");
}

// What's This asked about a control of the main window.
void AskWhatsThis(QWidget* control)
{
    // The event carries a point just inside the control, in local and global coordinates, as a
    // real What's This click would.
    QHelpEvent event(QEvent::WhatsThis, QPoint(1, 1), control->mapToGlobal(QPoint(1, 1)));
    // sendEvent delivers synchronously, so any help request the control files is already recorded
    // when this returns.
    QCoreApplication::sendEvent(control, &event);
}

} // namespace

class TestCommandDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Two rows run the same closing checks, once for a click on the picture and once for a click
    // on the text.
    void aboutOpensModallyAndClosesOnAClick_data()
    {
        QTest::addColumn<bool>("onPicture");
        QTest::newRow("a click on the picture") << true;
        QTest::newRow("a click on the text") << false;
    }
    void aboutOpensModallyAndClosesOnAClick()
    {
        QFETCH(bool, onPicture);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // QPointer reads null once the form is deleted, which is how the test proves the
                // dialog is gone after the command returns.
                QPointer<TfrmAbout> shown;
                // The script must be queued before Execute, because Execute does not return until
                // the dialog's modal loop ends.
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        shown = qobject_cast<TfrmAbout*>(&form);
                        QVERIFY(shown);
                        QVERIFY(shown->InModalLoop());
                        QVERIFY(!shown->IsSplash);
                        QCOMPARE(shown->ModalResult(), mrNone);
                        // The cast gives both branches of the conditional the common type
                        // QWidget*.
                        QTest::mouseClick(onPicture ? static_cast<QWidget*>(shown->Image1) : shown->txtInfo,
                                          Qt::LeftButton);
                        // The click closes it, not the end of the script.
                        QCOMPARE(shown->ModalResult(), mrCancel);
                    });
                QVERIFY(frmMain->actAbout->Execute());
                // modalForms names each form shown modally, in order, so a single entry means the
                // command showed nothing else modally.
                QCOMPARE(run.program.dialogs.modalForms, QStringList({"TfrmAbout"}));
                // It is gone once closed.
                QVERIFY(!shown);
                QVERIFY(frmMain->findChildren<TfrmAbout*>().isEmpty());
            }));
    }

    void aboutLifeOpensItsPageOnceTheDialogHasClosed_data()
    {
        // Two rows check that the page opens after the dialog ends, whether it is closed by its OK
        // button or by its close box.
        QTest::addColumn<bool>("byOK");
        QTest::newRow("closed by OK") << true;
        QTest::newRow("closed by its close box") << false;
    }
    void aboutLifeOpensItsPageOnceTheDialogHasClosed()
    {
        QFETCH(bool, byOK);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QPointer<TfrmGospel> shown;
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        shown = qobject_cast<TfrmGospel*>(&form);
                        QVERIFY(shown);
                        QCOMPARE(shown->Caption(), QString("About Life"));
                        QCOMPARE(shown->size(), QSize(529, 446));
                        QCOMPARE(shown->findChildren<QScrollArea*>().size(), 1);
                        // The pattern matches only labels named Image plus one digit, so other
                        // labels on the form are not counted.
                        const QList<QLabel*> pictures =
                            shown->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Image\\d$")));
                        QCOMPARE(pictures.size(), 5);
                        for (const QLabel* picture : pictures)
                            QCOMPARE(picture->pixmap().width(), 508);
                        // Nothing opens while the dialog is up.
                        QCOMPARE(run.shell.opened, QList<QUrl>());
                        // Either path ends the modal loop; after that, the test expects the same
                        // single opened URL in both cases.
                        if (byOK)
                            shown->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                        else
                            shown->close();
                    });
                QVERIFY(frmMain->actAboutLife->Execute());
                QCOMPARE(run.program.dialogs.modalForms, QStringList({"TfrmGospel"}));
                // The URL is checked only after Execute returns; run.shell.opened was empty while
                // the script ran, so the page opens after the dialog closes.
                QCOMPARE(run.shell.opened, QList<QUrl>({TfrmMain::LifePageUrl()}));
                QVERIFY(!shown);
            }));
        // Checked outside Run: the page must exist in the built help folder, and the URL must
        // point at a file ending in /help/life.html.
        QVERIFY(QFile::exists(BuiltHelpFolder() + QStringLiteral("life.html")));
        QVERIFY(TfrmMain::LifePageUrl().toLocalFile().endsWith(QStringLiteral("/help/life.html")));
    }

    void theHelpCommandsReachTheHelpService()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QVERIFY(frmMain->actHelpContents->Execute());
                QVERIFY(frmMain->actHelpIndex->Execute());
                // Both commands reach the help service in the order they ran; the index request
                // has nothing after its colon.
                QCOMPARE(run.help.requests, QStringList({"contents", "index:"}));
                // Cleared so the F1 check below sees only its own request.
                run.help.requests.clear();
                // F1 from anywhere in the window, the search box of a list included.
                QLineEdit* search = frmCallsList->edtSearch->edit();
                search->setFocus();
                // QTRY_COMPARE keeps processing events until focus actually lands on the search
                // box, so the key goes to that box and not to some other widget.
                QTRY_COMPARE(QApplication::focusWidget(), search);
                // The F1 key is sent to the line edit inside the list's search box, and it must
                // still end up as a contents request.
                QTest::keyClick(search, Qt::Key_F1);
                QCOMPARE(run.help.requests, QStringList({"contents"}));
            }));
    }

    void whatsThisShowsTheTopicOfTheControlsContext()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Each control is paired with the request its What's This must file. Several
                // controls share a context, so one request string may appear more than once.
                const QList<std::pair<QWidget*, QString>> controls = {
                    {frmMain->tvNavigation, "popup:2"}, {frmMain->toolpanelNavigation, "popup:3"},
                    {frmMain->cmpToolbox, "popup:3"},   {frmMain->sbMain, "popup:11"},
                    {frmMain->btnNewCall, "popup:12"},  {frmMain->btnNew, "popup:18"},
                    {frmMain->mdiClient, "popup:1"},    {frmMain->frmMainWindow, "popup:23"},
                    {frmMain->mnuMain, "popup:1"},      {frmCallsList->dbcGrid, "popup:1"}};
                for (const auto& [control, request] : controls)
                {
                    // Cleared on every pass, so each control is judged by exactly the requests it
                    // filed.
                    run.help.requests.clear();
                    AskWhatsThis(control);
                    QCOMPARE(run.help.requests, QStringList({request}));
                }
                frmMain->miWhatsThis->trigger();
                // Triggering the menu item puts the application into Qt's What's This mode.
                QVERIFY(QWhatsThis::inWhatsThisMode());
                // The mode is left at once; otherwise the next click would be taken as a help
                // query.
                QWhatsThis::leaveWhatsThisMode();
                QCOMPARE(frmMain->miWhatsThis->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
            }));
    }

    // RightClick's result is compared with a menu's first item text, so each check says which menu
    // came up.
    void aRightClickOffersWhatsThis()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // A control without a menu of its own offers What's This for its context; the toolbars offer
                // no other menu.
                const QList<std::pair<QWidget*, QString>> controls = {
                    {frmMain->tvNavigation, "popup:2"}, {frmMain->sbMain, "popup:11"},
                    {frmMain->btnNewCall, "popup:12"},  {frmMain->btnNew, "popup:18"},
                    {frmMain->tlbNew, "popup:12"},      {frmServiceContractList->pnlMain, "popup:1"}};
                for (const auto& [control, request] : controls)
                {
                    run.help.requests.clear();
                    // The item offered is What's this?, and by the time RightClick returns, the
                    // control's own help request has been recorded.
                    QCOMPARE(RightClick(control), QString("What's this?"));
                    QCOMPARE(run.help.requests, QStringList({request}));
                }
                // The calls list's grid keeps its own menu.
                run.help.requests.clear();
                // Each list is brought to the front before its grid's viewport is right-clicked.
                frmCallsList->BringToFront();
                QCOMPARE(RightClick(frmCallsList->dbcGrid->viewport()),
                         frmCallsList->pmnuCallOptions->actions().first()->text());
                // No help request is recorded, so the grid's own menu came up in place of the
                // What's This item, not beside it.
                QCOMPARE(run.help.requests, QStringList());
                // So does the customers list's.
                frmCustomerList->BringToFront();
                QCOMPARE(RightClick(frmCustomerList->dbcGrid->viewport(), false),
                         frmCustomerList->pmnuCustomerOptions->actions().first()->text());
                QCOMPARE(run.help.requests, QStringList());
                // And the service contracts list's.
                frmServiceContractList->BringToFront();
                QCOMPARE(RightClick(frmServiceContractList->dbcGrid->viewport(), false),
                         frmServiceContractList->pmnuServiceContractOptions->actions().first()->text());
                QCOMPARE(run.help.requests, QStringList());
            }));
    }

    void everyHelpContextHasItsPageAndPopup_data()
    {
        QTest::addColumn<int>("context");
        // The contexts are the ones the What's This and right-click tests expect.
        for (int context : {1, 2, 3, 11, 12, 18, 23})
            QTest::addRow("context %d", context) << context;
    }
    void everyHelpContextHasItsPageAndPopup()
    {
        QFETCH(int, context);
        // The help object is built straight on the built folder, with no main window running.
        const THtmlHelp help(BuiltHelpFolder());
        const QUrl page = help.ContextUrl(context);
        // A context that fell back to the contents page would count as having no page of its own.
        QVERIFY(page != help.ContentsUrl());
        QFile file(page.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only a URL with a fragment names an anchor. For example, page.html#x needs id="x"
        // somewhere in that file.
        if (page.hasFragment())
            QVERIFY(file.readAll().contains("id=\"" + page.fragment().toUtf8() + "\""));
        QVERIFY(!help.PopupText(context).isEmpty());
        // The index and keyword pages are checked on every row.
        for (const char* name : {"index.html", "keywords.html"})
            QVERIFY(QFile::exists(BuiltHelpFolder() + QLatin1String(name)));
    }

    void theNavigationPanelComesAndGoes()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                TAction* action = frmMain->actViewNavigationPanel;
                // With AutoCheck, Execute flips the checked state; each flip must show or hide the
                // panel to match.
                QVERIFY(action->AutoCheck());
                QVERIFY(action->Checked());
                QVERIFY(frmMain->cmpToolbox->PanelVisible(frmMain->toolpanelNavigation));
                QVERIFY(action->Execute());
                QVERIFY(!action->Checked());
                QVERIFY(!frmMain->cmpToolbox->PanelVisible(frmMain->toolpanelNavigation));
                QVERIFY(action->Execute());
                QVERIFY(action->Checked());
                QVERIFY(frmMain->cmpToolbox->PanelVisible(frmMain->toolpanelNavigation));
                // The check mark follows the panel, however it was hidden.
                frmMain->cmpToolbox->SetPanelVisible(frmMain->toolpanelNavigation, false);
                // run.IdlePass() runs before the check is read, so the action's state is compared
                // after idle processing.
                run.IdlePass();
                QVERIFY(!action->Checked());
                // No menu item or button shows it.
                for (QMenu* menu : frmMain->findChildren<QMenu*>())
                    QVERIFY(!menu->actions().contains(action));
            }));
    }

    void printerSetupIsThereButHidden()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QVERIFY(!frmMain->actPrinterSetup->isVisible());
                // The File menu's fourth item is the one expected to be the hidden entry.
                QVERIFY(!frmMain->findChild<QMenu*>("mnuFile")->actions().at(3)->isVisible());
                // Hidden, it cannot be chosen; its handler still runs the dialog.
                QVERIFY(!frmMain->actPrinterSetup->Execute());
                QCOMPARE(run.program.dialogs.printerSetups, 0);
                frmMain->actPrinterSetupExecute(frmMain->actPrinterSetup);
                QCOMPARE(run.program.dialogs.printerSetups, 1);
            }));
    }

    void quitEndsTheProgram()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QVERIFY(frmMain->actQuit->Execute());
                // The command only sets the Terminated flag; the test ends normally after Run.
                QVERIFY(Application->Terminated());
            }));
    }

    void theDatabaseCommandsCanBeChosen()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // One idle pass first, so the items' enabled states are up to date before they are
                // read.
                run.IdlePass();
                for (QAction* item :
                     {frmMain->miDBBackup, frmMain->miDBRestore, frmMain->Clear1, frmMain->miFix})
                    QVERIFY(item->isEnabled());
                QVERIFY(frmMain->miRefresh->isEnabled());
            }));
    }

    void theToolbarsComeBackWhereTheyWereLeft()
    {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        // These tests build their own application and window inside a temporary program folder,
        // instead of using MainWindowRun.
        TApplication application;
        {
            TfrmMain window(nullptr);
            // The first window starts with no break before tlbNew, so a break found in the second
            // window must be the one added here.
            QVERIFY(!window.frmMainWindow->toolBarBreak(window.tlbNew));
            window.frmMainWindow->insertToolBarBreak(window.tlbNew);
            window.tlbListFunctions->hide();
        }
        TRegistry registry;
        // The key is opened only after the first window is gone, so it must already have been
        // written by then.
        QVERIFY(registry.OpenKey(TfrmMain::kToolbarLayoutKey, false));
        QCOMPARE(TfrmMain::kToolbarLayoutKey, QString("Software\\Tarnquist\\Brenwick\\GUI\\DockTop"));
        TfrmMain window(nullptr);
        // The second window, built on the same registry, must restore both the break and the
        // hidden toolbar.
        QVERIFY(window.frmMainWindow->toolBarBreak(window.tlbNew));
        QVERIFY(window.tlbListFunctions->isHidden());
        QCOMPARE(window.frmMainWindow->toolBarArea(window.tlbNew), Qt::TopToolBarArea);
    }

    void theNavigationPanelComesBackAsItWasLeft()
    {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        TApplication application;
        {
            TfrmMain window(nullptr);
            // The panel starts open, so finding it closed in the second window shows the saved
            // state was loaded.
            QVERIFY(window.cmpToolbox->IsOpen());
            window.cmpToolbox->SetPanelSize(240);
            window.cmpToolbox->SetOpen(false);
        }
        QCOMPARE(TfrmMain::kToolboxLayoutKey,
                 QString("Software\\Marrowgate\\Brenwick\\1.x\\GUI\\frmMain.cmpToolbox"));
        TfrmMain window(nullptr);
        QVERIFY(!window.cmpToolbox->IsOpen());
        // The panel size set to 240 in the first window must come back unchanged.
        QCOMPARE(window.cmpToolbox->PanelSize(), 240);
    }
};

QTEST_MAIN(TestCommandDialogs)
#include "tst_commands_dialogs.moc"
