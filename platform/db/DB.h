#pragma once
// The data engine: datasets, fields, parameters and data sources over SQLite, with one file a table.
//
// A dataset names its database folder in DatabaseName. All datasets of one folder share one session
// (TDatabaseSession::ForFolder), which holds one connection and attaches each table file found in the
// folder, so unqualified table names resolve. Values always travel as bound parameters.
#include "platform/sys/Exception.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class QTimer;

class TDataSet;
class TDataSource;
class TField;
class TQuery;
class TTable;

// ---------------------------------------------------------------------------------------------------
// Session

enum class TFieldType
{
    ftUnknown,
    ftString,   // CHAR(n): TEXT, at most Size characters
    ftInteger,  // INTEGER
    ftBoolean,  // BOOLEAN: 0/1, text form "True"/"False"
    ftDate,     // DATE: ISO text "yyyy-MM-dd HH:mm:ss.zzz" (keeps the time of day)
    ftDateTime, // TIMESTAMP: same storage
    ftFloat
};

struct TColumnInfo
{
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0; // characters, for ftString
    bool primaryKey = false;
    int keyPosition = 0; // 1-based place in the primary key
};

// Keeps other copies of the program off a database folder while it lives: a lock file beside the tables
// and the folder itself, each locked with flock(). The system lets go of the locks when the process ends in
// any way, so a copy that crashed leaves nothing stuck.
class TDatabaseLock
{
public:
    // Takes the folder's lock. Throws EDatabaseError, in plain words, when another process holds it, or when
    // the lock file is there but can be neither opened nor locked (with the system's reason). A lock file
    // that may only be read is locked through a descriptor open for reading. In a read-only folder, where
    // no lock file can be made, the lock on the folder itself keeps a second copy off.
    explicit TDatabaseLock(const QString& folder);
    ~TDatabaseLock();
    TDatabaseLock(const TDatabaseLock&) = delete;
    TDatabaseLock& operator=(const TDatabaseLock&) = delete;

    // The lock file's name in the folder.
    static const QString FileName;

private:
    int m_fd = -1;
    int m_folderFd = -1;
};

namespace DbSupport
{
QString BrokenTableText(sqlite3* db, const QString& table);
void NoteLockFailure(sqlite3* db, const QStringList& files, bool readersKeptOut, const QString& text);
} // namespace DbSupport

// The connection to one database folder.
class TDatabaseSession
{
public:
    // The one session of a folder (compared as an absolute path); created on first use.
    static TDatabaseSession& ForFolder(const QString& folder);
    // Releases every session: finalises statements and closes connections (test teardown).
    static void ReleaseAll();
    // Makes a table file the program did not make (one from a backup) one it can use as its own, or raises
    // EDatabaseError with the reason alone, in plain words ("it is damaged (...)"): the caller names the file
    // as the user knows it. The file must open as an SQLite database that holds the table (any letter case),
    // pass the engine's quick check, and declare the table exactly as `createSql` does (columns, types,
    // constraints, key), with no other table, view or trigger beside it. Of its indexes those among
    // `indexSql` (the table's own CREATE INDEX statements) stay; an index the engine cannot build is damage;
    // any other index goes, as do the engine's statistics, and a file kept in WAL mode gets a rollback
    // journal. Writes to the file only for those changes; a write that fails raises Exception naming the
    // file and the reason.
    static void AdoptTableFile(const QString& file, const QString& tableName, const QString& createSql,
                               const QStringList& indexSql);

    // How long a statement waits for a table file that another program holds locked before it fails:
    // 1.5 seconds unless set, short enough that the busy cursor alone shows it. Applies to every session,
    // open or not.
    static int LockWait();
    static void SetLockWait(int milliseconds);
    // Whether a statement had to wait for such a lock since the last call.
    static bool TakeWaitedForLock();

    // Once a statement has waited in vain for a table file that another program holds so that nothing can
    // read it, the session knows the file held: until it is free again no statement waits (one that needs
    // the file fails at once, with the same words), and TLockWatch tells when the holding starts and ends.
    bool HeldByOthers() const;
    // The failure that started the holding, in plain words naming the files; empty when none is held.
    QString HeldText() const;
    // How many statements, in every session, failed because a file was held by another program.
    static quint64 HeldFailures();

    QString Folder() const; // absolute, ending in '/'

