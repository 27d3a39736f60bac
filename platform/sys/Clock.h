#pragma once
// The program's clock. Every "now" the program stores or prints comes from here, so tests can fix it.
#include <QDateTime>
#include <QLocale>
#include <functional>

// The current local date and time, to the millisecond.
QDateTime Now();

// Replaces the clock (tests); an empty function puts the system clock back. Returns the one replaced.
using ClockFunction = std::function<QDateTime()>;
ClockFunction SetClock(ClockFunction clock);
// Stops the clock at `moment`; an invalid moment lets the system clock run again.
void FixClock(const QDateTime& moment);

// A date and time as the program prints it: the locale's short date and its time of day with seconds; a
// time of exactly midnight is left out.
QString DateTimeToStr(const QDateTime& value);

// Prints dates and times as DateTimeToStr does, with the locale's formats looked up once and a day's date
// formatted once while the days repeat: for writers that print many of them, mostly in order of time.
class TDateTimeText
{
public:
    TDateTimeText();
    QString operator()(QDate date, QTime time) const;

private:
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    mutable QDate m_lastDate;
    mutable QString m_lastDateText;
};
