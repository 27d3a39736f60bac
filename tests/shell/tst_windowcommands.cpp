// The Window menu's commands on the list windows, through the running main window: whatever they did, a
// click in the navigation tree or a choice from the window list shows that list filling the work area;
// cascaded and tiled lists keep their frames, tiles keep their smallest useful size, minimised lists leave
// icons to restore them from.
#include "platform/ui/Actions.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FMain.h"
#include "support/MainWindowRun.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

namespace
{

// The lists in the order of the navigation tree's top-level nodes.
QList<TfrmDataList*> ListsOfTheTree()
{
    return {frmCallsList, frmCustomerList, frmWorkerList, frmItemList, frmServiceContractList};
}

QMdiSubWindow* SubWindow(TfrmDataList* list)
{
    return qobject_cast<QMdiSubWindow*>(list->WindowWidget());
}

TAction* Command(const QString& name)
{
    TAction* const commands[] = {frmMain->actTileHorizontal, frmMain->actTileVertical, frmMain->actCascade,
                                 frmMain->actMinimizeAll};
    for (TAction* command : commands)
    {
        if (command->objectName() == name)
            return command;
    }
    return nullptr;
}

// The command chosen from the Window menu, as the user does.
void RunCommand(const QString& name)
{
    MainWindowRun::IdlePass();
    TAction* command = Command(name);
    QVERIFY(command && command->isEnabled());
    QVERIFY(frmMain->mnuWindow->actions().contains(command));
    command->trigger();
    QCoreApplication::processEvents();
}

void ChooseFromWindowList(TfrmDataList* list)
{
    emit frmMain->mnuWindow->aboutToShow();
    for (QAction* item : frmMain->cmpWindowMenu->WindowItems())
    {
        if (item->text().endsWith(QLatin1Char(' ') + list->Caption()))
        {
            item->trigger();
            QCoreApplication::processEvents();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no window-list item for %1").arg(list->Caption())));
}

bool Frameless(const QMdiSubWindow* sub)
{
    return sub->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The list fills the work area as at start: maximised, without a frame, in front, the current list.
void CheckFillsTheArea(TfrmDataList* list)
{
    QMdiSubWindow* sub = SubWindow(list);
    const QString name = list->Caption();
    QVERIFY2(sub->isVisible() && list->isVisible(), qPrintable(name));
    QVERIFY2(!sub->isMinimized() && sub->isMaximized(), qPrintable(name));
    QVERIFY2(Frameless(sub), qPrintable(name));
    QCOMPARE(sub->geometry(), frmMain->mdiClient->viewport()->rect());
    QCOMPARE(list->geometry(), QRect(QPoint(), sub->size()));
    QCOMPARE(frmMain->mdiClient->activeSubWindow(), sub);
    QCOMPARE(g_pActiveDataList, list);
}

// A restored list has a frame with a title and the buttons to maximise and minimise it again.
void CheckFramed(QMdiSubWindow* sub)
{
    const QString name = sub->windowTitle();
    QVERIFY2(!Frameless(sub), qPrintable(name));
    QVERIFY2(sub->contentsMargins().top() > 0, qPrintable(name));
    QVERIFY2(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), qPrintable(name));
    QVERIFY2(sub->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), qPrintable(name));
}

// Maximises a framed window the way its title bar's menu does.
void MaximiseFromTheWindowMenu(QMdiSubWindow* sub)
{
    QVERIFY(sub->systemMenu());
    for (QAction* item : sub->systemMenu()->actions())
    {
        if (item->text().remove(QLatin1Char('&')) == QStringLiteral("Maximize"))
        {
            QVERIFY(item->isEnabled() && item->isVisible());
            item->trigger();
            QCoreApplication::processEvents();
            return;
        }
    }
    QFAIL("no Maximize in the window's menu");
}

const QStringList kCommands{QStringLiteral("actTileHorizontal"), QStringLiteral("actTileVertical"),
                            QStringLiteral("actCascade"), QStringLiteral("actMinimizeAll")};

} // namespace

class TestWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void aListShownAfterAWindowCommandFillsTheArea_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fromTheTree");
        for (const QString& command : kCommands)
        {
            QTest::newRow(qPrintable(command + " then tree")) << command << true;
            QTest::newRow(qPrintable(command + " then window list")) << command << false;
        }
    }

    // Each list in turn: the command, then the list shown from the tree or from the window list.
    void aListShownAfterAWindowCommandFillsTheArea()
    {
        QFETCH(QString, command);
        QFETCH(bool, fromTheTree);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                frmMain->resize(1024, 768);
                QCoreApplication::processEvents();
                CheckFillsTheArea(frmCallsList);
                const QList<TfrmDataList*> lists = ListsOfTheTree();
                for (int i = 0; i < lists.size(); ++i)
                {
                    RunCommand(command);
                    if (fromTheTree)
                        MainWindowRun::ClickNavigationNode(i);
                    else
                        ChooseFromWindowList(lists[i]);
                    CheckFillsTheArea(lists[i]);
                    if (QTest::currentTestFailed())
                        return;
                }
            }));
    }

    void minimisedListsLeaveIconsToRestoreThemFrom()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                frmMain->resize(1024, 768);
                QCoreApplication::processEvents();
                RunCommand(QStringLiteral("actMinimizeAll"));
                const QRect area = frmMain->mdiClient->viewport()->rect();
                QList<QRect> icons;
                for (TfrmDataList* list : ListsOfTheTree())
                {
                    QMdiSubWindow* sub = SubWindow(list);
                    QVERIFY2(sub->isVisible() && sub->isMinimized(), qPrintable(list->Caption()));
                    CheckFramed(sub);
                    // The icon shows whole inside the area, beside the others.
                    QVERIFY2(area.contains(sub->geometry()) && sub->height() > 0,
                             qPrintable(list->Caption()));
                    for (const QRect& other : std::as_const(icons))
                        QVERIFY(!other.intersects(sub->geometry()));
                    icons << sub->geometry();
                }
                // Restored from its icon, a list is a framed window that can be maximised again.
                QMdiSubWindow* items = SubWindow(frmItemList);
                items->showNormal();
                QCoreApplication::processEvents();
                CheckFramed(items);
                QVERIFY(!items->isMinimized());
                MaximiseFromTheWindowMenu(items);
                QVERIFY(items->isMaximized());
                QVERIFY(Frameless(items));
                QCOMPARE(items->geometry(), area);
            }));
    }

    void cascadedAndTiledListsKeepTheirFrames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QSize>("mainWindow");
        for (const QString& command : kCommands.mid(0, 3))
        {
            QTest::newRow(qPrintable(command + " 1024x768")) << command << QSize(1024, 768);
            QTest::newRow(qPrintable(command + " 1280x900")) << command << QSize(1280, 900);
        }
    }

    // The detail panels are open at their size; no tile is smaller than what its list needs to show them
    // and some rows of its grid, and tiles do not lie over one another.
    void cascadedAndTiledListsKeepTheirFrames()
    {
        QFETCH(QString, command);
        QFETCH(QSize, mainWindow);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                frmMain->resize(mainWindow);
                for (TToolPanelTab* details : frmMain->mdiClient->findChildren<TToolPanelTab*>())
                    details->SetOpen(true);
                QCoreApplication::processEvents();
                RunCommand(command);
                const bool tiled = command != QStringLiteral("actCascade");
                QList<QRect> tiles;
                for (TfrmDataList* list : ListsOfTheTree())
                {
                    QMdiSubWindow* sub = SubWindow(list);
                    QVERIFY2(sub->isVisible() && !sub->isMinimized() && !sub->isMaximized(),
                             qPrintable(list->Caption()));
                    CheckFramed(sub);
                    const QSize smallest = sub->minimumSizeHint();
                    QVERIFY2(sub->width() >= smallest.width() && sub->height() >= smallest.height(),
                             qPrintable(QStringLiteral("%1: %2x%3 < %4x%5")
                                            .arg(list->Caption())
                                            .arg(sub->width())
                                            .arg(sub->height())
                                            .arg(smallest.width())
                                            .arg(smallest.height())));
                    if (!tiled)
                        continue;
                    for (const QRect& other : std::as_const(tiles))
                        QVERIFY2(!other.intersects(sub->geometry()), qPrintable(list->Caption()));
                    tiles << sub->geometry();
                }
                // The one in front can be maximised again, and then fills the area as at start.
                QMdiSubWindow* front = frmMain->mdiClient->activeSubWindow();
                QVERIFY(front);
                MaximiseFromTheWindowMenu(front);
                QVERIFY(front->isMaximized());
                QVERIFY(Frameless(front));
                QCOMPARE(front->geometry(), frmMain->mdiClient->viewport()->rect());
            }));
    }
};

QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
