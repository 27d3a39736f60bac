/*
 * Tests that component layouts kept in the registry come back, and how a tool panel tab behaves.
 * The layout tests follow one pattern: build a widget, change it, save its layout under a key, let
 * it go out of scope, then build a fresh widget and restore into it. The widgets covered are
 * splitters, table headers, main windows with docks, and tool panel tabs. Most tests that touch
 * the registry first create a `TempProgramFolder`, and some of them check that the hive file was
 * never created. The later tests click, hide and drag the tool panel tab with an empty layout key,
 * so nothing is saved.
 */
#include "platform/sys/Registry.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ToolPanels.h"
#include "support/TempProgramFolder.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Lets `QTest::addColumn<TToolPanelEdge>` and `QFETCH` carry the edge enum in data-driven tests.
Q_DECLARE_METATYPE(TToolPanelEdge)

namespace
{

// Keys of two components on different forms, used to show that layouts saved under one key never
// overwrite those under another. `LayoutKey` joins form and component with a dot under
// `kGuiLayoutKey`, as the first test checks.
const QString kCallDetails =
    LayoutKey(kGuiLayoutKey, QStringLiteral("TfrmCallsList"), QStringLiteral("cmpCallDetails"));
const QString kItemTabs =
    LayoutKey(kGuiLayoutKey, QStringLiteral("TfrmItemList"), QStringLiteral("cmpItemListTabs"));

// Three labels at 400 px wide, shown so that `sizes()` reports laid-out pixel widths and not an
// empty list. A fresh splitter's default split differs from the sizes the tests set, so a
// successful restore is visible.
std::unique_ptr<QSplitter> MakeSplitter()
{
    auto splitter = std::make_unique<QSplitter>(Qt::Horizontal);
    for (int i = 0; i < 3; ++i)
        splitter->addWidget(new QLabel(QString::number(i)));
    splitter->resize(400, 100);
    splitter->show();
    return splitter;
}

// Sections are made movable so that `moveSection` changes the visual order that the layout must
// keep. The model belongs to the caller so that it outlives both views built over it.
std::unique_ptr<QTableView> MakeTable(QStandardItemModel& model)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(&model);
    view->horizontalHeader()->setSectionsMovable(true);
    view->resize(500, 200);
    view->show();
    return view;
}

// The calls list's details: one tool panel of three boxes at the bottom edge.
struct DetailsTab
{
    // The fields are initialised in declaration order, so `form` exists before `tab` takes it as
    // parent.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TToolPanelTab* tab = new TToolPanelTab(form.get());
    TToolPanel* details = new TToolPanel(QStringLiteral("Call Details"));
    TToolPanel* notes = new TToolPanel(QStringLiteral("Notes"));

    // Names both panels and gives the details panel three labelled boxes before adding them to the
    // tab. An empty `layoutKey` gives a tab that neither loads nor saves a layout.
    explicit DetailsTab(const QString& layoutKey)
    {
        details->setObjectName(QStringLiteral("pnlDetails"));
        notes->setObjectName(QStringLiteral("pnlNotes"));
        for (const char* caption : {"Customer", "Item", "Service"})
            details->AddPanel(new QLabel(QString::fromLatin1(caption)));
        tab->AddToolPanel(details);
        tab->AddToolPanel(notes);
        tab->SetLayoutKey(layoutKey);
        form->resize(600, 500);
        tab->resize(600, 300);
        form->show();
    }
};

} // namespace

class TestRegistryLayouts : public QObject
{
    Q_OBJECT

private slots:
    void layoutKeysNameFormAndComponent()
    {
        QCOMPARE(kCallDetails,
                 QStringLiteral("Software\\Marrowgate\\Brenwick\\1.x\\GUI\\TfrmCallsList.cmpCallDetails"));
        QCOMPARE(LayoutKey(QStringLiteral("Software\\Tarnquist\\Brenwick\\GUI"), QStringLiteral("DockTop")),
                 QStringLiteral("Software\\Tarnquist\\Brenwick\\GUI\\DockTop"));
    }

