#pragma once
// The component pack's HTML dialog box: a caption, a text in the small HTML (one entry a line) and a left,
// a centre and a right button, shown modally. The buttons' hover colours of the pack have no counterpart:
// the buttons look like every other button of the program.
#include "platform/ui/Forms.h"

#include <QStringList>

class QPushButton;
class THTMLabel;

struct THTMLDialogButton
{
    QString Caption;
    TModalResult ModalResult = mrNone;
    bool Default = false;
    bool Cancel = false;
    bool Visible = true;
};

class THTMLDialog : public TForm
{
    Q_OBJECT

public:
    explicit THTMLDialog(QObject* owner);

    QStringList HTMLText;
    THTMLDialogButton LeftButton;
    THTMLDialogButton CenterButton;
    THTMLDialogButton RightButton;
    // The starting size; the dialog grows when its text or buttons need more room.
    int Width = 300;
    int Height = 150;

    // Shows the dialog modally as set up and returns the modal result of the button that closed it.
    TModalResult Execute();

    THTMLabel* lblText;
    QPushButton* btnLeft;
    QPushButton* btnCenter;
    QPushButton* btnRight;

private:
    void Apply(QPushButton* button, const THTMLDialogButton& settings);
};
