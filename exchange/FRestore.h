#pragma once
// The restore dialog: picks the archive and shows the progress of the whole archive and of the current
// table file.
#include "core/Tmsprogress.h"
#include "platform/ui/Forms.h"
#include "ui_FRestore.h"

class TfrmRestore : public TForm, public Ui::frmRestore
{
    Q_OBJECT

public:
    explicit TfrmRestore(QObject* owner);
    ~TfrmRestore() override;

    void FormShow();
    void btnRestoreClick();

private:
};
