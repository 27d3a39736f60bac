/*
 * Runs the backup dialog and holds the TArchiveRun that the restore dialog shares. A click checks
 * the folder, names the archive after the present moment and passes the two progress objects of a
 * stack-held TArchiveRun to the global data module, so the dialog is put back whether the backup
 * returns or throws.
 */
#include "exchange/FBackup.h"

#include "core/ErrorHandling.h"
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/BrowseEdit.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>

#include <exception>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// The form's close query is swapped for one that cancels both progress objects and keeps the form
// open. The exceptions already unwinding are counted so that the destructor sees only this run's
// failure.
TArchiveRun::TArchiveRun(TForm* form, QPushButton* closeButton, const QList<QWidget*>& inputs,
                         TAdvProgressBar* overallBar, TAdvProgressBar* currentBar)
    : Overall(overallBar), Current(currentBar), m_pForm(form), m_pCloseButton(closeButton), m_inputs(inputs),
      m_closeCaption(closeButton->text()), m_previousCloseQuery(form->OnCloseQuery),
      m_exceptionsAtStart(std::uncaught_exceptions())
{
    for (QWidget* input : m_inputs)
        input->setEnabled(false);
    m_pCloseButton->setText(QStringLiteral("&Cancel"));
    m_pForm->OnCloseQuery = [this](bool& canClose)
    {
        Overall.Cancel();
        Current.Cancel();
        canClose = false;
    };
}

TArchiveRun::~TArchiveRun()
{
    // Put back first: the handler set in the constructor captures this run, which is going away.
    m_pForm->OnCloseQuery = m_previousCloseQuery;
    m_pCloseButton->setText(m_closeCaption);
    for (QWidget* input : m_inputs)
        input->setEnabled(true);
    // A cancelled or failed run did nothing (the old archive or tables stay), and its bars say so rather
    // than stand full beside the error.
    const bool failed = std::uncaught_exceptions() > m_exceptionsAtStart;
    if (failed || Overall.IsCancelled() || Current.IsCancelled())
    {
        Overall.SetPosition(0);
        Current.SetPosition(0);
    }
}

TfrmBackup::TfrmBackup(QObject* owner) : TForm(owner)
{
    Ui::frmBackup::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnerFormCenter);
    edtBackupPath->DialogTitle = QStringLiteral("Select Directory");
    SetButtonModalResult(btnClose, mrCancel);
    SetCancelButton(btnClose);
    Connect(btnBackup, &QPushButton::clicked, this, [this] { btnBackupClick(); });
    OnShow = [this] { FormShow(); };
}

TfrmBackup::~TfrmBackup() = default;

void TfrmBackup::FormShow()
{
    edtBackupPath->SetText(UFiles::BackupPath());
    prgCurrent->setValue(0);
    prgOverall->setValue(0);
}

QString TfrmBackup::ArchiveFileName(const QString& folderText, const QDateTime& moment)
{
    // Example: " Backups " at 14:07 gives "Backups", a delimiter, "BrenwickDB ", the date and "
    // 14h07.zip"; the quoted h is literal.
    const QString folder = IncludeTrailingPathDelimiter(folderText.trimmed());
    return FormatText("%sBrenwickDB %s.zip", qUtf8Printable(folder),
                      qUtf8Printable(moment.toString(QStringLiteral("yyyy-MM-dd hh'h'mm"))));
}

void TfrmBackup::btnBackupClick()
{
    // Checked before the run exists, so this error leaves the inputs and the Close button
    // untouched.
    if (!DirectoryExists(edtBackupPath->Text()))
    {
        MessageDlg(QStringLiteral("The specified backup folder does not exists."), mtError, mbOK);
        return;
    }
    const QString fileName = ArchiveFileName(edtBackupPath->Text(), Now());
    TArchiveRun run(this, btnClose, {edtBackupPath, btnBackup}, prgOverall, prgCurrent);
    dmlGlobals->BackupDatabase(UFiles::PathStr(fileName), &run.Overall, &run.Current);
}
