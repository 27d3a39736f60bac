#include "platform/sys/Clock.h"

#include <QLocale>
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

QString DateTimeToStr(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QLocale locale;
    const QString date = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() == QTime(0, 0))
        return date;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return date + QLatin1Char(' ') + locale.toString(value.time(), timeFormat);
}
