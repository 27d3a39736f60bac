#pragma once
// The small dialog in which one line of a call's comment log is edited: its date, its time of day and its
// text. The call editor fills it in, shows it and reads it back.
#include "platform/ui/Forms.h"

#include <memory>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class TDBLabeledEdit;

namespace Ui
{
class frmCallCommentEdtr;
}

class TfrmCallCommentEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmCallCommentEdtr(QObject* owner);
    ~TfrmCallCommentEdtr() override;

    QLabel* Label1;
    QDateTimeEdit* edtDate;
    QLabel* Label2;
    QDateTimeEdit* edtTime;
    TDBLabeledEdit* edtComment;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    std::unique_ptr<Ui::frmCallCommentEdtr> ui;
};

// Nothing sets it: each edit makes a dialog of its own.
extern TfrmCallCommentEdtr* frmCallCommentEdtr;
