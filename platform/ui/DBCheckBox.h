#pragma once
// A data-aware check box: ticked when its field holds the "checked" value ("True"), and writing "True" or
// "False" back (a boolean field receives the boolean).
#include "platform/ui/DataLink.h"

#include <QCheckBox>

class TDBCheckBox : public QCheckBox, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)
    Q_PROPERTY(QString valueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString valueUnchecked READ valueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked USER true)

public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    QString valueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString& value) { m_valueChecked = value; }
    QString valueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString& value) { m_valueUnchecked = value; }

signals:
    // The state changed through the user or the program; never when a record is shown.
    void Click();
    void Enter();
    void Exit();

private:
    void Toggled();

    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};
