/*
 * Presents one database table as a navigable dataset without loading it. Rows are found with keyed
 * SQL: each row read carries its position, meaning its values for the order terms, and the next or
 * previous row is fetched as the first row beyond that position. InternalOpen maps fields to
 * columns and picks the key, then InternalApplyView builds the order, select list and filter that
 * every read uses, so it must run before any navigation. Record count, record number, the grid
 * page and the read-ahead rows are each tagged with the session's ChangeCount and are read again
 * once it differs.
 */
#include "platform/db/DbSupport.h"

#include <QDir>
#include <optional>

using namespace DbSupport;

namespace
{

// Rows per page that RowValues reads and keeps; pages start at multiples of it, so recNo 130 falls
// in the page starting at 128.
const int kPageSize = 64;
// The most rows Next reads ahead at once while a table is walked forward.
const int kMostReadAhead = 256;

// Joins the non-empty conditions with AND, each in parentheses so that an OR inside one (as beyond
// builds) cannot bind across the AND; e.g. {"a = ?", ""} gives " WHERE (a = ?)". With no condition
// the result is empty and callers append nothing.
QString Where(const QStringList& conditions)
{
    QStringList parts;
    for (const QString& condition : conditions)
    {
        if (!condition.isEmpty())
            parts << QLatin1Char('(') + condition + QLatin1Char(')');
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

} // namespace

// The table is read with keyed statements ("the rows after this key"), so it holds one row and never more
// than a grid's page or a few hundred rows read ahead, whatever the size of the table.
struct TTable::Private
{
    // One sort term: a SQL expression (a quoted column, or bare rowid) and its direction.
    struct OrderTerm
    {
        QString expression;
        bool descending = false;
    };
    // A row as read: position feeds beyond and keyOf, and row is what the dataset shows.
    struct Found
    {
        QVariantList position; // values of the order terms
        QVariantList row;      // field values
    };

    // Set by InternalOpen; every statement and every cache stamp goes through it.
    TDatabaseSession* session = nullptr;
    QString table; // as the table spells its name
    // Column name of each field, in the same index order as Fields().
    QStringList fieldColumns;
    QList<TFieldType> fieldTypes;
    QStringList keyColumns; // the primary key, else rowid
    QList<OrderTerm> order; // the sort column, if any, then the key
    QList<int> keyTerms;    // each key column's place in the order
    // The order expressions first and the field columns after; rowOf depends on this layout to
    // split each result row.
    QString selectList;
    // WHERE text of the dataset filter; its placeholders are bound from filterValues, which
    // precede any other values because the filter comes first in each WHERE.
    QString filterSql;
    QVariantList filterValues;

    bool hasRow = false;
    Found current;

    // A stamp of ~0 means never computed; a cached value holds only while its stamp equals
    // stamp(). Mutable so that const readers such as InternalRecordCount can fill them.
    mutable quint64 countStamp = ~0ull;
    mutable int count = 0;
    mutable quint64 recNoStamp = ~0ull;
    // The position recNo was counted for; moving to another row makes it stale even without a
    // write.
    mutable QVariantList recNoPosition;
    mutable int recNo = -1;
    // pageStart -1 with an empty page means no page is held.
    quint64 pageStamp = ~0ull;
    int pageStart = -1;
    QList<QVariantList> page;

    // The rows after the current one, read ahead while Next follows Next: one statement for many rows
    // instead of one a row. They stand only until anything is written through the session, so the table
    // still sees every change at its next move. Each read takes twice the rows of the last, so a single
    // step reads one row as before and a walk over the table soon reads them in windows.
    QList<Found> ahead;
    // Index in ahead of the next row to hand out; equal to ahead.size() once they are used up.
    qsizetype aheadNext = 0;
    quint64 aheadStamp = ~0ull;
    // Rows asked for by the next read-ahead: 1, 2, 4, and so on, up to kMostReadAhead.
    int aheadWindow = 1;

    quint64 stamp() const { return session->ChangeCount(); }
    // Invalidates count, record number and page; the read-ahead is dropped separately, by
    // dropReadAhead or its own stamp check.
    void resetCaches()
    {
        countStamp = recNoStamp = pageStamp = ~0ull;
        pageStart = -1;
        page.clear();
    }

    // Looks the table up on every call and throws if it is gone, so a table removed after opening
    // fails with this message rather than with SQL text.
    QString from() const
    {
        const TDatabaseSession::Private::TableRef* ref = session->d->findTable(table);
        if (!ref)
            throw EDatabaseError(QStringLiteral("Table '%1' does not exist.").arg(table));
        return ref->qualified();
    }

    // backwards flips every term: a descending term read backwards gives descending != backwards,
    // true != true, so no DESC is written and it runs ascending.
    QString orderBy(bool backwards) const
    {
        QStringList terms;
        for (const OrderTerm& term : order)
            terms << term.expression + (term.descending != backwards ? QStringLiteral(" DESC") : QString());
        return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }

    // Picks the key values out of a position through keyTerms; on an empty position each value is
    // an invalid QVariant.
    QVariantList keyOf(const Found& found) const
    {
        QVariantList key;
        for (int term : keyTerms)
            key << found.position.value(term);
        return key;
    }

    // rowid is written bare; every other key column is quoted.
    QString keyExpression(int i) const
    {
        return keyColumns[i] == QLatin1String("rowid") ? keyColumns[i] : QuoteIdentifier(keyColumns[i]);
    }

    // `key IS value` for every key column, written so the key's index serves it.
    QString keyEquals(const QVariantList& key, QVariantList& values) const
    {
        // Values are appended in the order of the placeholders; a NULL key value is matched with
        // IS NULL and binds nothing.
        QStringList parts;
        for (int i = 0; i < keyColumns.size(); ++i)
        {
            if (IsNullValue(key.value(i)))
                parts << keyExpression(i) + QStringLiteral(" IS NULL");
            else
            {
                parts << keyExpression(i) + QStringLiteral(" = ?");
                values << key.value(i);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    }

    // Rows after (forward) or before `position` in the order. NULL sorts first ascending, last descending.
    QString beyond(const QVariantList& position, bool forward, QVariantList& values) const
    {
        // A lexicographic comparison written as an OR of alternatives: alternative i matches the
        // first i terms and is strictly beyond on term i. E.g. order (name, id), position ('Bo',
        // 7), forward: (name > ?) OR (name = ? AND id > ?), with values 'Bo', 'Bo', 7.
        QStringList alternatives;
        for (int i = 0; i < order.size(); ++i)
        {
            QStringList parts;
            QVariantList partValues;
            for (int j = 0; j < i; ++j)
            {
                if (IsNullValue(position.value(j)))
                    parts << order[j].expression + QStringLiteral(" IS NULL");
                else
                {
                    parts << order[j].expression + QStringLiteral(" = ?");
                    partValues << position.value(j);
                }
            }
            const QString& term = order[i].expression;
            // Moving forward on an ascending term, or backward on a descending one, means looking
            // for larger values.
            const bool greater = forward != order[i].descending;
            // Going up from NULL, every non-NULL value is beyond it; going down there is nothing,
            // so that alternative is left out.
            if (IsNullValue(position.value(i)))
            {
                if (!greater)
                    continue; // nothing sorts below NULL
                parts << term + QStringLiteral(" IS NOT NULL");
            }
            else if (greater)
            {
                parts << term + QStringLiteral(" > ?");
                partValues << position.value(i);
            }
            else
            {
                // Going down from a value must also take NULLs, since NULL sorts below every
                // value.
                parts << QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(term);
                partValues << position.value(i);
            }
            alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            values += partValues;
        }
        // With no alternative the condition "0" matches no row, e.g. a single ascending term whose
        // value is NULL, read backwards.
        return alternatives.isEmpty() ? QStringLiteral("0") : alternatives.join(QStringLiteral(" OR "));
    }

    // Splits one result row by the select list's layout: the first order.size() columns form the
    // position and the rest form the field values.
    Found rowOf(sqlite3_stmt* stmt) const
    {
        Found found;
        found.position.reserve(order.size());
        found.row.reserve(fieldColumns.size());
        for (int i = 0; i < order.size(); ++i)
            found.position << ColumnValue(stmt, i);
        for (int i = 0; i < fieldColumns.size(); ++i)
            found.row << ColumnValue(stmt, order.size() + i);
        return found;
    }

    // The first `limit` rows, in the order (reversed when `backwards`), that are visible and meet
    // `condition`.
    QList<Found> readRows(const QString& condition, const QVariantList& values, bool backwards, int offset,
                          int limit) const
    {
        // Placeholders run filter, condition, LIMIT, OFFSET, which is the order in which bound is
        // built.
        QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from() +
                      Where({filterSql, condition}) + orderBy(backwards);
        QVariantList bound = filterValues + values;
        if (limit == 1)
            sql += QStringLiteral(" LIMIT 1");
        else
        {
            sql += QStringLiteral(" LIMIT ?");
            bound << limit;
        }
        if (offset > 0)
        {
            sql += QStringLiteral(" OFFSET ?");
            bound << offset;
        }
        CachedStatement stmt = session->d->prepare(sql);
        BindAll(stmt.get(), bound);
        QList<Found> rows;
        while (stmt.Step())
            rows << rowOf(stmt.get());
        return rows;
    }

    // The first row, in the order (reversed when `backwards`), that is visible and meets `condition`.
    std::optional<Found> read(const QString& condition, const QVariantList& values, bool backwards = false,
                              int offset = 0) const
    {
        // Asks readRows for one row only, so at most one row is fetched.
        QList<Found> rows = readRows(condition, values, backwards, offset, 1);
        if (rows.isEmpty())
            return std::nullopt;
        return std::move(rows.first());
    }

    // Counts only the rows the filter lets through and that meet condition; the same
    // filter-then-condition binding as readRows.
    int countWhere(const QString& condition, const QVariantList& values) const
    {
        CachedStatement stmt = session->d->prepare(QStringLiteral("SELECT COUNT(*) FROM ") + from() +
                                                   Where({filterSql, condition}));
        BindAll(stmt.get(), filterValues + values);
        stmt.Step();
        return sqlite3_column_int(stmt.get(), 0);
    }

    // Returns the rows changed by the statement; InternalPost reads 0 as "the row is gone".
    // changed() is reported after every statement, including one that changed nothing.
    int run(const QString& sql, const QVariantList& values)
    {
        CachedStatement stmt = session->d->prepare(sql);
        BindAll(stmt.get(), values);
        stmt.Step();
        session->d->changed();
        return sqlite3_changes(session->d->db);
    }

    // An empty result leaves the current row and read-ahead untouched and returns false. A real
    // move drops the read-ahead, because those rows followed the old row.
    bool move(const std::optional<Found>& found)
    {
        if (!found)
            return false;
        current = *found;
        hasRow = true;
        dropReadAhead();
        return true;
    }

    void clear()
    {
        hasRow = false;
        current = Found();
        dropReadAhead();
    }

    // The window goes back to 1 so that a later walk again starts with a single-row read.
    void dropReadAhead()
    {
        ahead.clear();
        aheadNext = 0;
        aheadWindow = 1;
    }

    // Moves to the row after the current one; false, staying put, when there is none.
    bool forward()
    {
        // Refills when the rows read ahead are used up or the session changed after they were
        // read. current.position is the last row handed out, so a refill continues right after it.
        // With nothing left, current stays and false is returned, though the window has still
        // grown.
        if (aheadNext == ahead.size() || aheadStamp != stamp())
        {
            QVariantList values;
            const QString condition = beyond(current.position, true, values);
            ahead = readRows(condition, values, false, 0, aheadWindow);
            aheadNext = 0;
            aheadStamp = stamp();
            aheadWindow = qMin(aheadWindow * 2, kMostReadAhead);
            if (ahead.isEmpty())
                return false;
        }
        // Taking a read-ahead row bypasses move, so the rest of the read-ahead stays in place.
        current = std::move(ahead[aheadNext++]);
        hasRow = true;
        return true;
    }

    // Reads under the filter, so a row that exists but is filtered out is not found.
    std::optional<Found> byKey(const QVariantList& key) const
    {
        QVariantList values;
        const QString condition = keyEquals(key, values);
        return read(condition, values);
    }

    // Backward reads use the reversed order, so the single row fetched is the nearest one before
    // position, not the first in the table.
    std::optional<Found> neighbour(const QVariantList& position, bool forward) const
    {
        QVariantList values;
        const QString condition = beyond(position, forward, values);
        return read(condition, values, !forward);
    }

    // The field values of the key columns of a row, or nothing when a key column is not a field.
    std::optional<QVariantList> keyFromRow(const QVariantList& row) const
    {
        QVariantList key;
        for (const QString& column : keyColumns)
        {
            const int index = fieldColumns.indexOf(column);
            if (index < 0)
                return std::nullopt;
            key << row.value(index);
        }
        return key;
    }
};

TTable::TTable(QObject* owner) : TDataSet(owner), d(std::make_unique<Private>()) {}

// Calls InternalClose directly and only when active.
TTable::~TTable()
{
    if (Active())
        InternalClose();
}

// Closes before renaming, so an open table never reads under a new name.
void TTable::SetTableName(const QString& name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

// Works whether or not the dataset is open. The DELETE runs on the bare table name; when open, the
// row, caches and positions are then cleared, with both EOF and BOF set.
void TTable::EmptyTable()
{
    TDatabaseSession& session = Session();
    if (!session.TableExists(m_tableName))
        throw EDatabaseError(QStringLiteral("Table '%1' does not exist.").arg(m_tableName));
    if (Active())
        CheckBrowseMode();
    session.Exec(QStringLiteral("DELETE FROM ") +
                 QuoteIdentifier(TDatabaseSession::BareTableName(m_tableName)));
    if (!Active())
        return;
    d->clear();
    d->resetCaches();
    SetEofBof(true, true);
    NotifyRowsChanged();
    NotifyRecordChanged();
}

// ---------------------------------------------------------------------------------------------------
// Opening

void TTable::InternalOpen()
{
    // The session goes in first; findTable and every later read use it.
    d->session = &Session();
    const TDatabaseSession::Private::TableRef* ref = d->session->d->findTable(m_tableName);
    if (!ref)
        throw EDatabaseError(QStringLiteral("Table '%1' does not exist in '%2'.")
                                 .arg(m_tableName, QDir::toNativeSeparators(d->session->Folder())));
    d->table = ref->name;
    const QList<TColumnInfo> columns = d->session->TableColumns(d->table);
    // map[i] is the index in columns of the column bound to field i.
    const QList<int> map =
        BindFields(columns, QStringLiteral("the table file '%1'").arg(QDir::toNativeSeparators(ref->file)));
    d->fieldColumns.clear();
    d->fieldTypes.clear();
    for (int i = 0; i < map.size(); ++i)
    {
        d->fieldColumns << columns[map[i]].name;
        d->fieldTypes << Fields()[i]->DataType();
    }
    d->keyColumns = PrimaryKeyColumns(columns);
    // A table without a primary key is keyed by rowid.
    if (d->keyColumns.isEmpty())
        d->keyColumns << QStringLiteral("rowid");
    // On open there is no current row to keep.
    InternalApplyView(false);
}

void TTable::InternalClose()
{
    d->clear();
    d->resetCaches();
}

void TTable::InternalApplyView(bool keepRecord)
{
    // The filter first: one that cannot be applied leaves the rows as they were.
    QVariantList filterValues;
    const QString filterSql = FilterCondition(filterValues);
    // The key is taken before the order is rebuilt, because keyOf reads the position through the
    // old keyTerms.
    const std::optional<QVariantList> key =
        keepRecord && d->hasRow ? std::optional<QVariantList>(d->keyOf(d->current)) : std::nullopt;
    d->order.clear();
    d->keyTerms.clear();
    // The key terms share the sort direction, so ties run the same way and reversing the order
    // reverses every term together.
    const bool descending = !m_sortField.isEmpty() && !m_sortAscending;
    if (!m_sortField.isEmpty())
    {
        const int index = FieldByName(m_sortField)->Index();
        d->order << Private::OrderTerm{QuoteIdentifier(d->fieldColumns[index]), descending};
    }
    // The key breaks ties; a key column that is the sort column is in the order already, and naming it
    // twice would keep the engine from reading the order from an index.
    for (int i = 0; i < d->keyColumns.size(); ++i)
    {
        const QString expression = d->keyExpression(i);
        if (!d->order.isEmpty() && d->order.first().expression == expression)
        {
            // The key column shares place 0 with the sort term.
            d->keyTerms << 0;
            continue;
        }
        d->keyTerms << int(d->order.size());
        d->order << Private::OrderTerm{expression, descending};
    }
    QStringList select;
    for (const Private::OrderTerm& term : std::as_const(d->order))
        select << term.expression;
    for (const QString& column : std::as_const(d->fieldColumns))
        select << QuoteIdentifier(column);
    d->selectList = select.join(QStringLiteral(", "));
    d->filterValues = filterValues;
    d->filterSql = filterSql;
    d->resetCaches();
    // Stays on the old record if it is still visible, else goes to the first row, else to no row.
    if (!(key && d->move(d->byKey(*key))) && !d->move(d->read(QString(), {})))
        d->clear();
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void TTable::InternalFirst()
{
    if (!d->move(d->read(QString(), {})))
        d->clear();
}

void TTable::InternalLast()
{
    if (!d->move(d->read(QString(), {}, true)))
        d->clear();
}

// With no current row the walk starts at the first row.
bool TTable::InternalNext()
{
    if (!d->hasRow)
        return d->move(d->read(QString(), {}));
    return d->forward();
}

bool TTable::InternalPrior()
{
    if (!d->hasRow)
        return d->move(d->read(QString(), {}, true));
    // Backward steps have no read-ahead: one statement per step.
    return d->move(d->neighbour(d->current.position, false));
}

bool TTable::InternalIsEmpty() const
{
    // A current row proves the table is not empty without counting.
    if (d->hasRow)
        return false;
    return InternalRecordCount() == 0;
}

int TTable::InternalRecordCount() const
{
    if (d->countStamp != d->stamp())
    {
        d->count = d->countWhere(QString(), {});
        d->countStamp = d->stamp();
    }
    return d->count;
}

const QVariantList& TTable::InternalCurrentRow() const
{
    return d->current.row;
}

// Counts the rows strictly before the current one in the order, so the first row is 0. It is
// counted again only when the data or the current position changed.
int TTable::RecNo() const
{
    if (!Active() || !d->hasRow)
        return -1;
    if (d->recNoStamp != d->stamp() || d->recNoPosition != d->current.position)
    {
        QVariantList values;
        const QString condition = d->beyond(d->current.position, false, values);
        d->recNo = d->countWhere(condition, values);
        d->recNoStamp = d->stamp();
        d->recNoPosition = d->current.position;
    }
    return d->recNo;
}

void TTable::SetRecNo(int recNo)
{
    Scroll(
        [&]
        {
            const int count = InternalRecordCount();
            if (count == 0)
                return false;
            // The index is clamped to 0..count-1 and used as an OFFSET, e.g. recNo 500 with 120
            // rows reads offset 119, the last row.
            const bool moved = d->move(d->read(QString(), {}, false, qBound(0, recNo, count - 1)));
            if (moved)
                SetEofBof(false, false);
            return moved;
        });
}

QVariantList TTable::RowValues(int recNo)
{
    if (!Active() || recNo < 0)
        return {};
    // The page is independent of the current row; it is read again when the data changed or recNo
    // falls outside it.
    if (d->pageStamp != d->stamp() || recNo < d->pageStart || recNo >= d->pageStart + kPageSize)
    {
        d->page.clear();
        // E.g. recNo 130 gives pageStart 128, and the page holds rows 128 to 191.
        d->pageStart = recNo - recNo % kPageSize;
        d->pageStamp = d->stamp();
        CachedStatement stmt = d->session->d->prepare(
            QStringLiteral("SELECT ") + d->selectList + QStringLiteral(" FROM ") + d->from() +
            Where({d->filterSql}) + d->orderBy(false) + QStringLiteral(" LIMIT ? OFFSET ?"));
        BindAll(stmt.get(), d->filterValues + QVariantList{kPageSize, d->pageStart});
        while (stmt.Step())
            d->page << d->rowOf(stmt.get()).row;
    }
    // A recNo past the last row gives an empty list.
    return d->page.value(recNo - d->pageStart);
}

// ---------------------------------------------------------------------------------------------------
// Locating and refreshing

bool TTable::InternalLocate(const QStringList& fields, const QVariantList& values, TLocateOptions options,
                            const std::function<void()>& beforeMove)
{
    QStringList parts;
    QVariantList bound;
    for (int i = 0; i < fields.size(); ++i)
    {
        const TField* field = FieldByName(fields[i]);
        const QString column = QuoteIdentifier(d->fieldColumns[field->Index()]);
        const TFieldType type = field->DataType();
        // With no locate options, string and integer fields are compared directly; an empty or
        // NULL wanted value matches NULL or the empty string.
        if (!options && (type == TFieldType::ftString || type == TFieldType::ftInteger))
        {
            // Plain equality lets the key's index find the row at once.
            const QVariant wanted = StorageValueOrSelf(values[i], type);
            if (IsNullValue(wanted) || wanted.toString().isEmpty())
                parts << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
            else
            {
                parts << column + QStringLiteral(" = ?");
                bound << wanted;
            }
            continue;
        }
        // Other types and any options use MatchCondition with the value from WantedText.
        parts << MatchCondition(column, type, options);
        bound << WantedText(values[i], type);
    }
    const std::optional<Private::Found> found = d->read(parts.join(QStringLiteral(" AND ")), bound);
    if (!found)
        return false;
    // beforeMove runs only when a row was found, and before the current row changes.
    beforeMove();
    return d->move(found);
}

void TTable::InternalRefresh()
{
    // The current row is read again by key; if it is gone, the row after its old position, else
    // the one before, else no row.
    d->resetCaches();
    if (!d->hasRow)
    {
        InternalFirst();
        return;
    }
    const Private::Found was = d->current;
    if (d->move(d->byKey(d->keyOf(was))) || d->move(d->neighbour(was.position, true)) ||
        d->move(d->neighbour(was.position, false)))
        return;
    d->clear();
}

// ---------------------------------------------------------------------------------------------------
// Writing

void TTable::InternalEdit()
{
    // Edit what the table holds now, not what was read when the row was reached.
    if (!d->move(d->byKey(d->keyOf(d->current))))
        throw EDatabaseError(QStringLiteral("The record no longer exists in %1.").arg(d->table));
}

void TTable::InternalPost(bool inserting, const QVariantList& oldRow, const QVariantList& newRow)
{
    // The key is taken before writing, because an update can change the key columns themselves.
    QVariantList key = d->keyOf(d->current);
    try
    {
        if (inserting)
        {
            QStringList columns;
            QStringList marks;
            QVariantList values;
            for (int i = 0; i < d->fieldColumns.size(); ++i)
            {
                columns << QuoteIdentifier(d->fieldColumns[i]);
                marks << QStringLiteral("?");
                // An insert writes every field, each value passed through NewRowValue for its
                // type.
                values << NewRowValue(newRow.value(i), d->fieldTypes[i]);
            }
            d->run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(d->from(), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
            const std::optional<QVariantList> newKey = d->keyFromRow(values);
            // The new row's key comes from the inserted values, or from last_insert_rowid when a
            // key column is not a field, as with rowid.
            key = newKey ? *newKey : QVariantList{qlonglong(sqlite3_last_insert_rowid(d->session->d->db))};
        }
        else
        {
            QStringList assignments;
            QVariantList values;
            for (int i = 0; i < d->fieldColumns.size(); ++i)
            {
                // Only changed fields are written; with none the UPDATE is skipped, but the row is
                // still read back.
                if (SameStored(oldRow.value(i), newRow.value(i)))
                    continue;
                assignments << QuoteIdentifier(d->fieldColumns[i]) + QStringLiteral(" = ?");
                values << newRow.value(i);
            }
            if (!assignments.isEmpty())
            {
                // The key values follow the SET values in values, matching the order of the
                // placeholders.
                const QString condition = d->keyEquals(key, values);
                if (d->run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(d->from(), assignments.join(QStringLiteral(", ")), condition),
                           values) == 0)
                    throw EDatabaseError(QStringLiteral("The record no longer exists in %1.").arg(d->table));
            }
            // Follows the key to its new values when the edit changed them.
            if (const std::optional<QVariantList> newKey = d->keyFromRow(newRow))
                key = *newKey;
        }
    }
    catch (const ESqlError& error)
    {
        // Key violations become a database error naming the key from the posted row when it holds
        // all key columns, else the old key.
        if (!error.IsKeyViolation())
            throw;
        throw EDatabaseError(
            KeyViolationMessage(d->table, d->keyColumns, d->keyFromRow(newRow).value_or(key)));
    }
    // The posted row is read back by key, so current shows what the table stored.
    d->resetCaches();
    const Private::Found was = d->current;
    if (d->move(d->byKey(key)))
        return;
    // The posted record is not visible under the filter: stand beside where it was.
    if (!(d->hasRow &&
          (d->move(d->neighbour(was.position, true)) || d->move(d->neighbour(was.position, false)))) &&
        !d->move(d->read(QString(), {})))
        d->clear();
}

void TTable::InternalDelete()
{
    // The old position is kept so the next or previous row can be found once the row is deleted.
    const Private::Found was = d->current;
    QVariantList values;
    const QString condition = d->keyEquals(d->keyOf(was), values);
    d->run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d->from(), condition), values);
    d->resetCaches();
    // Moves to the next row, else to the previous one with EOF set, else to no row with both EOF
    // and BOF set.
    if (d->move(d->neighbour(was.position, true)))
        SetEofBof(false, false);
    else if (d->move(d->neighbour(was.position, false)))
        SetEofBof(true, false);
    else
    {
        d->clear();
        SetEofBof(true, true);
    }
}

// Field names of the key columns, or an empty list when any key column has no field.
QStringList TTable::DefaultKeyFields() const
{
    QStringList names;
    for (const QString& column : std::as_const(d->keyColumns))
    {
        const int index = d->fieldColumns.indexOf(column);
        if (index < 0)
            return {};
        names << Fields()[index]->FieldName();
    }
    return names;
}
