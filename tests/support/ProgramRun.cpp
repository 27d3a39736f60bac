#include "ProgramRun.h"

#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "shell/Brenwick.h"

#include <QTest>
#include <QThread>
#include <QTimer>

ProgramRun::ProgramRun(bool installFiles)
{
    if (!installFiles)
        return;
    folder.installBuiltFile(QStringLiteral("Ostrel.rcc"));
    folder.installBuiltFile(QStringLiteral("Countries.dat"));
}

ProgramRun::~ProgramRun()
{
    TDatabaseSession::ReleaseAll();
}

namespace
{
// A failure of the program under the test's own code is a failure of the test, not an error box.
void RunChecks(const std::function<void()>& checks)
{
    try
    {
        checks();
    }
    catch (const Exception& error)
    {
        QTest::qFail(qPrintable(QStringLiteral("Exception: ") + error.Message()), __FILE__, __LINE__);
    }
    catch (const std::exception& error)
    {
        QTest::qFail(error.what(), __FILE__, __LINE__);
    }
}
} // namespace

bool ProgramRun::Run(const std::function<void()>& whileRunning)
{
    bool loopRan = false;
    {
        TApplication application;
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, &probe,
                         [&]
                         {
                             // The start-up may let the window system show its splash before the message
                             // loop runs; the checks wait for the loop itself.
                             if (QThread::currentThread()->loopLevel() == 0)
                             {
                                 probe.start(0);
                                 return;
                             }
                             loopRan = true;
                             if (whileRunning)
                                 RunChecks(whileRunning);
                             Application->Terminate();
                         });
        probe.start(0);
        exitCode = RunBrenwick();
    }
    TDatabaseSession::ReleaseAll();
    return loopRan;
}