    void splitterSizesComeBackInANewSplitter()
    {
        TempProgramFolder folder;
        QList<int> kept;
        {
            auto splitter = MakeSplitter();
            splitter->setSizes({250, 50, 100});
            // The sizes the splitter actually applied are kept, not the ones requested, because a
            // splitter may adjust what `setSizes` asks for.
            kept = splitter->sizes();
            QVERIFY(SaveLayout(kCallDetails, *splitter));
        }
        auto splitter = MakeSplitter();
        // Guards the test: if a new splitter already had these sizes, a restore that did nothing
        // would still pass.
        QVERIFY(splitter->sizes() != kept);
        QVERIFY(RestoreLayout(kCallDetails, *splitter));
        QCOMPARE(splitter->sizes(), kept);
    }

    void headerWidthsOrderAndHiddenColumnsComeBack()
    {
        TempProgramFolder folder;
        QStandardItemModel model(5, 4);
        {
            auto view = MakeTable(model);
            view->horizontalHeader()->resizeSection(0, 57);
            view->horizontalHeader()->resizeSection(2, 96);
            // Puts logical column 3 first on screen, which `visualIndex(3) == 0` checks after the
            // restore.
            view->horizontalHeader()->moveSection(3, 0);
            view->horizontalHeader()->hideSection(1);
            QVERIFY(SaveLayout(kCallDetails, *view->horizontalHeader()));
        }
        auto view = MakeTable(model);
        QHeaderView* header = view->horizontalHeader();
        QVERIFY(RestoreLayout(kCallDetails, *header));
        QCOMPARE(header->sectionSize(0), 57);
        QCOMPARE(header->sectionSize(2), 96);
        QCOMPARE(header->visualIndex(3), 0);
        QVERIFY(header->isSectionHidden(1));
    }

    void mainWindowDocksComeBack()
    {
        TempProgramFolder folder;
        const QString key =
            LayoutKey(QStringLiteral("Software\\Tarnquist\\Brenwick\\GUI"), QStringLiteral("DockTop"));
        // Every window starts with its dock on the left under the same object name, which is how
        // the dock is found again after a restore.
        auto makeWindow = []
        {
            auto window = std::make_unique<QMainWindow>();
            window->setCentralWidget(new QLabel(QStringLiteral("calls")));
            auto* dock = new QDockWidget(QStringLiteral("Navigation"), window.get());
            dock->setObjectName(QStringLiteral("toolpanelNavigation"));
            window->addDockWidget(Qt::LeftDockWidgetArea, dock);
            window->resize(640, 480);
            window->show();
            return window;
        };
        {
            auto window = makeWindow();
            auto* dock = window->findChild<QDockWidget*>(QStringLiteral("toolpanelNavigation"));
            // Moving the dock to the right makes the saved state differ from the default left
            // placement.
            window->addDockWidget(Qt::RightDockWidgetArea, dock);
            QVERIFY(SaveLayout(key, *window));
        }
        auto window = makeWindow();
        QVERIFY(RestoreLayout(key, *window));
        auto* dock = window->findChild<QDockWidget*>(QStringLiteral("toolpanelNavigation"));
        QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    }

    void nothingKeptRestoresNothing()
    {
        TempProgramFolder folder;
        auto splitter = MakeSplitter();
        splitter->setSizes({100, 100, 200});
        const QList<int> before = splitter->sizes();
        QVERIFY(!RestoreLayout(kCallDetails, *splitter));
        QCOMPARE(splitter->sizes(), before);
        // A restore with nothing saved must not create the hive file as a side effect.
        QVERIFY(!QFile::exists(TRegistry::HiveFile(HKEY_CURRENT_USER)));
    }

    void aLayoutOfTheWrongKindIsIgnoredQuietly()
    {
        TempProgramFolder folder;
        {
            // Plain strings are written where layout data is expected. The inner scope ends `reg`
            // before any restore reads the key.
            TRegistry reg;
            QVERIFY(reg.OpenKey(kCallDetails, true));
            reg.WriteString(QStringLiteral("State"), QStringLiteral("not a state"));
            reg.WriteString(QStringLiteral("Size"), QStringLiteral("big"));
        }
        auto splitter = MakeSplitter();
        const QList<int> before = splitter->sizes();
        QVERIFY(!RestoreLayout(kCallDetails, *splitter));
        QCOMPARE(splitter->sizes(), before);

        DetailsTab panel(kCallDetails);
        QVERIFY(!panel.tab->LoadLayout());
        // 150 is the panel size the tab keeps when no layout could be loaded.
        QCOMPARE(panel.tab->PanelSize(), 150);
        // The tab saves its layout when it goes (see the later test), so the key is cleared to
        // keep the bad values untouched.
        panel.tab->SetLayoutKey(QString()); // nothing saved on the way out
    }

