#pragma once
// The base of the list windows: an MDI child that shows one list query of the data module in a grid under
// a header with the list's title, an incremental search box and a "Search By" choice. It runs the record
// kind's editor to add and change records, deletes the current record after asking, refreshes the detail
// panels once at idle time after the row changed, keeps the current record across a sort, and serves as a
// modal pick list through its popup twin.
#include "core/UStrings.h"
#include "platform/ui/Actions.h"
#include "platform/ui/CaptionPanel.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Forms.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <type_traits>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class TDataSet;
class TDatabaseSession;
class TQuery;
class TDBTableAccess;
class TfrmBaseEditor;
class TToolPanelTab;

// One search-by choice: the caption shown, the list-query field searched, and whether the search box then
// takes numbers only.
struct SearchBy_t
{
    QString Caption;
    QString Field;
    bool Numeric = false;
};

class TSearchByList
{
public:
    using ChangeEvent = std::function<void(int index, const QString& field, bool numeric)>;

    // Appends a copy.
    void Add(const SearchBy_t& entry);
    // Makes an entry active and reports it through OnChange; an index out of range changes nothing.
    void SetActiveIndex(int index);
    // The captions of the entries, one a line, in entry order.
    UStrings::ListStr GetCaptions() const;

    QList<SearchBy_t> Entries;
    int ActiveIndex = 0;
    QString ActiveField;
    bool ActiveNumeric = false;
    ChangeEvent OnChange;
};

// The records the lists' go-to commands open, numbered as the data module's GotoRecord takes them.
enum class TGoToTarget : char
{
    Customer = 1,
    Item = 2,
    ServiceContract = 3,
    Worker = 4
};

class TfrmDataList : public TForm
{
    Q_OBJECT

public:
    // With `bPopup` false the list is an MDI child of the main window, first minimised; with true it is the
    // popup twin: a hidden dialog centred on the main window, with its Ok and Cancel buttons shown.
    TfrmDataList(QObject* owner, bool bPopup = false);
    ~TfrmDataList() override;

    // Whether the current record can be printed; nothing prints in the base.
    virtual bool CanPrint();
    // Deletes the current record once the user agreed; false when nothing was attempted.
    virtual bool DeleteCurrentRecord();
    // Prints the current record; nothing prints in the base.
    virtual void PrintCurrentRecord();
    // Reopens the detail panels' queries for the current row; the base has none.
    virtual void RefreshDetails();
    // The idle step: runs RefreshDetails once when a row change left the details stale.
    virtual void ProcessIdle();
    // Puts the title, centred and bold, into the header.
    virtual void SetTitle(const QString& title);

    // Asks "Delete the selected record?"; true only for Yes.
    bool ConfirmDelete();
    // The list shows at least one record (a closed list shows none).
    bool CanEdit();
    bool CanDelete();
    // Runs the editor on the current record; after a stored change the list is re-read onto that record.
    bool EditCurrentRecord();
    // Runs the editor for a new record; once stored, the list is re-read onto it.
    bool AppendRecord();
    // Shows the popup twin as a pick list and returns the chosen row's `keyField`, or the empty text when
    // the user cancelled or the list was empty. The list is put back on the record it showed before.
    QString ExecutePopup(const QString& keyField);
    // The search-by list's change callback: empties the search box and searches on `field` from now on.
    void SearchByChanged(int index, const QString& field, bool numeric);

    // Event handlers.
    void dbcGridDblClick(TDBGrid* Sender);
    void edtSearchChange();
    void cbxSearchByChange();
    void dbcGridCanSort(TDBGrid* Sender, int column, bool& allowSort);
    void dbcGridClickSort(TDBGrid* Sender, int column);
    // Before the grid moves to another row: the detail panels wait for the next idle moment.
    void dbcGridRowChanging(TDBGrid* Sender, int oldRow, int newRow);
    // The window goes: the detail tab set by KeepDetailsLayout writes its layout back.
    void FormDestroy();
    // The record commands that MakeRecordActions makes: New appends, Edit edits the current row and Delete
    // deletes it through the list's own DeleteCurrentRecord; Edit and Delete are enabled while there is a
    // row.
    void actAddExecute(TAction* Sender);
    void actEditExecute(TAction* Sender);
    void actEditUpdate(TAction* Sender);
    void actDeleteExecute(TAction* Sender);
    void actDeleteUpdate(TAction* Sender);
    // The go-to commands that MakeGoToAction makes: each opens its record for the current row, and is
    // enabled while the list has a row and that record exists.
    void actGotoCustomerExecute(TAction* Sender);
    void actGotoCustomerUpdate(TAction* Sender);
    void actGotoItemExecute(TAction* Sender);
    void actGotoItemUpdate(TAction* Sender);
    void actGotoServiceContractExecute(TAction* Sender);
    void actGotoServiceContractUpdate(TAction* Sender);
    void actGotoWorkerExecute(TAction* Sender);
    void actGotoWorkerUpdate(TAction* Sender);
    // The pick list's "Select": closes the popup twin with the current row as the choice.
    void miSelectClick();

    // Controls.
    TCaptionPanel* pnlMain;
    TDBLabeledEdit* edtSearch;
    QComboBox* cbxSearchBy;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    TDBGrid* dbcGrid;

    // The popup twin of an MDI list; owned by the application, not by the list.
    TfrmDataList* frmPopup;

