#pragma once
// A caption that works as a command: it shows as a link, takes a colour of its own while the mouse is over
// it and while it is pressed, and clicks when the mouse is released over it. The keyboard reaches it too:
// it is a Tab stop that clicks on Space or Enter, and its mnemonic ("&Add") clicks it from anywhere in its
// window.
#include <QColor>
#include <QLabel>

class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr);

    // The text's colour at rest, under the mouse and while pressed.
    QColor NormalColor() const { return m_normal; }
    QColor HoverColor() const { return m_hover; }
    QColor PressedColor() const { return m_pressed; }
    // The colour the text shows now.
    QColor ShownColor() const;

signals:
    void Click();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowState();

    QColor m_normal;
    QColor m_hover;
    QColor m_pressed;
    bool m_over = false;
    bool m_down = false;
};
