/*
 * Provides the base for record list windows: a caption bar with a search box and a search-field
 * combo, a grid over one data set, and OK/Cancel buttons that only the popup (pick-list) form
 * shows. Add, edit and delete go through an editor form and a table-access object that is synced
 * to the grid's row before acting and refreshed after storing. Subclasses supply detail queries,
 * which are closed on every row change and reopened at the next idle moment through
 * m_bDetailsDirty, ProcessIdle and RefreshDetails. Go-to commands map a target number to a
 * caption, handlers and an existence check, caching each command's answer until keys or database
 * changes move on. g_pActiveDataList tracks the non-popup list last activated or clicked.
 */
#include "records/FDataList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "data/Dbtableaccess.h"
#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "platform/ui/CaptionPanel.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ToolPanels.h"
#include "records/FBaseEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// Holds only non-popup lists; it is cleared on deactivation and in the destructor.
TfrmDataList* g_pActiveDataList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FDataList");

// The title is inserted unescaped into the caption panel's HTML, bold and centred.
QString HeaderHtml(const QString& title)
{
    return QStringLiteral("<B><P align=\"center\">") + title + QStringLiteral("</P></B>");
}

void ProcessPendingMessages()
{
    // Without an application object this does nothing.
    if (Application)
        Application->ProcessMessages();
}

void ShowDeleteNotFound()
{
    MessageDlg(QStringLiteral("Error deleting record: Record not found!"), mtError, mbOK, 0);
}

void ShowEditNotFound()
{
    MessageDlg(QStringLiteral("Error editing record: Record not found!"), mtError, mbOK, 0);
}

// What each go-to command is called and how it finds whether its record exists, given the row's keys.
struct GoToCommand
{
    const char* caption;
    void (TfrmDataList::*execute)(TAction*);
    void (TfrmDataList::*update)(TAction*);
    // Receives the row's key values in the order given to MakeGoToAction; the service contract
    // check needs two keys, the others use only the first.
    bool (*exists)(const QStringList& keys);
};

// Indexed by the target's number; 0, a call, is no list's go-to command.
const GoToCommand kGoToCommands[] = {
    {},
    {"&Customer", &TfrmDataList::actGotoCustomerExecute, &TfrmDataList::actGotoCustomerUpdate,
     [](const QStringList& keys) { return dmlGlobals->CustomerExists(keys[0]); }},
    {"&Item", &TfrmDataList::actGotoItemExecute, &TfrmDataList::actGotoItemUpdate,
     [](const QStringList& keys) { return dmlGlobals->ItemExists(keys[0]); }},
    {"&Service Contract", &TfrmDataList::actGotoServiceContractExecute,
     &TfrmDataList::actGotoServiceContractUpdate,
     [](const QStringList& keys) { return dmlGlobals->ServiceContractExists(keys[0], keys[1]); }},
    {"&Worker", &TfrmDataList::actGotoWorkerExecute, &TfrmDataList::actGotoWorkerUpdate,
     [](const QStringList& keys) { return dmlGlobals->WorkerExists(keys[0]); }},
};

// Looks up the table by the enum's numeric value, so the enum order must match the rows above.
const GoToCommand& GoToCommandFor(TGoToTarget target)
{
    return kGoToCommands[std::size_t(target)];
}

} // namespace

// --- TSearchByList

void TSearchByList::Add(const SearchBy_t& entry)
{
    // Appends in order, so combo row i corresponds to entry i.
    Entries.append(entry);
}

void TSearchByList::SetActiveIndex(int index)
{
    // An out-of-range index, including index 0 on an empty list, only traces: the active entry and
    // the search field stay as they were, and OnChange does not fire.
    if (index < 0 || index >= Entries.size())
    {
        DebugTrace(kUnit, QStringLiteral("TSearchByList::SetActiveIndex"), QStringLiteral("Invalid Index"));
        return;
    }
    ActiveIndex = index;
    ActiveField = Entries.at(index).Field;
    ActiveNumeric = Entries.at(index).Numeric;
    // Fires even when the index equals the current one, so reapplying index 0 still resets the
    // search box.
    if (OnChange)
        OnChange(index, ActiveField, ActiveNumeric);
}

