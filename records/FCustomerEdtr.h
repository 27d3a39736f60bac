#pragma once
// The customer editor: adds a customer or changes one, with the customer's addresses, notes and, once the
// customer is stored, the representatives (contact persons), run through the representative editor.
#include "records/FBaseEditor.h"
#include "ui_FCustomerEdtr.h"

class TAction;
class TDBGrid;

class TfrmCustomerEdtr : public TfrmBaseEditor, public Ui::frmCustomerEdtr
{
    Q_OBJECT

public:
    explicit TfrmCustomerEdtr(QObject* owner);
    ~TfrmCustomerEdtr() override;

    // A new customer needs an ID no customer has; every customer needs a name, a surname or a company.
    bool Validate() override;
    // The ID can be typed only while adding.
    void EditModeChanged() override;

    // Event handlers.
    void FormShow();
    void FormClose();
    void edtChange();
    void chkSameAsPhyClick();
    void actNewReprExecute(TAction* Sender);
    void actNewReprUpdate(TAction* Sender);
    void actEditReprExecute(TAction* Sender);
    void actEditReprUpdate(TAction* Sender);
    void actDeleteReprExecute(TAction* Sender);
    void actDeleteReprUpdate(TAction* Sender);
    void grdCommentsDblClick(TDBGrid* Sender);
    // A representative added here belongs to the customer being edited and gets a new record ID.
    void sqlRepresentativesNewRecord(TDataSet* DataSet);

    TAction* actNewRepr;
    TAction* actEditRepr;
    TAction* actDeleteRepr;

private:
    void BuildRepresentativeActions();
    void ConnectChanges();
    // A failed check: says why and, when given, puts the focus on the field to correct.
    bool Refuse(const QString& message, QWidget* field = nullptr);
    bool RepresentativesOpen() const;
    // Opens the representatives of the customer being edited; a customer being added has none yet.
    void ShowRepresentatives();

    // True only while showing unticks "Same as physical": the postal texts then stay as they are.
    bool m_bShowing = false;
};

extern TfrmCustomerEdtr* frmCustomerEdtr;
