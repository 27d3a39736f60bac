#pragma once
// Labels that show the small HTML of captions: a plain one, and a data-aware one whose <#Field>
// placeholders show the fields of its data source's current record.
#include "platform/ui/DataLink.h"

#include <QLabel>

class THTMLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString html READ html WRITE setHtml)

public:
    explicit THTMLabel(QWidget* parent = nullptr);

    QString html() const { return m_html; }
    void setHtml(const QString& html);

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The HTML as shown now, before it becomes rich text.
    virtual QString ShownHtml() const { return m_html; }
    void Render();

private:
    QString m_html;
};

class TDBHTMLabel : public THTMLabel, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)

public:
    explicit TDBHTMLabel(QWidget* parent = nullptr);

protected:
    QString ShownHtml() const override;
};