    bool IsPopup() const { return m_bPopup; }

    // Colours of the header's caption bar while the window is active and inactive, and of the grid's
    // selection while it is active.
    static QColor ActiveCaptionColor();
    static QColor InactiveCaptionColor();
    static QColor ActiveSelectionColor();

protected:
    // The detail queries that follow the list's current row; none in the base.
    virtual QList<TQuery*> DetailQueries() const { return {}; }
    // A row change closes the detail queries and leaves them to the next idle moment, so scrolling through
    // many rows runs them once, for the row finally reached. A popup twin has no details.
    void DetailsRowChanging();
    // At idle: reopens the detail queries while the database is open.
    void OpenDetailQueries();
    // The database opened or closed: the detail queries follow it.
    void DetailQueriesFollowDatabase();
    // The text of a field of the list's current row.
    QString CurrentValue(const char* field) const;
    QString CurrentValue(const QString& field) const;
    // An action of the list `form` that runs `execute` and, when given, lets `update` set its state.
    template <class Form>
    static TAction* MakeListAction(Form* form, const QString& caption,
                                   std::type_identity_t<void (Form::*)(TAction*)> execute,
                                   std::type_identity_t<void (Form::*)(TAction*)> update)
    {
        auto* action = new TAction(caption, form);
        if (execute)
            action->OnExecute = [form, execute](TAction* sender) { (form->*execute)(sender); };
        if (update)
            action->OnUpdate = [form, update](TAction* sender) { (form->*update)(sender); };
        return action;
    }
    // Makes the New, Edit and Delete commands of the list's menus, run by the record command handlers.
    void MakeRecordActions(TAction*& add, TAction*& edit, TAction*& remove);
    // Makes the go-to command for `target`, run by that target's handlers: it opens the record that the
    // current row's `keyFields` name (a service contract by its item's serial number, then its customer's
    // ID).
    TAction* MakeGoToAction(TGoToTarget target, const QStringList& keyFields);
    // Adds "Select" to the list's popup menu; only the popup twin shows it.
    QAction* AddSelectItem(QMenu* menu);
    // Each showing: the popup twin shows "Select" and makes it the menu's default, an MDI list makes `edit`
    // the default; the search box starts empty.
    void ShowPickOrEdit(QMenu* menu, QAction* select, QAction* edit);
    // The detail tab whose layout the window writes back when it goes; a popup twin writes none.
    void KeepDetailsLayout(TToolPanelTab* tab) { m_pKeptLayout = tab; }
    // Opens the record that `keyField` of a detail query's current row names; nothing while the query is
    // closed or empty.
    void GoToRecordOfDetail(TQuery* query, char kind, const char* keyField);

    // The current-list rule. Activation makes an MDI list the current list; deactivation clears it when it
    // is this list; a popup twin never touches it. Both also colour the header and the grid's selection.
    virtual void FormActivate();
    virtual void FormDeactivate();
    // A click on the grid makes an MDI list the current list and, when the grid has the focus, sends the
    // focus through the search box and back so that the window's commands follow it.
    virtual void dbcGridClick(TDBGrid* Sender);
    void RefocusGrid();
    // Fills the "Search By" box from the entries and makes the first one active.
    void ApplySearchByEntries();
    // Asks, makes sure the table still holds the list's row, runs `deleteRecord` and reads the list again.
    enum class TDeleteOutcome
    {
        Declined, // the user said No
        NotFound, // the table no longer holds the row: it was said, and nothing was deleted
        Deleted
    };
    TDeleteOutcome ConfirmAndDelete(const std::function<void()>& deleteRecord);

    bool m_bDetailsDirty;
    TfrmBaseEditor* m_pEditor;
    TDataSet* m_pDataset;
    TDBTableAccess* m_pTableAccess;
    QString m_SearchField;
    TSearchByList m_SearchByList;
    bool m_bPopup;
    QString m_KeyField;
    QString m_SortKey;

private:
    // What a go-to command last found: for which keys, and at which state of the database.
    struct GoToAnswer
    {
        QStringList keys;
        const TDatabaseSession* session = nullptr;
        quint64 changes = 0;
        bool found = false;
    };
    QHash<const QObject*, GoToAnswer> m_goToAnswers;
    // The fields of the list's rows that name each target's record; empty for a target the list does not
    // go to. Indexed by the target's number.
    std::array<QStringList, 5> m_goToKeyFields;
    TToolPanelTab* m_pKeptLayout = nullptr;

    const QStringList& GoToKeyFields(TGoToTarget target) const;
    // Opens the target's record for the current row; nothing while the list has no row.
    void GoTo(TGoToTarget target);
    // Whether the list has a row and the target's record for it exists. The answer is kept for `command`
    // until the row's keys or the database change, so the idle passes in between read nothing.
    bool CanGoTo(const QObject* command, TGoToTarget target);

    // A search that failed because another program held the list's table; it runs again once freed.
    bool m_bSearchPending = false;
    // Another program let go of the tables it held: the search and the details they kept out run now.
    void TablesFreed();

    // Runs the editor in the mode set; once it stored the record, the list is read again onto it.
    bool RunEditor();
    void BuildLayout();
    void MakePopup();
};

// The MDI list window on which the main window's record commands and idle step act; null when there is
// none. Never a popup twin.
extern TfrmDataList* g_pActiveDataList;
