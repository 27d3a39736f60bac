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

TDateTimeText::TDateTimeText() : m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat))
{
    // The locale's long time format names the time zone as well; its short one with seconds is what a
    // person reads as the time of day.
    m_timeFormat = m_locale.timeFormat(QLocale::ShortFormat);
    if (!m_timeFormat.contains(QLatin1Char('s')))
        m_timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
}

QString TDateTimeText::operator()(QDate date, QTime time) const
{
    if (date != m_lastDate || m_lastDateText.isNull())
    {
        m_lastDate = date;
        m_lastDateText = m_locale.toString(date, m_dateFormat);
    }
    if (time == QTime(0, 0))
        return m_lastDateText;
    return m_lastDateText + QLatin1Char(' ') + m_locale.toString(time, m_timeFormat);
}

QString DateTimeToStr(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    return TDateTimeText()(value.date(), value.time());
}
