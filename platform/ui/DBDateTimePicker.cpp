#include "platform/ui/DBDateTimePicker.h"

#include "platform/db/DB.h"

#include <QLocale>

bool TDateTimeEdit::focusNextPrevChild(bool next)
{
    // The date-time edit's own Tab walks its sections; here Tab goes on to the next control.
    return QWidget::focusNextPrevChild(next);
}

namespace
{
// The day the class library counts dates from; the picker shows it as blank, standing for an empty field.
const QDateTime BlankValue(QDate(1899, 12, 30), QTime(0, 0));
} // namespace

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : TDateTimeEdit(parent), TDataControl(this)
{
    setCalendarPopup(true);
    const QLocale locale;
    setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                     locale.timeFormat(QLocale::ShortFormat));
    setMinimumDateTime(BlankValue);
    setSpecialValueText(QStringLiteral(" "));
    m_link->OnLoad = [this](TField* field)
    {
        const QDateTime value = field && !field->IsNull() ? field->AsDateTime() : QDateTime();
        setDateTime(value.isValid() ? value : minimumDateTime());
    };
    m_link->OnWrite = [this](TField* field)
    {
        if (IsBlank())
            return field->Clear();
        field->SetAsDateTime(dateTime());
    };
    ForwardFocusEvents(this);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TDBDateTimePicker::ValueChanged);
}

void TDBDateTimePicker::ValueChanged()
{
    if (NoteChange())
        emit Change();
}
