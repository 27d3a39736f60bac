#pragma once
// The small dialog in which one line of a call's comment log is edited: its date, its time of day and its
// text. The call editor fills it in, shows it and reads it back.
#include "platform/ui/Forms.h"
#include "ui_FCallCommentEdtr.h"

class TfrmCallCommentEdtr : public TForm, public Ui::frmCallCommentEdtr
{
    Q_OBJECT

public:
    explicit TfrmCallCommentEdtr(QObject* owner);
    ~TfrmCallCommentEdtr() override;

private:
};

// Nothing sets it: each edit makes a dialog of its own.
extern TfrmCallCommentEdtr* frmCallCommentEdtr;
