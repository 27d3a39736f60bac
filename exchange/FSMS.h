#pragma once
// The send dialog of the SMS menu: recipients and a message with a counter of 160-character parts. It only
// composes: nothing is transmitted, and what was typed goes with the dialog.
#include "platform/ui/Forms.h"
#include "ui_FSMS.h"

class TfrmSMS : public TForm, public Ui::frmSMS
{
    Q_OBJECT

public:
    explicit TfrmSMS(QObject* owner);
    ~TfrmSMS() override;

    void FormShow();
    // Shows the recipients list; nothing is taken over from it.
    void btnToClick();
    void edtrMessageChange();

private:
};

// The counter for a message of `length` characters: what is left of the part being typed, and its number.
QString SMSCounterText(int length);

// The fixed status box of the SMS menu, owned by `owner` while it is shown.
void ShowSMSStatus(QObject* owner);
