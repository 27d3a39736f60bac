/*
 * Forwards each trace report to one listener, kept in a function-local static that is built on
 * first use; with no listener installed, a report is dropped.
 */
#include "core/Debugctrl.h"

#include <utility>

namespace
{
DebugTraceListener& Listener()
{
    static DebugTraceListener listener;
    return listener;
}
} // namespace

void DebugTrace(const QString& unit, const QString& function, const QString& message)
{
    if (Listener())
        Listener()(unit, function, message);
}

DebugTraceListener SetDebugTraceListener(DebugTraceListener listener)
{
    return std::exchange(Listener(), std::move(listener));
}