UStrings::ListStr TSearchByList::GetCaptions() const
{
    UStrings::ListStr captions;
    for (const SearchBy_t& entry : Entries)
        captions.Add(entry.Caption);
    return captions;
}

// --- TfrmDataList

TfrmDataList::TfrmDataList(QObject* owner, bool bPopup)
    : TForm(owner), pnlMain(nullptr), edtSearch(nullptr), cbxSearchBy(nullptr), btnOK(nullptr),
      btnCancel(nullptr), dbcGrid(nullptr), frmPopup(nullptr), m_bDetailsDirty(false), m_pEditor(nullptr),
      m_pDataset(nullptr), m_pTableAccess(nullptr), m_bPopup(bPopup)
{
    // The widgets are built before the handlers are wired, since the lambdas refer to them.
    BuildLayout();
    m_SearchByList.OnChange = [this](int index, const QString& field, bool numeric)
    { SearchByChanged(index, field, numeric); };
    OnActivate = [this] { FormActivate(); };
    OnDeactivate = [this] { FormDeactivate(); };
    // A popup becomes a centred dialog; every other list is an MDI child that starts minimized.
    if (m_bPopup)
    {
        MakePopup();
        return;
    }
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMinimized);
}

TfrmDataList::~TfrmDataList()
{
    // Saves the kept detail layout before the window's children go away.
    FormDestroy();
    // The main window must not reach a list that is gone.
    if (g_pActiveDataList == this)
        g_pActiveDataList = nullptr;
}

