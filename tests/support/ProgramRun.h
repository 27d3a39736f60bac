#pragma once
// Runs the whole program in a program folder of the test's own, with scripted dialogs: the start-up, the
// message loop and the shutdown.
#include "ScriptedDialogs.h"
#include "TempProgramFolder.h"

#include <functional>

class ProgramRun
{
public:
    // The folder gets the files the build puts beside the program unless `installFiles` is false.
    explicit ProgramRun(bool installFiles = true);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the program. `whileRunning` runs once the message loop has started; the program is then told
    // to end, unless it ended by itself. Returns true when the message loop ran, false when the start-up
    // ended the program before it. The forms are freed when Run returns.
    bool Run(const std::function<void()>& whileRunning = {});

    // What the program returned.
    int exitCode = -1;

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
};
