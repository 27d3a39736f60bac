/*
 * Exercises TResourceLibrary, which is built from a folder and a module name and reads the
 * Ostrel.rcc bundle from that folder whether the name is given as Ostrel.dll or as Ostrel. Loaded
 * and ErrorCode report the outcome. Each test makes a fresh TempProgramFolder and writes a bundle
 * with WriteResourceBundle or installs the built one. It then reads strings by number into a
 * bounded buffer and bitmaps by name; a missing bitmap throws EResNotFound.
 */
#include "platform/sys/ResourceLibrary.h"
#include "support/ResourceBundle.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestResourceLibrary : public QObject
{
    Q_OBJECT

private slots:
    void aLibraryThatDoesNotLoadSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<int>("code");
        QTest::newRow("missing") << QByteArray() << TResourceLibrary::ErrorModNotFound;
        QTest::newRow("not a bundle")
            << QByteArray("MZ this is no resource bundle") << TResourceLibrary::ErrorBadExeFormat;
    }
    void aLibraryThatDoesNotLoadSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        TempProgramFolder folder;
        if (!content.isEmpty())
        {
            QFile file(folder.path() + "Ostrel.rcc");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const TResourceLibrary library(folder.path(), "Ostrel.dll");
        QVERIFY(!library.Loaded());
        QCOMPARE(library.ErrorCode(), code);
        // A library that failed to load still answers string requests with an empty string, while
        // a bitmap request throws.
        QCOMPARE(library.LoadString(1000, 255), QString());
        QVERIFY_THROWS_EXCEPTION(EResNotFound, library.LoadBitmap("Banner"));
    }

    void onlyTheGivenFolderIsSearched()
    {
        TempProgramFolder folder;
        QTemporaryDir elsewhere;
        QVERIFY(WriteResourceBundle(elsewhere.filePath("Ostrel.rcc"), {{{1000, "New\r\n"}}, {}}));
        const QString previous = QDir::currentPath();
        // The bundle sits only in the current directory, so a not-found result proves there is no
        // fallback to it.
        QDir::setCurrent(elsewhere.path());
        const TResourceLibrary library(folder.path(), "Ostrel.dll");
        // The directory is restored before any check, because a failing QCOMPARE returns at once
        // and would otherwise leave the process in the temporary directory.
        QDir::setCurrent(previous);
        QCOMPARE(library.ErrorCode(), TResourceLibrary::ErrorModNotFound);
    }

    void stringsAreReadIntoTheCallersBuffer_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("read");
        QTest::newRow("whole") << QByteArray("New\r\nBusy\r\nPending\r\n") << 1000 << 255
                               << "New\r\nBusy\r\nPending\r\n";
        // 300 stored characters into a buffer of 255 give 254, since one slot is kept for the end
        // mark.
        QTest::newRow("cut to the buffer, end mark included")
            << QByteArray(300, 'x') << 1000 << 255 << QString(254, QLatin1Char('x'));
        // A buffer of 4 yields the three characters Ü, n, ï, counted as characters rather than
        // UTF-8 bytes.
        QTest::newRow("characters, not bytes") << QByteArray("Ünïcödé") << 1000 << 4 << "Ünï";
        QTest::newRow("other number") << QByteArray("New\r\n") << 1001 << 255 << "";
        QTest::newRow("empty string") << QByteArray() << 1000 << 255 << "";
    }
    void stringsAreReadIntoTheCallersBuffer()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, id);
        QFETCH(int, bufferSize);
        QFETCH(QString, read);
        TempProgramFolder folder;
        // The bundle's first list maps string numbers to text and its second maps bitmap names to
        // images.
        QVERIFY(WriteResourceBundle(folder.path() + "Ostrel.rcc", {{{1000, stored}}, {}}));
        const TResourceLibrary library(folder.path(), "Ostrel.dll");
        QVERIFY(library.Loaded());
        QCOMPARE(library.ErrorCode(), 0);
        QCOMPARE(library.LoadString(id, bufferSize), read);
    }

    void bitmapsByName()
    {
        TempProgramFolder folder;
        QImage banner(40, 10, QImage::Format_RGB32);
        banner.fill(Qt::blue);
        QVERIFY(WriteResourceBundle(folder.path() + "Ostrel.rcc", {{}, {{"Banner", banner}}}));
        const TResourceLibrary library(folder.path(), "Ostrel.dll");
        QCOMPARE(library.LoadBitmap("Banner").size(), QSize(40, 10));
        // The pixel check shows the image content survives the round trip, not just its size.
        QCOMPARE(library.LoadBitmap("Banner").pixelColor(3, 3), QColor(Qt::blue));
        try
        {
            library.LoadBitmap("Logo");
            QFAIL("a missing bitmap loaded");
        }
        catch (const EResNotFound& e)
        {
            // The message names the resource that was asked for.
            QCOMPARE(e.Message(), QString("Resource Logo not found"));
        }
    }

    void twoLoadsOfOneFileAreIndependent()
    {
        TempProgramFolder folder;
        QVERIFY(WriteResourceBundle(folder.path() + "Ostrel.rcc", {{{1000, "New\r\n"}}, {}}));
        auto first = std::make_unique<TResourceLibrary>(folder.path(), "Ostrel.dll");
        // The bare name without an extension finds the same bundle.
        const TResourceLibrary second(folder.path(), "Ostrel");
        // Destroying the first library must leave the second one's strings readable.
        first.reset();
        QCOMPARE(second.LoadString(1000, 255), QString("New\r\n"));
    }

    void theShippedLibrary()
    {
        TempProgramFolder folder;
        QVERIFY(folder.installBuiltFile("Ostrel.rcc"));
        const TResourceLibrary library(folder.path(), "Ostrel.dll");
        // The words the call filters look for.
        QCOMPARE(library.LoadString(1000, 255),
                 QString("New\r\nBusy\r\nPending\r\nAwaiting Parts\r\nComplete\r\n"));
        // The shipped banner is expected to be wider than it is tall.
        QVERIFY(library.LoadBitmap("Banner").width() > library.LoadBitmap("Banner").height());
    }
};

QTEST_MAIN(TestResourceLibrary)
#include "tst_resourcelibrary.moc"
