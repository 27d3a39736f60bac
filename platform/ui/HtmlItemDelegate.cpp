#include "platform/ui/HtmlItemDelegate.h"

#include "platform/ui/FocusMark.h"
#include "platform/ui/Html.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace
{

void LayOutCaption(QTextDocument& document, const QStyleOptionViewItem& option)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(option.font);
    document.setHtml(HtmlToRichText(option.text));
}

} // namespace

THtmlItemDelegate::THtmlItemDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), m_rowHeight(rowHeight)
{
}

void THtmlItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QTextDocument document;
    LayOutCaption(document, item);

    // The row (selection, focus) as the style draws it, without its text.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    context.palette.setColor(
        QPalette::Text, option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    const int top = textRect.top() + (textRect.height() - int(document.size().height())) / 2;
    painter->translate(textRect.left(), top);
    painter->setClipRect(textRect.translated(-textRect.left(), -top));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize THtmlItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QTextDocument document;
    LayOutCaption(document, item);
    return QSize(int(document.idealWidth()) + 8, qMax(m_rowHeight, int(document.size().height()) + 2));
}

void THtmlTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QTreeWidget::drawRow(painter, option, index);
    if (hasFocus() && index == currentIndex())
        PaintRowFocusMark(*painter, option.rect, palette(), selectionModel()->isSelected(index));
}

void THtmlTreeWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeWidget::currentChanged(current, previous);
    // The frame spans the whole row, indent included, and moves with the current row.
    if (hasFocus())
        viewport()->update();
}

void THtmlTreeWidget::keyboardSearch(const QString& search)
{
    // Keys typed within the desktop's interval make one text; a new text looks from the row after the
    // current one, so the same letter again goes on to the next node that starts with it.
    const bool adding = m_lastKey.isValid() && m_lastKey.elapsed() <= QApplication::keyboardInputInterval();
    m_lastKey.start();
    m_typed = adding && !search.isEmpty() ? m_typed + search : search;
    if (m_typed.isEmpty())
        return;
    QList<QTreeWidgetItem*> rows; // as shown, top to bottom
    for (QTreeWidgetItem* row = topLevelItem(0); row; row = itemBelow(row))
        rows.append(row);
    if (rows.isEmpty())
        return;
    // One letter typed again and again goes from node to node among those that start with it.
    const bool sameKey = m_typed.size() > 1 && m_typed.count(m_typed.front()) == m_typed.size();
    const QString wanted = sameKey ? m_typed.left(1) : m_typed;
    const int current = qMax(0, int(rows.indexOf(currentItem())));
    const int first = adding && !sameKey ? current : current + 1;
    for (int i = 0; i < rows.size(); ++i)
    {
        QTreeWidgetItem* row = rows[(first + i) % rows.size()];
        const QString shown = QTextDocumentFragment::fromHtml(HtmlToRichText(row->text(0))).toPlainText();
        if (shown.startsWith(wanted, Qt::CaseInsensitive))
        {
            setCurrentItem(row);
            return;
        }
    }
}
