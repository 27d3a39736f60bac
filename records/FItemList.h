#pragma once
// The items list: every item with its owner's company and contract type, with the selected item's owner,
// service contract and call history in a sliding panel at the bottom, and commands to add, edit and delete
// items and to go to the owner, the contract or a call. Its popup twin is the items' pick list.
#include "core/UAbstract.h"
#include "records/FDataList.h"

class QLabel;
class QMenu;
class TAction;
class TDataSource;
class TDBHTMLabel;
class TQuery;
class TToolPanel;
class TToolPanelTab;

class TfrmItemList : public TfrmDataList, public UAbstract::IObserver
{
    Q_OBJECT

public:
    // The list window of the main frame; it makes the popup twin when there is none yet.
    explicit TfrmItemList(QObject* owner);
    // With `bPopup` true: the popup twin.
    TfrmItemList(QObject* owner, bool bPopup);

    // No history report is part of the program yet, so there is nothing to print.
    bool CanPrint() override;
    // Deletes the item with its calls, their comments and its contracts after asking, then reads the list
    // again.
    bool DeleteCurrentRecord() override;
    void PrintCurrentRecord() override;
    // Opens the detail queries on the current item, when the database is open.
    void RefreshDetails() override;
    // The database opened or closed: the detail queries follow it.
    void Update(UAbstract::IObservableSubject* subject) override;

    // Event handlers; the row change, the record and go-to commands and "Select" are the list base's. The
    // items list calls its add command New.
    void FormShow();
    void sqlServiceContractAfterOpen(TDataSet* DataSet);
    void actNewExecute(TAction* Sender) { actAddExecute(Sender); }
    void pnlOwnerDBlClick();
    void pnlContractDBlClick();
    void grdCallsDblClick(TDBGrid* Sender);

    // The detail panels and their queries; the queries follow the items list's current row.
    TToolPanelTab* cmpItemListTabs;
    TToolPanel* pnlDetails;
    TToolPanel* pnlCallHistory;
    TCaptionPanel* pnlOwner;
    TCaptionPanel* pnlContract;
    TDBHTMLabel* lblOwner;
    TDBHTMLabel* lblData;
    QLabel* lblNoContract;
    TDBGrid* grdCalls;
    TQuery* sqlOwner;
    TQuery* sqlServiceContract;
    TQuery* sqlRelatedCalls;
    TDataSource* dsQOwner;
    TDataSource* dsQsqlServiceContract;
    TDataSource* dsQRelatedCalls;

    // Commands, the grid's context menu and the "Items" menu the main window shows in its menu bar while
    // this list is the active window (its "groupIndex" property tells where).
    TAction* actNew;
    TAction* actEdit;
    TAction* actDelete;
    TAction* actGotoCustomer;
    TAction* actGotoServiceContract;
    QMenu* pmnuItemOptions;
    QAction* miSelect;
    QAction* miEdit;
    QAction* miGoto;
    QMenu* mnuItems;

protected:
    // A click on the grid makes the list the current one; the focus stays where it is.
    void dbcGridClick(TDBGrid* Sender) override;

private:
    void SetupList();
    void BuildDetailQueries();
    void BuildDetails();
    void BuildActions();
    void BuildMenus();
    QList<TQuery*> DetailQueries() const override;
};

extern TfrmItemList* frmItemList;

// Shows the items' pick list; the serial number of the item picked, or the empty text.
QString ExecuteItemList(QObject* owner);
