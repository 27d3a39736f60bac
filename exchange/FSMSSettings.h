#pragma once
// The SMS user name and password, kept encrypted in the settings store.
#include "platform/ui/Forms.h"
#include "ui_FSMSSettings.h"

class TfrmSMSSettings : public TForm, public Ui::frmSMSSettings
{
    Q_OBJECT

public:
    // Without an owner the dialog is centred on the main window.
    explicit TfrmSMSSettings(QObject* owner);
    ~TfrmSMSSettings() override;

    // The form's edtPassword shows '*' for every character; its text cannot be copied out.

    // Shows the dialog modally; true only when it was closed with OK.
    bool Execute();

private:
};

// The settings command: loads the stored user name and password into the dialog and stores what was
// confirmed with OK. A store that has no key of the program yet offers empty values.
void EditSMSSettings();
