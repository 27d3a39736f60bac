#include "platform/sys/VersionInfo.h"
#include "shell/FAbout.h"

#include <QLabel>
#include <QtTest>

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void theHeadingCarriesTheVersionOfItsMode_data()
    {
        QTest::addColumn<bool>("splash");
        QTest::addColumn<QString>("heading");
        QTest::newRow("splash: product version") << true << "MG Brenwick version 1.3</b></FONT></SHAD><BR>";
        QTest::newRow("About box: file version")
            << false << "MG Brenwick version 1.3.1.0</b></FONT></SHAD><BR>";
    }
    void theHeadingCarriesTheVersionOfItsMode()
    {
        QFETCH(bool, splash);
        QFETCH(QString, heading);
        TfrmAbout form(nullptr);
        form.IsSplash = splash;
        QCOMPARE(form.InfoHtml.Strings().size(), 17);
        QCOMPARE(form.InfoHtml.Strings()[3], QString("MG Brenwick version %s</b></FONT></SHAD><BR>"));
        form.Show();
        QCOMPARE(form.InfoHtml.Strings()[3], heading);
        // The version is put in as text: a '%' elsewhere in the text stays as it is.
        QVERIFY(!form.InfoHtml.Text().contains("%s"));
        QVERIFY(form.InfoHtml.Text().contains("about%20box"));
        // The label shows the heading's text up to its first tag, so the version also reaches the
        // visible text.
        QVERIFY(form.txtInfo->text().contains(heading.left(heading.indexOf('<'))));
        // Showing it again changes nothing more.
        form.Hide();
        form.Show();
        QCOMPARE(form.InfoHtml.Strings()[3], heading);
    }

    // Two forms built one after another must each fill in their own text, so the fill happens per
    // form.
    void eachAboutBoxFillsInItsOwnText()
    {
        for (int i = 0; i < 2; ++i)
        {
            TfrmAbout about(nullptr);
            about.RunModalLoop([](TForm&) {});
            QCOMPARE(about.InfoHtml.Strings()[3],
                     QString("MG Brenwick version 1.3.1.0</b></FONT></SHAD><BR>"));
        }
    }

    void aClickClosesTheAboutBoxButNotTheSplash_data()
    {
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("onPicture");
        QTest::newRow("About box, picture") << false << true;
        QTest::newRow("About box, text") << false << false;
        QTest::newRow("splash, picture") << true << true;
        QTest::newRow("splash, text") << true << false;
    }
    // The splash is only shown and clicked, and must stay visible. The about box runs modally, and
    // the click must set its result to mrCancel and hide it. resultAfterClick starts at -1 so a
    // script that never ran cannot pass as mrCancel.
    void aClickClosesTheAboutBoxButNotTheSplash()
    {
        QFETCH(bool, splash);
        QFETCH(bool, onPicture);
        TfrmAbout form(nullptr);
        form.IsSplash = splash;
        auto click = [&] { QTest::mouseClick(onPicture ? form.Image1 : form.txtInfo, Qt::LeftButton); };
        if (splash)
        {
            form.Show();
            click();
            QCoreApplication::processEvents();
            QVERIFY(form.isVisible());
            return;
        }
        TModalResult resultAfterClick = -1;
        form.RunModalLoop(
            [&](TForm&)
            {
                click();
                QCoreApplication::processEvents();
                resultAfterClick = form.ModalResult();
            });
        QCOMPARE(resultAfterClick, mrCancel);
        QVERIFY(!form.isVisible());
    }

    // Names match regardless of case and without the extension; an unknown key or another program
    // file gives an empty string.
    void versionValues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("file version") << "Brenwick.exe"
                                      << "FileVersion"
                                      << "1.3.1.0";
        QTest::newRow("product version") << "Brenwick.exe"
                                         << "ProductVersion"
                                         << "1.3";
        QTest::newRow("product name") << "Brenwick.exe"
                                      << "ProductName"
                                      << "MG Brenwick";
        QTest::newRow("description") << "Brenwick.exe"
                                     << "FileDescription"
                                     << "MG Brenwick executable";
        QTest::newRow("comments") << "Brenwick.exe"
                                  << "Comments"
                                  << "Run this file to start MG Brenwick";
        QTest::newRow("name in other case, no extension") << "BRENWICK"
                                                          << "FileVersion"
                                                          << "1.3.1.0";
        QTest::newRow("unknown key") << "Brenwick.exe"
                                     << "Version"
                                     << "";
        QTest::newRow("another program file") << "Ostrel.dll"
                                              << "FileVersion"
                                              << "";
    }
    void versionValues()
    {
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(GetVersionString(file, key), value);
    }

    // Each of the two numbers becomes four lower-case hex digits, first value first: {0x0C0A,
    // 0x00B5} gives "0c0a00b5", keeping the leading zeros.
    void queryPathsUseLowerCaseHexadecimal()
    {
        QCOMPARE(TVersionInfo::StringQueryPath({0x0409, 0x04E4}, "FileVersion"),
                 QString("\\StringFileInfo\\040904e4\\FileVersion"));
        QCOMPARE(TVersionInfo::StringQueryPath({0x0C0A, 0x00B5}, "Comments"),
                 QString("\\StringFileInfo\\0c0a00b5\\Comments"));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
