#pragma once
// The backup dialog: picks the folder, names the archive after the moment of the backup and shows the
// progress of the whole archive and of the current table file.
#include "core/Tmsprogress.h"
#include "platform/ui/Forms.h"
#include "ui_FBackup.h"

#include <QList>

class QPushButton;

// One backup or restore running from a dialog: its input controls are disabled, and its Close button
// reads Cancel; that button, Esc and the close box then cancel the work instead of closing the dialog.
// Everything is put back when the run ends, however it ends; a cancelled run puts its bars back to 0.
class TArchiveRun
{
public:
    TArchiveRun(TForm* form, QPushButton* closeButton, const QList<QWidget*>& inputs,
                TAdvProgressBar* overallBar, TAdvProgressBar* currentBar);
    ~TArchiveRun();
    TArchiveRun(const TArchiveRun&) = delete;
    TArchiveRun& operator=(const TArchiveRun&) = delete;

    // The progress of the whole archive and of the current table file, shown on the dialog's bars.
    TMSProgress Overall;
    TMSProgress Current;

private:
    TForm* m_pForm;
    QPushButton* m_pCloseButton;
    QList<QWidget*> m_inputs;
    QString m_closeCaption;
    std::function<void(bool&)> m_previousCloseQuery;
    int m_exceptionsAtStart;
};

class TfrmBackup : public TForm, public Ui::frmBackup
{
    Q_OBJECT

public:
    explicit TfrmBackup(QObject* owner);
    ~TfrmBackup() override;

    void FormShow();
    void btnBackupClick();

    // "<folder>BrenwickDB yyyy-MM-dd hh'h'mm.zip" for the folder as typed, blanks trimmed and a path
    // delimiter added.
    static QString ArchiveFileName(const QString& folderText, const QDateTime& moment);

private:
};
