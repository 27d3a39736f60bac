#pragma once
// The customers list: every customer, with the selected customer's items (and their contracts) and call
// history in a sliding panel at the bottom, and commands to add, edit and delete customers. Its popup twin
// is the customers' pick list.
#include "core/UAbstract.h"
#include "records/FDataList.h"

class QMenu;
class TAction;
class TDataSource;
class TQuery;
class TToolPanel;
class TToolPanelTab;

class TfrmCustomerList : public TfrmDataList, public UAbstract::IObserver
{
    Q_OBJECT

public:
    // The list window of the main frame; it makes the popup twin when there is none yet.
    explicit TfrmCustomerList(QObject* owner);
    // With `bPopup` true: the popup twin.
    TfrmCustomerList(QObject* owner, bool bPopup);
    ~TfrmCustomerList() override;

    // Deletes the customer with everything that belongs to it after asking, then reads the list again.
    bool DeleteCurrentRecord() override;
    // Opens the detail queries on the current customer, when the database is open.
    void RefreshDetails() override;
    // The database opened or closed: the detail queries follow it.
    void Update(UAbstract::IObservableSubject* subject) override;

    // Event handlers; the row change, the record commands, "Select" and FormDestroy are the list base's.
    void FormShow();
    void grdItemsDblClick(TDBGrid* Sender);
    void grdCallHistoryDblClick(TDBGrid* Sender);

    // The detail panels and their queries; the queries follow the customers list's current row.
    TToolPanelTab* cmpCustomerListTabs;
    TToolPanel* pnlItems;
    TToolPanel* pnlCallHistory;
    TDBGrid* grdItems;
    TDBGrid* grdCallHistory;
    TQuery* sqlItems4Customer;
    TQuery* sqlCalls4Customer;
    TDataSource* dsQItems4Customer;
    TDataSource* dsQCalls4Customer;

    TAction* actAdd;
    TAction* actEdit;
    TAction* actDelete;
    QMenu* pmnuCustomerOptions;
    QAction* miSelect;
    QAction* miEdit;

private:
    void SetupList();
    void BuildDetailQueries();
    void BuildDetails();
    void BuildActions();
    void BuildMenu();
    QList<TQuery*> DetailQueries() const override;
};

extern TfrmCustomerList* frmCustomerList;

// Shows the customers' pick list; the ID of the customer picked, or the empty text.
QString ExecuteCustomerList(QObject* owner);
