#pragma once
// Draws the items of a view whose texts are captions in the small HTML.
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class THtmlItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `rowHeight`: the least height of a row, in pixels.
    explicit THtmlItemDelegate(int rowHeight, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_rowHeight;
};

// A tree whose item texts are captions in the small HTML: typing a node's first letters selects it by the
// text it shows, not by its tags.
class THtmlTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;

    void keyboardSearch(const QString& search) override;

protected:
    // The current row is framed while the keyboard is in the tree.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QString m_typed;
    QElapsedTimer m_lastKey;
};
