#pragma once
// The worker editor: adds a worker or changes one. The worker number is the key: it is given when the
// worker is added and can never be changed afterwards.
#include "records/FBaseEditor.h"
#include "ui_FWorkerEdtr.h"

class TfrmWorkerEdtr : public TfrmBaseEditor, public Ui::frmWorkerEdtr
{
    Q_OBJECT

public:
    explicit TfrmWorkerEdtr(QObject* owner);
    ~TfrmWorkerEdtr() override;

    // A new worker needs a number no other worker has, and a name or a surname; a stored worker is
    // accepted as it is.
    bool Validate() override;
    // The number can be typed only while adding.
    void EditModeChanged() override;

private:
    void FormShow();
    // A failed check: says why and, when given, puts the focus on the field to correct.
    bool Refuse(const QString& message, QWidget* field = nullptr);
};

extern TfrmWorkerEdtr* frmWorkerEdtr;
