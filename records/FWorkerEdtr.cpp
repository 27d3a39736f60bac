/*
 * Edits one row of the worker table through data-bound edits; a new worker must have an unused
 * worker number and a name or surname, while a stored worker's number is locked.
 */
#include "records/FWorkerEdtr.h"

#include "data/DMGlobals.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/HTMLabel.h"

#include <QPushButton>

TfrmWorkerEdtr* frmWorkerEdtr = nullptr;

namespace
{

const QString WorkerNrEmpty = QStringLiteral("The Worker Number field can not be empty.");
const QString NameMissing = QStringLiteral("You will need to supply the Name or Surname.");
const QString WorkerNrInUse = QStringLiteral("An Worker with this worker number already exists!");

} // namespace

TfrmWorkerEdtr::TfrmWorkerEdtr(QObject* owner) : TfrmBaseEditor(owner)
{
    Ui::frmWorkerEdtr::setupUi(ClientArea());
    SetCaption(QStringLiteral("Worker Editor"));
    btnOk->setDefault(true);

    EntityName = QStringLiteral("Worker");
    DataSet = dmlGlobals ? dmlGlobals->tblWorker : nullptr;
    BindDataControls(this, {dmlGlobals ? dmlGlobals->dsWorker : nullptr});
    WatchDataControls();
    OnShow = [this] { FormShow(); };
    // Called here as well as on show, so the number's read-only state is right from construction.
    EditModeChanged();
}

TfrmWorkerEdtr::~TfrmWorkerEdtr() = default;

void TfrmWorkerEdtr::FormShow()
{
    EditModeChanged();
    if (EditMode)
        btnOk->setFocus();
    else
        edtWorkerNR->setFocus();
}

void TfrmWorkerEdtr::EditModeChanged()
{
    // Calls refer to a worker by number, so a stored worker keeps the number it has.
    edtWorkerNR->setReadOnly(EditMode);
}

bool TfrmWorkerEdtr::Validate()
{
    if (EditMode)
        return true;
    const QString workerNr = TrimKey(edtWorkerNR);
    if (workerNr.isEmpty())
        return Refuse(WorkerNrEmpty, edtWorkerNR);
    // Passes no field, so the focus stays where it is.
    if (edtName->text().isEmpty() && edtSurname->text().isEmpty())
        return Refuse(NameMissing);
    // Both local checks run before this, so a missing data module only blocks a worker that passed
    // them.
    if (!dmlGlobals)
        return false;
    // A taken number is refused; for example, adding number 12 fails when a row with number 12
    // exists.
    if (!dmlGlobals->IsQueryEmpty(UStrings::ListStr("select * from Worker where WorkerNr = :WorkerNr"),
                                  {workerNr}))
        return Refuse(WorkerNrInUse, edtWorkerNR);
    return true;
}

// Always false, so each check can return it directly.
bool TfrmWorkerEdtr::Refuse(const QString& message, QWidget* field)
{
    MessageDlg(message, mtError, mbOK);
    if (field)
        field->setFocus();
    return false;
}
