// The address-book importer: what it stores of contacts whose texts hold control characters, blanks and
// more than their columns take.
#include "support/DataModuleFixture.h"
#include "core/UAbstract.h"
#include "exchange/Wabdataexchange.h"

#include <QFile>
#include <QtTest>

namespace
{

// Builds one vCard 3.0 record with CRLF line ends; extra goes just before END, so each of its
// lines must carry its own CRLF. n is the structured name, so "Doe;Sam;;;" gives Doe as the family
// name and Sam as the given one.
QByteArray Card(const QByteArray& n, const QByteArray& org, const QByteArray& extra = QByteArray())
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + n + "\r\nORG:" + org + "\r\n" + extra + "END:VCARD\r\n";
}

// Built from a count and a byte, because a QByteArray made from a string literal stops at the
// first zero byte.
const QByteArray kNul(1, '\0');
// Three UTF-8 bytes of one format character, which the rows below expect to be dropped as a
// control character is.
const QByteArray kRightToLeftOverride("\xE2\x80\xAE");

// Joins each customer's columns with '|' into one string, in ID order, so a whole row is compared
// at once. The last field is the company's length as the database counts it, which shows the cut
// below. In SQL a NULL in any part makes the joined value NULL, so the rows with empty fields show
// that empty text is stored there.
const QString kCustomers =
    QStringLiteral("SELECT CustomerID || '|' || CompanyName || '|' || FirstName || '|' || "
                   "LastName || '|' || Tel || '|' || Cell || '|' || Email || '|' || "
                   "length(CompanyName) FROM Customer ORDER BY CustomerID");
// Representatives ordered by Name, each with the ID of the customer it belongs to first.
const QString kRepresentatives =
    QStringLiteral("SELECT FK_Customer || '|' || Name || '|' || Surname || '|' || "
                   "Mobile || '|' || Email FROM Representative ORDER BY Name");

} // namespace

class tst_WabImporter : public QObject
{
    Q_OBJECT

private slots:
    void storesCleanText_data();
    void storesCleanText();
};

void tst_WabImporter::storesCleanText_data()
{
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<QStringList>("customers"); // ID|company|first|last|tel|cell|e-mail|length of the company
    QTest::addColumn<QStringList>("representatives");
    // Customers plus representatives the importer reports it added.
    QTest::addColumn<int>("added");

    // "Ac", the format character, "me", a zero byte and " Ltd" clean to "Acme Ltd", length 8. The
    // vertical tab in the work number and the tab in the cell number go, so 011, VT, "555 0100"
    // gives "011555 0100"; ordinary spaces stay.
    QTest::newRow("control characters and a direction override go")
        << Card("Doe\x1B;Sam\x07;;;", "Ac" + kRightToLeftOverride + "me" + kNul + " Ltd",
                "TEL;TYPE=WORK:011\x0B"
                "555 0100\r\nTEL;TYPE=CELL:082\t555\r\nEMAIL:sam\x1F@acme.example\r\n")
        << QStringList{"CUST0001|Acme Ltd|Sam|Doe|011555 0100|082555|sam@acme.example|8"} << QStringList{}
        << 1;
    // Trimming before removing controls would stop at the escape and leave " Acme " once the
    // controls went. The expected "Acme", length 4, needs the blanks trimmed after the controls
    // are gone.
    QTest::newRow("blanks and controls around the company")
        << Card("Doe;Sam;;;", "  \x1B Acme \x07 ") << QStringList{"CUST0001|Acme|Sam|Doe||||4"}
        << QStringList{} << 1;
    // Both companies clean to empty text, so nothing is stored and added is 0.
    QTest::newRow("a company of controls alone is none, as a blank one")
        << Card("Doe;Sam;;;", "\x1B\x07" + kNul + kRightToLeftOverride + " ") + Card("Roe;Jo;;;", "   ")
        << QStringList{} << QStringList{} << 0;
    // Ten \x01 then 45 'A'. Cut after cleaning, this gives 40 'A'. Cut before cleaning, the ten
    // controls would fill the column and only 30 'A' would be left.
    QTest::newRow("cut to the column after cleaning")
        << Card("Doe;Sam;;;", QByteArray(10, '\x01') + QByteArray(45, 'A'))
        << QStringList{"CUST0001|" + QString(40, 'A') + "|Sam|Doe||||40"} << QStringList{} << 1;
    // 39 'A', one four-byte UTF-8 character and 'B' make 41 characters, 42 UTF-16 units. The
    // expected row keeps the whole character, not half of its surrogate pair, and drops 'B': 40
    // characters as length() counts them.
    QTest::newRow("a character beyond the basic plane is not cut in two")
        << Card("Doe;Sam;;;", QByteArray(39, 'A') + "\xF0\x9F\x98\x80" + "B")
        << QStringList{"CUST0001|" + QString(39, 'A') + QString::fromUtf8("\xF0\x9F\x98\x80") +
                       "|Sam|Doe||||40"}
        << QStringList{} << 1;
    // The second card cleans to the same Doe, Sam and Acme as the first, so it adds nothing. The
    // third, Roe with DEL removed, becomes CUST0001's representative, with ESC and VT removed from
    // its mobile and e-mail. Added is 2: one customer and one representative.
    QTest::newRow("the same contact once cleaned, then a representative")
        << Card("Doe;Sam;;;", "Acme") + Card("Doe\x1B;\x07Sam;;;", "Ac\x1Bme ") +
               Card("Roe\x7F;Jo;;;", "Acme", "TEL;TYPE=CELL:083\x1B 555\r\nEMAIL:jo@acme\x0B.example\r\n")
        << QStringList{"CUST0001|Acme|Sam|Doe||||4"} << QStringList{"CUST0001|Jo|Roe|083 555|jo@acme.example"}
        << 2;
}

void tst_WabImporter::storesCleanText()
{
    QFETCH(QByteArray, cards);
    QFETCH(QStringList, customers);
    QFETCH(QStringList, representatives);
    QFETCH(int, added);

    DataModuleFixture f;
    const QString fileName = f.folder.path() + QStringLiteral("contacts.vcf");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Checks that the whole byte array was written, so a short write cannot pass for the
    // importer's doing.
    QCOMPARE(file.write(cards), cards.size());
    file.close();

    CWABIterator iterator(fileName);
    UAbstract::TProgress progress;
    CWABImporter importer;
    // The walk hands each contact to the importer; the database is read only after it returns.
    iterator.Iterate(&importer, &progress);

    QCOMPARE(f.column(kCustomers), customers);
    QCOMPARE(f.column(kRepresentatives), representatives);
    // The sum is compared because the last row adds a representative rather than a customer.
    QCOMPARE(importer.CustomersAdded + importer.RepresentativesAdded, added);
}

QTEST_MAIN(tst_WabImporter)
#include "tst_wabimporter.moc"
