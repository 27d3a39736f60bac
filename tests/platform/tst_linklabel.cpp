/*
 * Drives TLinkLabel with synthetic enter, leave, press and release events. It checks that the
 * shown colour moves between normal, hover and pressed, and that Click is emitted only for a press
 * and release over an enabled label. Each label is 60 by 20, so the point 5,5 lies inside it and
 * 200,5 lies outside.
 */
#include "platform/ui/LinkLabel.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QtTest>

class TestLinkLabel : public QObject
{
    Q_OBJECT

private slots:
    void colourFollowsTheMouse()
    {
        TLinkLabel link;
        link.setText(QStringLiteral("Add"));
        link.resize(60, 20);
        QCOMPARE(link.ShownColor(), link.NormalColor());
        // The three colours must differ, or the transitions below could pass with no change of
        // state.
        QVERIFY(link.HoverColor() != link.NormalColor());
        QVERIFY(link.PressedColor() != link.HoverColor());

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&link, &enter);
        QCOMPARE(link.ShownColor(), link.HoverColor());
        // The hover colour also goes into the palette's WindowText role, which the label paints
        // with.
        QCOMPARE(link.palette().color(QPalette::WindowText), link.HoverColor());
        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(link.ShownColor(), link.PressedColor());
        QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(link.ShownColor(), link.HoverColor());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
        QCOMPARE(link.ShownColor(), link.NormalColor());
    }

    void clicks_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");

        QTest::newRow("released over it") << QPoint(5, 5) << true << 1;
        // Releasing at x 200, beyond the 60-pixel width, gives no click even though the press was
        // inside.
        QTest::newRow("released elsewhere") << QPoint(200, 5) << true << 0;
        QTest::newRow("disabled") << QPoint(5, 5) << false << 0;
    }

    void clicks()
    {
        QFETCH(QPoint, release);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);

        TLinkLabel link;
        link.setText(QStringLiteral("Delete"));
        link.resize(60, 20);
        link.setEnabled(enabled);
        QSignalSpy spy(&link, &TLinkLabel::Click);
        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&link, Qt::LeftButton, {}, release);
        QCOMPARE(spy.count(), clicks);
    }
};

QTEST_MAIN(TestLinkLabel)
#include "tst_linklabel.moc"
