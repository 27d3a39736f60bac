#pragma once
// Help contexts of controls, and What's This for a window: in What's This mode a click on a control shows
// the popup of its help context through the help service, and a right click on a control without a menu of
// its own offers "What's this?" for it. A control without a context of its own has its parent's.
#include <QObject>
#include <QPointer>

class QContextMenuEvent;
class QWidget;

void SetHelpContext(QWidget* widget, int context);
// The widget's own context; 0 when it has none.
int OwnHelpContext(const QWidget* widget);
// The widget's context, or the nearest parent's; 0 when none has one.
int HelpContext(const QWidget* widget);

class TWhatsThis : public QObject
{
    Q_OBJECT

public:
    // Answers What's This for the controls of `window`.
    explicit TWhatsThis(QWidget* window);
    ~TWhatsThis() override;

    // The cursor becomes a question mark; the next click asks about the control under it.
    static void EnterMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the "What's this?" menu for a right click that no control took; true when it did.
    bool OfferWhatsThis(QObject* watched, QContextMenuEvent* event);

    QPointer<QWidget> m_window;
};