    // The connection, opened on demand: every table file present in the folder is attached, found
    // without regard to the letter case of its name. Never creates a file. Throws EDatabaseError when the
    // folder is missing. A file that is damaged, not an SQLite database or without its table is left out:
    // using its table then fails with the reason, in plain words, naming the file.
    sqlite3* Handle();

    // Runs one statement with positional (`?`) or named (`:name`) parameters bound to `params` in order
    // (as many values as the statement has parameters, else EDatabaseError). Texts are stored as given:
    // writers cut them to their columns' widths. A duplicate key raises "Key violation: Call already has a
    // record with that CallNr." "CREATE TABLE Name (...)" (also 'Name.db') creates Name.db in the folder
    // and the table inside it; a failed creation leaves no file behind. "CREATE INDEX Name ON Table (...)"
    // puts the index into the table's own file. Returns the number of rows changed.
    int Exec(const QString& sql, const QVariantList& params = {});
    // The first row one statement gives, its values in column order (NULL as a null value), or nothing when
    // it gives none. Parameters as for Exec. Like Exec's statements of one text, it is prepared once however
    // often it runs.
    std::optional<QVariantList> FirstRow(const QString& sql, const QVariantList& params = {});
    // How far a long statement has come, in thousandths.
    using TProgress = std::function<void(int permille)>;
    // As Exec above. While an index is made, `progress` is told now and then how far the engine has come
    // through the table's rows: an estimate, held below 1000 until the index stands. It may let windows
    // paint but must not use this session (that raises EDatabaseError); an exception it raises stops
    // the statement and reaches the caller. Other statements report nothing.
    int Exec(const QString& sql, const QVariantList& params, const TProgress& progress);

    // Why this program may not make or change files in the folder, in the system's words ("Permission
    // denied", "Read-only file system"); empty when it may. The tables of such a folder are opened for
    // reading only, and every change fails saying so.
    QString ReadOnlyReason() const;

    // Closes the connection and every statement on it, so the table files can be copied or replaced; an
    // open transaction is rolled back. Open datasets keep the rows they have read (a query reads its
    // remaining rows first); the next use reconnects.
    void Release();

    // The columns of a table named in any letter case, with or without ".db"; empty when it does not
    // exist. Read from the table's declared types.
    QList<TColumnInfo> TableColumns(const QString& tableName);
    bool TableExists(const QString& tableName);
    // The file of a table ("Call" -> "<folder>/Call.db" or the existing file of another letter case).
    QString TableFile(const QString& tableName) const;
    // "Call.DB", "CALL", "call.db" -> "Call" when such a table exists or is known; the bare name otherwise.
    static QString BareTableName(const QString& tableName);

    // Increases with every change made through this session; datasets compare it to know their
    // cached rows may be stale.
    quint64 ChangeCount() const;

    // While set, a long read (a list's order read again) tells it now and then how far it has come, so that
    // whoever waits for it can show that; empty: nobody listens. It may let windows paint but must not use
    // this session (that raises EDatabaseError); what it raises is dropped.
    void SetProgressListener(TProgress listener);

    // Transactions span every attached file. Nested Begin calls are counted; only the outermost commits.
    // Rollback undoes the whole transaction at any depth; Commit without a transaction raises.
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    struct Private;

private:
    explicit TDatabaseSession(const QString& folder);
    ~TDatabaseSession();
    std::unique_ptr<Private> d;
    friend class TDataSet;
    friend class TQuery;
    friend class TTable;
    friend QString DbSupport::BrokenTableText(sqlite3* db, const QString& table);
    friend void DbSupport::NoteLockFailure(sqlite3* db, const QStringList& files, bool readersKeptOut,
                                           const QString& text);
    friend class TLockWatch;
};

// Tells the program about table files that another program holds locked. Its signals come on the thread
// of the statements; the watch looks at held files every quarter of a second and says when they are free.
class TLockWatch : public QObject
{
    Q_OBJECT

public:
    static TLockWatch& Instance();

signals:
    // A statement has been waiting a moment for a locked file and waits on; sent from inside the wait,
    // which lets no events through, so a receiver must not use the database.
    void Waiting();
    // Another program holds `files` so that this one cannot read them; `text` says so in plain words.
    void Held(const QStringList& files, const QString& text);
    // The files held are free again: what failed meanwhile can be done now.
    void Released();

private:
    TLockWatch();
    // Asks each session holding files whether they are free yet.
    void Poll();
    // A session began to know files held: the polling starts.
    void Watch(const QStringList& files, const QString& text);
    QTimer* m_timer;
    friend void DbSupport::NoteLockFailure(sqlite3* db, const QStringList& files, bool readersKeptOut,
                                           const QString& text);
};

