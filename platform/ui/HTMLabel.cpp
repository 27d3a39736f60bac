/*
 * Keeps the HTML exactly as given and renders it through ShownHtml, which the data-aware label
 * overrides to fill in field placeholders before the text becomes rich text.
 */
#include "platform/ui/HTMLabel.h"

#include "platform/ui/Html.h"

#include <QMouseEvent>

THTMLabel::THTMLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(true);
}

void THTMLabel::setHtml(const QString& html)
{
    m_html = html;
    Render();
}

void THTMLabel::Render()
{
    setText(HtmlToRichText(ShownHtml()));
}

void THTMLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit DblClick();
}

TDBHTMLabel::TDBHTMLabel(QWidget* parent) : THTMLabel(parent), TDataControl(this)
{
    // Renders again each time the link's OnLoad runs, so the placeholders show the record current
    // at that moment.
    m_link->OnLoad = [this](TField*) { Render(); };
}

QString TDBHTMLabel::ShownHtml() const
{
    return ExpandFieldPlaceholders(html(), m_link->DataSet());
}