void TfrmDataList::BuildLayout()
{
    // These placeholder texts stand until the subclass calls SetCaption and SetTitle.
    SetCaption(QStringLiteral("XXX List"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlMain = new TCaptionPanel(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFixedHeight(57);
    pnlMain->SetCaptionColor(palette().color(QPalette::Highlight));
    pnlMain->SetCaptionTextColor(palette().color(QPalette::HighlightedText));
    pnlMain->SetCaption(HeaderHtml(QStringLiteral("XXX List")));
    layout->addWidget(pnlMain);

    auto* bar = new QHBoxLayout(pnlMain->Client());
    bar->setContentsMargins(6, 2, 6, 2);
    edtSearch = new TDBLabeledEdit(pnlMain->Client());
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setLabelCaption(QStringLiteral("Search"));
    // The search box gets twice the stretch of the search-by combo.
    bar->addWidget(edtSearch, 2);

    auto* searchByLabel = new QLabel(QStringLiteral("Search By"), pnlMain->Client());
    cbxSearchBy = new QComboBox(pnlMain->Client());
    cbxSearchBy->setObjectName(QStringLiteral("cbxSearchBy"));
    cbxSearchBy->setEditable(false);
    searchByLabel->setBuddy(cbxSearchBy);
    bar->addSpacing(12);
    bar->addWidget(searchByLabel);
    bar->addWidget(cbxSearchBy, 1);
    bar->addStretch(1);

    btnOK = new QPushButton(QStringLiteral("&Ok"), pnlMain->Client());
    btnOK->setObjectName(QStringLiteral("btnOK"));
    SetButtonModalResult(btnOK, mrOk);
    // Only MakePopup shows the OK and Cancel buttons.
    btnOK->setVisible(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlMain->Client());
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetButtonModalResult(btnCancel, mrCancel);
    btnCancel->setVisible(false);
    bar->addWidget(btnOK);
    bar->addWidget(btnCancel);

    dbcGrid = new TDBGrid(this);
    dbcGrid->setObjectName(QStringLiteral("dbcGrid"));
    layout->addWidget(dbcGrid, 1);

    // Every keystroke in the search box runs a locate.
    Connect(edtSearch, &TDBLabeledEdit::Change, this, &TfrmDataList::edtSearchChange);
    // When another program's lock is released, TablesFreed retries whatever the lock held back.
    Connect(&TLockWatch::Instance(), &TLockWatch::Released, this, &TfrmDataList::TablesFreed);
    // Only the user's choice is a change: the program setting the index is not.
    Connect(cbxSearchBy, &QComboBox::activated, this, &TfrmDataList::cbxSearchByChange);
    dbcGrid->OnClick = [this](TDBGrid* sender) { dbcGridClick(sender); };
    dbcGrid->OnDblClick = [this](TDBGrid* sender) { dbcGridDblClick(sender); };
    // Del in a list deletes its current record, after the list's own question; a pick list deletes nothing.
    dbcGrid->OnDeleteKey = [this](TDBGrid*)
    {
        if (!m_bPopup && CanDelete())
            DeleteCurrentRecord();
    };
    // The handler records the current row's key before the sort, so dbcGridClickSort can find the
    // row again afterwards.
    dbcGrid->OnCanSort = [this](TDBGrid* sender, int column, bool& allow)
    { dbcGridCanSort(sender, column, allow); };
    dbcGrid->OnRowChanging = [this](TDBGrid* sender, int oldRow, int newRow)
    { dbcGridRowChanging(sender, oldRow, newRow); };
    dbcGrid->OnClickSort = [this](TDBGrid* sender, int column) { dbcGridClickSort(sender, column); };
}

void TfrmDataList::MakePopup()
{
    setWindowFlags(Qt::Dialog);
    SetPosition(poMainFormCenter);
    // OK and Cancel carry modal results, so either one closes the modal dialog with that answer.
    btnOK->setVisible(true);
    btnCancel->setVisible(true);
    // Enter picks the current row, from the grid or the search box; Escape cancels.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    SetCancelButton(btnCancel);
}

void TfrmDataList::ApplySearchByEntries()
{
    // The combo is refilled from the entries and then moved to entry 0 through SearchByChanged,
    // which sets the search field and the input mode.
    cbxSearchBy->clear();
    cbxSearchBy->addItems(m_SearchByList.GetCaptions().Strings());
    m_SearchByList.SetActiveIndex(0);
}

QColor TfrmDataList::ActiveCaptionColor()
{
    return QColor(153, 180, 209);
}

QColor TfrmDataList::InactiveCaptionColor()
{
    return QColor(191, 205, 219);
}

QColor TfrmDataList::ActiveSelectionColor()
{
    return QColor(182, 202, 234);
}

// Lists print nothing unless a subclass overrides this together with PrintCurrentRecord.
bool TfrmDataList::CanPrint()
{
    return false;
}

bool TfrmDataList::DeleteCurrentRecord()
{
    if (!m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::DeleteCurrentRecord"),
                   QStringLiteral("NULL dataset"));
        return false;
    }
    // Once the user agreed, the base reports the delete as attempted even when the row was gone.
    return ConfirmAndDelete(
               [this]
               {
                   // Pending events are processed after the question's dialog has closed and
                   // before the row is deleted.
                   ProcessPendingMessages();
                   m_pDataset->Delete();
               }) != TDeleteOutcome::Declined;
}

// Steps: ask, sync the table to the grid's row, run the deletion, refresh the view. Without table
// access there is no sync and no refresh, so the outcome is Declined or Deleted.
TfrmDataList::TDeleteOutcome TfrmDataList::ConfirmAndDelete(const std::function<void()>& deleteRecord)
{
    if (!ConfirmDelete())
        return TDeleteOutcome::Declined;
    if (m_pTableAccess && !m_pTableAccess->SyncTableToView())
    {
        ShowDeleteNotFound();
        return TDeleteOutcome::NotFound;
    }
    deleteRecord();
    if (m_pTableAccess)
        m_pTableAccess->RefreshView();
    return TDeleteOutcome::Deleted;
}

void TfrmDataList::PrintCurrentRecord() {}

void TfrmDataList::RefreshDetails() {}

void TfrmDataList::ProcessIdle()
{
    // The flag is cleared before refreshing, so one row change costs one refresh, and a mark set
    // during the refresh runs again at the next idle.
    if (!m_bDetailsDirty)
        return;
    m_bDetailsDirty = false;
    RefreshDetails();
}

void TfrmDataList::SetTitle(const QString& title)
{
    pnlMain->SetCaption(HeaderHtml(title));
}

bool TfrmDataList::ConfirmDelete()
{
    // No is the default button, so pressing Enter declines the delete.
    return MessageDlg(QStringLiteral("Delete the selected record?"), mtInformation, mbYes | mbNo, 0, mbNo) ==
           mrYes;
}

bool TfrmDataList::CanEdit()
{
    // A closed data set also counts as having no rows here, as far as IsEmpty reports. Delete and
    // the go-to commands use the same test.
    return m_pDataset && !m_pDataset->IsEmpty();
}

bool TfrmDataList::CanDelete()
{
    return CanEdit();
}

bool TfrmDataList::EditCurrentRecord()
{
    if (!m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::EditCurrentRecord"), QStringLiteral("NULL dataset"));
        return false;
    }
    if (!m_pEditor)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::EditCurrentRecord"), QStringLiteral("No Editor"));
        return false;
    }
    // The editor edits the record its table stands on: when that cannot be the list's row, nothing opens,
    // so no other record is ever changed in its place.
    if (m_pTableAccess && !m_pTableAccess->SyncTableToView())
    {
        ShowEditNotFound();
        return false;
    }
    // Edit mode is set before RunEditor shows the form; AppendRecord passes false, and this path
    // passes true.
    m_pEditor->SetEditMode(true);
    return RunEditor();
}

bool TfrmDataList::AppendRecord()
{
    if (!m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::AppendRecord"), QStringLiteral("NULL dataset"));
        return false;
    }
    if (!m_pEditor)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::AppendRecord"), QStringLiteral("NULL Editor"));
        return false;
    }
    // Adding syncs nothing, because there is no existing row that must match the table.
    m_pEditor->SetEditMode(false);
    return RunEditor();
}

