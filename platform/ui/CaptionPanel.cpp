/*
 * Stacks a caption bar above a client area in a margin-free vertical layout, the client taking all
 * spare height. The caption is kept as the small HTML it was given and shown converted to Qt rich
 * text. The bar's colours start as the palette's highlight pair and are written into the bar's
 * palette whenever either changes. A double click on the bar runs OnCaptionDblClick under the
 * guard when one is set.
 */
#include "platform/ui/CaptionPanel.h"

#include "platform/ui/Application.h"
#include "platform/ui/Html.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

TCaptionPanel::TCaptionPanel(QWidget* parent)
    : QWidget(parent), m_captionColor(QApplication::palette().color(QPalette::Highlight)),
      m_captionTextColor(QApplication::palette().color(QPalette::HighlightedText)),
      m_captionBar(new QLabel(this)), m_client(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_captionBar->setTextFormat(Qt::RichText);
    // Without auto fill the label paints no background, so the Window colour set in
    // ApplyCaptionColors would not show.
    m_captionBar->setAutoFillBackground(true);
    m_captionBar->setContentsMargins(4, 2, 4, 2);
    // The panel watches the bar's events itself, which is how it sees the double click without a
    // label subclass.
    m_captionBar->installEventFilter(this);
    layout->addWidget(m_captionBar);
    layout->addWidget(m_client, 1);
    ApplyCaptionColors();
}

TCaptionPanel::~TCaptionPanel() = default;

void TCaptionPanel::SetCaption(const QString& html)
{
    m_caption = html;
    m_captionBar->setText(HtmlToRichText(html));
}

QString TCaptionPanel::CaptionText() const
{
    // The converted text the label holds, not what SetCaption received; Caption returns that.
    return m_captionBar->text();
}

void TCaptionPanel::SetCaptionColor(const QColor& color)
{
    m_captionColor = color;
    ApplyCaptionColors();
}

void TCaptionPanel::SetCaptionTextColor(const QColor& color)
{
    m_captionTextColor = color;
    ApplyCaptionColors();
}

void TCaptionPanel::ApplyCaptionColors()
{
    // Starts from the bar's own palette so only Window and WindowText change and the other roles
    // keep what the bar inherits.
    QPalette colours = m_captionBar->palette();
    colours.setColor(QPalette::Window, m_captionColor);
    colours.setColor(QPalette::WindowText, m_captionTextColor);
    m_captionBar->setPalette(colours);
}

bool TCaptionPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_captionBar && event->type() == QEvent::MouseButtonDblClick && OnCaptionDblClick)
    {
        Guarded([this] { OnCaptionDblClick(this); });
        // Taken here, so the label never sees the double click; without a handler it passes on to
        // the base filter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
