#pragma once
// The item editor: a piece of equipment by its serial number, with its owner, brand, model and
// description. The serial number and the owner are given when the item is added and stay fixed after.
#include "records/FBaseEditor.h"
#include "ui_FItemEdtr.h"

class TfrmItemEdtr : public TfrmBaseEditor, public Ui::frmItemEdtr
{
    Q_OBJECT

public:
    explicit TfrmItemEdtr(QObject* owner);
    ~TfrmItemEdtr() override;

    // A new item needs a serial number no item has and the ID of a stored customer as its owner; the first
    // failure is shown and its edit gets the focus. An edited item passes as it is.
    bool Validate() override;
    // Locks the serial number and the owner, and hides the owner's pick button, while editing.
    void EditModeChanged() override;

    // Event handlers.
    void FormShow();
    void edtOwnerClickBtn();

private:
    // A failed check: says why and puts the focus on the edit concerned.
    bool Refuse(const QString& message, QWidget* field);
};

extern TfrmItemEdtr* frmItemEdtr;
