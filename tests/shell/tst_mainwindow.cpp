/*
 * Qt Test suite that builds the main window TfrmMain over a temporary program folder and checks
 * its navigation tree, its status bar layout, how it reads Countries.dat, the copies of call
 * statuses it hands out, the save dialog request for an export target, and how its geometry
 * carries from one window to the next. Most tests use the MainWindow fixture, whose members are
 * built in declaration order with the window made last in the constructor body, so the window is
 * destroyed before the application, dialogs and folder. Dialogs go through ScriptedDialogs, whose
 * recorded requests the tests inspect.
 */
#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolPanels.h"
#include "shell/FMain.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAbstractButton>
#include <QFile>
#include <QScreen>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace
{

// The main window on its own, over a program folder with the shipped files.
struct MainWindow
{
    // The shipped resource file is installed before the window is constructed, so it is already in
    // the folder while the window is built.
    MainWindow()
    {
        folder.installBuiltFile("Ostrel.rcc");
        window = std::make_unique<TfrmMain>(nullptr);
    }
    // Truncate makes each call replace the whole file, and the QFile closes when it leaves scope,
    // so the content is on disk before the next GetCountries call. A failing QVERIFY here returns
    // only from this helper; the failure is still recorded.
    void WriteCountries(const QByteArray& content) const
    {
        QFile file(folder.path() + "Countries.dat");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TApplication application;
    // Made in the constructor body rather than by an initializer so that it exists only after
    // every other member.
    std::unique_ptr<TfrmMain> window;
};

// Returns the column 0 texts of the direct children in order; an item with no children gives an
// empty list.
QStringList Captions(const QTreeWidgetItem* parent)
{
    QStringList captions;
    for (int i = 0; i < parent->childCount(); ++i)
        captions << parent->child(i)->text(0);
    return captions;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void theNavigationTree()
    {
        MainWindow main;
        QTreeWidget* tree = main.window->tvNavigation;
        QCOMPARE(Captions(tree->invisibleRootItem()),
                 QStringList({"<b>Calls<b>", "<b>Customers</b>", "<b>Workers</b>", "<b>Items</b>",
                              "<b>Service Contracts</b>"}));
        QCOMPARE(Captions(tree->topLevelItem(0)),
                 QStringList({"New", "Busy", "Pending", "Awaiting parts", "Complete", "Not complete",
                              "Complete but not Billed", "By Worker", "By Month", "Complete by Month",
                              "By Priority"}));
        // Only the first top-level item has children.
        for (int i = 1; i < tree->topLevelItemCount(); ++i)
            QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
        QVERIFY(!tree->rootIsDecorated());
        QCOMPARE(tree->indentation(), 19);
        QCOMPARE(tree->selectionBehavior(), QAbstractItemView::SelectRows);
        // The selection shows as well when the tree has no focus.
        QCOMPARE(tree->palette().color(QPalette::Inactive, QPalette::Highlight),
                 tree->palette().color(QPalette::Active, QPalette::Highlight));
        TToolPanel* panel = main.window->toolpanelNavigation;
        QCOMPARE(panel->Caption(), QString("Navigation"));
        QVERIFY(panel->isAncestorOf(tree));
        // The toolbox holds exactly this one panel.
        QCOMPARE(main.window->cmpToolbox->ToolPanels(), QList<TToolPanel*>({panel}));
        QCOMPARE(main.window->cmpToolbox->Edge(), TToolPanelEdge::Left);
        // The panel has no close button: only the navigation command hides it.
        QVERIFY(panel->findChildren<QAbstractButton*>().isEmpty());
    }

    void theStatusBar()
    {
        MainWindow main;
        TStatusBar* bar = main.window->sbMain;
        const QList<TStatusPanelStyle> styles = {psCapsLock, psNumLock, psProgress, psEllipsisText, psText};
        const QList<int> widths = {28, 34, 120, 50, 50};
        QPushButton* cancel = main.window->btnSBCancel;
        QCOMPARE(bar->PanelCount(), styles.size());
        // For panel 3 with a Cancel button 80 wide, the expected width is qMax(50, 84) = 84; with
        // a narrower button it stays 50.
        for (int i = 0; i < styles.size(); ++i)
        {
            QCOMPARE(bar->PanelStyle(i), styles[i]);
            // The panel under the Cancel button is as wide as the button.
            if (i == 3)
                QCOMPARE(bar->PanelWidth(i), qMax(widths[i], cancel->width() + 4));
            else
                QCOMPARE(bar->PanelWidth(i), widths[i]);
            // A progress bar exists for the psProgress panel and for no other.
            QCOMPARE(bar->PanelProgress(i) != nullptr, styles[i] == psProgress);
        }
        QCOMPARE(bar->PanelProgress(2)->value(), 0);
        QCOMPARE(cancel->parentWidget(), bar);
        QCOMPARE(cancel->pos(), QPoint(186, 1));
        QCOMPARE(cancel->text(), QString("C&ancel"));
        // The caption keeps clear of the button's edges.
        const QFontMetrics metrics(cancel->font());
        // The caption needs at least 6 pixels of margin on each side; on failure the message gives
        // the button's actual width.
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Cancel")) + 12 <= cancel->width(),
                 qPrintable(QString::number(cancel->width())));
        QVERIFY(metrics.height() <= cancel->height());
        // The button starts hidden even though it is placed and sized.
        QVERIFY(cancel->isHidden());
    }

    void theCountryList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("countries");
        // The final line ending adds no empty entry, while the blank line in the third row does.
        QTest::newRow("lines ended by CR LF")
            << QByteArray("France\r\nSpain\r\n") << QStringList({"France", "Spain"});
        QTest::newRow("lines ended by LF, none at the end")
            << QByteArray("France\nSpain") << QStringList({"France", "Spain"});
        QTest::newRow("a blank line stays an entry")
            << QByteArray("France\r\n\r\nSpain\r\n") << QStringList({"France", "", "Spain"});
        QTest::newRow("empty file") << QByteArray("") << QStringList();
        QTest::newRow("UTF-8") << QByteArray("C\xc3\xb4te d'Ivoire\r\n") << QStringList({"Côte d'Ivoire"});
        // The literal is split because "\xf1a" would be read as one hex escape; the byte F1, which
        // is not valid UTF-8 here, must come out as ñ.
        QTest::newRow("8-bit text") << QByteArray("Espa\xf1"
                                                  "a\r\n")
                                    << QStringList({"España"});
    }
    void theCountryList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, countries);
        // Every data row gets a fresh window, so no row sees another's file.
        MainWindow main;
        main.WriteCountries(content);
        QCOMPARE(main.window->GetCountries().Strings(), countries);
    }

    void theCountryListIsReadAtEveryCall()
    {
        MainWindow main;
        // Without the file the lists stay empty.
        QCOMPARE(main.window->GetCountries().Strings(), QStringList());
        // Each call must see the latest content, so nothing read earlier may be kept.
        main.WriteCountries("France\r\n");
        QCOMPARE(main.window->GetCountries().Strings(), QStringList({"France"}));
        main.WriteCountries("Spain\r\nItaly\r\n");
        QCOMPARE(main.window->GetCountries().Strings(), QStringList({"Spain", "Italy"}));
        // The shipped file replaces the written one; it must have no blank entries and start and
        // end alphabetically.
        QVERIFY(main.folder.installBuiltFile("Countries.dat"));
        const QStringList shipped = main.window->GetCountries().Strings();
        QCOMPARE(shipped.first(), QString("Afghanistan"));
        QCOMPARE(shipped.last(), QString("Zimbabwe"));
        QVERIFY(shipped.contains("São Tomé and Príncipe"));
        QVERIFY(!shipped.contains(""));
    }

    // A country list far beyond any real one is refused without being read, and said once; one just within
    // the bound is still read.
    void aHugeCountryListIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("shownSize"); // empty: the file is read
        // The bound is 1048576 bytes: one byte past it is refused and shown as 1048577 / 1048576 =
        // 1.000001, rounded to "1.0 MB", while exactly 1048576 bytes is still read.
        QTest::newRow("273 MB") << qint64(273) * 1024 * 1024 << "273.0 MB";
        QTest::newRow("one byte past 1 MB") << qint64(1024 * 1024 + 1) << "1.0 MB";
        QTest::newRow("1 MB") << qint64(1024 * 1024) << "";
    }
    void aHugeCountryListIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(QString, shownSize);
        MainWindow main;
        main.dialogs.realMessageBoxes = true;
        QFile file(main.folder.path() + "Countries.dat");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("France\r\n");
        // Resizing extends the file past its first line, so the first entry is still France when
        // the file is read.
        QVERIFY(file.resize(size));
        file.close();

        const QStringList first = main.window->GetCountries().Strings();
        // A second call checks that the refusal holds and that the warning is not shown again.
        const QStringList second = main.window->GetCountries().Strings();
        if (shownSize.isEmpty())
        {
            QCOMPARE(first.value(0), QString("France"));
            QCOMPARE(main.dialogs.shown.size(), 0);
            return;
        }
        QCOMPARE(first, QStringList());
        QCOMPARE(second, QStringList());
        // Across both calls exactly one warning is shown.
        QCOMPARE(main.dialogs.shown.size(), 1);
        QCOMPARE(main.dialogs.shown.first().type, mtWarning);
        QCOMPARE(
            main.dialogs.shown.first().text,
            QString("The country list '%1' is far too large to be one (%2), so it was not read. The country "
                    "lists stay empty.")
                .arg(main.folder.path() + "Countries.dat", shownSize));
    }

    // Changing either returned list must leave the window's list and later results untouched,
    // while the changed copy keeps its own sixth entry.
    void callStatusesAreHandedOutAsCopies()
    {
        MainWindow main;
        UStrings::ListStr first = main.window->GetCallStatuses();
        UStrings::ListStr second = main.window->GetCallStatuses();
        QCOMPARE(first.Strings(), second.Strings());
        first.Add("Lost");
        second.Strings()[0] = "Renamed";
        QCOMPARE(main.window->CallStatuses.Strings(),
                 QStringList({"New", "Busy", "Pending", "Awaiting Parts", "Complete"}));
        QCOMPARE(main.window->GetCallStatuses().Strings(), main.window->CallStatuses.Strings());
        QCOMPARE(first.Strings().size(), 6);
    }

    void theTargetFileOfAnExport_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("chosen") << "/tmp/export/Exported data.xml";
        QTest::newRow("cancelled") << "";
    }
    void theTargetFileOfAnExport()
    {
        QFETCH(QString, chosen);
        MainWindow main;
        // The queued name is the answer to the one save dialog; an empty name stands for
        // cancelling, and GetTargetFileName must then return it empty.
        main.dialogs.fileNames.enqueue(chosen);
        QCOMPARE(main.window->GetTargetFileName("XML Files (*.xml)|*.xml", ".xml"), chosen);
        QCOMPARE(main.dialogs.saveRequests.size(), 1);
        const TSaveDialogRequest request = main.dialogs.saveRequests.first();
        QCOMPARE(request.title, QString("Choose target file"));
        // The filter argument is split at '|', keeping only the description with its pattern, and
        // the extension is passed without its leading dot.
        QCOMPARE(request.fileName, QString("Exported data"));
        QCOMPARE(request.filter, QString("XML Files (*.xml)"));
        QCOMPARE(request.defaultExt, QString("xml"));
        QCOMPARE(request.initialDir, QString());
        // Replacing an existing file is asked about first.
        QVERIFY(request.confirmOverwrite);
    }

    // The first time, the main window fits the screen it opens on; after that it opens as it was left.
    void theMainWindowFitsTheScreenThenKeepsItsPlace()
    {
        // The fixture is built by hand because two windows must be made one after the other over
        // the same folder.
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        TApplication application;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QRect left;
        {
            // The first window is destroyed at the end of this block, before the second is built,
            // so the geometry it was left with must come back in the second.
            TfrmMain first(nullptr);
            first.OnShow = nullptr; // the window alone, without the start-up of the data
            first.Show();
            QVERIFY(first.width() <= available.width() && first.height() <= available.height());
            // A fresh window must fit inside the available area and have its frame centred
            // somewhere on it.
            QVERIFY(available.contains(first.frameGeometry().center()));
            first.setGeometry(QRect(available.topLeft() + QPoint(20, 30), QSize(500, 400)));
            left = first.geometry();
        }
        TfrmMain second(nullptr);
        second.OnShow = nullptr;
        second.Show();
        QCOMPARE(second.geometry(), left);
    }

    // A window left partly beyond the screen's edges (a larger screen then, a smaller one now) opens whole
    // on the screen, at its size where that fits.
    void theMainWindowComesBackOntoASmallerScreen_data()
    {
        QTest::addColumn<QPoint>("from"); // the window's top left from the available area's top left...
        QTest::addColumn<bool>("fromBottomRight"); // ...or from its bottom right corner
        QTest::addColumn<QSize>("grown");          // beyond the available area's size; empty: 500 by 400
        QTest::newRow("beyond the right and bottom edges") << QPoint(-200, -150) << true << QSize();
        QTest::newRow("beyond the left and top edges") << QPoint(-250, -200) << false << QSize();
        QTest::newRow("larger than the screen") << QPoint(20, 30) << false << QSize(300, 200);
    }
    void theMainWindowComesBackOntoASmallerScreen()
    {
        QFETCH(QPoint, from);
        QFETCH(bool, fromBottomRight);
        QFETCH(QSize, grown);
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        TApplication application;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // With grown 300 by 200 on a 1920 by 1040 available area the window is 2220 by 1240,
        // larger than the screen on both axes.
        const QSize size = grown.isEmpty() ? QSize(500, 400) : available.size() + grown;
        // QRect::bottomRight() lies one pixel inside the area, so (1, 1) is added; from (-200,
        // -150) a 500 by 400 window then sticks out 300 pixels right and 250 down.
        const QPoint topLeft =
            (fromBottomRight ? available.bottomRight() + QPoint(1, 1) : available.topLeft()) + from;
        {
            TfrmMain first(nullptr);
            first.OnShow = nullptr;
            first.Show();
            first.setGeometry(QRect(topLeft, size));
            // The first window takes the off-screen geometry as given, so any correction must
            // happen when the second one opens.
            QCOMPARE(first.geometry(), QRect(topLeft, size));
        }
        TfrmMain second(nullptr);
        second.OnShow = nullptr;
        second.Show();
        // The whole frame must lie on the available area; on failure the message gives the
        // window's position and size.
        QVERIFY2(available.contains(second.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                            .arg(second.x())
                                                                            .arg(second.y())
                                                                            .arg(second.width())
                                                                            .arg(second.height())));
        // The size is kept only where it fits; a window larger than the screen is only required to
        // end up on it.
        if (grown.isEmpty())
            QCOMPARE(second.size(), size);
    }

    void theBackupsFolderIsMadeWhenMissing()
    {
        MainWindow main;
        // Building the window creates the backups folder without showing any dialog.
        QVERIFY(QFileInfo(main.folder.path() + "backups").isDir());
        QCOMPARE(main.dialogs.texts(), QStringList());
    }
};

// QTEST_MAIN provides main(), and the moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