bool TfrmDataList::RunEditor()
{
    const bool stored = m_pEditor->Execute();
    // Apply stores the record too, so a dialog cancelled after an Apply still leaves a changed record to
    // show.
    if ((stored || m_pEditor->Applied) && m_pTableAccess)
    {
        // Lets the closed dialog be painted away before the list is read again.
        ProcessPendingMessages();
        m_pTableAccess->RefreshView();
    }
    // After an Apply and a cancel, the view is refreshed but the result is false.
    return stored;
}

// Shows the popup twin modally. Afterwards the key is read from this list's own data set, so the
// result is whichever row that data set stands on when the dialog closes.
QString TfrmDataList::ExecutePopup(const QString& keyField)
{
    QString result;
    if (!frmPopup)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmDataList::ExecutePopup"), QStringLiteral("frmPopup is NULL"));
        return result;
    }
    // Whatever happens in the dialog, the list goes back to the record it showed before the pick. Its key
    // finds it even when the list was read again or the record changed in the dialog.
    const bool onRecord = m_pDataset && !m_pDataset->IsEmpty();
    // The key is empty when no key field is set or the set has no rows; the bookmark then serves
    // as the fallback.
    const QString key =
        onRecord && !m_KeyField.isEmpty() ? m_pDataset->FieldByName(m_KeyField)->AsString() : QString();
    const TBookmark position = onRecord ? m_pDataset->GetBookmark() : TBookmark();
    // The guard runs after the result is built. For example, if the list stood on ID 7 and the
    // user picked 9, the call returns 9 and the list goes back to 7.
    const auto restore = qScopeGuard(
        [&]
        {
            // A data set closed during the dialog is left as it is.
            if (!m_pDataset || !m_pDataset->Active())
                return;
            if (!key.isEmpty())
                m_pDataset->Locate(m_KeyField, key);
            else if (!position.isEmpty())
                m_pDataset->GotoBookmark(position);
        });
    // The dialog is given the same size on every call, whatever size the user left it at.
    frmPopup->resize(618, 270);
    const TModalResult answer = frmPopup->ShowModal();
    // An OK on an empty or closed data set returns the empty text.
    if (answer == mrOk && m_pDataset && m_pDataset->Active() && !m_pDataset->IsEmpty())
        result = m_pDataset->FieldByName(keyField)->AsString();
    return result;
}

