#pragma once
// The debug trace: callers report a failed precondition here and carry on. Nothing is shown or kept,
// unless a listener is installed (tests use one to see the reports).
#include <QString>
#include <functional>

void DebugTrace(const QString& unit, const QString& function, const QString& message);

using DebugTraceListener =
    std::function<void(const QString& unit, const QString& function, const QString& message)>;
// Installs a listener and returns the one it replaces; an empty function removes it.
DebugTraceListener SetDebugTraceListener(DebugTraceListener listener);
