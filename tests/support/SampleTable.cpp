/*
 * Creates the Gadget table in a test database, fills two rows and opens a TTable on it behind a
 * data source. stored and putStored reach the rows through SQL, around the table, so a test can
 * compare what the table shows with what is stored.
 */
#include "support/SampleTable.h"

SampleTable::SampleTable()
{
    // Set before the table is opened, so the setting is already in place when the table takes in
    // its columns.
    SetMultiLineColumns({QStringLiteral("Notes")});
    const QString folder = m_database.folder();
    m_database.exec(
        QStringLiteral("CREATE TABLE Gadget (Code CHAR(10), Name CHAR(20), Maker CHAR(40), Notes CHAR(254), "
                       "Flag BOOLEAN, Stamp TIMESTAMP, Qty INTEGER, Status CHAR(20), PRIMARY KEY (Code))"));
    const QString insert =
        QStringLiteral("INSERT INTO Gadget (Code, Name, Maker, Notes, Flag, Stamp, Qty, Status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // G1 fills every column, including a Maker of exactly 30 characters and a two-line note; G2
    // leaves Notes empty and Stamp and Qty NULL.
    m_database.exec(insert, {QStringLiteral("G1"), QStringLiteral("Kettle"), longMaker(),
                             QStringLiteral("First line\r\nSecond line"), 1,
                             QStringLiteral("2021-03-04 05:06:07.000"), 7, QStringLiteral("Busy")});
    m_database.exec(insert, {QStringLiteral("G2"), QStringLiteral("Toaster"), QStringLiteral("Acme"),
                             QString(), 0, QVariant(), QVariant(), QStringLiteral("Unheard of")});

    m_table = std::make_unique<TTable>();
    m_table->SetDatabaseName(folder);
    m_table->SetTableName(QStringLiteral("Gadget"));
    m_source = std::make_unique<TDataSource>();
    m_source->setObjectName(QStringLiteral("dsGadget"));
    m_source->SetDataSet(m_table.get());
    m_table->Open();
}

SampleTable::~SampleTable()
{
    // The data source points at the table, so it goes first; the multi-line setting is cleared
    // only once both are gone.
    m_source.reset();
    m_table.reset();
    SetMultiLineColumns({});
}

QVariant SampleTable::stored(const QString& code, const QString& column)
{
    // The column name is spliced into the SQL text, while the code is bound as a parameter.
    return m_database.scalar(QStringLiteral("SELECT %1 FROM Gadget WHERE Code = :code").arg(column), {code});
}

void SampleTable::putStored(const QString& code, const QString& column, const QVariant& value)
{
    m_database.exec(QStringLiteral("UPDATE Gadget SET %1 = :value WHERE Code = :code").arg(column),
                    {value, code});
    // Without the refresh the open table would keep showing the values it read before the update.
    m_table->Refresh();
}

void SampleTable::go(const QString& code)
{
    m_table->Locate(QStringLiteral("Code"), code);
}
