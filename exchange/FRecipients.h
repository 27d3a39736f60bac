#pragma once
// The recipients list of the send dialog: the customers that have a cell number, by first name. It only
// shows them: searching, choosing and taking them over into the send dialog are not part of it.
#include "platform/ui/Forms.h"
#include "ui_FRecipients.h"

class QLineEdit;
class QTableWidget;
class TDataSource;
class TDBGrid;
class TQuery;

class TfrmRecipients : public TForm, public Ui::frmRecipients
{
    Q_OBJECT

public:
    explicit TfrmRecipients(QObject* owner);
    ~TfrmRecipients() override;

    TDBGrid* DBAdvGrid1;
    QLineEdit* edtSearch;
    QTableWidget* DBAdvGrid2;
    TQuery* sqlContacts;
    TDataSource* dsQContacts;

    // Opens the contacts; a failure reaches the caller and the dialog is not shown.
    void FormShow();

private:
};
