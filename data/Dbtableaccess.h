#pragma once
// Pairs a list window's read-only query with the table its editor changes, by the key they share.
#include "platform/db/DB.h"

#include <QString>

class TDBTableAccess
{
public:
    // Neither dataset is owned; both must outlive the pairing.
    TDBTableAccess(TDataSet* table, TDataSet* view, const QString& keyField);
    virtual ~TDBTableAccess();
    TDBTableAccess(const TDBTableAccess&) = delete;
    TDBTableAccess& operator=(const TDBTableAccess&) = delete;

    // Moves the table onto the list's current record; true only when it now stands on it.
    virtual bool SyncTableToView();
    // Moves the list onto the table's current record; true only when it now stands on it.
    virtual bool SyncViewToTable();
    // Runs the list afresh and puts it back on the table's record, or on its first row when the list
    // does not show that record.
    void RefreshView();

    // Locates in `target` the record whose `keyField` equals the source's, matched exactly and with letter
    // case. False, and no move, when there is nothing to match or no such record.
    static bool Sync(const QString& keyField, TDataSet* source, TDataSet* target);

protected:
    // Both datasets exist, are open and stand on a record.
    static bool CanSync(const TDataSet* source, const TDataSet* target);

    TDataSet* View;
    TDataSet* Table;
    QString KeyField;
};
