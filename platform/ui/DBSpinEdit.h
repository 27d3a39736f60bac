#pragma once
// A data-aware spin edit for a whole number within a range.
#include "platform/ui/DataLink.h"

#include <QSpinBox>

class TDBSpinEdit : public QSpinBox, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)

public:
    explicit TDBSpinEdit(QWidget* parent = nullptr);

signals:
    // The value changed through the user or the program (setValue); never when a record is shown.
    void Change();
    void Enter();
    void Exit();

private:
    void ValueChanged();
};
