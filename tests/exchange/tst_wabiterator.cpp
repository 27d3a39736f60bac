/*
 * Checks that CWABIterator::Iterate stops walking a vCard file of three contacts once its progress
 * reports cancelled. ThreeContacts writes the file into a temporary folder. TraceVisitor turns the
 * walk's callbacks into a string of letters, and CancelAt reports cancelled from the progress
 * Position. Each data row gives the position to cancel at, the trace expected, and through it the
 * progress range and the position reached.
 */
#include "core/UAbstract.h"
#include "exchange/Wabdataexchange.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Notes what the walk tells, one letter an event: B(egin), R(ow), M(ail user), E(nd).
class TraceVisitor : public CWABIterator::IVisitor
{
public:
    QString trace;
    void Begin() override { trace += QLatin1Char('B'); }
    void End() override { trace += QLatin1Char('E'); }
    // Calls with begin false are not noted, so each row adds one letter however many calls it
    // makes.
    void OnRow(SRow*, bool begin) override
    {
        if (begin)
            trace += QLatin1Char('R');
    }
    void OnRowProperty(SPropValue*) override {}
    void OnMailUser(IMailUser*, bool begin) override
    {
        if (begin)
            trace += QLatin1Char('M');
    }
    void OnMailUserProperty(SPropValue*) override {}
};

// A sink that reports itself cancelled once it has reached a given position, as a Cancel button clicked
// meanwhile would.
class CancelAt : public UAbstract::TProgress
{
public:
    explicit CancelAt(int position) : m_position(position) {}
    // Reaching the position counts as cancelled, so a position of 0 cancels before the first row
    // is read.
    bool IsCancelled() override { return Cancelled || Position >= m_position; }

private:
    int m_position;
};

// Gives up the whole test run with qFatal, since no row can run without the file. Three cards,
// each with one contact named by who.
QString ThreeContacts(const QTemporaryDir& folder)
{
    const QString name = folder.filePath(QStringLiteral("contacts.vcf"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(name));
    for (const char* who : {"One", "Two", "Three"})
        file.write(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + who +
                   ";Sam;;;\r\nORG:Acme\r\nEND:VCARD\r\n");
    return name;
}

} // namespace

class tst_WabIterator : public QObject
{
    Q_OBJECT

private slots:
    void walkStopsOnceTheProgressSaysCancelled_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QString>("trace");
        // 99 is never reached: after B, each of the three contacts gives a row and a mail user,
        // then E.
        QTest::newRow("never") << 99 << "BRMRMRME";
        // Position reaches 1 after the first contact, so the walk stops there; End is still
        // called.
        QTest::newRow("after one row") << 1 << "BRME";
        // Cancelled from the start: no row is read, but Begin and End still frame the walk.
        QTest::newRow("before any row") << 0 << "BE";
    }
    void walkStopsOnceTheProgressSaysCancelled()
    {
        QFETCH(int, cancelAt);
        QFETCH(QString, trace);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        CWABIterator iterator(ThreeContacts(folder));
        TraceVisitor visitor;
        CancelAt progress(cancelAt);
        iterator.Iterate(&visitor, &progress);
        QCOMPARE(visitor.trace, trace);
        // Max is 3 even when cancelled before any row, so the range is set from the file before
        // the walk checks for cancelling.
        QCOMPARE(progress.Max, 3);
        // The position stops at the cancel point, or at 3 when 99 is never reached.
        QCOMPARE(progress.Position, qMin(cancelAt, 3));
    }
};

QTEST_MAIN(tst_WabIterator)
#include "tst_wabiterator.moc"
