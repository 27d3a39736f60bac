#pragma once
// The calls list: the service calls as the navigation filters them, with the selected call's customer,
// item and service details in a sliding panel at the bottom, and commands to add, edit, delete, print the
// call card and go to the call's customer, item, service contract or worker.
#include "core/UAbstract.h"
#include "records/FDataList.h"

class QMenu;
class TAction;
class TDataSource;
class TDBHTMLabel;
class TQuery;
class TToolPanel;
class TToolPanelTab;

class TfrmCallsList : public TfrmDataList, public UAbstract::IObserver
{
    Q_OBJECT

public:
    explicit TfrmCallsList(QObject* owner);
    ~TfrmCallsList() override;

    bool CanPrint() override;
    // Deletes the call and its comment log after asking, then reads the list again.
    bool DeleteCurrentRecord() override;
    // Previews the current call's call card.
    void PrintCurrentRecord() override;
    // Opens the detail queries on the current call, when the database is open.
    void RefreshDetails() override;
    // The database opened or closed: the detail queries follow it.
    void Update(UAbstract::IObservableSubject* subject) override;

    // Event handlers; the row change, the record and go-to commands and FormDestroy are the list base's.
    void actViewCallCardExecute(TAction* Sender);
    void actViewCallCardUpdate(TAction* Sender);
    void pnlCustomerDBlClick();
    void pnlItemDBlClick();
    void pnlServiceDBlClick();

    // The detail panels and their queries; the queries follow the calls list's current row.
    TToolPanelTab* cmpCallDetails;
    TToolPanel* pnlDetails;
    TCaptionPanel* AdvPanel1;
    TCaptionPanel* AdvPanel2;
    TCaptionPanel* AdvPanel3;
    TDBHTMLabel* lblCustomer;
    TDBHTMLabel* lblItem;
    TDBHTMLabel* lblService;
    TQuery* sqlCustomer;
    TQuery* sqlItem;
    TQuery* sqlService;
    TDataSource* dsQCustomer;
    TDataSource* dsQItem;
    TDataSource* dsQService;

    // Commands, the grid's context menu, and the "Calls" menu the main window shows in its menu bar while
    // this list is the active window (its "groupIndex" property tells where).
    TAction* actAdd;
    TAction* actEdit;
    TAction* actDelete;
    TAction* actGotoCustomer;
    TAction* actGotoItem;
    TAction* actGotoServiceContract;
    TAction* actGotoWorker;
    TAction* actViewCallCard;
    QMenu* pmnuCallOptions;
    QMenu* mnuCalls;

private:
    void BuildDetails();
    void BuildDetailQueries();
    void BuildActions();
    void BuildMenus();
    QList<TQuery*> DetailQueries() const override;
};

extern TfrmCallsList* frmCallsList;