void TfrmDataList::SearchByChanged(int index, const QString& field, bool numeric)
{
    // Clearing the text runs edtSearchChange, which returns at once on empty text, so switching
    // fields never searches with the old text.
    edtSearch->setText(QString());
    m_SearchField = field;
    edtSearch->setInputMode(numeric ? TDBEdit::imDigits : TDBEdit::imNormal);
    // setCurrentIndex does not emit activated, so this does not loop back into cbxSearchByChange.
    if (cbxSearchBy->currentIndex() != index)
        cbxSearchBy->setCurrentIndex(index);
    edtSearch->setText(QString());
}

void TfrmDataList::dbcGridDblClick(TDBGrid*)
{
    if (m_bPopup)
    {
        // In a pick list, a double click picks the row, the same as OK.
        SetModalResult(mrOk);
        return;
    }
    if (CanEdit())
        EditCurrentRecord();
}

void TfrmDataList::edtSearchChange()
{
    // The pending flag is reset first, so an empty text or a missing field also drops an earlier
    // pending search.
    m_bSearchPending = false;
    const QString text = edtSearch->text();
    if (!m_pDataset || m_SearchField.isEmpty() || text.isEmpty())
        return;
    // A search that another program's lock kept out runs again, with the text the box holds then, once
    // the table is free.
    m_bSearchPending = !QuietWhileHeld(
        [&] { m_pDataset->Locate(m_SearchField, text, TLocateOptions(loCaseInsensitive) | loPartialKey); });
}

void TfrmDataList::TablesFreed()
{
    // A list that could not be read again meanwhile (a new choice in the navigation, a refresh) reads now.
    if (m_pDataset && !m_pDataset->Active() && dmlGlobals && dmlGlobals->DatabaseActive)
        QuietWhileHeld([this] { dmlGlobals->ActivateDataset(m_pDataset); });
    // A pending search runs again only once the data set is open.
    if (m_bSearchPending && m_pDataset && m_pDataset->Active())
        edtSearchChange();
    // Detail panels that could not be read are read at the next idle moment.
    if (!m_bPopup && !DetailQueries().isEmpty())
        m_bDetailsDirty = true;
}

void TfrmDataList::cbxSearchByChange()
{
    m_SearchByList.SetActiveIndex(cbxSearchBy->currentIndex());
}

void TfrmDataList::dbcGridCanSort(TDBGrid*, int, bool& allowSort)
{
    // Sorting is always allowed; this only remembers the current row's key.
    allowSort = true;
    if (m_KeyField.isEmpty() || !m_pDataset || m_pDataset->IsEmpty())
        return;
    m_SortKey = m_pDataset->FieldByName(m_KeyField)->AsString();
}

void TfrmDataList::dbcGridClickSort(TDBGrid*, int)
{
    if (!m_pDataset || m_KeyField.isEmpty() || m_SortKey.isEmpty())
        return;
    // The data set keeps its record across a sort: only a list that lost it looks for it, as finding the
    // record again would read every key of a long list once more.
    if (m_pDataset->Active() && !m_pDataset->IsEmpty() &&
        m_pDataset->FieldByName(m_KeyField)->AsString() == m_SortKey)
        return;
    // Finds the remembered row by its key after the sort.
    m_pDataset->Locate(m_KeyField, m_SortKey);
}

void TfrmDataList::FormActivate()
{
    // A popup is coloured as active but never becomes the global active list.
    if (!m_bPopup)
        g_pActiveDataList = this;
    pnlMain->SetCaptionColor(ActiveCaptionColor());
    dbcGrid->SetSelectionColor(ActiveSelectionColor());
}

void TfrmDataList::FormDeactivate()
{
    if (!m_bPopup && g_pActiveDataList == this)
        g_pActiveDataList = nullptr;
    pnlMain->SetCaptionColor(InactiveCaptionColor());
    // The inactive selection colour is the inactive caption colour.
    dbcGrid->SetSelectionColor(InactiveCaptionColor());
}

