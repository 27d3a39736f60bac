#include "ProgramRun.h"

#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "shell/Brenwick.h"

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
                             loopRan = true;
                             if (whileRunning)
                                 Guarded(whileRunning);
                             Application->Terminate();
                         });
        probe.start(0);
        exitCode = RunBrenwick();
    }
    TDatabaseSession::ReleaseAll();
    return loopRan;
}
