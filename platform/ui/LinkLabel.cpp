/*
 * Draws a label as a clickable link and turns mouse, key and mnemonic input into one Click signal.
 * The three colours are copied from the application palette once, when the label is made. Two
 * flags, m_over and m_down, hold the mouse state, and every handler that changes them, or the
 * focus, calls ShowState. ShowState repaints the text colour and the underline from those flags.
 */
#include "platform/ui/LinkLabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The label is its own buddy: its mnemonic is shown underlined and comes to this label.
    setBuddy(this);
    // These are stored copies, so later changes to the application palette do not reach the three
    // colours.
    const QPalette palette = QApplication::palette();
    m_normal = palette.color(QPalette::Link);
    m_hover = palette.color(QPalette::Highlight);
    m_pressed = palette.color(QPalette::LinkVisited);
    ShowState();
}

QColor TLinkLabel::ShownColor() const
{
    // The pressed colour needs both flags: a press that is dragged off the label clears m_over in
    // leaveEvent, so the text goes back to the normal colour.
    if (m_down && m_over)
        return m_pressed;
    return m_over ? m_hover : m_normal;
}

void TLinkLabel::ShowState()
{
    // The underline follows hover or focus, so a label reached by Tab is marked even when the
    // mouse is elsewhere.
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, ShownColor());
    setPalette(shown);
    QFont shownFont = font();
    shownFont.setUnderline(m_over || hasFocus());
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
    // Other buttons, and presses while disabled, go to QLabel without setting m_down, so their
    // release is passed on too and never clicks.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QLabel::mousePressEvent(event);
    m_down = true;
    // A press may come without a move over the label first (a test, a touch screen).
    m_over = rect().contains(event->position().toPoint());
    ShowState();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with no press recorded here, such as one from a press that began elsewhere, is
    // handed to QLabel.
    if (event->button() != Qt::LeftButton || !m_down)
        return QLabel::mouseReleaseEvent(event);
    m_down = false;
    // A release outside the label only clears the pressed look; the click happens only inside the
    // label.
    const bool over = rect().contains(event->position().toPoint());
    ShowState();
    if (over && isEnabled())
        emit Click();
}

void TLinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Disabling mid-press clears m_down, so the release that follows goes to QLabel and does not
    // click.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
    {
        m_down = false;
        ShowState();
    }
}

bool TLinkLabel::event(QEvent* event)
{
    // The mnemonic arrives as a Shortcut event because the label is its own buddy. It is consumed
    // even while disabled, so the key does nothing else.
    if (event->type() == QEvent::Shortcut)
    {
        if (isEnabled())
        {
            setFocus(Qt::ShortcutFocusReason);
            emit Click();
        }
        return true;
    }
    return QLabel::event(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that Enter on the numeric keypad counts as plain;
    // Shift+Space and the like go to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && isEnabled())
    {
        event->accept();
        emit Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TLinkLabel::focusInEvent(QFocusEvent* event)
{
    // Focus changes only switch the underline.
    QLabel::focusInEvent(event);
    ShowState();
}

void TLinkLabel::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    ShowState();
}
