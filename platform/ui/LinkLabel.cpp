#include "platform/ui/LinkLabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPalette>

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    const QPalette palette = QApplication::palette();
    m_normal = palette.color(QPalette::Link);
    m_hover = palette.color(QPalette::Highlight);
    m_pressed = palette.color(QPalette::LinkVisited);
    ShowState();
}

QColor TLinkLabel::ShownColor() const
{
    if (m_down && m_over)
        return m_pressed;
    return m_over ? m_hover : m_normal;
}

void TLinkLabel::ShowState()
{
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, ShownColor());
    setPalette(shown);
    QFont shownFont = font();
    shownFont.setUnderline(m_over);
    setFont(shownFont);
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    m_over = true;
    ShowState();
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    m_over = false;
    ShowState();
    QLabel::leaveEvent(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QLabel::mousePressEvent(event);
    m_down = true;
    // A press may come without a move over the label first (a test, a touch screen).
    m_over = rect().contains(event->position().toPoint());
    ShowState();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_down)
        return QLabel::mouseReleaseEvent(event);
    m_down = false;
    const bool over = rect().contains(event->position().toPoint());
    ShowState();
    if (over && isEnabled())
        emit Click();
}

void TLinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
    {
        m_down = false;
        ShowState();
    }
}
