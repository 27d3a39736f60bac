#pragma once
// Draws the items of a view whose texts are captions in the small HTML.
#include <QStyledItemDelegate>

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
