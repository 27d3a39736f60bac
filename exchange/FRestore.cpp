/*
 * Runs the restore dialog: the user names a backup archive, and a click checks it and hands it to
 * the global data module inside a TArchiveRun. That run disables the inputs and lets Close cancel
 * until the restore returns or throws.
 */
#include "exchange/FRestore.h"

#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "exchange/FBackup.h"
#include "platform/sys/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/BrowseEdit.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TfrmRestore::TfrmRestore(QObject* owner) : TForm(owner)
{
    Ui::frmRestore::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnerFormCenter);
    edtFileName->Edit()->setPlaceholderText(QStringLiteral("Enter filename or click browse button"));
    edtFileName->DialogTitle = QStringLiteral("Select the Backup File");
    edtFileName->Filter = QStringLiteral("ZIP files|*.zip");
    SetButtonModalResult(btnClose, mrCancel);
    SetCancelButton(btnClose);
    Connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
    OnShow = [this] { FormShow(); };
}

TfrmRestore::~TfrmRestore() = default;

void TfrmRestore::FormShow()
{
    // This fills in the backup folder rather than a file, so the user still has to complete the
    // name or browse.
    edtFileName->SetText(UFiles::BackupPath());
    prgCurrent->setValue(0);
    prgOverall->setValue(0);
}

void TfrmRestore::btnRestoreClick()
{
    const QString fileName = edtFileName->Text();
    // The empty case is tested first so that it gets its own message and the cursor goes back to
    // the name.
    if (fileName.isEmpty())
    {
        MessageDlg(QStringLiteral("Please supply a file name"), mtError, mbOK);
        edtFileName->setFocus();
        return;
    }
    if (!FileExists(fileName))
    {
        MessageDlg(QStringLiteral("The specified file does not exists."), mtError, mbOK);
        return;
    }
    TArchiveRun run(this, btnClose, {edtFileName, btnRestore}, prgOverall, prgCurrent);
    dmlGlobals->RestoreDatabase(UFiles::PathStr(fileName), &run.Overall, &run.Current);
}
