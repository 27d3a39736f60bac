// The unzipper lets no entry grow beyond what it may hold: an entry that declares more is refused before
// a byte is written, and one that unpacks to more than it declares stops there.
#include "platform/zip/Zip.h"
#include "support/ZipFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestZip : public QObject
{
    Q_OBJECT

private slots:
    // ReadHead(index, n) returns an entry's first n bytes. A 3-byte entry asked for 100 gives back
    // all 3 bytes.
    void readHeadGivesTheFirstBytes()
    {
        QTemporaryDir dir;
        // 4 << 20 is 4194304 zero bytes after the 15-byte text, so the head read stops well inside
        // the entry.
        const QByteArray data = QByteArray("SQLite format 3") + QByteArray(4 << 20, '\0');
        WriteZip(dir.filePath("a.zip"), {{"Call.db", data}, {"short", "abc"}});
        TAbUnZipper unzipper;
        unzipper.OpenArchive(dir.filePath("a.zip"));
        QCOMPARE(unzipper.ReadHead(0, 100), data.left(100));
        QCOMPARE(unzipper.ReadHead(1, 100), QByteArray("abc"));
    }

    void noEntryGrowsBeyondItsLimit_data()
    {
        QTest::addColumn<qint64>("declared"); // -1: as the data is
        QTest::addColumn<qint64>("entryLimit");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("mostWritten"); // -1: no file made
        // The first row gives a 4 MiB entry a 4 MiB limit, so an entry exactly at its limit must
        // extract in full.
        const qint64 size = 4 << 20;
        QTest::newRow("within its limit") << qint64(-1) << size << QString() << size;
        QTest::newRow("declares more than its limit")
            << qint64(-1) << qint64(65536) << "The archive entry Call.db is larger than a table file may be."
            << qint64(-1);
        // The entry declares 10000 bytes but holds 4 MiB. Extraction must stop with at most 10000
        // bytes written.
        QTest::newRow("unpacks to more than it declares")
            << qint64(10000) << qint64(65536)
            << "Unable to extract Call.db from the archive: the entry holds more data than it declares."
            << qint64(10000);
    }
    void noEntryGrowsBeyondItsLimit()
    {
        QFETCH(qint64, declared);
        QFETCH(qint64, entryLimit);
        QFETCH(QString, error);
        QFETCH(qint64, mostWritten);
        QTemporaryDir dir;
        const QString archive = dir.filePath("a.zip");
        WriteZip(archive, {{"Call.db", QByteArray(4 << 20, '\0')}});
        // DeclareSize patches the declared size inside the archive bytes. The result has the same
        // length, so writing it back from offset 0 needs no truncation.
        if (declared >= 0)
        {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            DeclareSize(bytes, "Call.db", quint32(declared));
            file.seek(0);
            file.write(bytes);
        }
        TAbUnZipper unzipper;
        unzipper.OpenArchive(archive);
        const QString target = dir.filePath("Call.db");
        QString message;
        try
        {
            // Each item is {entry index, target path, entry limit}. The second argument, 2^40
            // bytes, is large enough that only the per-entry limit can trip.
            unzipper.Extract({{0, target, entryLimit}}, qint64(1) << 40);
        }
        catch (const Exception& e)
        {
            message = e.Message();
        }
        // An empty expected error means extraction must not throw at all.
        QCOMPARE(message, error);
        if (mostWritten < 0)
            QVERIFY(!QFile::exists(target));
        else
            QVERIFY(QFileInfo(target).size() <= mostWritten);
    }
};

QTEST_MAIN(TestZip)
#include "tst_zip.moc"
