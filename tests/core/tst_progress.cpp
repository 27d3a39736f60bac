/*
 * Tests the progress sinks. It covers the plain sink's defaults, its unbounded stepping and its
 * cancel flag that holds until Reset. It also covers the bar and status-panel sinks that mirror
 * the position on screen and let queued events run, and the button binder that cancels a sink. A
 * small counter shows whether a call delivered pending posted events. A sink that also implements
 * a second interface, derived virtually from the progress interface, checks that it holds a single
 * progress part.
 */
#include "core/Tmsprogress.h"
#include "core/UAbstract.h"
#include "platform/ui/StatusBar.h"
#include "shell/FMain.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace
{
// Counts the events it receives, so a test sees whether a sink let pending messages run.
class EventCounter : public QObject
{
public:
    int events = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
        {
            ++events;
            return true;
        }
        return QObject::event(e);
    }
    // Queues one User event, which is counted only when the event loop delivers it.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

// A sink that combines a concrete sink with a second interface derived from the progress interface.
class IExtraProgress : public virtual UAbstract::IProgress
{
public:
    virtual int Extra() = 0;

protected:
    ~IExtraProgress() = default;
};
// Reaches the progress interface both through the concrete sink and through the extra interface.
class CombinedProgress : public UAbstract::TProgress, public IExtraProgress
{
public:
    int Extra() override { return 7; }
};
} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void newSinkHasTheDefaults()
    {
        UAbstract::TProgress p;
        QCOMPARE(p.Min, 0);
        QCOMPARE(p.Max, 100);
        QCOMPARE(p.Step, 1);
        QCOMPARE(p.Position, 0);
        QVERIFY(!p.IsCancelled());
    }

    void stepsGoBothWaysWithoutLimits()
    {
        UAbstract::TProgress p;
        UAbstract::IProgress& i = p;
        // StepIt returns the new position.
        QCOMPARE(i.StepIt(), 1);
        QCOMPARE(i.StepIt(), 2);
        QCOMPARE(i.StepIt(), 3);
        QCOMPARE(i.StepBack(), 2);
        i.SetPosition(100);
        // Nothing clamps the position: it goes past Max to 101.
        QCOMPARE(i.StepIt(), 101);
        i.SetStep(-5);
        // A step of -5 takes the position from 101 to 96.
        QCOMPARE(i.StepIt(), 96);
        i.SetMin(50);
        // Min larger than Max is stored as given.
        i.SetMax(10);
        QCOMPARE(p.Min, 50);
        QCOMPARE(p.Max, 10);
        i.SetPosition(-3);
        QCOMPARE(p.Position, -3);
    }

    void cancelHoldsUntilReset()
    {
        UAbstract::TProgress p;
        p.SetMin(4);
        p.SetPosition(9);
        p.Cancel();
        QVERIFY(p.IsCancelled());
        p.StepIt();
        QVERIFY(p.IsCancelled());
        // Reset clears the cancel flag and moves the position back to Min, here 4, not to 0.
        p.Reset();
        QVERIFY(!p.IsCancelled());
        QCOMPARE(p.Position, 4);
    }

    void combinedSinkHasOneProgressPart()
    {
        CombinedProgress c;
        UAbstract::IProgress* viaBase = static_cast<UAbstract::TProgress*>(&c);
        UAbstract::IProgress* viaExtra = static_cast<IExtraProgress*>(&c);
        // With virtual inheritance both paths reach the same interface part, so a cancel through
        // one is seen through the other.
        QCOMPARE(viaBase, viaExtra);
        viaExtra->Cancel();
        QVERIFY(c.Cancelled);
        QCOMPARE(viaExtra->StepIt(), 1);
    }

    void barFollowsTheSink()
    {
        QProgressBar bar;
        bar.setRange(0, 100);
        bar.setValue(50);
        TMSProgress p(&bar);
        QCOMPARE(bar.value(), 50); // untouched until the first setter
        p.SetPosition(3);
        // The position is set before the range, yet the bar shows 3 once Max reaches 5.
        p.SetMax(5);
        QCOMPARE(bar.maximum(), 5);
        QCOMPARE(bar.value(), 3);
        QCOMPARE(p.Position, 3);
        p.SetMin(1);
        QCOMPARE(bar.minimum(), 1);
        p.StepIt();
        QCOMPARE(bar.value(), 4);
        p.Cancel();
        p.Reset();
        // Reset after Cancel moves the bar to the new Min, 1.
        QCOMPARE(bar.value(), 1);
        QCOMPARE(p.Position, 1);
    }

    void onScreenSinksLetMessagesRun_data()
    {
        QTest::addColumn<bool>("statusBar");
        QTest::addColumn<bool>("withControl");
        QTest::newRow("bar") << false << true;
        QTest::newRow("no bar") << false << false;
        QTest::newRow("panel") << true << true;
        QTest::newRow("no panel") << true << false;
    }
    void onScreenSinksLetMessagesRun()
    {
        QFETCH(bool, statusBar);
        QFETCH(bool, withControl);
        QProgressBar bar;
        TStatusBar sb;
        sb.AddPanel(psProgress, 120);
        std::unique_ptr<UAbstract::TProgress> p;
        // Each on-screen sink is also tried without a control, and it must still let pending
        // events run.
        if (statusBar)
            p = std::make_unique<TMSStatusBarProgress>(withControl ? sb.PanelProgressStyle(0) : nullptr);
        else
            p = std::make_unique<TMSProgress>(withControl ? &bar : nullptr);
        EventCounter counter;
        counter.post();
        p->SetStep(0);
        QCOMPARE(p->StepIt(), 0); // a zero step still goes through SetPosition
        // The event posted before StepIt was delivered while it ran.
        QCOMPARE(counter.events, 1);
        counter.post();
        p->SetMax(7);
        p->SetMin(2);
        QCOMPARE(counter.events, 1); // the range setters do not
        QCOMPARE(p->Max, 7);
        QCOMPARE(p->Min, 2);
    }

    void cancelClickedWhileAnOperationRuns()
    {
        QProgressBar bar;
        TMSProgress p(&bar);
        int rows = 0;
        // The zero-delay timer fires only when events are processed, so the cancel arrives during
        // the first StepIt.
        QTimer::singleShot(0, [&] { p.Cancel(); });
        while (!p.IsCancelled() && rows < 1000)
        {
            ++rows;
            p.StepIt();
        }
        // The loop stops after one row, showing that each step processes events.
        QCOMPARE(rows, 1);
    }

    void panelShowsWholePercentages()
    {
        TStatusBar sb;
        sb.AddPanel(psText, 40);
        sb.AddPanel(psProgress, 120);
        // A text panel has no progress style.
        QCOMPARE(sb.PanelProgressStyle(0), nullptr);
        TProgressStyle* style = sb.PanelProgressStyle(1);
        TMSStatusBarProgress p(style);
        QCOMPARE(style->Max(), 100); // untouched by the constructor
        p.SetMax(338);
        QCOMPARE(style->Max(), 338);
        // The panel shows whole percentages of Max, truncated. 169 of 338 gives 50, 1 gives 0 and
        // 338 gives 100, while the sink keeps the raw position.
        const QList<QPair<int, int>> steps = {{169, 50}, {1, 0}, {338, 100}};
        for (const auto& [given, shown] : steps)
        {
            p.SetPosition(given);
            QCOMPARE(style->Position(), shown);
            QCOMPARE(sb.PanelProgress(1)->value(), shown);
            QCOMPARE(p.Position, given);
        }
        p.SetMax(0);
        p.SetPosition(7);
        // With Max at 0, the panel shows the raw position, 7.
        QCOMPARE(style->Position(), 7);
        QCOMPARE(p.Position, 7);
        p.SetMin(3);
        QCOMPARE(style->Min(), 3);
        p.SetMax(-200);
        p.SetPosition(100);
        // 100 × 100 / −200 gives −50, so the percentage uses Max only and ignores Min, here 3.
        QCOMPARE(style->Position(), -50); // truncated toward zero
    }

    void panelPercentageTextSwitches()
    {
        TStatusBar sb;
        sb.AddPanel(psProgress, 120);
        TProgressStyle* style = sb.PanelProgressStyle(0);
        // The percentage text is off until it is switched on.
        QVERIFY(!style->ShowPercentage());
        style->SetShowPercentage(true);
        style->SetPosition(42);
        QVERIFY(sb.PanelProgress(0)->isTextVisible());
        QCOMPARE(sb.PanelProgress(0)->text(), QStringLiteral("42%"));
    }

    void buttonCancelsOnlyWhileBound()
    {
        QPushButton button;
        UAbstract::TProgress p;
        {
            // The binding lasts only as long as the object. After it is destroyed, a click no
            // longer cancels the sink.
            TProgressBtn bound(&button, &p);
            button.click();
            QVERIFY(p.IsCancelled());
            p.Reset();
        }
        button.click();
        QVERIFY(!p.IsCancelled());
        // A binder without a sink accepts the click without cancelling anything.
        TProgressBtn noSink(&button, nullptr);
        button.click();
        TProgressBtn noButton(nullptr, &p);
        // A binder without a button can still be clicked directly, which cancels its sink.
        noButton.Click();
        QVERIFY(p.IsCancelled());
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
