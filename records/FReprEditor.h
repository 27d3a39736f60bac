#pragma once
// The representative editor: one contact person of a customer, added or changed from the customer editor.
#include "records/FBaseEditor.h"

#include <memory>

class TDBLabeledEdit;

namespace Ui
{
class frmReprEditor;
}

class TfrmReprEditor : public TfrmBaseEditor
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

    TDBLabeledEdit* edtName;
    TDBLabeledEdit* edtSurname;
    TDBLabeledEdit* DBAdvEdit1;
    TDBLabeledEdit* DBAdvEdit2;
    TDBLabeledEdit* DBAdvEdit3;

private:
    std::unique_ptr<Ui::frmReprEditor> ui;
};

extern TfrmReprEditor* frmReprEditor;
