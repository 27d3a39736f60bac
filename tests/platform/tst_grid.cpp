/*
 * Qt Test suite for TDBGrid shown over a TDataSource that is fed by a TQuery or a TTable on a
 * Gadget table. GridFixture creates the table and fills it with four fixed rows or with a
 * generated number of rows, and points both datasets at the test database. Show binds the source
 * and the grid, sets the columns and only then opens the dataset, so the grid sees the open as a
 * change. Each slot builds its own fixture, drives the grid by mouse or keys or moves the dataset
 * directly, and then compares the model, the selection, the current record and the events fired.
 * Each `_data` slot adds the rows that its matching test reads with QFETCH.
 */
#include "platform/db/DB.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screen.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace
{

// Nr is the primary key, so Locate by Nr finds one record and a sort by Nr has no ties.
const QString kCreateGadget = QStringLiteral(
    "CREATE TABLE 'Gadget.db' (Nr CHAR(10), Name CHAR(20), Price INTEGER, InStock BOOLEAN, Bought DATE, "
    "PRIMARY KEY (Nr));");
// The column order here fixes the model column indexes used throughout: 0 is Nr, 1 is Name, 2 is
// Price, 3 is InStock and 4 is Bought.
const QString kGadgets = QStringLiteral("SELECT Nr, Name, Price, InStock, Bought FROM Gadget");

// inStock and bought are QVariant so that a default QVariant binds as NULL, as the Bellows row
// needs.
struct Gadget
{
    const char* nr;
    const char* name;
    int price;
    QVariant inStock;
    QVariant bought;
};

// The tests rely on this insertion order (Kettle, Anvil, Bellows, Clamp). Anvil's date is at
// midnight and Bellows has NULL InStock and Bought. Ascending by price the order is Clamp 12,
// Kettle 30, Bellows 45, Anvil 120.
const Gadget kFour[] = {
    {"001", "Kettle", 30, 1, QStringLiteral("2024-03-05 10:20:00.000")},
    {"002", "Anvil", 120, 0, QStringLiteral("2023-11-30 00:00:00.000")},
    {"003", "Bellows", 45, QVariant(), QVariant()},
    {"004", "Clamp", 12, 1, QStringLiteral("2024-01-15 08:00:00.000")},
};

// Each entry holds a field name, a heading, a width and an alignment. Name has an empty heading,
// and the tests expect its header to read "Name". The widths add up to 299 px.
const QList<TDBGridColumn> kColumns = {
    {QStringLiteral("Nr"), QStringLiteral("No."), 40, Qt::AlignLeft | Qt::AlignVCenter},
    {QStringLiteral("Name"), QString(), 100, Qt::AlignLeft | Qt::AlignVCenter},
    {QStringLiteral("Price"), QStringLiteral("Price"), 50, Qt::AlignRight | Qt::AlignVCenter},
    {QStringLiteral("InStock"), QStringLiteral("In stock"), 45, Qt::AlignCenter},
    {QStringLiteral("Bought"), QStringLiteral("Date"), 64, Qt::AlignLeft | Qt::AlignVCenter},
};

// A database folder with the Gadget table, a dataset over it shown in a grid.
class GridFixture
{
public:
    // With 0 the four kFour rows are inserted, otherwise generatedRows rows are generated. The
    // datasets only get their database and SQL here, and opening them is left to Show or to the
    // test.
    explicit GridFixture(int generatedRows = 0)
    {
        Session().Exec(kCreateGadget);
        if (generatedRows == 0)
        {
            for (const Gadget& g : kFour)
                Session().Exec(QStringLiteral("INSERT INTO Gadget VALUES (?, ?, ?, ?, ?)"),
                               {g.nr, g.name, g.price, g.inStock, g.bought});
        }
        else
        {
            // The recursive CTE counts i from 1 to the bound limit. For i = 15000 it writes Nr
            // "015000", Name "Gadget 15000", Price 15000, InStock 0 and Bought NULL, so row index
            // r always holds Nr r+1 padded to six digits.
            Session().Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                          "WHERE i < ?) INSERT INTO Gadget SELECT printf('%06d', i), "
                                          "'Gadget ' || i, i, i % 2, NULL FROM n"),
                           {generatedRows});
        }
        query.SetDatabaseName(db.folder());
        query.SetSQL(kGadgets);
        table.SetDatabaseName(db.folder());
        table.SetTableName(QStringLiteral("Gadget"));
        // Only a few 22 px rows fit in 200 px, so a long list has rows well past the first page.
        grid.resize(420, 200);
    }
    // The grid is taken off the source before the datasets close. After this body the members are
    // destroyed in reverse declaration order, so the grid goes before the source, the datasets and
    // the database.
    ~GridFixture()
    {
        grid.SetDataSource(nullptr);
        query.Close();
        table.Close();
    }

    // Raw SQL through this session changes rows behind the datasets without moving them.
    TDatabaseSession& Session() { return db.session(); }

    // Shows `dataSet` in the grid, with the fixture's columns unless told otherwise.
    void Show(TDataSet& dataSet, bool withColumns = true)
    {
        // QVERIFY returns only from Show, so if the window never shows, the calling test records
        // the failure but keeps running.
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
        if (withColumns)
            grid.SetColumns(kColumns);
        dataSet.Open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Lets queued notifications from the open reach the grid before the test reads the model.
        QCoreApplication::processEvents();
    }

    // An invalid QVariant converts to an empty string, so NULL cells and the text of checkbox
    // cells both read as "".
    QString Cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return grid.model()->index(row, column).data(role).toString();
    }

    // Collects only the rows the model currently holds, so it is used only with the four-row
    // fixture.
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            names << Cell(row, 1);
        return names;
    }

    // visualRect is empty for a row that is not laid out, so this clicks only rows that are
    // visible.
    void ClickRow(int row)
    {
        const QRect cell = grid.visualRect(grid.model()->index(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }

    // What a mouse does: press, release, the double click, release.
    void DoubleClickRow(int row)
    {
        // The extra press and release before the double click reproduce a real mouse, so the grid
        // must fire OnClick and OnDblClick once each rather than twice.
        const QPoint at = grid.visualRect(grid.model()->index(row, 1)).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
    }

    // The point is the middle of the section in header viewport coordinates, so a horizontally
    // scrolled header still gets the right column.
    void ClickHeader(int column)
    {
        QHeaderView* header = grid.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared in build order. The grid is last, so it is destroyed first.
    TestDatabase db;
    TQuery query;
    TTable table;
    TDataSource source;
    TDBGrid grid;
};

// recNoDuringEvent holds the dataset's RecNo inside OnRowChanging, which shows whether the event
// fires before the dataset moves.
struct RowChange
{
    int oldRow;
    int newRow;
    int recNoDuringEvent;
};

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    // The InStock column expects "" because booleans show as checkboxes. Dates are expected as the
    // date alone in the locale's short format, so the time part, including midnight, never shows.
    void showsTheRowsAndColumnsOfAQuery_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        // The expected text is built with the default locale, so the comparisons hold whatever
        // date format the machine uses.
        const QLocale locale;
        QTest::newRow("first") << 0
                               << QStringList{"001", "Kettle", "30", "",
                                              locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat)};
        QTest::newRow("midnight date")
            << 1
            << QStringList{"002", "Anvil", "120", "",
                           locale.toString(QDate(2023, 11, 30), QLocale::ShortFormat)};
        QTest::newRow("nulls are blank") << 2 << QStringList{"003", "Bellows", "45", "", ""};
        QTest::newRow("last") << 3
                              << QStringList{"004", "Clamp", "12", "",
                                             locale.toString(QDate(2024, 1, 15), QLocale::ShortFormat)};
    }
    // Each data row checks one record across all five columns.
    void showsTheRowsAndColumnsOfAQuery()
    {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        GridFixture f;
        f.Show(f.query);
        QCOMPARE(f.grid.model()->rowCount(), 4);
        QCOMPARE(f.grid.model()->columnCount(), kColumns.size());
        for (int column = 0; column < texts.size(); ++column)
            QCOMPARE(f.Cell(row, column), texts.at(column));
    }

    // For each column the test checks the heading text, a width of at least the column's own width
    // and wider than the heading, and the cell alignment taken from kColumns.
    void columnsHaveHeadersWidthsAndAlignment()
    {
        GridFixture f;
        f.Show(f.query);
        const QStringList headers{"No.", "Name", "Price", "In stock", "Date"};
        for (int column = 0; column < kColumns.size(); ++column)
        {
            QCOMPARE(f.grid.model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
            // A column takes its own width, or more where its heading would not show whole in it.
            const int size = f.grid.horizontalHeader()->sectionSize(column);
            const int heading =
                f.grid.horizontalHeader()->fontMetrics().horizontalAdvance(headers.at(column));
            QVERIFY(size >= kColumns.at(column).Width);
            QVERIFY2(size > heading, qPrintable(headers.at(column)));
            // The exact width is asserted only when there is slack. For example, a heading 15 px
            // wide in a 50 px column passes 15+30 <= 50, so the section must be exactly 50.
            if (heading + 30 <= kColumns.at(column).Width)
                QCOMPARE(size, kColumns.at(column).Width);
            QCOMPARE(f.grid.model()->index(0, column).data(Qt::TextAlignmentRole).toInt(),
                     int(kColumns.at(column).Alignment));
        }
        // The row header is a fixed 20 px strip with 22 px rows and no numbers in it.
        QCOMPARE(f.grid.verticalHeader()->width(), 20);
        QCOMPARE(f.grid.verticalHeader()->sectionSize(0), 22);
        QCOMPARE(f.grid.model()->headerData(0, Qt::Vertical).toString(), QString());
    }

    // At 900 px the 299 px of columns leave spare room, which the last column alone must take up.
    // The first column keeps its 40 px.
    void aStretchedLastColumnFillsTheGrid()
    {
        GridFixture f;
        f.grid.resize(900, 200);
        f.grid.SetStretchLastColumn(true);
        f.Show(f.query);
        auto filled = [&]
        {
            int used = 0;
            for (int column = 0; column < kColumns.size(); ++column)
                used += f.grid.horizontalHeader()->sectionSize(column);
            return used;
        };
        // The section sizes must sum exactly to the viewport width, with nothing left over and
        // nothing scrolled.
        QCOMPARE(filled(), f.grid.viewport()->width());
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(0), kColumns.at(0).Width);
        // Reading the rows again keeps it so.
        f.query.Close();
        f.query.Open();
        QCoreApplication::processEvents();
        QCOMPARE(filled(), f.grid.viewport()->width());
    }

    // Without SetColumns the grid makes one column per field, in SELECT order, headed by the field
    // name.
    void withoutColumnsEveryFieldIsShown()
    {
        GridFixture f;
        f.Show(f.query, false);
        QCOMPARE(f.grid.model()->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < 5; ++column)
            headers << f.grid.model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Nr", "Name", "Price", "InStock", "Bought"}));
        QCOMPARE(f.Cell(1, 1), QStringLiteral("Anvil"));
    }

    // A NULL boolean shows as unchecked, the same as false.
    void booleansAreCheckBoxes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("state");
        QTest::newRow("true") << 0 << int(Qt::Checked);
        QTest::newRow("false") << 1 << int(Qt::Unchecked);
        QTest::newRow("null") << 2 << int(Qt::Unchecked);
    }
    // Column 3 is InStock. The check state is only for display, because the flags allow neither
    // checking nor editing, and non-boolean columns report no check state.
    void booleansAreCheckBoxes()
    {
        QFETCH(int, row);
        QFETCH(int, state);
        GridFixture f;
        f.Show(f.query);
        const QModelIndex cell = f.grid.model()->index(row, 3);
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), state);
        QVERIFY(!cell.data(Qt::DisplayRole).isValid());
        QVERIFY(!(f.grid.model()->flags(cell) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
        QVERIFY(!f.grid.model()->index(row, 1).data(Qt::CheckStateRole).isValid());
    }

    // 20000 rows are more than the first fetch. Both the model and the query hold fewer rows, and
    // canFetchMore says more are waiting.
    void aLongListOpensWithoutReadingEveryRow()
    {
        GridFixture f(20000);
        f.Show(f.query);
        const int shown = f.grid.model()->rowCount();
        QVERIFY(shown > 0);
        QVERIFY(shown < 20000);
        QVERIFY(f.query.FetchedRecordCount() < 20000);
        QVERIFY(f.grid.model()->canFetchMore(QModelIndex()));
        QCOMPARE(f.Cell(0, 0), QStringLiteral("000001"));

        // Scrolling on reaches the end.
        for (int turns = 0; f.grid.model()->canFetchMore(QModelIndex()) && turns < 1000; ++turns)
        {
            // Each jump to the bottom lets the view ask for the next batch. The 1000-turn cap
            // stops the loop if fetching never ends.
            f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.grid.model()->rowCount(), 20000);
        QCOMPARE(f.Cell(19999, 0), QStringLiteral("020000"));
        // Fetching rows into the model must leave the dataset on its first record.
        QCOMPARE(f.query.RecNo(), 0); // reading rows never moved the record
    }

    // The row is always Nr minus one, so "015000" is row 14999. That row lies past the first
    // fetch, so the model must read up to it.
    void theDatasetMovingFarSelectsItsRow_data()
    {
        QTest::addColumn<QString>("nr");
        QTest::addColumn<int>("row");
        QTest::newRow("within the rows shown") << "000003" << 2;
        QTest::newRow("beyond the rows shown") << "015000" << 14999;
        QTest::newRow("the last") << "020000" << 19999;
    }
    // A Locate far down must make the model fetch far enough to hold the row, then select only
    // that row.
    void theDatasetMovingFarSelectsItsRow()
    {
        QFETCH(QString, nr);
        QFETCH(int, row);
        GridFixture f(20000);
        f.Show(f.query);
        QVERIFY(f.query.Locate(QStringLiteral("Nr"), nr));
        QCOMPARE(f.grid.Row(), row);
        QCOMPARE(f.grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.grid.selectionModel()->selectedRows().constFirst().row(), row);
        QVERIFY(f.grid.model()->rowCount() > row);
        QCOMPARE(f.Cell(row, 0), nr);
    }

    // After the rows are read again (an edit stored, a sort), the current record stays where the user saw it.
    void theCurrentRowKeepsItsPlaceWhenTheRowsAreReadAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read again") << "refresh";
        QTest::newRow("sorted the other way") << "sort";
        QTest::newRow("closed, opened and moved back to the record") << "reopen";
    }
    // The test puts record 010000 (row 9999) three rows below the top of the view, then rereads
    // the rows in one of three ways. Afterwards the grid row must equal RecNo and still be three
    // rows from the top.
    void theCurrentRowKeepsItsPlaceWhenTheRowsAreReadAgain()
    {
        QFETCH(QString, how);
        GridFixture f(20000);
        f.Show(f.query);
        QVERIFY(f.query.Locate(QStringLiteral("Nr"), QStringLiteral("010000")));
        QCoreApplication::processEvents();
        // Putting row 9996 at the top makes rowAt(0) return 9996, so above = 9999 - 9996 = 3.
        f.grid.scrollTo(f.grid.model()->index(9999 - 3, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int above = 9999 - f.grid.rowAt(0);
        QCOMPARE(above, 3);

        if (how == "sort")
            f.query.SetSortField(QStringLiteral("Nr"), false);
        else if (how == "refresh")
            f.query.Refresh();
        else
        {
            // After a plain reopen the dataset is back on the first record, so Locate moves it
            // back before the comparison.
            f.query.Close();
            f.query.Open();
            QVERIFY(f.query.Locate(QStringLiteral("Nr"), QStringLiteral("010000")));
        }
        QCoreApplication::processEvents();

        QCOMPARE(f.grid.Row(), f.query.RecNo());
        QCOMPARE(f.Cell(f.grid.Row(), 0), QStringLiteral("010000"));
        QCOMPARE(f.grid.Row() - f.grid.rowAt(0), above);
    }

    // From row 0, Down goes to row 1 and Ctrl+End goes to the last of the four rows, which is 3.
    void gridNavigationMovesTheDatasetAfterRowChanging_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("target");
        QTest::newRow("click") << "click" << 2;
        QTest::newRow("down key") << "down" << 1;
        QTest::newRow("ctrl end") << "ctrl+end" << 3;
    }
    // OnRowChanging must fire exactly once, with the old and new grid rows, while the dataset is
    // still on record 0. Only after it does the dataset move to the target record.
    void gridNavigationMovesTheDatasetAfterRowChanging()
    {
        QFETCH(QString, how);
        QFETCH(int, target);
        GridFixture f;
        f.Show(f.query);
        QList<RowChange> changes;
        f.grid.OnRowChanging = [&](TDBGrid*, int oldRow, int newRow) {
            changes.append({oldRow, newRow, f.query.RecNo()});
        };
        // The grid takes focus first so the click or key lands on the grid and not on another
        // widget.
        f.grid.setFocus();
        if (how == "click")
            f.ClickRow(target);
        else if (how == "down")
            QTest::keyClick(&f.grid, Qt::Key_Down);
        else
            QTest::keyClick(&f.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].oldRow, 0);
        QCOMPARE(changes[0].newRow, target);
        QCOMPARE(changes[0].recNoDuringEvent, 0);
        QCOMPARE(f.query.RecNo(), target);
        QCOMPARE(f.query.FieldByName(QStringLiteral("Name"))->AsString(),
                 QString::fromLatin1(kFour[target].name));
        QCOMPARE(f.grid.Row(), target);
    }

    // Ctrl+End must reach record 19999 even though the model had not fetched that far.
    void ctrlEndReachesTheLastRowOfALongList()
    {
        GridFixture f(20000);
        f.Show(f.query);
        f.grid.setFocus();
        QTest::keyClick(&f.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.query.RecNo(), 19999);
        QCOMPARE(f.query.FieldByName(QStringLiteral("Nr"))->AsString(), QStringLiteral("020000"));
        QCOMPARE(f.grid.Row(), 19999);
    }

    // The move string is split on commas, so "last,first" runs two steps and ends on row 0.
    // "recno" falls through to SetRecNo(3). The case-insensitive partial key "bell" finds Bellows
    // at row 2.
    void datasetMovesFollowTheGridWithoutRowChanging_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("row");
        QTest::newRow("next") << "next" << 1;
        QTest::newRow("last") << "last" << 3;
        QTest::newRow("locate") << "locate" << 2;
        QTest::newRow("position") << "recno" << 3;
        QTest::newRow("first after last") << "last,first" << 0;
    }
    // Moves made on the dataset update the grid row and selection but must never fire
    // OnRowChanging, which is meant only for moves started in the grid.
    void datasetMovesFollowTheGridWithoutRowChanging()
    {
        QFETCH(QString, move);
        QFETCH(int, row);
        GridFixture f;
        f.Show(f.query);
        int rowChanging = 0;
        f.grid.OnRowChanging = [&](TDBGrid*, int, int) { ++rowChanging; };
        for (const QString& step : move.split(','))
        {
            if (step == "next")
                f.query.Next();
            else if (step == "last")
                f.query.Last();
            else if (step == "first")
                f.query.First();
            else if (step == "locate")
                QVERIFY(f.query.Locate(QStringLiteral("Name"), QStringLiteral("bell"),
                                       TLocateOptions(loCaseInsensitive | loPartialKey)));
            else
                f.query.SetRecNo(3);
        }
        QCOMPARE(f.grid.Row(), row);
        QCOMPARE(f.grid.selectionModel()->selectedRows().constFirst().row(), row);
        QCOMPARE(rowChanging, 0);
    }

    // A second click on the same heading reverses the order, and a click on another heading starts
    // ascending again. Price must sort as numbers: as text "120" would come before "30" and give
    // Clamp, Anvil, Kettle, Bellows.
    void headerClickSortsAndKeepsTheRecord_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("sortField");
        QTest::newRow("name") << QList<int>{1} << QStringList{"Anvil", "Bellows", "Clamp", "Kettle"}
                              << "Name";
        QTest::newRow("name twice reverses")
            << QList<int>{1, 1} << QStringList{"Kettle", "Clamp", "Bellows", "Anvil"} << "Name";
        QTest::newRow("price sorts as numbers")
            << QList<int>{2} << QStringList{"Clamp", "Kettle", "Bellows", "Anvil"} << "Price";
        QTest::newRow("another column starts ascending")
            << QList<int>{1, 1, 2} << QStringList{"Clamp", "Kettle", "Bellows", "Anvil"} << "Price";
    }
    // Bellows is made current before sorting, and it must stay current at its new index, for
    // example 1 after sorting by name and 2 after sorting by name descending.
    void headerClickSortsAndKeepsTheRecord()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, names);
        QFETCH(QString, sortField);
        GridFixture f;
        f.Show(f.query);
        f.ClickRow(2); // Bellows
        for (int column : clicks)
            f.ClickHeader(column);
        QCOMPARE(f.Names(), names);
        QCOMPARE(f.query.SortField(), sortField);
        QCOMPARE(f.query.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Bellows"));
        const int row = names.indexOf("Bellows");
        QCOMPARE(f.query.RecNo(), row);
        QCOMPARE(f.grid.Row(), row);
    }

    // A header click may read a long list anew: the hourglass shows while it does, and goes after.
    void aSortShowsTheHourglass()
    {
        QList<TCursor> seen; // outlives the fixture, which tells the source as it closes
        GridFixture f;
        f.Show(f.query);
        // The cursor is recorded at every data change and again in OnClickSort. Each recorded
        // value must be the hourglass, and the default cursor must be back after the click.
        QObject::connect(&f.source, &TDataSource::DataChange, &f.grid, [&] { seen << Screen->Cursor(); });
        f.grid.OnClickSort = [&](TDBGrid*, int) { seen << Screen->Cursor(); };
        f.ClickHeader(1);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen, QList<TCursor>(seen.size(), crHourGlass));
        QCOMPARE(Screen->Cursor(), crDefault);
    }

    // A long windowed list opens with the keys of its first page, counts every row at once (the scroll
    // bar is right from the start), and reads the rest of its keys once the page is painted.
    void aLongListReadsTheRestOnceItsPageIsPainted()
    {
        GridFixture f(20000);
        // The window key is set and the query opened before Show, so the deferred rows exist
        // before the grid is bound.
        f.query.SetWindowKey(QStringLiteral("Nr"));
        f.query.Open();
        QVERIFY(f.query.HasDeferredRows());
        f.Show(f.query);
        // The count is complete at once even though the remaining keys are not yet read.
        QCOMPARE(f.grid.model()->rowCount(), 20000);
        // QTRY_VERIFY keeps processing events until the condition holds or the default timeout
        // passes, which gives the paint a chance to trigger the read.
        QTRY_VERIFY(!f.query.HasDeferredRows());
        QCOMPARE(f.grid.model()->rowCount(), 20000);
        QCOMPARE(f.Cell(0, 0), QStringLiteral("000001"));
        QCOMPARE(f.Cell(19999, 0), QStringLiteral("020000"));
    }

    void sortEventsComeBeforeAndAfter_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("allowed") << true;
        QTest::newRow("refused") << false;
    }
    // OnCanSort fires before the sort, while SortField is still empty. Refusing it skips both the
    // sort and OnClickSort, so the rows stay in insertion order with Kettle first.
    void sortEventsComeBeforeAndAfter()
    {
        QFETCH(bool, allow);
        GridFixture f;
        f.Show(f.query);
        QStringList events;
        f.grid.OnCanSort = [&](TDBGrid*, int column, bool& allowed)
        {
            events << QStringLiteral("can %1 sorted by '%2'").arg(column).arg(f.query.SortField());
            allowed = allow;
        };
        f.grid.OnClickSort = [&](TDBGrid*, int column)
        { events << QStringLiteral("done %1 sorted by '%2'").arg(column).arg(f.query.SortField()); };
        f.ClickHeader(1);
        QStringList expected{"can 1 sorted by ''"};
        if (allow)
            expected << "done 1 sorted by 'Name'";
        QCOMPARE(events, expected);
        QCOMPARE(f.Names().constFirst(), QString::fromLatin1(allow ? "Anvil" : "Kettle"));
    }

    // The click then double click from DoubleClickRow must give one OnClick and one OnDblClick,
    // and the dataset must already be on row 1 for both.
    void clicksAndDoubleClicksFireOnce()
    {
        GridFixture f;
        f.Show(f.query);
        QStringList events;
        f.grid.OnClick = [&](TDBGrid*) { events << QStringLiteral("click on %1").arg(f.query.RecNo()); };
        f.grid.OnDblClick = [&](TDBGrid*)
        { events << QStringLiteral("double click on %1").arg(f.query.RecNo()); };
        f.DoubleClickRow(1);
        QCOMPARE(events, (QStringList{"click on 1", "double click on 1"}));
    }

    void anErrorInAnEventIsShownNotThrown()
    {
        // The dialogs object is created before the fixture, so it is in place before any event
        // handler runs.
        ScriptedDialogs dialogs;
        GridFixture f;
        f.Show(f.query);
        // The exception must come out as one error dialog with its message, and must not propagate
        // out of the grid's event handling.
        f.grid.OnDblClick = [](TDBGrid*) { throw Exception(QStringLiteral("Unable to open Gadget editor")); };
        f.DoubleClickRow(0);
        QCOMPARE(dialogs.texts(), QStringList{"Unable to open Gadget editor"});
        QCOMPARE(dialogs.shown.constFirst().type, mtError);
    }

    // The context menu event on row 3 must move the dataset there before the menu shows.
    void theContextMenuActsOnTheClickedRow()
    {
        GridFixture f;
        f.Show(f.query);
        QMenu menu;
        menu.addAction(QStringLiteral("Edit"));
        f.grid.SetPopupMenu(&menu);
        int recNoWhenShown = -1;
        connect(&menu, &QMenu::aboutToShow, &menu,
                [&]
                {
                    recNoWhenShown = f.query.RecNo();
                    // The zero-delay timer closes the menu once events are processed, so the test
                    // does not wait on it.
                    QTimer::singleShot(0, &menu, &QMenu::close);
                });
        const QRect cell = f.grid.visualRect(f.grid.model()->index(3, 1));
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                f.grid.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(f.grid.viewport(), &event);
        QCOMPARE(recNoWhenShown, 3);
        QCOMPARE(f.grid.Row(), 3);
    }

    // A row is inserted behind the query and then seen after a reopen. A closed dataset gives an
    // empty model and Row -1, and opening it gives row 0.
    void theModelFollowsChangesOfTheRows()
    {
        GridFixture f;
        f.Show(f.query);
        // Widening column 1 by hand lets the test check that the reopen does not reset the user's
        // widths.
        f.grid.horizontalHeader()->resizeSection(1, 150);

        f.Session().Exec(QStringLiteral("INSERT INTO Gadget (Nr, Name, Price) VALUES ('005', 'Drill', 80)"));
        f.query.Close();
        QCOMPARE(f.grid.model()->rowCount(), 0);
        QCOMPARE(f.grid.Row(), -1);
        f.query.Open();
        QCoreApplication::processEvents();
        QCOMPARE(f.Names(), (QStringList{"Kettle", "Anvil", "Bellows", "Clamp", "Drill"}));
        QCOMPARE(f.grid.Row(), 0);
        // A reopen keeps what the user did to the columns.
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(1), 150);

        // A filter change alone must refresh the model down to the matching row.
        f.query.SetFilter(QStringLiteral("Name='Clamp'"));
        f.query.SetFiltered(true);
        QCoreApplication::processEvents();
        QCOMPARE(f.Names(), QStringList{"Clamp"});
        QCOMPARE(f.grid.Row(), 0);
    }

    // Price > 40 keeps Anvil (120) and Bellows (45). Next puts the new query on record 1, and the
    // grid must rebuild its columns and rows from it.
    void theGridFollowsItsDataSourceToAnotherDataset()
    {
        GridFixture f;
        f.Show(f.query, false);
        // names is a local declared after f, so it is destroyed first. The source is cleared
        // before then.
        TQuery names;
        names.SetDatabaseName(f.db.folder());
        names.SetSQL(QStringLiteral("SELECT Name FROM Gadget WHERE Price > 40"));
        names.Open();
        names.Next();
        f.source.SetDataSet(&names);
        QCOMPARE(f.grid.model()->columnCount(), 1);
        QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(f.grid.model()->rowCount(), 2);
        QCOMPARE(f.Cell(0, 0), QStringLiteral("Anvil"));
        QCOMPARE(f.grid.Row(), 1);
        f.query.Next(); // the old dataset is no longer followed
        QCOMPARE(f.grid.Row(), 1);
        f.source.SetDataSet(nullptr);
        QCOMPARE(f.grid.model()->rowCount(), 0);
        QCOMPARE(f.grid.model()->columnCount(), 0);
    }

    // After the sort by Name, record 1 is Bellows. Its unposted edit must show in the cell at
    // once, and the Post must move it, now Zither, to the last row with the grid following it.
    void editsShowAtOnceAndPostsReorderTheRows()
    {
        GridFixture f;
        f.Show(f.table);
        f.table.SetSortField(QStringLiteral("Name"));
        QCOMPARE(f.Names(), (QStringList{"Anvil", "Bellows", "Clamp", "Kettle"}));
        f.table.SetRecNo(1);
        f.table.Edit();
        f.table.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zither"));
        QCOMPARE(f.Cell(1, 1), QStringLiteral("Zither"));
        f.table.Post();
        QCoreApplication::processEvents();
        QCOMPARE(f.Names(), (QStringList{"Anvil", "Clamp", "Kettle", "Zither"}));
        QCOMPARE(f.grid.Row(), 3);

        // Deleting Anvil at record 0 leaves three rows, and the grid row must match wherever the
        // table lands.
        f.table.SetRecNo(0);
        f.table.Delete();
        QCoreApplication::processEvents();
        QCOMPARE(f.Names(), (QStringList{"Clamp", "Kettle", "Zither"}));
        QCOMPARE(f.grid.Row(), f.table.RecNo());
    }

    // The table lists rows in Nr order, so the new '000' row comes first once it is read. It is
    // read only when the table next moves, and Next still lands on Anvil, now at row 2.
    void rowsWrittenBehindATableShowAtItsNextMove()
    {
        GridFixture f;
        f.Show(f.table);
        QCOMPARE(f.Names(), (QStringList{"Kettle", "Anvil", "Bellows", "Clamp"}));
        f.Session().Exec(QStringLiteral("INSERT INTO Gadget (Nr, Name, Price) VALUES ('000', 'Abacus', 5)"));
        f.table.Next();
        QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Anvil"));
        QCOMPARE(f.Names(), (QStringList{"Abacus", "Kettle", "Anvil", "Bellows", "Clamp"}));
        QCOMPARE(f.grid.Row(), f.table.RecNo());
        QCOMPARE(f.Cell(f.grid.Row(), 1), QStringLiteral("Anvil"));
    }

    void selectionColourHoldsWithoutFocus_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light blue") << QColor(182, 202, 234) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(10, 36, 106) << QColor(Qt::white);
    }
    // A bare grid with no fixture is enough here. The colour goes into both the Active and
    // Inactive palette groups, so the selection looks the same without focus, and the highlighted
    // text is black on the light colour and white on the dark one.
    void selectionColourHoldsWithoutFocus()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, text);
        TDBGrid grid;
        grid.SetSelectionColor(colour);
        QCOMPARE(grid.SelectionColor(), colour);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        {
            QCOMPARE(grid.palette().color(group, QPalette::Highlight), colour);
            QCOMPARE(grid.palette().color(group, QPalette::HighlightedText), text);
        }
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
