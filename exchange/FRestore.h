#pragma once
// The restore dialog: picks the archive and shows the progress of the whole archive and of the current
// table file.
#include "core/Tmsprogress.h"
#include "platform/ui/Forms.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TAdvFileNameEdit;

namespace Ui
{
class frmRestore;
}

class TfrmRestore : public TForm
{
    Q_OBJECT

public:
    explicit TfrmRestore(QObject* owner);
    ~TfrmRestore() override;

    TAdvFileNameEdit* edtFileName;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    TAdvProgressBar* prgCurrent;
    QLabel* Label2;
    TAdvProgressBar* prgOverall;
    QPushButton* btnRestore;
    QPushButton* btnClose;

    void FormShow();
    void btnRestoreClick();

private:
    std::unique_ptr<Ui::frmRestore> ui;
};
