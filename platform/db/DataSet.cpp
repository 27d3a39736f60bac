/*
 * Implements a row cursor that moves through inactive, browse, edit and insert states and hands
 * the actual storage work to the Internal* hooks. Edits go into m_editRow, with m_oldRow holding
 * the row as it was. Post writes the pending row through InternalPost, and Cancel drops it. Every
 * change is reported through Qt signals and through the attached TDataSource objects, which pass
 * it on to their handlers and detail queries. DisableControls and EnableControls hold these
 * reports back and then merge them. Most operations need an open dataset and first call
 * CheckBrowseMode, which posts a pending record if it was modified and cancels it if not.
 */
#include "platform/db/DbSupport.h"

using namespace DbSupport;

namespace
{
const char* const kNotEditing = "Dataset not in edit or insert mode";

// Called by BeginNewRecord, Edit and Delete when InternalCanModify reports false; [[noreturn]]
// lets those callers go on without an else branch.
[[noreturn]] void ReadOnly()
{
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}
} // namespace

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet()
{
    // Sources outlive the dataset here, so their back pointer is cleared; otherwise TDataSource's
    // destructor would call removeAll on a destroyed list.
    for (TDataSource* source : std::as_const(m_dataSources))
        source->m_dataSet = nullptr;
    qDeleteAll(m_fields);
}

void TDataSet::SetDatabaseName(const QString& folder)
{
    // Setting the same folder again is a no-op and leaves the dataset open; a new folder closes it
    // first, so an open cursor never belongs to a folder other than m_databaseName.
    if (folder == m_databaseName)
        return;
    Close();
    m_databaseName = folder;
}

