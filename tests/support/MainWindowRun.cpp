/*
 * Runs the program with the test's Ctrl-key probe and debug-trace listener in place for the
 * object's life; the static helpers act on the running program's globals, so they belong in the
 * checks that Run passes in.
 */
#include "MainWindowRun.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "shell/FMain.h"

#include <QTreeWidget>
#include <QtTest>

// The probe reads ctrlHeld at each call, so a test may change it mid-run; the probe it replaced is
// put back by the destructor.
MainWindowRun::MainWindowRun() : m_keyboard(SetCtrlKeyProbe([this] { return ctrlHeld; }))
{
    SetDebugTraceListener([this](const QString& unit, const QString& function, const QString& message)
                          { traces << unit + QLatin1Char('|') + function + QLatin1Char('|') + message; });
}

MainWindowRun::~MainWindowRun()
{
    SetCtrlKeyProbe(m_keyboard);
    SetDebugTraceListener({});
}

bool MainWindowRun::Run(const std::function<void()>& checks)
{
    bool reached = false;
    program.Run(
        [&]
        {
            // A failed QVERIFY returns from this lambda only, so reached stays false.
            QVERIFY(frmMain);
            frmMain->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmMain));
            reached = true;
            checks();
        });
    return reached;
}

void MainWindowRun::Insert(const QString& sql, const QVariantList& values)
{
    dmlGlobals->ExecuteSQL(sql, values);
    dmlGlobals->RefreshQueries();
}

int MainWindowRun::Count(const QString& sql)
{
    TQuery query;
    // A query of its own on the database path, apart from the data module's queries.
    query.SetDatabaseName(dmlGlobals->DatabasePath.Str());
    query.SetSQL(sql);
    query.Open();
    return query.FieldValue(0).toInt();
}

void MainWindowRun::IdlePass()
{
    emit Application->ActionsUpdate();
}

void MainWindowRun::ClickNavigationNode(int root, int child)
{
    QTreeWidget* tree = frmMain->tvNavigation;
    QTreeWidgetItem* node = tree->topLevelItem(root);
    if (child >= 0)
        node = node->child(child);
    // Scrolls first so the node's rectangle lies inside the viewport, where the click then lands
    // at its centre.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QCoreApplication::processEvents();
}
