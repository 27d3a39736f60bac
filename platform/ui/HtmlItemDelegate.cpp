#include "platform/ui/HtmlItemDelegate.h"

#include "platform/ui/Html.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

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