// Commits on Commit(), rolls back when destroyed uncommitted: one cascading delete, all or nothing.
class TTransaction
{
public:
    explicit TTransaction(TDatabaseSession& session);
    ~TTransaction();
    void Commit();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

private:
    TDatabaseSession& m_session;
    bool m_done = false;
};

// ---------------------------------------------------------------------------------------------------
// Fields and parameters

// The text columns whose values run over several lines (memos), by name in any letter case; every other
// text column holds one line. The program names them once, with its schema; the list replaces the last.
void SetMultiLineColumns(const QStringList& names);

class TField
{
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size = 0);
    virtual ~TField();

    TDataSet* DataSet() const { return m_dataSet; }
    QString FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_type; }
    // Characters a text field holds; a longer text written through the field is cut to it.
    int Size() const { return m_size; }
    int DisplayWidth() const { return m_displayWidth > 0 ? m_displayWidth : m_size; }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    int Index() const;

    // Reading: NULL reads as "" / 0 / false / an invalid date time. Reading a closed dataset raises.
    bool IsNull() const;
    QVariant Value() const;   // QString, int, bool, QDateTime or double by type; NULL: an invalid QVariant
    QString AsString() const; // booleans "True"/"False"; dates "yyyy-MM-dd HH:mm:ss.zzz"
    int AsInteger() const;    // text converted like StrToInt: throws on a non-number
    bool AsBoolean() const;
    QDateTime AsDateTime() const;

    // A text field of a memo column (SetMultiLineColumns): its text keeps line breaks and tabs.
    bool MultiLine() const;

    // Writing needs the dataset in the edit or insert state (else EDatabaseError "Dataset not in edit or
    // insert mode"). Writing tells the data sources. A text is stored as TypeableText makes it for the
    // field's kind of line, then cut to Size characters, whoever writes it; a text the record already
    // holds, or held when it was read, is stored as it is, so writing back what was read changes nothing.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(const QDateTime& value);
    void Clear();

    // The text form of a value as stored in this field's column (grids read rows without moving).
    QString TextOf(const QVariant& storedValue) const;

private:
    // The record being written holds `text` in this field, now or as it was read.
    bool RecordHolds(const QString& text) const;

    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_type;
    int m_size;
    int m_displayWidth = 0;
};

class TParam
{
public:
    TParam(const QString& name, TFieldType type = TFieldType::ftUnknown, int size = 0);
    QString Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    void SetDataType(TFieldType type) { m_type = type; }
    int Size() const { return m_size; }
    // Set explicitly by the program; a master data source fills only unbound parameters.
    bool Bound() const { return m_bound; }
    void SetBound(bool bound) { m_bound = bound; }

    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(const QDateTime& value);
    void Clear(); // no value, and unbound again: a master data source fills it
    QString AsString() const { return m_value.toString(); }

private:
    QString m_name;
    TFieldType m_type;
    int m_size;
    QVariant m_value;
    bool m_bound = false;
};

// ---------------------------------------------------------------------------------------------------
// Datasets

enum class TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert
};

enum TLocateOption
{
    loCaseInsensitive = 0x1,
    loPartialKey = 0x2
};
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// A position that survives a reopen: the values of the dataset's key fields.
using TBookmark = QVariantList;

using TDataSetNotifyEvent = std::function<void(TDataSet*)>;

class TDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // The database folder this dataset reads.
    QString DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& folder);
    TDatabaseSession& Session() const; // throws EDatabaseError when no DatabaseName is set

    // Opening an open dataset does nothing; closing drops a pending insert or edit without events.
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    // Navigation over the visible (filtered) rows. Each first posts a modified pending record or cancels
    // an unmodified one. Navigating, counting and reading fields of a closed dataset throw EDatabaseError.
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by `distance` rows (negative: backwards); returns how far it moved.
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const; // true when closed; false while inserting
    int RecordCount() const;
    // The current row's 0-based position among the visible rows; -1 when empty or closed.
    virtual int RecNo() const = 0;
    // Moves to the row at 0-based position `recNo` (clamped); used by grids.
    virtual void SetRecNo(int recNo) = 0;

    // Reading rows without moving the dataset (grids): the visible row at 0-based position `recNo`, its
    // values as stored, in field order (TField::TextOf gives their text); empty when out of range.
    // A query holds the rows fetched so far: FetchedRecordCount counts them, FetchMore reads more.
    virtual QVariantList RowValues(int recNo) = 0;
    virtual int FetchedRecordCount() const { return RecordCount(); }
    virtual bool CanFetchMore() const { return false; }
    virtual void FetchMore(int count) {}
    // A query may open with only what its first page needs and leave the rest of its rows to read: a grid
    // reads them once it has painted that page, and anything else that needs them reads them first.
    virtual bool HasDeferredRows() const { return false; }
    virtual void ReadDeferredRows() {}

    // Fields in column order. FieldByName ignores letter case and throws EDatabaseError
    // "Field 'X' not found" when there is none; FindField returns nullptr instead.
    const QList<TField*>& Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.size(); }
    TField* FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    // Defines a persistent field before opening; it keeps its object (and its Size) across reopens.
    // A dataset with persistent fields shows only those. Size 0 or type ftUnknown take the column's.
    TField* AddField(const QString& fieldName, TFieldType type, int size = 0);

    // Editing. Insert and Append start a new record (events: BeforeInsert, BeforeScroll, state dsInsert,
    // OnNewRecord, AfterInsert, AfterScroll; an exception in OnNewRecord or AfterInsert drops the new
    // record); Edit the current one (BeforeEdit, AfterEdit; on an empty dataset Edit inserts); Post writes
    // it (data sources' UpdateData, BeforePost, write, dsBrowse, AfterPost); Cancel drops it (BeforeCancel
    // with the fields still readable, dsBrowse, AfterCancel); Delete (BeforeDelete, BeforeScroll, delete,
    // AfterDelete, AfterScroll) moves to the next row, else the new last. An exception in a handler reaches
    // the caller; Cancel works from AfterInsert. A read-only dataset refuses with
    // "Cannot modify a read-only dataset".
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified pending record, cancels an unmodified one.
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    bool CanModify() const;

    // Finds the first visible row, in dataset order, whose fields (names separated by ';') equal the values
    // (one value, or a QVariantList for several fields). Without options: exact and case-sensitive.
    // loPartialKey: the field's text starts with the value; loCaseInsensitive: letter case ignored.
    // Values compare by their text form (a NULL field reads as ""). True moves there; false keeps the
    // position. Throws on a closed dataset.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});

    // Re-reads the rows and stays on the same record (by key), else its neighbour.
    void Refresh();

    // Key fields (';'-separated) that identify a row: a table's primary key; for a query set by its user
    // (a live query defaults to its table's key). Without key fields a bookmark holds every field.
    QString KeyFields() const;
    void SetKeyFields(const QString& keyFields) { m_keyFields = keyFields; }
    TBookmark GetBookmark() const;
    // Moves to the record of the bookmark; false (and no move) when it is gone.
    bool GotoBookmark(const TBookmark& bookmark);

    // Filter expressions: comparisons `Field='text'` and `Field<>'text'`, joined by `and` (any letter case,
    // with or without blanks around it). Booleans compare by their text form 'True'/'False', a NULL field
    // as ''. Comparisons are exact and case-sensitive. Closing and reopening keeps Filter and Filtered.
    // A change of the filter while open goes to the first visible row.
    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // Sorting of the visible rows by one field, used by grids' header clicks; the current record stays
    // current. Empty field: natural order.
    void SetSortField(const QString& fieldName, bool ascending = true);
    QString SortField() const { return m_sortField; }
    bool SortAscending() const { return m_sortAscending; }

    // Data sources that show this dataset (registered by TDataSource).
    const QList<TDataSource*>& DataSources() const { return m_dataSources; }
    // While disabled, data sources (and this dataset's signals) hear nothing; enabling again tells them the
    // record changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Events, in the class library's order.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;

    // Used by fields: the current record's value of column `index` as stored, and writing it.
    QVariant FieldValue(int index) const;
    void SetFieldValue(int index, const QVariant& value);
    // The value column `index` had when the record being edited was read; NULL for a new record or when
    // no record is being edited.
    QVariant OriginalFieldValue(int index) const;

signals:
    void StateChanged();              // Active, edit state
    void RecordChanged();             // scrolled, reopened, posted, cancelled, refreshed
    void FieldChanged(TField* field); // a field written while editing
    void RowsChanged();               // the set of visible rows changed (open, refresh, sort, filter, post)

