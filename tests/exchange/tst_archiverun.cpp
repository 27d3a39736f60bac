#include "exchange/FBackup.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// The state a backup or restore dialog is in while its archive work runs, and what is put back after.
class tst_ArchiveRun : public QObject
{
    Q_OBJECT

private slots:
    void runShutsInputsAndTurnsCloseIntoCancel_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }
    void runShutsInputsAndTurnsCloseIntoCancel()
    {
        QFETCH(bool, cancel);
        TForm form(nullptr);
        auto* close = new QPushButton(QStringLiteral("&Close"), &form);
        auto* edit = new QLineEdit(&form);
        auto* start = new QPushButton(QStringLiteral("&Backup"), &form);
        auto* overallBar = new QProgressBar(&form);
        auto* currentBar = new QProgressBar(&form);
        int earlierQueries = 0;
        form.OnCloseQuery = [&](bool& canClose)
        {
            ++earlierQueries;
            canClose = true;
        };
        {
            TArchiveRun run(&form, close, {edit, start}, overallBar, currentBar);
            QVERIFY(!edit->isEnabled());
            QVERIFY(!start->isEnabled());
            QCOMPARE(close->text(), QStringLiteral("&Cancel"));
            run.Overall.SetPosition(40);
            run.Current.SetPosition(70);
            QCOMPARE(overallBar->value(), 40);
            QCOMPARE(currentBar->value(), 70);
            if (cancel)
            {
                // Close, Esc and the close box all ask the form first: the work stops, the form stays.
                QVERIFY(!form.CloseQuery());
                QVERIFY(run.Overall.IsCancelled());
                QVERIFY(run.Current.IsCancelled());
            }
            QCOMPARE(earlierQueries, 0);
        }
        QVERIFY(edit->isEnabled());
        QVERIFY(start->isEnabled());
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QCOMPARE(overallBar->value(), cancel ? 0 : 40);
        QCOMPARE(currentBar->value(), cancel ? 0 : 70);
        // The form closes as it did before the run.
        QVERIFY(form.CloseQuery());
        QCOMPARE(earlierQueries, 1);
    }
};

QTEST_MAIN(tst_ArchiveRun)
#include "tst_archiverun.moc"
