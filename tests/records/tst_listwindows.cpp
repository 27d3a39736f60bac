// What every list window does alike. The Search box: the "Search By" entry chosen, the text typed moves the
// list to the first row whose field starts with it, whatever its case, and a text that matches nothing
// leaves the list where it was. The detail panels: a row change closes them and leaves them to the next
// idle moment, which runs each once, and they follow the database as it closes and opens.
#include "core/Interfaces.h"
#include "data/Queries.h"
#include "records/FCallsList.h"
#include "records/FCustomerEdtr.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FReprEditor.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerEdtr.h"
#include "records/FWorkerList.h"
#include "support/RecordListFixture.h"

#include <QComboBox>
#include <QMap>
#include <QtTest>

namespace
{

class NoSettings : public Interfaces::IProgramSettings
{
public:
    UStrings::ListStr GetCallStatuses() override { return {}; }
    UStrings::ListStr GetCountries() override { return {}; }
};

// Customers C1 (Ann Lee of "Acme & Sons") and C2 (Bob Zulu of "beta"). Items SN1, SN3, SN4 and sn-low are
// C1's, SN2 is C2's, SN5's owner GONE is no customer. Contracts: SN1 with C1, SN3 with C2, SN5 with GONE and
// SNX (no such item) with C1. Workers W1 Ann Lee, W2 Bob Khumalo, W3 Cara Adams. Calls 000001 to 000004,
// 000003 for the missing customer GONE.
class Fixture : public ListWindowFixture
{
public:
    Fixture()
    {
        g_pProgramSettings = &settings;
        exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
             "('C1', 'Ann', 'Lee', 'Acme & Sons'), ('C2', 'Bob', 'Zulu', 'beta')");
        exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
             "('SN1', 'Canon', 'IR2000', 'Copier', 'C1'), ('SN2', 'HP', 'LJ5', 'Printer', 'C2'), "
             "('SN3', 'Ricoh', 'MP1', 'Fax', 'C1'), ('SN4', 'Epson', 'EX1', 'Scanner', 'C1'), "
             "('SN5', 'Xerox', 'WC5', 'Copier', 'GONE'), ('sn-low', 'Sharp', 'AR5', 'Copier', 'C1')");
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
             "('SN1', 'C1', 'Gold', 1), ('SN3', 'C2', 'Silver', 1), ('SN5', 'GONE', 'Bronze', 0), "
             "('SNX', 'C1', 'Tin', 1)");
        exec("INSERT INTO Worker (WorkerNR, Name, Surname, IDNR, IDTypeIsPassport, CurrentlyEmployed) VALUES "
             "('W1', 'Ann', 'Lee', '7001015000', 0, 1), ('W2', 'Bob', 'Khumalo', '8105125000', 0, 0), "
             "('W3', 'Cara', 'Adams', 'P1234', 1, 1)");
        exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, JobcardNumber, Date_Time, "
             "Status, Priority, ProblemDescr, MeterReading) VALUES "
             "('000001', 'C1', 'W1', 'SN1', 'J-10', '2024-03-05 10:00:00.000', 'New', 1, 'Jams', 120), "
             "('000002', 'C2', 'W1', 'SN2', 'J-20', '2024-01-09 10:00:00.000', 'Busy', 2, 'No power', 7), "
             "('000003', 'GONE', 'W9', 'SN9', 'K-30', '2024-02-01 10:00:00.000', 'New', 1, 'Noise', 0), "
             "('000004', 'C1', '', 'SN1', 'K-40', '2023-12-24 10:00:00.000', 'Pending', 3, 'Smudges', 55)");
    }
    ~Fixture()
    {
        app.DestroyComponents();
        frmCallsList = nullptr;
        frmCustomerList = nullptr;
        frmCustomerEdtr = nullptr;
        frmReprEditor = nullptr;
        frmItemList = nullptr;
        frmServiceContractList = nullptr;
        frmWorkerList = nullptr;
        frmWorkerEdtr = nullptr;
        g_pProgramSettings = nullptr;
    }

    // Opens the list window `name` over the open database, current, and names the data set and key field
    // its rows are told apart by.
    void open(const QString& name)
    {
        if (name == "calls")
            list = OpenList(*this, frmCallsList, rows = dm->sqlCall, key = "CallNr");
        else if (name == "customers")
        {
            app.CreateForm(frmReprEditor);
            app.CreateForm(frmCustomerEdtr);
            list = OpenList(*this, frmCustomerList, rows = dm->sqlCustomer, key = "CustomerID");
        }
        else if (name == "items")
        {
            list = OpenList(*this, frmItemList, rows = dm->sqlItem, key = "SerialNr");
            details = {frmItemList->sqlRelatedCalls, frmItemList->sqlOwner, frmItemList->sqlServiceContract};
        }
        else if (name == "contracts")
        {
            list =
                OpenList(*this, frmServiceContractList, rows = dm->sqlServiceContract, key = "ItemSerialNr");
            details = {frmServiceContractList->sqlCustomer, frmServiceContractList->sqlItem};
        }
        else if (name == "workers")
        {
            app.CreateForm(frmWorkerEdtr);
            list = OpenList(*this, frmWorkerList, rows = dm->sqlWorker, key = "WorkerNr");
        }
        else
            QFAIL(qPrintable("no list " + name));
        for (TQuery* query : details)
        {
            TDataSetNotifyEvent own = query->AfterOpen;
            query->AfterOpen = [this, query, own](TDataSet* dataSet)
            {
                ++runs[query];
                if (own)
                    own(dataSet);
            };
        }
    }

    QString current() const { return rows->FieldByName(key)->AsString(); }
    void go(const QString& value) { QVERIFY(rows->Locate(key, value)); }
    void rowDown() { RowDown(list->dbcGrid); }
    void idleStep() { IdleStep(app); }
    // Per detail query: how often it ran since `runs` was cleared, and whether it is open.
    QList<int> runCounts() const
    {
        QList<int> counts;
        for (TQuery* query : details)
            counts << runs.value(query);
        return counts;
    }
    QList<bool> detailsOpen() const
    {
        QList<bool> open;
        for (TQuery* query : details)
            open << query->Active();
        return open;
    }

    NoSettings settings;
    TfrmDataList* list = nullptr;
    TQuery* rows = nullptr;
    QString key;
    QList<TQuery*> details;
    QMap<TQuery*, int> runs;
};

} // namespace

