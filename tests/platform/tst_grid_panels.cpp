/*
 * Checks TCaptionPanel: the caption it stores and shows, the colours of its caption bar, and its
 * double-click callback. Each test builds its own panel. The double-click tests show the panel and
 * wait until it is exposed before clicking. The last test runs under ScriptedDialogs, so an
 * exception thrown by the callback is recorded as dialog text instead of escaping the test.
 */
#include "platform/ui/CaptionPanel.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Html.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QtTest>

class TestGridPanels : public QObject
{
    Q_OBJECT

private slots:
    void captionKeepsItsHtmlAndShowsRichText_data()
    {
        // The rows cover markup, plain text and the empty string, so the round trip is also
        // checked where there is nothing to convert.
        QTest::addColumn<QString>("html");
        QTest::newRow("list title") << "<B><P align=\"center\">XXX List</P></B>";
        QTest::newRow("plain") << "Customer";
        QTest::newRow("empty") << "";
    }
    void captionKeepsItsHtmlAndShowsRichText()
    {
        QFETCH(QString, html);
        TCaptionPanel panel;
        panel.SetCaption(html);
        // Caption gives back the HTML exactly as set, while CaptionText must equal HtmlToRichText
        // of the same input.
        QCOMPARE(panel.Caption(), html);
        QCOMPARE(panel.CaptionText(), HtmlToRichText(html));
        QCOMPARE(panel.CaptionBar()->textFormat(), Qt::RichText);
    }

    void captionColoursPaintTheBar()
    {
        TCaptionPanel panel;
        panel.SetCaptionColor(QColor(182, 202, 234));
        panel.SetCaptionTextColor(Qt::darkBlue);
        // Without autoFillBackground the Window colour would not be painted, so this goes with the
        // palette checks below.
        QVERIFY(panel.CaptionBar()->autoFillBackground());
        QCOMPARE(panel.CaptionBar()->palette().color(QPalette::Window), QColor(182, 202, 234));
        QCOMPARE(panel.CaptionBar()->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));
        QCOMPARE(panel.CaptionColor(), QColor(182, 202, 234));
    }

    void doubleClickOnTheCaptionBarOnly_data()
    {
        QTest::addColumn<bool>("onCaption");
        QTest::newRow("caption bar") << true;
        QTest::newRow("client") << false;
    }
    void doubleClickOnTheCaptionBarOnly()
    {
        QFETCH(bool, onCaption);
        TCaptionPanel panel;
        panel.SetCaption(QStringLiteral("Customer"));
        panel.resize(200, 120);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QList<TCaptionPanel*> clicked;
        panel.OnCaptionDblClick = [&](TCaptionPanel* sender) { clicked << sender; };
        // The static_cast gives both branches of the conditional the common type QWidget*.
        QWidget* target = onCaption ? static_cast<QWidget*>(panel.CaptionBar()) : panel.Client();
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->rect().center());
        QCOMPARE(clicked, onCaption ? QList<TCaptionPanel*>{&panel} : QList<TCaptionPanel*>{});
    }

    void anErrorInTheDoubleClickIsShown()
    {
        ScriptedDialogs dialogs;
        TCaptionPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.OnCaptionDblClick = [](TCaptionPanel*) { throw Exception(QStringLiteral("Record not found")); };
        QTest::mouseDClick(panel.CaptionBar(), Qt::LeftButton, {}, panel.CaptionBar()->rect().center());
        // The thrown message must be the only dialog text, so the panel catches the callback's
        // exception and shows it.
        QCOMPARE(dialogs.texts(), QStringList{"Record not found"});
    }
};

QTEST_MAIN(TestGridPanels)
#include "tst_grid_panels.moc"