    void componentsOfTwoFormsKeepTheirOwnLayouts()
    {
        TempProgramFolder folder;
        QList<int> callSizes;
        QList<int> itemSizes;
        {
            auto calls = MakeSplitter();
            calls->setSizes({300, 50, 50});
            callSizes = calls->sizes();
            auto items = MakeSplitter();
            items->setSizes({50, 50, 300});
            itemSizes = items->sizes();
            QVERIFY(SaveLayout(kCallDetails, *calls));
            QVERIFY(SaveLayout(kItemTabs, *items));
        }
        auto calls = MakeSplitter();
        auto items = MakeSplitter();
        QVERIFY(RestoreLayout(kCallDetails, *calls));
        QVERIFY(RestoreLayout(kItemTabs, *items));
        QCOMPARE(calls->sizes(), callSizes);
        QCOMPARE(items->sizes(), itemSizes);

        // Each component's layout must sit in its own subkey, named form dot component under the
        // GUI key.
        for (const char* name : {"TfrmCallsList.cmpCallDetails", "TfrmItemList.cmpItemListTabs"})
            QVERIFY2(TRegistry().OpenKey(kGuiLayoutKey + '\\' + name, false), name);
    }

    void toolPanelLayoutSurvivesARestart()
    {
        TempProgramFolder folder;
        QList<int> boxSizes;
        {
            DetailsTab first(kCallDetails);
            first.tab->SetOpen(true);
            first.details->Splitter()->setSizes({100, 300, 200});
            boxSizes = first.details->Splitter()->sizes();
            first.tab->SetActivePanel(first.notes);
            first.tab->SetPanelSize(180);
            // Hides the details panel while notes is active, so the restore must bring back a
            // hidden panel as well as the active one.
            first.tab->SetPanelVisible(first.details, false);
            // Saved when the window goes.
        }
        DetailsTab second(kCallDetails);
        // A new tab starts closed; only `LoadLayout` opens it.
        QVERIFY(!second.tab->IsOpen());
        QVERIFY(second.tab->LoadLayout());
        QVERIFY(second.tab->IsOpen());
        QCOMPARE(second.tab->ActivePanel(), second.notes);
        QCOMPARE(second.tab->PanelSize(), 180);
        QVERIFY(!second.tab->PanelVisible(second.details));
        QVERIFY(second.tab->PanelVisible(second.notes));

        // The box sizes are checked only after the details panel is shown and made active again.
        second.tab->SetPanelVisible(second.details, true);
        second.tab->SetActivePanel(second.details);
        QCOMPARE(second.details->Splitter()->sizes(), boxSizes);
    }

    void aTabWithoutLayoutKeyKeepsNothing()
    {
        TempProgramFolder folder;
        {
            // With no key, `SaveLayout` reports failure and the registry hive is never written, as
            // the check after this scope confirms.
            DetailsTab twin{QString()};
            twin.tab->SetOpen(true);
            QVERIFY(!twin.tab->SaveLayout());
        }
        QVERIFY(!QFile::exists(TRegistry::HiveFile(HKEY_CURRENT_USER)));
        DetailsTab later(kCallDetails);
        QVERIFY(!later.tab->LoadLayout());
        QVERIFY(!later.tab->IsOpen());
        QCOMPARE(later.tab->ActivePanel(), later.details);
    }

