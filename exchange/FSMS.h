#pragma once
// The send dialog of the SMS menu: recipients and a message with a counter of 160-character parts. It only
// composes: nothing is transmitted, and what was typed goes with the dialog.
#include "platform/ui/Forms.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace Ui
{
class frmSMS;
}

class TfrmSMS : public TForm
{
    Q_OBJECT

public:
    explicit TfrmSMS(QObject* owner);
    ~TfrmSMS() override;

    QToolButton* btnTo;
    QPlainTextEdit* edtTo;
    QLabel* lblCounter;
    QPlainTextEdit* edtrMessage;
    QPushButton* btnSend;
    QPushButton* btnCancel;

    void FormShow();
    // Shows the recipients list; nothing is taken over from it.
    void btnToClick();
    void edtrMessageChange();

private:
    std::unique_ptr<Ui::frmSMS> ui;
};

// The counter for a message of `length` characters: what is left of the part being typed, and its number.
QString SMSCounterText(int length);

// The fixed status box of the SMS menu, owned by `owner` while it is shown.
void ShowSMSStatus(QObject* owner);
