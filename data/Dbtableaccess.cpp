/*
 * Keeps a table and its list query on the same record by their shared key: both sync directions
 * call the static Sync with source and target swapped, and RefreshView reopens the list before
 * moving it back onto the table's record.
 */
#include "data/Dbtableaccess.h"

TDBTableAccess::TDBTableAccess(TDataSet* table, TDataSet* view, const QString& keyField)
    : View(view), Table(table), KeyField(keyField)
{
}

TDBTableAccess::~TDBTableAccess() = default;

bool TDBTableAccess::SyncTableToView()
{
    return Sync(KeyField, View, Table);
}

bool TDBTableAccess::SyncViewToTable()
{
    return Sync(KeyField, Table, View);
}

void TDBTableAccess::RefreshView()
{
    if (!View)
        return;
    View->Close();
    View->Open();
    SyncViewToTable();
}

bool TDBTableAccess::CanSync(const TDataSet* source, const TDataSet* target)
{
    return source && target && source->Active() && target->Active() && !source->IsEmpty() &&
           !target->IsEmpty();
}

bool TDBTableAccess::Sync(const QString& keyField, TDataSet* source, TDataSet* target)
{
    if (keyField.isEmpty() || !CanSync(source, target))
        return false;
    const QString key = source->FieldByName(keyField)->AsString();
    // An empty key value returns false before Locate runs, so the target does not move.
    if (key.isEmpty())
        return false;
    return target->Locate(keyField, key);
}
