#pragma once
// The service-contracts list: every contract with its customer's company and its item's brand and model,
// with the selected contract's customer and item in a sliding panel at the bottom, and commands to add,
// edit and delete contracts and to go to the customer or the item.
#include "core/UAbstract.h"
#include "records/FDataList.h"

class QMenu;
class TAction;
class TDataSource;
class TDBHTMLabel;
class TQuery;
class TToolPanel;
class TToolPanelTab;

class TfrmServiceContractList : public TfrmDataList, public UAbstract::IObserver
{
    Q_OBJECT

public:
    explicit TfrmServiceContractList(QObject* owner);
    ~TfrmServiceContractList() override;

    // Deletes the contract of the current row's item and customer after asking, then reads the list again.
    // False when nothing was deleted: the user declined or the row was no longer in the table.
    bool DeleteCurrentRecord() override;
    // Opens the detail queries on the current contract, when the database is open.
    void RefreshDetails() override;
    // The database opened or closed: the detail queries follow it.
    void Update(UAbstract::IObservableSubject* subject) override;

    // Event handlers; the row change, the record and go-to commands and FormDestroy are the list base's.
    void pnlCustomerDBlClick();
    void pnlItemDBlClick();

    // The detail panels and their queries; the queries follow the list's current row.
    TToolPanelTab* cmpServiceContractDetails;
    TToolPanel* pnlDetails;
    TCaptionPanel* AdvPanel1;
    TCaptionPanel* AdvPanel2;
    TDBHTMLabel* lblCustomer;
    TDBHTMLabel* lblItem;
    TQuery* sqlCustomer;
    TQuery* sqlItem;
    TDataSource* dsQCustomer;
    TDataSource* dsQItem;

    // Commands, the grid's context menu and the "ServiceContracts" menu the main window shows in its menu
    // bar while this list is the active window (its "groupIndex" property tells where).
    TAction* actAdd;
    TAction* actEdit;
    TAction* actDelete;
    TAction* actGotoCustomer;
    TAction* actGotoItem;
    TAction* actGotoWorker;
    TAction* actGotoServiceContract;
    QMenu* pmnuServiceContractOptions;
    QAction* miViewContractCard;
    QMenu* mnuServiceContracts;

private:
    void BuildDetailQueries();
    void BuildDetails();
    void BuildActions();
    void BuildMenus();
    QList<TQuery*> DetailQueries() const override;
};

extern TfrmServiceContractList* frmServiceContractList;