void TfrmDataList::dbcGridClick(TDBGrid*)
{
    // Clicks in a pick list neither change the active list nor move the focus.
    if (m_bPopup)
        return;
    g_pActiveDataList = this;
    RefocusGrid();
}

void TfrmDataList::RefocusGrid()
{
    // The focus is bounced only when the grid already has it; otherwise the click itself moves the
    // focus.
    if (focusWidget() != dbcGrid)
        return;
    // The focus goes through the search box and back so the window's commands see the grid newly
    // focused; nothing is drawn in between.
    const TRedrawLock redraw(this);
    edtSearch->edit()->setFocus();
    dbcGrid->setFocus();
}

void TfrmDataList::DetailsRowChanging()
{
    // A list without detail panels has nothing to bring up to date at idle.
    const QList<TQuery*> details = DetailQueries();
    // A pick list never reads details, so its row changes close nothing.
    if (m_bPopup || details.isEmpty())
        return;
    // The queries close at once so the panels do not keep showing the previous row's details;
    // ProcessIdle reopens them through RefreshDetails.
    m_bDetailsDirty = true;
    for (TQuery* query : details)
        query->Close();
}

void TfrmDataList::OpenDetailQueries()
{
    // With the database closed, the detail queries stay shut until TablesFreed or a later row
    // change marks them dirty again.
    if (m_bPopup || !dmlGlobals || !dmlGlobals->DatabaseActive)
        return;
    for (TQuery* query : DetailQueries())
        dmlGlobals->ActivateDataset(query);
}

void TfrmDataList::DetailQueriesFollowDatabase()
{
    // Unlike the opening path, this also applies to a popup's detail queries.
    if (!dmlGlobals)
        return;
    for (TQuery* query : DetailQueries())
        dmlGlobals->ApplyDatabaseState(query);
}

QString TfrmDataList::CurrentValue(const char* field) const
{
    // The caller must ensure the data set exists; GoTo and CanGoTo check CanEdit first.
    return m_pDataset->FieldByName(QLatin1String(field))->AsString();
}

QString TfrmDataList::CurrentValue(const QString& field) const
{
    return m_pDataset->FieldByName(field)->AsString();
}

void TfrmDataList::MakeRecordActions(TAction*& add, TAction*& edit, TAction*& remove)
{
    // New has no update handler, so it stays enabled even on an empty list.
    add = MakeListAction(this, QStringLiteral("&New"), &TfrmDataList::actAddExecute, nullptr);
    edit = MakeListAction(this, QStringLiteral("&Edit"), &TfrmDataList::actEditExecute,
                          &TfrmDataList::actEditUpdate);
    remove = MakeListAction(this, QStringLiteral("&Delete"), &TfrmDataList::actDeleteExecute,
                            &TfrmDataList::actDeleteUpdate);
}

TAction* TfrmDataList::MakeGoToAction(TGoToTarget target, const QStringList& keyFields)
{
    // The key fields are kept by target number for GoTo and CanGoTo; their order must match what
    // the target's existence check expects.
    m_goToKeyFields[std::size_t(target)] = keyFields;
    const GoToCommand& command = GoToCommandFor(target);
    return MakeListAction(this, QString::fromLatin1(command.caption), command.execute, command.update);
}

QAction* TfrmDataList::AddSelectItem(QMenu* menu)
{
    QAction* select = menu->addAction(QStringLiteral("&Select"));
    select->setObjectName(QStringLiteral("miSelect"));
    // Select is visible only in a pick list and sets the OK result when triggered.
    select->setVisible(m_bPopup);
    Connect(select, &QAction::triggered, this, &TfrmDataList::miSelectClick);
    return select;
}

void TfrmDataList::ShowPickOrEdit(QMenu* menu, QAction* select, QAction* edit)
{
    select->setVisible(m_bPopup);
    menu->setDefaultAction(m_bPopup ? select : edit);
    // Each show starts with an empty search box.
    edtSearch->setText(QString());
}

const QStringList& TfrmDataList::GoToKeyFields(TGoToTarget target) const
{
    return m_goToKeyFields[std::size_t(target)];
}

