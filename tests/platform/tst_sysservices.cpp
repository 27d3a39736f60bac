/*
 * Checks the replaceable system services: GUID text, the current time and the Ctrl key state. Each
 * service reads through a swappable function. Its setter returns the function it replaced, and an
 * empty one goes back to the real source, so each test that replaces one restores the default
 * before it ends.
 */
#include "platform/sys/Clock.h"
#include "platform/sys/Guid.h"
#include "platform/sys/KeyState.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class TestSysServices : public QObject
{
    Q_OBJECT

private slots:
    void guidHasRegistryTextForm()
    {
        // Only upper-case hex digits are accepted, in 8-4-4-4-12 groups inside braces.
        static const QRegularExpression form(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i)
        {
            const QString guid = NewGuidString();
            // 38 is 32 hex digits, four hyphens and two braces.
            QCOMPARE(guid.size(), 38);
            QVERIFY2(form.match(guid).hasMatch(), qPrintable(guid));
            seen.insert(guid);
        }
        // All 50 strings must be distinct for the set to reach 50.
        QCOMPARE(seen.size(), 50);
    }

    void guidFactoryCanBeReplacedAndRestored()
    {
        int next = 0;
        const GuidFactory previous = SetGuidFactory(
            [&next]
            { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(++next, 12, 10, QLatin1Char('0')); });
        // No factory is installed by default, so the returned previous one is empty.
        QVERIFY(!previous);
        QCOMPARE(NewGuidString(), QString("{00000000-0000-0000-0000-000000000001}"));
        QCOMPARE(NewGuidString(), QString("{00000000-0000-0000-0000-000000000002}"));
        // The returned factory is the test's own, which shows that the reset replaced it.
        QVERIFY(SetGuidFactory({}));
        QVERIFY(NewGuidString() != QString("{00000000-0000-0000-0000-000000000003}"));
    }

    void clockCanBeFixedAndReleased()
    {
        const QDateTime moment(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
        FixClock(moment);
        QCOMPARE(Now(), moment);
        QCOMPARE(Now(), moment);
        // An invalid QDateTime releases the fixed moment.
        FixClock(QDateTime());
        QVERIFY(Now().isValid());
        QVERIFY(Now() != moment);
    }

    void clockFunctionIsReplacedAndReturned()
    {
        QDateTime moment(QDate(2020, 1, 31), QTime(23, 59));
        // The lambda holds moment by reference, so it must be released before this function
        // returns.
        SetClock(
            [&moment]
            {
                moment = moment.addSecs(60);
                return moment;
            });
        // Each call first adds 60 seconds, so 23:59 on January 31 becomes midnight of February 1.
        QCOMPARE(Now(), QDateTime(QDate(2020, 2, 1), QTime(0, 0)));
        QCOMPARE(Now(), QDateTime(QDate(2020, 2, 1), QTime(0, 1)));
        const ClockFunction replaced = SetClock({});
        QVERIFY(replaced);
        QVERIFY(Now() != QDateTime(QDate(2020, 2, 1), QTime(0, 2)));
    }

    void ctrlKeyStateFollowsTheProbe_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held") << true;
        QTest::newRow("released") << false;
    }
    void ctrlKeyStateFollowsTheProbe()
    {
        QFETCH(bool, held);
        SetCtrlKeyProbe([held] { return held; });
        QCOMPARE(IsCtrlKeyDown(), held);
        // Resetting each row keeps the probe from leaking into later tests.
        QVERIFY(SetCtrlKeyProbe({}));
    }

    void ctrlKeyStateWithoutProbeReadsTheKeyboard()
    {
        // Nobody holds a key while tests run.
        QVERIFY(!IsCtrlKeyDown());
    }
};

QTEST_MAIN(TestSysServices)
#include "tst_sysservices.moc"