class TestListWindows : public QObject
{
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void detailsRefreshOnceAtIdle_data();
    void detailsRefreshOnceAtIdle();
};

void TestListWindows::search_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("caption"); // the "Search By" entry's text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the search box's text afterwards
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("found");

    // clang-format off
    const struct
    {
        const char* row;
        const char* list;
        int entry;
        const char* caption;
        const char* typed;
        const char* shown;
        const char* start;
        const char* found;
    } cases[] = {
        {"calls: call number", "calls", 0, "Call #", "000003", "000003", "000004", "000003"},
        {"calls: call number prefix", "calls", 0, "Call #", "0000", "0000", "000004", "000001"},
        {"calls: customer, small letters", "calls", 1, "Customer", "gon", "gon", "000004", "000003"},
        {"calls: company, capitals", "calls", 2, "Company", "BE", "BE", "000004", "000002"},
        {"calls: serial number", "calls", 3, "Serial #", "sn2", "sn2", "000004", "000002"},
        {"calls: jobcard number", "calls", 4, "Jobcard #", "k-", "k-", "000004", "000003"},
        {"calls: no match stays", "calls", 2, "Company", "zz", "zz", "000004", "000004"},

        {"customers: name", "customers", 0, "Name", "bo", "bo", "C1", "C2"},
        {"customers: surname", "customers", 1, "Surname", "LE", "LE", "C2", "C1"},
        {"customers: company", "customers", 2, "Company", "acm", "acm", "C2", "C1"},
        {"customers: customer ID", "customers", 3, "Customer ID", "c2", "c2", "C1", "C2"},

        {"items: serial number", "items", 0, "Serial #", "sn2", "sn2", "SN1", "SN2"},
        {"items: owner", "items", 1, "Owner ID", "gon", "gon", "SN1", "SN5"},
        {"items: company", "items", 2, "Company", "bet", "bet", "SN1", "SN2"},
        {"items: brand", "items", 3, "Brand", "ric", "ric", "SN1", "SN3"},
        {"items: model", "items", 4, "Model", "lj", "lj", "SN1", "SN2"},

        {"contracts: customer ID", "contracts", 0, "Customer ID", "gon", "gon", "SN1", "SN5"},
        {"contracts: serial number", "contracts", 1, "Serial #", "sn3", "sn3", "SN1", "SN3"},
        {"contracts: company", "contracts", 2, "Company", "bet", "bet", "SN1", "SN3"},
        {"contracts: brand", "contracts", 3, "Brand", "xer", "xer", "SN1", "SN5"},
        {"contracts: model", "contracts", 4, "Model", "mp", "mp", "SN1", "SN3"},

        {"workers: name", "workers", 0, "Name", "bo", "bo", "W3", "W2"},
        {"workers: surname", "workers", 1, "Surname", "ADA", "ADA", "W3", "W3"},
        {"workers: ID number", "workers", 2, "ID", "810", "810", "W3", "W2"},
        {"workers: ID takes digits only", "workers", 2, "ID", "p7x0", "70", "W3", "W1"},
        {"workers: no match stays", "workers", 0, "Name", "zz", "zz", "W3", "W3"},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.row) << c.list << c.entry << c.caption << c.typed << c.shown << c.start << c.found;
}