void TfrmDataList::GoTo(TGoToTarget target)
{
    const QStringList& fields = GoToKeyFields(target);
    if (!dmlGlobals || !CanEdit() || fields.isEmpty())
        return;
    // The target's number is the kind. A second key is passed only when two fields were
    // registered, and the empty text otherwise.
    dmlGlobals->GotoRecord(char(target), CurrentValue(fields.first()),
                           fields.size() > 1 ? CurrentValue(fields.at(1)) : QString());
}

bool TfrmDataList::CanGoTo(const QObject* command, TGoToTarget target)
{
    const QStringList& fields = GoToKeyFields(target);
    if (!CanEdit() || !dmlGlobals || fields.isEmpty())
        return false;
    QStringList keys;
    for (const QString& field : fields)
        keys << CurrentValue(field);
    // Every write through the session counts as a change, and so do opening and closing the database.
    const TDatabaseSession* session = &m_pDataset->Session();
    // The answer is cached per command object. While the session, its change count and the row's
    // keys stay the same, repeated update calls reuse it; for example, idling on one row costs one
    // look-up.
    GoToAnswer& answer = m_goToAnswers[command];
    if (answer.session == session && answer.changes == session->ChangeCount() && answer.keys == keys)
        return answer.found;
    const bool found = GoToCommandFor(target).exists(keys);
    // Taken after the look-up, which may have had to connect first.
    answer = {keys, session, session->ChangeCount(), found};
    return found;
}

void TfrmDataList::GoToRecordOfDetail(TQuery* query, char kind, const char* keyField)
{
    // A closed or empty detail query gives nothing to go to.
    if (!dmlGlobals || !query->Active() || query->IsEmpty())
        return;
    dmlGlobals->GotoRecord(kind, query->FieldByName(QLatin1String(keyField))->AsString());
}

void TfrmDataList::dbcGridRowChanging(TDBGrid*, int, int)
{
    // The row numbers are ignored: any row change closes the details.
    DetailsRowChanging();
}

void TfrmDataList::FormDestroy()
{
    // m_pKeptLayout is registered by KeepDetailsLayout; a popup never saves it.
    if (!m_bPopup && m_pKeptLayout)
        m_pKeptLayout->SaveLayout();
}

void TfrmDataList::actAddExecute(TAction*)
{
    AppendRecord();
}

void TfrmDataList::actEditExecute(TAction*)
{
    EditCurrentRecord();
}

void TfrmDataList::actEditUpdate(TAction* Sender)
{
    Sender->setEnabled(CanEdit());
}

void TfrmDataList::actDeleteExecute(TAction*)
{
    DeleteCurrentRecord();
}

void TfrmDataList::actDeleteUpdate(TAction* Sender)
{
    Sender->setEnabled(CanDelete());
}

void TfrmDataList::actGotoCustomerExecute(TAction*)
{
    GoTo(TGoToTarget::Customer);
}

void TfrmDataList::actGotoCustomerUpdate(TAction* Sender)
{
    Sender->setEnabled(CanGoTo(Sender, TGoToTarget::Customer));
}

void TfrmDataList::actGotoItemExecute(TAction*)
{
    GoTo(TGoToTarget::Item);
}

void TfrmDataList::actGotoItemUpdate(TAction* Sender)
{
    Sender->setEnabled(CanGoTo(Sender, TGoToTarget::Item));
}

void TfrmDataList::actGotoServiceContractExecute(TAction*)
{
    GoTo(TGoToTarget::ServiceContract);
}

void TfrmDataList::actGotoServiceContractUpdate(TAction* Sender)
{
    Sender->setEnabled(CanGoTo(Sender, TGoToTarget::ServiceContract));
}

void TfrmDataList::actGotoWorkerExecute(TAction*)
{
    GoTo(TGoToTarget::Worker);
}

void TfrmDataList::actGotoWorkerUpdate(TAction* Sender)
{
    Sender->setEnabled(CanGoTo(Sender, TGoToTarget::Worker));
}

void TfrmDataList::miSelectClick()
{
    // Same effect as OK or a double click in a pick list.
    SetModalResult(mrOk);
}
