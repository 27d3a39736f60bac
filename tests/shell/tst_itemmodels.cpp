// Qt's model tester watches every grid model of the running program while the lists are filtered, sorted,
// searched, scrolled to their ends, refreshed and changed under them, and while an editor with grids of its
// own is open: a row count that disagrees with the rows reported, an index from another model or a signal
// sent out of order fails the test where it happens.
#include "data/DMGlobals.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FMain.h"
#include "support/MainWindowRun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QtTest>

namespace
{

// Puts a tester on each grid model as soon as its grid is shown, so grids of windows opened later are
// watched too.
class ModelWatch : public QObject
{
public:
    ModelWatch() { qApp->installEventFilter(this); }
    ~ModelWatch() override { qApp->removeEventFilter(this); }

    void WatchShownGrids()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* grid = qobject_cast<TDBGrid*>(widget))
                Watch(grid);
    }
    int Watched() const { return m_models.size(); }
    void Watch(TDBGrid* grid)
    {
        QAbstractItemModel* model = grid->model();
        for (const QPointer<QAbstractItemModel>& known : m_models)
            if (known == model)
                return;
        m_models << model;
        // Owned by the model, so it goes when the grid does.
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* grid = qobject_cast<TDBGrid*>(watched))
                Watch(grid);
        return false;
    }

private:
    QList<QPointer<QAbstractItemModel>> m_models;
};

void Seed()
{
    for (int i = 1; i <= 40; ++i)
    {
        const QString n = QString::number(i);
        MainWindowRun::Insert("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
                              "(:CustomerID, :FirstName, :LastName, :CompanyName)",
                              {"C" + n, "Ann" + n, "Lee", "Firm " + n});
        MainWindowRun::Insert("INSERT INTO Item (SerialNr, Brand, Owner) VALUES (:SerialNr, :Brand, :Owner)",
                              {"S" + n, i % 2 ? "Xerox" : "Canon", "C" + n});
        MainWindowRun::Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:WorkerNR, :Surname)",
                              {"W" + n, "Smith" + n});
        MainWindowRun::Insert("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType) VALUES "
                              "(:ItemSerialNr, :CustomerID, :ServiceType)",
                              {"S" + n, "C" + n, "Full"});
        MainWindowRun::Insert(
            "INSERT INTO Call (CallNr, CustomerID, EquipmentSerialNr, WorkerNr, Status, "
            "Date_Time, Priority) VALUES (:CallNr, :CustomerID, :EquipmentSerialNr, :WorkerNr, "
            ":Status, :Date_Time, :Priority)",
            {QString("%1").arg(i, 6, 10, QChar('0')), "C" + n, "S" + n, "W" + n, i % 3 ? "New" : "Busy",
             QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(9, 0)), i % 10});
        MainWindowRun::Insert(
            "INSERT INTO CallComments (CallNr, ID, CommentLine, DateTime) VALUES "
            "(:CallNr, :ID, :CommentLine, :DateTime)",
            {"000001", QString("{%1}").arg(i), "note " + n, QDateTime(QDate(2026, 1, 1), QTime(8, i))});
    }
}

// What a person does to a list: every header sort both ways, a search, both ends, a refresh.
void Exercise(TfrmDataList* list)
{
    TDBGrid* grid = list->dbcGrid;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
    {
        grid->SortByColumn(column);
        grid->SortByColumn(column);
        QCoreApplication::processEvents();
    }
    list->edtSearch->setFocus();
    QTest::keyClicks(list->edtSearch, "3");
    QCoreApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    MainWindowRun::IdlePass();
}

} // namespace

class TestItemModels : public QObject
{
    Q_OBJECT

private slots:
    void everyGridModelKeepsTheContract();
};

void TestItemModels::everyGridModelKeepsTheContract()
{
    MainWindowRun run;
    ModelWatch watch;
    QVERIFY(run.Run(
        [&]
        {
            Seed();
            watch.WatchShownGrids();
            const QList<TfrmDataList*> lists = {frmCallsList, frmCustomerList, frmItemList,
                                                frmServiceContractList, frmWorkerList};
            for (int root = 0; root < frmMain->tvNavigation->topLevelItemCount(); ++root)
            {
                MainWindowRun::ClickNavigationNode(root);
                watch.WatchShownGrids();
                for (TfrmDataList* list : lists)
                    if (list && list->isVisible())
                        Exercise(list);
            }
            // The call editor's and the customer editor's own grids (comment log, representatives, items).
            int editorGrids = 0;
            for (TfrmDataList* list :
                 {static_cast<TfrmDataList*>(frmCallsList), static_cast<TfrmDataList*>(frmCustomerList)})
            {
                frmMain->activateWindow();
                list->dbcGrid->setFocus();
                QTest::keyClick(list->dbcGrid, Qt::Key_Home, Qt::ControlModifier);
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& editor)
                    {
                        for (TDBGrid* grid : editor.findChildren<TDBGrid*>())
                        {
                            watch.Watch(grid);
                            ++editorGrids;
                            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
                            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
                        }
                        editor.Close();
                    });
                frmMain->actEditCurrentRec->trigger();
                QCoreApplication::processEvents();
            }
            QVERIFY(editorGrids > 0);
            // Rows added under a list that is open, then read again.
            MainWindowRun::Insert("INSERT INTO Call (CallNr, Status) VALUES ('000999', 'New')", {});
            MainWindowRun::Insert("DELETE FROM Call WHERE CallNr = '000002'", {});
            MainWindowRun::IdlePass();
            QVERIFY(watch.Watched() >= 5);
        }));
}

QTEST_MAIN(TestItemModels)
#include "tst_itemmodels.moc"