protected:
    // Implementation hooks for TTable and TQuery. Rows hold values as stored, in field order.
    virtual void InternalOpen() = 0; // builds fields, positions on the first row
    virtual void InternalClose() = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual bool InternalNext() = 0; // false at the end: position unchanged
    virtual bool InternalPrior() = 0;
    virtual bool InternalIsEmpty() const = 0;
    virtual int InternalRecordCount() const = 0;
    virtual const QVariantList& InternalCurrentRow() const = 0; // empty when there is no row
    // Finds the row; on success calls beforeMove, then moves there.
    virtual bool InternalLocate(const QStringList& fields, const QVariantList& values, TLocateOptions options,
                                const std::function<void()>& beforeMove) = 0;
    virtual void InternalRefresh() = 0;
    virtual void InternalEdit() {} // before the current row is copied for editing
    // Writes the pending record and stands on it; m_appending tells Append from Insert.
    virtual void InternalPost(bool inserting, const QVariantList& oldRow, const QVariantList& newRow) = 0;
    // Deletes the current row (by oldRow's key while editing) and stands on the next, else the new last.
    virtual void InternalDelete() = 0;
    // The filter or sort changed while open: read again, on the same record (a sort) or the first (a filter).
    virtual void InternalApplyView(bool keepRecord) = 0;
    virtual QStringList DefaultKeyFields() const = 0;
    virtual bool InternalCanModify() const = 0;

    // Matches the fields to the columns: persistent fields keep their objects, otherwise one field a
    // column (fields of the same name are kept). Returns each field's column index. A missing column is
    // reported with `source` ("the table file '…'") when one is given.
    QList<int> BindFields(const QList<TColumnInfo>& columns, const QString& source = QString());
    void NotifyRecordChanged();
    void NotifyRowsChanged();
    void CheckActive() const;
    // Runs a move (returning whether it moved) with the scroll events around it; tells the data sources.
    void Scroll(const std::function<bool()>& move);
    // A dynamic field whose column declares no type takes the type of the values it holds.
    void RefineFieldType(int index, TFieldType type);
    void SetEofBof(bool eof, bool bof)
    {
        m_eof = eof;
        m_bof = bof;
    }
    // The text of a Filter as a condition on the fields' columns, and its values; empty when unfiltered.
    QString FilterCondition(QVariantList& values) const;

    QString m_databaseName;
    QString m_keyFields;
    QString m_filter;
    bool m_filtered = false;
    QString m_sortField;
    bool m_sortAscending = true;
    bool m_appending = false;

private:
    void SetState(TDataSetState state);
    void BeginNewRecord(bool append);
    void DropPendingRecord();
    void ApplyView(bool keepRecord);
    // Sets the filter and whether it applies; a filter that cannot be applied changes nothing.
    void ChangeFilter(const QString& filter, bool filtered);
    bool LocateRow(const QStringList& fields, const QVariantList& values, TLocateOptions options);
    void FireStateChangeToSources();
    void FireDataChangeToSources(TField* field);
    QList<TField*> FieldList(const QString& names) const;
    friend class TDataSource;

    TDataSetState m_state = TDataSetState::dsInactive;
    QList<TField*> m_fields;
    QList<TField*> m_persistentFields;
    QList<TDataSource*> m_dataSources;
    QVariantList m_editRow; // the record being edited or inserted
    QVariantList m_oldRow;  // its values before the edit
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingState = false;
    bool m_pendingRows = false;
};

// A table in key order: it reads rows on demand, so it never holds a large table in memory, and sees rows
// that SQL statements wrote since it opened at its next positioning or refresh.
class TTable : public TDataSet
{
    Q_OBJECT

public:
    explicit TTable(QObject* owner = nullptr);
    ~TTable() override;

    // The table's name in any letter case, with or without ".db"/".DB". Changing it closes the table.
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString& name);

    // Deletes every row; works whether the table is open or closed.
    void EmptyTable();

    int RecNo() const override;
    void SetRecNo(int recNo) override;
    QVariantList RowValues(int recNo) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    bool InternalIsEmpty() const override;
    int InternalRecordCount() const override;
    const QVariantList& InternalCurrentRow() const override;
    bool InternalLocate(const QStringList& fields, const QVariantList& values, TLocateOptions options,
                        const std::function<void()>& beforeMove) override;
    void InternalRefresh() override;
    void InternalEdit() override;
    void InternalPost(bool inserting, const QVariantList& oldRow, const QVariantList& newRow) override;
    void InternalDelete() override;
    void InternalApplyView(bool keepRecord) override;
    QStringList DefaultKeyFields() const override;
    bool InternalCanModify() const override { return true; }

