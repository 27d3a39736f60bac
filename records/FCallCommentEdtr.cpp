#include "records/FCallCommentEdtr.h"

#include "platform/ui/DBEdit.h"

#include <QPushButton>

TfrmCallCommentEdtr* frmCallCommentEdtr = nullptr;

TfrmCallCommentEdtr::TfrmCallCommentEdtr(QObject* owner) : TForm(owner)
{
    Ui::frmCallCommentEdtr::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Whoever opens the dialog puts it over its own window.
    SetPosition(poDesigned);
    SetButtonModalResult(btnOk, mrOk);
    SetButtonModalResult(btnCancel, mrCancel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The comment is what one comes to change, and Enter stores it.
    btnOk->setDefault(true);
    SetCancelButton(btnCancel);
    OnShow = [this]
    {
        edtComment->setFocus();
        edtComment->edit()->selectAll();
    };
}

TfrmCallCommentEdtr::~TfrmCallCommentEdtr() = default;
