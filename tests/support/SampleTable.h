#pragma once
// A small table of gadgets in a test's own program folder, open in a TTable behind the data source
// "dsGadget", for testing data-aware controls. Notes is a memo while it lives.
//
//   Code CHAR(10) key | Name CHAR(20) | Maker CHAR(40) | Notes CHAR(254) | Flag BOOLEAN | Stamp TIMESTAMP
//   | Qty INTEGER | Status CHAR(20)
#include "platform/db/DB.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QVariant>
#include <memory>

class SampleTable
{
public:
    // Rows "G1" and "G2"; see the .cpp for their values.
    SampleTable();
    ~SampleTable();

    TTable& table() { return *m_table; }
    TDataSource& source() { return *m_source; }
    // The stored value of one column of one row, read afresh through SQL (as stored: booleans 0/1).
    QVariant stored(const QString& code, const QString& column);
    // Writes one column of one row through SQL, as another program would, and reads the table again.
    void putStored(const QString& code, const QString& column, const QVariant& value);
    // Moves the table to the row with that code.
    void go(const QString& code);

    static QString longMaker() { return QStringLiteral("Maker-with-a-thirty-char-name!"); }

private:
    TestDatabase m_database;
    std::unique_ptr<TTable> m_table;
    std::unique_ptr<TDataSource> m_source;
};