private:
    struct Private;
    QString m_tableName;
    std::unique_ptr<Private> d;
};

// A query: SQL text as lines joined with CR LF, `:name` parameters. Its rows are fetched as they are
// needed; a Locate that reads on past a few rows first asks the engine whether any row further on matches.
// Once the program is idle the query ends its statement, so it holds no lock on a table file, and starts
// again where it stopped when more rows are wanted.
// With a master data source, parameters not set by the program take the master's field of the same name (NULL
// while the master is closed; a field the open master lacks raises), and the query runs again when the master
// moves to another record. A live query (RequestLive) whose SELECT reads one table posts and deletes through
// that table by its primary key; other queries are read-only.
class TQuery : public TDataSet
{
    Q_OBJECT

public:
    explicit TQuery(QObject* owner = nullptr);
    ~TQuery() override;

    // Changing the SQL closes the query and re-reads its parameter names; parameters whose names stay
    // keep their objects and values.
    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text);
    QString SQLText() const; // the lines joined with CR LF

    const QList<TParam*>& Params() const { return m_params; }
    TParam* ParamByName(const QString& name) const; // throws EDatabaseError "Parameter 'X' not found"

    TDataSource* DataSource() const { return m_master; }
    void SetDataSource(TDataSource* master);

    bool RequestLive() const { return m_requestLive; }
    void SetRequestLive(bool live) { m_requestLive = live; }

    // Runs a statement that yields no rows; returns the rows changed.
    int ExecSQL();

    // With a window key (fields separated by ';' that identify a row), a read-only query reads its rows a
    // window at a time: it holds the keys of its rows in its order (the sort field's, then the key's; the
    // key's alone unsorted), counts, positions, sorts and searches through the engine, and reads the values
    // of the rows it is asked for. Its key is its bookmark. Changing it closes the query.
    void SetWindowKey(const QString& keyFields);

    int RecNo() const override;
    void SetRecNo(int recNo) override;
    QVariantList RowValues(int recNo) override;
    int FetchedRecordCount() const override;
    bool HasDeferredRows() const override;
    void ReadDeferredRows() override;
    bool CanFetchMore() const override;
    void FetchMore(int count) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    bool InternalNext() override;
    bool InternalPrior() override;
    bool InternalIsEmpty() const override;
    int InternalRecordCount() const override;
    const QVariantList& InternalCurrentRow() const override;
    bool InternalLocate(const QStringList& fields, const QVariantList& values, TLocateOptions options,
                        const std::function<void()>& beforeMove) override;
    void InternalRefresh() override;
    void InternalPost(bool inserting, const QVariantList& oldRow, const QVariantList& newRow) override;
    void InternalDelete() override;
    void InternalApplyView(bool keepRecord) override;
    QStringList DefaultKeyFields() const override;
    bool InternalCanModify() const override;

private:
    friend class TDataSource;
    struct Private;
    void MasterChanged();
    QVariantMap ParamValues() const;
    bool OpenWindowed(const QString& inner, const QVariantMap& params, const QString& filter,
                      const QVariantList& filterValues);
    QString WindowOrder(bool ascending) const;
    QStringList m_sql;
    QString m_windowKey;
    QList<TParam*> m_params;
    QPointer<TDataSource> m_master;
    bool m_requestLive = false;
    std::unique_ptr<Private> d;
};

// ---------------------------------------------------------------------------------------------------
// Data sources: what data-aware controls and detail queries listen to.

class TDataSource : public QObject
{
    Q_OBJECT

public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    TDataSetState State() const;

    // Class-library style handlers, called beside the signals.
    std::function<void(TDataSource*, TField*)> OnDataChange;
    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*)> OnUpdateData;

signals:
    // field == nullptr: the dataset moved to another record, opened, closed or was re-read;
    // otherwise that field was written while editing.
    void DataChange(TField* field);
    void StateChange();
    // Before a post: controls write their pending edits into their fields now.
    void UpdateData();

private:
    friend class TDataSet;
    friend class TQuery;
    void FireDataChange(TField* field);
    void FireStateChange();
    void FireUpdateData();

    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true;
    // Detail queries are told directly, before the signal, so their errors reach the caller.
    QList<QPointer<TQuery>> m_details;
};