void TestListWindows::search()
{
    QFETCH(QString, list);
    QFETCH(int, entry);
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, start);
    QFETCH(QString, found);
    Fixture f;
    f.open(list);
    QCOMPARE(f.list->cbxSearchBy->itemText(entry), caption);
    f.go(start);
    f.list->cbxSearchBy->setCurrentIndex(entry);
    emit f.list->cbxSearchBy->activated(entry);
    QTest::keyClicks(f.list->edtSearch->edit(), typed);
    QCOMPARE(f.list->edtSearch->text(), shown);
    QCOMPARE(f.current(), found);
}

void TestListWindows::detailsRefreshOnceAtIdle_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("moves");
    QTest::addColumn<QString>("reached");
    QTest::newRow("items") << "items"
                           << "SN1" << 2 << "SN3";
    QTest::newRow("contracts") << "contracts"
                               << "SN1" << 2 << "SN5";
}

void TestListWindows::detailsRefreshOnceAtIdle()
{
    QFETCH(QString, list);
    QFETCH(QString, start);
    QFETCH(int, moves);
    QFETCH(QString, reached);
    Fixture f;
    f.open(list);
    const QList<bool> allOpen(f.details.size(), true);
    const QList<bool> allClosed(f.details.size(), false);
    const QList<int> none(f.details.size(), 0);
    const QList<int> once(f.details.size(), 1);
    f.go(start);
    f.idleStep();
    QCOMPARE(f.detailsOpen(), allOpen);
    f.runs.clear();

    for (int i = 0; i < moves; ++i)
        f.rowDown();
    QCOMPARE(f.current(), reached);
    QCOMPARE(f.runCounts(), none);
    QCOMPARE(f.detailsOpen(), allClosed);

    f.idleStep();
    QCOMPARE(f.runCounts(), once);
    f.idleStep();
    QCOMPARE(f.runCounts(), once);

    // Closing the database closes the details; opening it again opens them.
    f.dm->SetDatabaseActive(false);
    QCOMPARE(f.detailsOpen(), allClosed);
    f.dm->SetDatabaseActive(true);
    QCOMPARE(f.detailsOpen(), allOpen);
}

QTEST_MAIN(TestListWindows)
#include "tst_listwindows.moc"
