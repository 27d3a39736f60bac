#pragma once
// The recipients list of the send dialog: the customers that have a cell number, by first name. It only
// shows them: searching, choosing and taking them over into the send dialog are not part of it.
#include "platform/ui/Forms.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TCaptionPanel;
class TDataSource;
class TDBGrid;
class TQuery;

namespace Ui
{
class frmRecipients;
}

class TfrmRecipients : public TForm
{
    Q_OBJECT

public:
    explicit TfrmRecipients(QObject* owner);
    ~TfrmRecipients() override;

    TCaptionPanel* pnlLeft;
    TDBGrid* DBAdvGrid1;
    QLineEdit* edtSearch;
    TCaptionPanel* pnlRight;
    QTableWidget* DBAdvGrid2;
    QPushButton* btnSelect;
    QPushButton* btnUnselect;
    QPushButton* btnCancel;
    QPushButton* btnDone;
    TQuery* sqlContacts;
    TDataSource* dsQContacts;

    // Opens the contacts; a failure reaches the caller and the dialog is not shown.
    void FormShow();

private:
    std::unique_ptr<Ui::frmRecipients> ui;
};
