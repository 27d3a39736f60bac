#pragma once
// The whole program running with scripted dialogs and recorded help, shell and debug trace, its main window
// shown and active, for tests of the main window's commands.
#include "ProgramRun.h"
#include "RecordingServices.h"
#include "platform/sys/KeyState.h"

#include <QStringList>
#include <functional>

class MainWindowRun
{
public:
    MainWindowRun();
    ~MainWindowRun();
    MainWindowRun(const MainWindowRun&) = delete;
    MainWindowRun& operator=(const MainWindowRun&) = delete;

    // Runs the program; `checks` runs once its main window is shown and active. False when the program did
    // not get that far.
    bool Run(const std::function<void()>& checks);

    // Adds a row to a table (named parameters for `values`, in order), then reads the list queries again.
    static void Insert(const QString& sql, const QVariantList& values);
    // The first value of the first row `sql` answers, read afresh from the database files.
    static int Count(const QString& sql);
    // The idle pass of the application: the actions bring their state up to date.
    static void IdlePass();
    // A click on a node of the navigation tree, the way the user does it: a top-level node, or with `child`
    // one of its children.
    static void ClickNavigationNode(int root, int child = -1);

    ProgramRun program;
    RecordingHelp help;
    RecordingShell shell;
    // "unit|function|message" of every debug-trace report.
    QStringList traces;
    // Whether a Ctrl key counts as held down (the keyboard itself is not asked).
    bool ctrlHeld = false;

private:
    CtrlKeyProbe m_keyboard;
};
