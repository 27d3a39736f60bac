#pragma once
// A data-aware date-time picker: date and time of day in the short formats, with a drop-down calendar.
// An empty field shows blank; seconds and milliseconds the format does not show are kept.
#include "platform/ui/DataLink.h"

#include <QDateTimeEdit>

class TDBDateTimePicker : public QDateTimeEdit, public TDataControl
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
