#pragma once
// The call editor: one service call on five pages (item and customer, call details, status with the
// comment log, statistics, call card), with the item, customer and worker the call refers to.
//
// Its detail queries take their keys from the data module's current call. They run while the editor is
// shown (and while its call card is being made) and follow the call there; hidden, the editor keeps them
// closed, so moving through the calls costs them nothing. While it is shown, what is typed about the item
// and the customer is kept in the two detail queries and stored together with the call.
#include "core/UAbstract.h"
#include "records/FBaseEditor.h"
#include "ui_FCallEdtr.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QTimer;
class QWidget;
class TDBLabeledEdit;
class TDBTableAccess;
class TReport;
class TReportImage;
class TReportLabel;
class TdmlGlobals;

class TfrmCallEdtr : public TfrmBaseEditor, public UAbstract::IObserver, public Ui::frmCallEdtr
{
    Q_OBJECT

public:
    explicit TfrmCallEdtr(QObject* owner);
    ~TfrmCallEdtr() override;

    // A serial number or customer ID still being typed is looked up and, when missing, added.
    void FinishFieldEntry() override;
    // Checks the customer, the number of a new call and the worker; the first failure is shown and its
    // field gets the focus.
    bool Validate() override;
    // The call number is read-only in both modes, so there is nothing to lock.
    void EditModeChanged() override;
    // The database opened or closed: the detail queries follow it while the editor is shown.
    void Update(UAbstract::IObservableSubject* subject) override;
    // Looks up the serial number and the customer ID typed since the last pass, each while its field still
    // has the focus.
    virtual void ProcessPendingLookups();

    // Shows the item whose serial number the serial field holds and takes the customer from its owner;
    // true when there is such an item.
    bool LookupItem();
    // Shows the customer whose ID the customer field holds; true when there is such a customer.
    bool LookupCustomer();
    // Makes the owner of the item with this serial number the call's customer, when it has one.
    void FillOwnerFromItem(const QString& serialNr);
    // Edits the comment the comment list stands on; true when the change was stored.
    bool EditComment();

    // The call card of the call on which the data module's call table stands, in the print preview.
    void PreviewCallCard();
    // The call card of the calls list's current call; when the table has no such call, says so instead.
    void ViewCallCard();

    // The pages, fields and buttons are the form's: AdvTabSheet3 is the Item page, AdvTabSheet1 Call
    // Details, AdvTabSheet4 Status; Button1 shows the Call Card page.

    // Runs the look-ups of what was typed once the keystroke that changed a field has been handled.
    QTimer* timIdle;

    // --- The editor's own datasets -----------------------------------------------------------------
    TQuery* sqlItem;     // live: the call's item
    TQuery* sqlCustomer; // live: the call's customer
    TQuery* sqlWorker;
    TQuery* sqlComments;
    TQuery* sqlServiceContract; // the contract of the call's item and customer together
    TQuery* sqlReport;          // no text of its own
    TDataSource* dsQItem;
    TDataSource* dsQCustomer;
    TDataSource* dsQWorker;
    TDataSource* dsQComments;
    TDataSource* dsQServiceContract;

    // --- The call card -----------------------------------------------------------------------------
    std::unique_ptr<TReport> QuickRep1;
    TReportImage* QRImage1; // the banner
    TReportLabel* qrlblDate;

protected:
    // Stores the status change's comment, the item's and the customer's details and the call together:
    // all of them or, when one fails, none.
    void StoreRecord() override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetupForm();
    void SetupCallCard();
    void Button1Click();
    void CreateDatasets(TdmlGlobals* dataModule);
    void ConnectEvents();
    void ShowComments();
    void FormShow();
    void cbxStatusChange();
    void chkBilledClick();

    // Look-ups, automatic inserts and picks.
    void edtItemSerialNrEnter();
    void edtItemSerialNrChange();
    void edtItemSerialNrExit();
    void edtCustomerIDEnter();
    void edtCustomerIDChange();
    void edtCustomerIDExit();
    // What leaving the field does: the text it holds is looked up when that is still to be done, and a
    // serial number no item has, or a customer ID no customer has, is added.
    void SettleSerialNr();
    void SettleCustomerID();
    // Trims the key's field; true when its text is still to be looked up (it changed since the last
    // look-up, or that found nothing), and then counts it as looked up.
    static bool NeedsLookup(TDBLabeledEdit* field, bool& changed, bool notFound);
    void timIdleTimer();
    void edtItemSerialNrClickBtn();
    void edtCustomerIDClickBtn();
    void edtWorkerNrClickBtn();
    // Nothing typed, looked up or created in one showing carries over to the next.
    void ForgetLookups();
    // Gives the call's `field` the value and has `detail` read what it names.
    void ShowDetailFor(const char* field, const QString& value, TQuery* detail);
    // Shows `customerID` as the call's customer.
    void SetCustomer(const QString& customerID);
    // Puts back the customer that an item looked up while typing put in, once the typing no longer names
    // that item.
    void UndoOwnerFill();
    // Gives the item this editor created its owner: the customer of the call just stored, when the call is
    // stored with that item.
    void OwnCreatedItem();

    // The comment log.
    void lnkAddClick();
    void lnkEditClick();
    void grdCommentsDblClickCell(int row, int column);
    void lnkDeleteClick();
    // Moves the comment table onto the comment the list stands on; says so when it cannot.
    bool SyncComment();

    // The five queries that show what the call refers to, in the order the database state reaches them.
    QList<TQuery*> DetailQueries() const;
    void ReopenDetailQueries();
    void CloseDetailQueries();
    // Drops what the item's and customer's details hold unstored and closes all five.
    void StopDetails();
    // While the editor is shown a detail query with a record is kept editing, so its controls can write.
    void EditDetail(TDataSet* detail);
    // The item's and customer's controls take typing only while there is a record to store it in.
    void ShowDetailEditable();
    void EnableCompletion(bool enabled);
    void EnableBillTime(bool enabled);
    // Logs a status the user changed to since the last one logged; true when it logged one.
    bool LogStatusChange();
    // A failed check: says why, shows the field's page and puts the focus on the field.
    bool Refuse(const QString& message, QWidget* page, QWidget* field);

    QPointer<TdmlGlobals> m_dataModule; // the one whose database the editor watches
    bool m_showing = false;

    struct OwnerFill
    {
        QString before;
        QString owner;
    };
    // Where the serial number and the customer ID typed into this editor stand, and what their look-ups
    // made. Each showing starts from nothing.
    struct Lookups
    {
        bool serialFocused = false;    // the serial field has the focus
        bool serialChanged = false;    // its text changed since it was last looked up
        bool itemNotFound = false;     // the last item look-up found no item
        bool customerFocused = false;  // the customer field has the focus
        bool customerChanged = false;  // its text changed since it was last looked up
        bool customerNotFound = false; // the last customer look-up found no customer
        // The serial number of the item this showing inserted; it gets its owner when the call is stored.
        QString createdItem;
        // A customer taken from the owner of an item that the serial number typed so far named, and the
        // customer shown before it.
        std::optional<OwnerFill> ownerFill;
    };
    Lookups m_lookups;

public:
    // The status shown when the editor was shown, or when a status change was last logged.
    QString m_LastStatus;
    // Pairs the comment table with the editor's comment list by the comments' ID.
    std::unique_ptr<TDBTableAccess> m_pCommentsAccess;
};

extern TfrmCallEdtr* frmCallEdtr;