    void tabsOpenCloseAndSwitch_data()
    {
        // Each click on the open active tab's caption closes it. A click on any other caption, or
        // on a closed tab, opens that panel and makes it active.
        QTest::addColumn<QStringList>("clicks"); // tab captions clicked in turn
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("active");
        QTest::newRow("nothing clicked") << QStringList{} << false << "Call Details";
        QTest::newRow("a click opens") << QStringList{"Call Details"} << true << "Call Details";
        QTest::newRow("a second click closes")
            << QStringList{"Call Details", "Call Details"} << false << "Call Details";
        QTest::newRow("another tab switches") << QStringList{"Call Details", "Notes"} << true << "Notes";
        QTest::newRow("a closed tab opens the one clicked") << QStringList{"Notes"} << true << "Notes";
    }
    void tabsOpenCloseAndSwitch()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, open);
        QFETCH(QString, active);
        TempProgramFolder folder;
        DetailsTab panel{QString()};
        for (const QString& caption : clicks)
        {
            QToolButton* tab = nullptr;
            // The caption's button is looked up among the tab's tool buttons; if several match,
            // the last one found is used.
            for (QToolButton* button : panel.tab->findChildren<QToolButton*>())
            {
                if (button->text() == caption)
                    tab = button;
            }
            QVERIFY(tab);
            QTest::mouseClick(tab, Qt::LeftButton);
        }
        QCOMPARE(panel.tab->IsOpen(), open);
        QCOMPARE(panel.tab->ActivePanel()->Caption(), active);
        // Only the active panel is visible, and only while the tab is open.
        QCOMPARE(panel.details->isVisible(), open && active == "Call Details");
        QCOMPARE(panel.notes->isVisible(), open && active == "Notes");
    }

    void hidingTheOpenPanelClosesTheTab()
    {
        DetailsTab panel{QString()};
        // Hiding the open, active panel closes the tab and passes activity to the remaining
        // visible panel. Hiding every panel hides the whole tab, and showing one shows the tab
        // again.
        panel.tab->SetOpen(true);
        panel.tab->SetPanelVisible(panel.details, false);
        QVERIFY(!panel.tab->IsOpen());
        QCOMPARE(panel.tab->ActivePanel(), panel.notes);
        panel.tab->SetPanelVisible(panel.notes, false);
        QVERIFY(!panel.tab->isVisible());
        panel.tab->SetPanelVisible(panel.notes, true);
        QVERIFY(panel.tab->isVisible());
        QCOMPARE(panel.tab->ActivePanel(), panel.notes);
    }

    void draggingTheGripTowardsTheFormGrowsThePanel_data()
    {
        QTest::addColumn<TToolPanelEdge>("edge");
        // The offset that grows the panel points away from its edge: up for a bottom panel, down
        // for a top one, right for a left one, left for a right one. A 30 px drag from 150 must
        // give 180, one unit per pixel.
        QTest::addColumn<QPoint>("towardsTheForm");
        QTest::newRow("bottom") << TToolPanelEdge::Bottom << QPoint(0, -30);
        QTest::newRow("top") << TToolPanelEdge::Top << QPoint(0, 30);
        QTest::newRow("left") << TToolPanelEdge::Left << QPoint(30, 0);
        QTest::newRow("right") << TToolPanelEdge::Right << QPoint(-30, 0);
    }
    void draggingTheGripTowardsTheFormGrowsThePanel()
    {
        QFETCH(TToolPanelEdge, edge);
        QFETCH(QPoint, towardsTheForm);
        DetailsTab panel{QString()};
        panel.tab->SetEdge(edge);
        panel.tab->SetOpen(true);
        panel.tab->SetPanelSize(150);
        // Lets the pending layout run so that the grip is placed and visible before it is looked
        // up and dragged.
        QCoreApplication::processEvents();
        auto* grip = panel.tab->findChild<QWidget*>(QStringLiteral("sizeGrip"));
        QVERIFY(grip && grip->isVisible());
        const QPoint start = grip->rect().center();
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + towardsTheForm);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + towardsTheForm);
        QCOMPARE(panel.tab->PanelSize(), 180);
        QCOMPARE(panel.tab->Edge(), edge);
    }

    void panelSizeHasAFloor()
    {
        DetailsTab panel{QString()};
        // Asks for 3, below the floor, so the tab must clamp the size to `kMinimumPanelSize`.
        panel.tab->SetPanelSize(3);
        QCOMPARE(panel.tab->PanelSize(), TToolPanelTab::kMinimumPanelSize);
    }
};

// The test class is declared in this .cpp with `Q_OBJECT`, so the moc output is included here,
// after `QTEST_MAIN` supplies `main`.
QTEST_MAIN(TestRegistryLayouts)
#include "tst_registry_layouts.moc"
