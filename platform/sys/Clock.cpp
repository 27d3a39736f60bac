#include "platform/sys/Clock.h"
#include <utility>

namespace
{
ClockFunction& Clock()
{
    static ClockFunction clock;
    return clock;
}
} // namespace

QDateTime Now()
{
    if (Clock())
        return Clock()();
    return QDateTime::currentDateTime();
}

ClockFunction SetClock(ClockFunction clock)
{
    return std::exchange(Clock(), std::move(clock));
}

void FixClock(const QDateTime& moment)
{
    if (!moment.isValid())
    {
        SetClock({});
        return;
    }
    SetClock([moment] { return moment; });
}
