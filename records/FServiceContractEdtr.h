#pragma once
// The service-contract editor: an item under contract for a customer, with the contract type, comments and
// whether the contract still holds. The item and the customer are given when the contract is added and
// stay fixed after.
#include "records/FBaseEditor.h"
#include "ui_FServiceContractEdtr.h"

class TDBEdit;
class TDBLabeledEdit;

class TfrmServiceContractEdtr : public TfrmBaseEditor, public Ui::frmServiceContractEdtr
{
    Q_OBJECT

public:
    explicit TfrmServiceContractEdtr(QObject* owner);
    ~TfrmServiceContractEdtr() override;

    // A new contract needs a stored customer and a stored item that customer owns, and the item may have no
    // contract yet; the first failure is shown and its edit gets the focus. An edited contract passes.
    bool Validate() override;
    // Locks the item and the customer, greys them and hides their pick buttons while editing.
    void EditModeChanged() override;

    // Event handlers.
    void FormShow();
    void edtItemSerialNrClickBtn();
    void edtCustomerIDClickBtn();
    void edtCustomerIDChange();
    void edtItemSerialNrChange();
    void chkValidClick();

    // The form's edtHidCustomerID and edtHidItemSerial are hidden twins of the two key edits, bound to the
    // same columns and always holding the same text.

private:
    // A failed check: says why and, when `field` is given, puts the focus on it.
    bool Refuse(const QString& message, QWidget* field);
    // Puts `text` into a key edit and its hidden twin.
    static void SetKey(TDBLabeledEdit* edit, TDBEdit* twin, const QString& text);
    // The owner of the item with serial number `serialNr`; empty when there is none or the look-up failed.
    static QString ItemOwner(const QString& serialNr);
};

extern TfrmServiceContractEdtr* frmServiceContractEdtr;