TDatabaseSession& TDataSet::Session() const
{
    // An empty folder name is refused here instead of being passed on as a session key.
    if (m_databaseName.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is set for dataset '%1'.").arg(objectName()));
    return TDatabaseSession::ForFolder(m_databaseName);
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    InternalOpen();
    // Arguments are (eof, bof): a freshly opened cursor is at BOF, and also at EOF only when there
    // are no rows.
    SetEofBof(InternalIsEmpty(), true);
    // The state is set before the notifications so listeners already see dsBrowse; row-level
    // listeners hear before record-level ones.
    SetState(TDataSetState::dsBrowse);
    NotifyRowsChanged();
    NotifyRecordChanged();
    if (AfterOpen)
        AfterOpen(this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(this);
    // Close does not call CheckBrowseMode, so a pending insert or edit is discarded, not posted.
    DropPendingRecord();
    InternalClose();
    SetEofBof(true, true);
    SetState(TDataSetState::dsInactive);
    NotifyRowsChanged();
    NotifyRecordChanged();
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void TDataSet::Scroll(const std::function<bool()>& move)
{
    // CheckBrowseMode runs before BeforeScroll, so any pending record is posted or cancelled
    // before the cursor leaves it.
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    // RecordChanged is only sent when the move reports success; AfterScroll fires either way.
    if (move())
        NotifyRecordChanged();
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::First()
{
    Scroll(
        [this]
        {
            InternalFirst();
            SetEofBof(InternalIsEmpty(), true);
            return true;
        });
}

void TDataSet::Last()
{
    Scroll(
        [this]
        {
            InternalLast();
            // Mirror of First: at the last row EOF is set, and BOF only when there are no rows.
            SetEofBof(true, InternalIsEmpty());
            return true;
        });
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    // Steps one row at a time and stops at the first failed step. Example: MoveBy(-3) on the
    // second row succeeds once (moved = 1), fails on the next step, sets m_bof and returns -1. A
    // distance of 0 moves nothing and sends no RecordChanged, but BeforeScroll and AfterScroll
    // still fire.
    int moved = 0;
    Scroll(
        [&]
        {
            const bool forward = distance > 0;
            while (moved < std::abs(distance))
            {
                if (!(forward ? InternalNext() : InternalPrior()))
                {
                    // Only the flag in the direction of travel is set; each earlier successful
                    // step has already cleared both.
                    forward ? (m_eof = true) : (m_bof = true);
                    break;
                }
                ++moved;
                SetEofBof(false, false);
            }
            return moved > 0;
        });
    return distance < 0 ? -moved : moved;
}

bool TDataSet::IsEmpty() const
{
    if (!Active())
        return true;
    // A pending insert counts as a row even when the store itself has none.
    if (m_state == TDataSetState::dsInsert)
        return false;
    return InternalIsEmpty();
}

int TDataSet::RecordCount() const
{
    CheckActive();
    return InternalRecordCount();
}

// ---------------------------------------------------------------------------------------------------
// Fields

TField* TDataSet::FindField(const QString& name) const
{
    // Matching ignores case, and the first match in m_fields order wins.
    for (TField* field : m_fields)
    {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

QList<TField*> TDataSet::FieldList(const QString& names) const
{
    QList<TField*> fields;
    // Any unknown name throws through FieldByName, so the result has the same count and order as
    // the names given.
    for (const QString& name : SplitFieldNames(names))
        fields << FieldByName(name);
    return fields;
}

TField* TDataSet::AddField(const QString& fieldName, TFieldType type, int size)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot add field '%1' to an open dataset").arg(fieldName));
    // The first AddField discards the fields built automatically by an earlier BindFields and
    // switches the dataset to persistent fields. Later calls reject a name that already exists,
    // compared without regard to case.
    if (m_persistentFields.isEmpty())
    {
        qDeleteAll(m_fields);
        m_fields.clear();
    }
    else if (FindField(fieldName))
        throw EDatabaseError(QStringLiteral("Field '%1' already exists").arg(fieldName));
    TField* field = new TField(this, fieldName, type, size);
    m_persistentFields << field;
    m_fields << field;
    return field;
}

// Returns, for each entry of m_fields in order, the index of its column in columns. With
// persistent fields, each one must be present: fields "B","A" over columns A,B,C give {1,0}.
// Without them, the fields are rebuilt in column order and the map is 0..n-1.
QList<int> TDataSet::BindFields(const QList<TColumnInfo>& columns, const QString& source)
{
    auto columnOf = [&](const QString& name)
    {
        for (int i = 0; i < columns.size(); ++i)
        {
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    QList<int> map;
    if (!m_persistentFields.isEmpty())
    {
        for (TField* field : std::as_const(m_persistentFields))
        {
            const int column = columnOf(field->FieldName());
            if (column < 0)
                throw EDatabaseError(
                    source.isEmpty()
                        ? QStringLiteral("Field '%1' not found").arg(field->FieldName())
                        : QStringLiteral("Field '%1' not found in %2.").arg(field->FieldName(), source));
            // A persistent field keeps any type and string size it already has; only an unknown
            // type or a zero string size is taken from the column.
            if (field->m_type == TFieldType::ftUnknown)
                field->m_type = columns[column].type;
            if (field->m_type == TFieldType::ftString && field->m_size == 0)
                field->m_size = columns[column].size;
            map << column;
        }
        return map;
    }
    // Existing field objects are reused when their name matches a column, so a column that is
    // still present keeps the same TField pointer.
    QList<TField*> old = m_fields;
    m_fields.clear();
    for (int i = 0; i < columns.size(); ++i)
    {
        TField* field = nullptr;
        for (TField* candidate : std::as_const(old))
        {
            if (candidate->FieldName().compare(columns[i].name, Qt::CaseInsensitive) == 0)
            {
                field = candidate;
                // The matched field is removed from old, so a second column with the same name
                // gets a new field instead of sharing this one.
                old.removeOne(candidate);
                break;
            }
        }
        if (field)
        {
            // The name is taken over in the column's own letter case.
            field->m_fieldName = columns[i].name;
            field->m_type = columns[i].type;
            field->m_size = columns[i].size;
        }
        else
            field = new TField(this, columns[i].name, columns[i].type, columns[i].size);
        m_fields << field;
        map << i;
    }
    // Fields whose columns no longer exist are freed here.
    qDeleteAll(old);
    return map;
}

void TDataSet::RefineFieldType(int index, TFieldType type)
{
    TField* field = m_fields.value(index);
    // Only fills in a type that is still unknown, and only on an automatically created field; an
    // index out of range gives null from value() and is ignored.
    if (field && field->m_type == TFieldType::ftUnknown && !m_persistentFields.contains(field))
        field->m_type = type;
}

QVariant TDataSet::FieldValue(int index) const
{
    CheckActive();
    // While editing, reads come from the edit buffer, so unposted values are visible; an index out
    // of range gives an invalid QVariant.
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_editRow.value(index);
    return InternalCurrentRow().value(index);
}

void TDataSet::SetFieldValue(int index, const QVariant& value)
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(QLatin1String(kNotEditing));
    if (index < 0 || index >= m_editRow.size())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    m_editRow[index] = value;
    // Setting m_modified makes CheckBrowseMode post this record instead of cancelling it.
    m_modified = true;
    // While controls are disabled the per-field FieldChanged is lost; EnableControls only sends a
    // record-level change later.
    if (m_disableCount > 0)
        return;
    TField* field = m_fields.value(index);
    emit FieldChanged(field);
    FireDataChangeToSources(field);
}

QVariant TDataSet::OriginalFieldValue(int index) const
{
    // Only edit mode has an original row; in insert mode m_oldRow is cleared, so this returns an
    // invalid QVariant.
    if (m_state != TDataSetState::dsEdit)
        return QVariant();
    return m_oldRow.value(index);
}

// ---------------------------------------------------------------------------------------------------
// Editing

bool TDataSet::CanModify() const
{
    return Active() && InternalCanModify();
}

void TDataSet::Insert()
{
    BeginNewRecord(false);
}

void TDataSet::Append()
{
    BeginNewRecord(true);
}

void TDataSet::BeginNewRecord(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!InternalCanModify())
        ReadOnly();
    if (BeforeInsert)
        BeforeInsert(this);
    // BeforeScroll fires because the cursor leaves the current record for the new one.
    if (BeforeScroll)
        BeforeScroll(this);
    m_appending = append;
    m_oldRow.clear();
    // The buffer gets one null value per field, and the state becomes dsInsert before OnNewRecord
    // so handlers can already call SetFieldValue.
    m_editRow = QVariantList(m_fields.size());
    SetState(TDataSetState::dsInsert);
    // A new record that its handlers could not set up is dropped, never left half made.
    auto abandon = [this]
    {
        // A handler may already have posted or cancelled, in which case there is nothing to undo.
        if (m_state != TDataSetState::dsInsert)
            return;
        DropPendingRecord();
        SetState(TDataSetState::dsBrowse);
        NotifyRecordChanged();
    };
    try
    {
        if (OnNewRecord)
            OnNewRecord(this);
        // The flag is cleared after OnNewRecord, so defaults set by the handler don't count as
        // changes; an untouched new record is cancelled, not posted, by CheckBrowseMode.
        m_modified = false;
        NotifyRecordChanged();
        if (AfterInsert)
            AfterInsert(this);
    }
    catch (...)
    {
        abandon();
        throw;
    }
    // AfterScroll runs outside the try, so an exception from it leaves the new record in insert
    // mode.
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (InternalIsEmpty())
    {
        Insert();
        return;
    }
    if (!InternalCanModify())
        ReadOnly();
    if (BeforeEdit)
        BeforeEdit(this);
    InternalEdit();
    // The snapshot is taken after InternalEdit and kept as m_oldRow for OriginalFieldValue and
    // InternalPost.
    m_oldRow = InternalCurrentRow();
    m_editRow = m_oldRow;
    m_modified = false;
    SetState(TDataSetState::dsEdit);
    NotifyRecordChanged();
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(QLatin1String(kNotEditing));
    // The list is copied because handlers may attach or detach sources during the loop; UpdateData
    // lets controls write their values into the buffer before BeforePost sees it.
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* source : sources)
        source->FireUpdateData();
    if (BeforePost)
        BeforePost(this);
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return; // a handler cancelled
    // The insert flag, the original row and the new values are handed to storage in a single call.
    InternalPost(m_state == TDataSetState::dsInsert, m_oldRow, m_editRow);
    DropPendingRecord();
    // After a post the cursor is on a real row, so both flags are cleared.
    SetEofBof(false, false);
    SetState(TDataSetState::dsBrowse);
    NotifyRowsChanged();
    NotifyRecordChanged();
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (BeforeCancel)
        BeforeCancel(this);
    // BeforeCancel may itself have posted or cancelled the record.
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    DropPendingRecord();
    // Cancelling an insert on an empty dataset puts the cursor back at EOF and BOF.
    if (InternalIsEmpty())
        SetEofBof(true, true);
    SetState(TDataSetState::dsBrowse);
    NotifyRecordChanged();
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting a pending insert only discards it; nothing reaches storage.
    if (m_state == TDataSetState::dsInsert)
    {
        Cancel();
        return;
    }
    if (InternalIsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!InternalCanModify())
        ReadOnly();
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);
    // A pending edit is not posted first: the row is deleted and the edited values are dropped.
    InternalDelete();
    DropPendingRecord();
    SetState(TDataSetState::dsBrowse);
    NotifyRowsChanged();
    NotifyRecordChanged();
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    // Controls are asked to flush their values first, so that m_modified reflects their typing
    // before it decides between Post and Cancel.
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* source : sources)
        source->FireUpdateData();
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::DropPendingRecord()
{
    m_editRow.clear();
    m_oldRow.clear();
    m_modified = false;
}

// ---------------------------------------------------------------------------------------------------
// Locating, refreshing, bookmarks

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    QStringList names;
    // Names are resolved through FieldList, so an unknown name throws and each name takes the
    // field's stored spelling.
    for (TField* field : FieldList(keyFields))
        names << field->FieldName();
    if (names.isEmpty())
        throw EDatabaseError(QStringLiteral("Locate needs at least one field"));
    QVariantList values;
    // Values may come as a variant list, a string list or a single value. For "Name;City" with
    // QStringList{"A","B"}, each name pairs with one string; the counts must match.
    if (keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else if (keyValues.typeId() == QMetaType::QStringList)
        for (const QString& text : keyValues.toStringList())
            values << text;
    else
        values << keyValues;
    if (values.size() != names.size())
        throw EDatabaseError(
            QStringLiteral("Locate has %1 fields but %2 values").arg(names.size()).arg(values.size()));
    return LocateRow(names, values, options);
}

bool TDataSet::LocateRow(const QStringList& fields, const QVariantList& values, TLocateOptions options)
{
    CheckBrowseMode();
    // BeforeScroll is passed as a callback, so InternalLocate decides when, if at all, to fire it.
    const bool found = InternalLocate(fields, values, options,
                                      [this]
                                      {
                                          if (BeforeScroll)
                                              BeforeScroll(this);
                                      });
    // When nothing is found, the flags stay as they were and neither RecordChanged nor AfterScroll
    // is sent.
    if (!found)
        return false;
    SetEofBof(false, false);
    NotifyRecordChanged();
    if (AfterScroll)
        AfterScroll(this);
    return true;
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    InternalRefresh();
    const bool empty = InternalIsEmpty();
    // After a reload, an empty result sets both flags and any other result clears both.
    SetEofBof(empty, empty);
    NotifyRowsChanged();
    NotifyRecordChanged();
}

QString TDataSet::KeyFields() const
{
    // An explicit key list wins; otherwise the default keys are joined with ';' into the same form
    // FieldList reads.
    return m_keyFields.isEmpty() ? DefaultKeyFields().join(QLatin1Char(';')) : m_keyFields;
}

TBookmark TDataSet::GetBookmark() const
{
    // A closed or empty dataset gives an empty bookmark, which GotoBookmark turns down.
    if (!Active() || InternalIsEmpty())
        return {};
    const QString keys = KeyFields();
    // With no key fields at all, every field goes into the bookmark. Values come from the stored
    // row, not the edit buffer.
    const QList<TField*> fields = keys.isEmpty() ? m_fields : FieldList(keys);
    const QVariantList& row = InternalCurrentRow();
    TBookmark bookmark;
    for (TField* field : fields)
        bookmark << row.value(field->Index());
    return bookmark;
}

bool TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckActive();
    if (bookmark.isEmpty())
        return false;
    const QString keys = KeyFields();
    QStringList names;
    for (TField* field : keys.isEmpty() ? m_fields : FieldList(keys))
        names << field->FieldName();
    // A bookmark whose size no longer matches the key fields, for instance after the keys were
    // changed, is turned down without searching.
    if (names.size() != bookmark.size())
        return false;
    return LocateRow(names, bookmark, {});
}

// ---------------------------------------------------------------------------------------------------
// Filter and sort

void TDataSet::SetFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    ChangeFilter(filter, m_filtered);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    ChangeFilter(m_filter, filtered);
}

void TDataSet::ChangeFilter(const QString& filter, bool filtered)
{
    const QString oldFilter = m_filter;
    const bool oldFiltered = m_filtered;
    m_filter = filter;
    m_filtered = filtered;
    // When the filter is off both before and after, the view is not affected, so only the text is
    // stored and nothing reloads.
    if (!oldFiltered && !filtered)
        return;
    try
    {
        // A filter change does not try to keep the current record.
        ApplyView(false);
    }
    catch (...)
    {
        // A refused filter leaves the one before in effect.
        m_filter = oldFilter;
        m_filtered = oldFiltered;
        try
        {
            // The old filter is applied again so the view matches the restored settings.
            ApplyView(false);
        }
        catch (...)
        {
            // The refusal is what the caller hears about.
        }
        throw;
    }
}

void TDataSet::SetSortField(const QString& fieldName, bool ascending)
{
    // On an open dataset an unknown name throws before anything is stored; a closed dataset
    // accepts any name unchecked.
    if (Active() && !fieldName.isEmpty())
        FieldByName(fieldName);
    if (fieldName == m_sortField && ascending == m_sortAscending)
        return;
    m_sortField = fieldName;
    m_sortAscending = ascending;
    ApplyView(true);
}

void TDataSet::ApplyView(bool keepRecord)
{
    // On a closed dataset the new settings are only stored and used later.
    if (!Active())
        return;
    CheckBrowseMode();
    InternalApplyView(keepRecord);
    const bool empty = InternalIsEmpty();
    // BOF is reported when the view is empty or when the record was not kept.
    SetEofBof(empty, empty || !keepRecord);
    NotifyRowsChanged();
    NotifyRecordChanged();
}

QString TDataSet::FilterCondition(QVariantList& values) const
{
    // Returns an empty condition, and adds no values, when filtering is off or the filter is
    // blank.
    if (!m_filtered || m_filter.trimmed().isEmpty())
        return QString();
    QStringList parts;
    for (const FilterTerm& term : ParseFilter(m_filter))
    {
        const TField* field = FieldByName(term.field);
        // A text column holds exactly the text it is filtered on: saying so lets the engine use the
        // column's index. An empty value also matches NULL, which no index lookup finds.
        if (term.equal && field->DataType() == TFieldType::ftString && !term.value.isEmpty())
        {
            parts << QuoteIdentifier(field->FieldName()) + QStringLiteral(" = CAST(? AS TEXT)");
            values << term.value;
        }
        // Each term also compares brenwick_text of the field name and numeric data type, so an
        // equal text term with a value carries two placeholders and two copies of that value.
        parts << QStringLiteral("brenwick_text(%1, %2) %3 ?")
                     .arg(QuoteIdentifier(field->FieldName()))
                     .arg(int(field->DataType()))
                     .arg(term.equal ? QStringLiteral("=") : QStringLiteral("<>"));
        values << term.value;
    }
    return parts.join(QStringLiteral(" AND "));
}

// ---------------------------------------------------------------------------------------------------
// Notifications

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // While controls are disabled only a flag is set, so many state changes lead to a single
    // StateChanged when controls are enabled again.
    if (m_disableCount > 0)
    {
        m_pendingState = true;
        return;
    }
    emit StateChanged();
    FireStateChangeToSources();
}

