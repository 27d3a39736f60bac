#pragma once
// The representative editor: one contact person of a customer, added or changed from the customer editor.
#include "records/FBaseEditor.h"
#include "ui_FReprEditor.h"

class TfrmReprEditor : public TfrmBaseEditor, public Ui::frmReprEditor
{
    Q_OBJECT

public:
    explicit TfrmReprEditor(QObject* owner);
    ~TfrmReprEditor() override;

    // A new representative needs a name or a surname; a stored one is accepted as it is.
    bool Validate() override;

    // Event handlers.
    void FormShow();
    void edtNameChange();

private:
};

extern TfrmReprEditor* frmReprEditor;
