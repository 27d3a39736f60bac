/*
 * Edits one representative row of the globals module's representatives query through data-bound
 * edits; a change in any of the five edits marks the form modified, and only a new row is checked
 * before saving.
 */
#include "records/FReprEditor.h"

#include "data/DMGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Dialogs.h"

#include <QPushButton>

TfrmReprEditor* frmReprEditor = nullptr;

TfrmReprEditor::TfrmReprEditor(QObject* owner) : TfrmBaseEditor(owner)
{
    Ui::frmReprEditor::setupUi(ClientArea());
    SetCaption(QStringLiteral("Representative Editor"));
    btnOk->setDefault(true);

    EntityName = QStringLiteral("Representative");
    // Without the globals module the editor has no data set and its controls stay unbound.
    DataSet = dmlGlobals ? dmlGlobals->sqlRepresentatives : nullptr;
    BindDataControls(this, {dmlGlobals ? dmlGlobals->dsQRepresentatives : nullptr});
    for (TDBLabeledEdit* edit : {edtName, edtSurname, DBAdvEdit1, DBAdvEdit2, DBAdvEdit3})
        Connect(edit, &TDBLabeledEdit::Change, this, &TfrmReprEditor::edtNameChange);
    OnShow = [this] { FormShow(); };
}

TfrmReprEditor::~TfrmReprEditor() = default;

void TfrmReprEditor::FormShow()
{
    EditModeChanged();
    if (EditMode)
        btnOk->setFocus();
    else
        edtName->setFocus();
}

void TfrmReprEditor::edtNameChange()
{
    SetModified(true);
}

bool TfrmReprEditor::Validate()
{
    // An edited row always passes; a new one needs at least one of the two names, so a name with a
    // blank surname is enough.
    if (EditMode || !edtName->text().isEmpty() || !edtSurname->text().isEmpty())
        return true;
    MessageDlg(QStringLiteral("You will need to supply the Name or Surname."), mtError, mbOK);
    return false;
}