void TDataSet::NotifyRecordChanged()
{
    // No pending flag is kept here because EnableControls always sends a record change.
    if (m_disableCount > 0)
        return;
    emit RecordChanged();
    FireDataChangeToSources(nullptr);
}

void TDataSet::NotifyRowsChanged()
{
    if (m_disableCount > 0)
    {
        m_pendingRows = true;
        return;
    }
    emit RowsChanged();
}

void TDataSet::FireStateChangeToSources()
{
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* source : sources)
        source->FireStateChange();
}

void TDataSet::FireDataChangeToSources(TField* field)
{
    const QList<TDataSource*> sources = m_dataSources;
    for (TDataSource* source : sources)
        source->FireDataChange(field);
}

void TDataSet::DisableControls()
{
    // Calls nest; each one needs a matching EnableControls.
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    // An extra EnableControls at zero is ignored; only the outermost call sends the held-back
    // state, rows and record notices, in that order.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_pendingState)
    {
        m_pendingState = false;
        emit StateChanged();
        FireStateChangeToSources();
    }
    if (m_pendingRows)
    {
        m_pendingRows = false;
        emit RowsChanged();
    }
    NotifyRecordChanged();
}

// ---------------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    // The dataset's source list is left tidy, unless the dataset has already cleared this pointer
    // in its destructor.
    if (m_dataSet)
        m_dataSet->m_dataSources.removeAll(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->m_dataSources.removeAll(this);
    m_dataSet = dataSet;
    if (dataSet)
        dataSet->m_dataSources << this;
    // A source that moves to another dataset, or to none, makes its controls reread state and data
    // at once.
    FireStateChange();
    FireDataChange(nullptr);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    FireStateChange();
    FireDataChange(nullptr);
}

TDataSetState TDataSource::State() const
{
    // A source with no dataset reports itself as inactive.
    return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::FireDataChange(TField* field)
{
    // A disabled source drops the notice; it is not queued for later.
    if (!m_enabled)
        return;
    // Only record-level changes (a null field) reach detail queries, so editing a single field
    // does not reload them.
    if (!field)
    {
        // Copied because MasterChanged may change m_details; QPointer skips detail queries that
        // have already been deleted.
        const QList<QPointer<TQuery>> details = m_details;
        for (const QPointer<TQuery>& detail : details)
        {
            if (detail)
                detail->MasterChanged();
        }
    }
    if (OnDataChange)
        OnDataChange(this, field);
    emit DataChange(field);
}

void TDataSource::FireStateChange()
{
    if (!m_enabled)
        return;
    if (OnStateChange)
        OnStateChange(this);
    emit StateChange();
}

void TDataSource::FireUpdateData()
{
    // Like the other notices, a disabled source does not ask its controls to flush their values.
    if (!m_enabled)
        return;
    if (OnUpdateData)
        OnUpdateData(this);
    emit UpdateData();
}
