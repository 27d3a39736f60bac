#pragma once
// A data-aware date-time picker: date and time of day in the short formats, with a drop-down calendar.
// An empty field shows blank; seconds and milliseconds the format does not show are kept.
#include "platform/ui/DataLink.h"

#include <QDateTimeEdit>

// A date-time field that is one Tab stop: Tab leaves it for the next control, while the arrow keys and
// typing move between its sections (day, month, year, hour...).
class TDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT

public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override;
};

class TDBDateTimePicker : public TDateTimeEdit, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)

public:
    explicit TDBDateTimePicker(QWidget* parent = nullptr);

    // The picker shows no value (its field is empty).
    bool IsBlank() const { return dateTime() == minimumDateTime(); }

signals:
    // The value changed through the user or the program (setDateTime); never when a record is shown.
    void Change();
    void Enter();
    void Exit();

private:
    void ValueChanged();
};
