/*
 * Tests the menu and toolbar helpers. AddMainMenu tags a form's menus with group indexes, and
 * TMenuMerger fills a frame's menu bar by merging the frame's menus with those of the active MDI
 * child. TWindowMenu lists the visible children, tool buttons are bound to actions, hints can be
 * suppressed, and TDockPanel stores toolbar layout under a registry key. Frame builds a window
 * with a menu bar, an MDI area and four menus in groups 0 and 2. Children added through it get
 * their own main menus plus a context menu that must stay out of the merge.
 */
#include "platform/sys/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBars.h"
#include "support/TempProgramFolder.h"

#include <QHelpEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace
{

QStringList Captions(const QList<QAction*>& actions)
{
    // Separators appear as "-", so a caption list also shows where they fall.
    QStringList captions;
    for (const QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

QStringList Captions(const QList<QMenu*>& menus)
{
    QStringList captions;
    for (const QMenu* menu : menus)
        captions << menu->title();
    return captions;
}

// A frame whose main menu has the menus "File" (0), "Edit" (0), "Tools" (2) and "Help" (2), and an MDI area
// with children made on request.
struct Frame
{
    Frame()
    {
        auto* layout = new QVBoxLayout(&window);
        bar = new QMenuBar(&window);
        area = new QMdiArea(&window);
        layout->setMenuBar(bar);
        layout->addWidget(area);
        for (const auto& [caption, group] : {std::pair{"File", 0}, {"Edit", 0}, {"Tools", 2}, {"Help", 2}})
            AddMainMenu(&window, QString::fromLatin1(caption), QString::fromLatin1(caption), group);
        window.resize(600, 400);
    }

    // A child window titled `title` whose main menu has one menu per (caption, group index).
    QMdiSubWindow* AddChild(const QString& title, const QList<std::pair<QString, int>>& menus = {})
    {
        auto* child = new QWidget;
        child->setWindowTitle(title);
        for (const auto& [caption, group] : menus)
            AddMainMenu(child, caption, caption, group);
        // A context menu of the child is not a part of its main menu.
        new QMenu(QStringLiteral("Context"), child);
        QMdiSubWindow* sub = area->addSubWindow(child);
        sub->show();
        return sub;
    }

    void Show()
    {
        window.show();
        // The tests compare the bar only after switching children in an active frame, so Show
        // waits until activation has happened.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QStringList BarCaptions() const { return Captions(bar->actions()); }

    TApplication application;
    QWidget window;
    QMenuBar* bar;
    QMdiArea* area;
};

} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void aFormsMainMenuIsItsMenusWithAGroupIndex()
    {
        QWidget form;
        QMenu* file = AddMainMenu(&form, QStringLiteral("mnuFile"), QStringLiteral("File"), 0);
        new QMenu(QStringLiteral("Popup"), &form);
        QMenu* calls = AddMainMenu(&form, QStringLiteral("mnuCalls"), QStringLiteral("Calls"), 1);
        // Only menus added through AddMainMenu count, in the order they were added; the plain
        // "Popup" child menu does not, and a null form gives an empty list.
        QCOMPARE(FormMainMenu(&form), QList<QMenu*>({file, calls}));
        QCOMPARE(MenuGroupIndex(calls), 1);
        // The first argument becomes the object name and the second the caption.
        QCOMPARE(calls->objectName(), QString("mnuCalls"));
        QCOMPARE(FormMainMenu(nullptr), QList<QMenu*>());
    }

    void mergingByGroupIndex_data()
    {
        QTest::addColumn<QList<int>>("frame");
        QTest::addColumn<QList<int>>("child");
        QTest::addColumn<QStringList>("merged");
        // Frame menus are named F<group>, child menus C<group>.
        QTest::newRow("no child menu")
            << QList<int>{0, 0, 2, 2} << QList<int>{} << QStringList{"F0", "F0", "F2", "F2"};
        // As the rows show, child menus replace every frame menu with the same group index, and
        // otherwise sit after lower frame groups and before higher ones. For example, frame
        // 0,2,2,4 with child 2 gives F0, C2, F4, dropping both F2 menus.
        QTest::newRow("between the groups")
            << QList<int>{0, 0, 2, 2} << QList<int>{1} << QStringList{"F0", "F0", "C1", "F2", "F2"};
        QTest::newRow("after the last group")
            << QList<int>{0, 2} << QList<int>{5} << QStringList{"F0", "F2", "C5"};
        QTest::newRow("before the first group")
            << QList<int>{3, 4} << QList<int>{1, 1} << QStringList{"C1", "C1", "F3", "F4"};
        QTest::newRow("replacing the frame's group")
            << QList<int>{0, 2, 2, 4} << QList<int>{2} << QStringList{"F0", "C2", "F4"};
    }
    void mergingByGroupIndex()
    {
        QFETCH(QList<int>, frame);
        QFETCH(QList<int>, child);
        QFETCH(QStringList, merged);
        QWidget owner;
        // Both lists are made on one owner and passed straight to MergedMenus, so only their order
        // and group indexes decide the result.
        const auto menus = [&](const QList<int>& groups, const char* prefix)
        {
            QList<QMenu*> list;
            for (int group : groups)
                list << AddMainMenu(&owner, QString(),
                                    QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(group), group);
            return list;
        };
        QCOMPARE(Captions(TMenuMerger::MergedMenus(menus(frame, "F"), menus(child, "C"))), merged);
    }

    void theBarFollowsTheActiveChild()
    {
        Frame frame;
        TMenuMerger merger(frame.bar, &frame.window, frame.area);
        QCOMPARE(frame.BarCaptions(), QStringList({"File", "Edit", "Tools", "Help"}));
        QMdiSubWindow* calls = frame.AddChild(QStringLiteral("Calls"), {{QStringLiteral("Calls"), 1}});
        // The Customers child has no menus, so activating it leaves only the frame's.
        QMdiSubWindow* customers = frame.AddChild(QStringLiteral("Customers"));
        frame.Show();
        frame.area->setActiveSubWindow(calls);
        QCOMPARE(frame.BarCaptions(), QStringList({"File", "Edit", "Calls", "Tools", "Help"}));
        // MergedForm is the widget inside the sub-window, not the QMdiSubWindow itself.
        QCOMPARE(merger.MergedForm(), calls->widget());
        frame.area->setActiveSubWindow(customers);
        QCOMPARE(frame.BarCaptions(), QStringList({"File", "Edit", "Tools", "Help"}));
        frame.area->setActiveSubWindow(calls);
        // Another window taking the focus leaves the active child's menu where it is.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(frame.BarCaptions(), QStringList({"File", "Edit", "Calls", "Tools", "Help"}));
        // Closing the child takes its menu out.
        delete calls;
        QCOMPARE(frame.BarCaptions().contains("Calls"), false);
    }

    void theWindowMenuListsTheChildren()
    {
        Frame frame;
        // The frame's last main menu, "Help", serves as the window menu here; its own two entries
        // stay ahead of the window list.
        QMenu* menu = FormMainMenu(&frame.window).last();
        menu->addAction(QStringLiteral("Cascade"));
        menu->addSeparator();
        TWindowMenu windowMenu(menu, frame.area);
        QMdiSubWindow* calls = frame.AddChild(QStringLiteral("Calls"));
        QMdiSubWindow* hidden = frame.AddChild(QStringLiteral("Hidden"));
        QMdiSubWindow* items = frame.AddChild(QStringLiteral("Items & Parts"));
        // A hidden child is left out and the numbering stays consecutive, so "Items & Parts" is
        // &2, not &3.
        hidden->hide();
        frame.Show();
        frame.area->setActiveSubWindow(items);
        // The window list is filled when the menu is about to show, so the signal is emitted by
        // hand.
        emit menu->aboutToShow();
        // Each item gets a number accelerator, and the & in a title is doubled so it shows
        // literally instead of marking an accelerator.
        QCOMPARE(Captions(menu->actions()), QStringList({"Cascade", "-", "&1 Calls", "&2 Items && Parts"}));
        const QList<QAction*> items1 = windowMenu.WindowItems();
        QCOMPARE(items1.size(), 2);
        QVERIFY(!items1[0]->isChecked());
        QVERIFY(items1[1]->isChecked());
        // Choosing an item brings its window to the front.
        items1[0]->trigger();
        QCOMPARE(frame.area->currentSubWindow(), calls);
        const QList<QAction*> items2 = windowMenu.WindowItems();
        QVERIFY(items2[0]->isChecked());
        QVERIFY(!items2[1]->isChecked());
        // Triggering an item changes only the checks; the menu still has its two own entries and
        // two window items.
        QCOMPARE(Captions(menu->actions()).size(), 4);
    }

    void toolbarButtons()
    {
        QToolBar bar;
        QAction action(QStringLiteral("Print"));
        action.setToolTip(QStringLiteral("Print the selection"));
        QPixmap red(32, 32);
        red.fill(Qt::red);
        QPixmap blue(32, 32);
        blue.fill(Qt::blue);
        action.setIcon(QIcon(blue));
        // The arguments are the action, an object name, a square size, an icon that overrides the
        // action's, and a visibility flag; without an icon, the button shows the action's blue
        // one.
        QToolButton* button = AddToolButton(&bar, &action, QStringLiteral("btnPrint"), 34, QIcon(red));
        QToolButton* small = AddToolButton(&bar, &action, QStringLiteral("btnSmall"), 32);
        QToolButton* hidden = AddToolButton(&bar, &action, QStringLiteral("btnHidden"), 34, QIcon(), false);
        bar.show();
        QCOMPARE(button->objectName(), QString("btnPrint"));
        QCOMPARE(button->size(), QSize(34, 34));
        QCOMPARE(small->size(), QSize(32, 32));
        QCOMPARE(button->defaultAction(), &action);
        // Each icon's colour is read from the centre pixel of a 16-pixel rendering.
        const auto colour = [](QToolButton* b) { return b->icon().pixmap(16).toImage().pixelColor(8, 8); };
        QCOMPARE(colour(button), QColor(Qt::red));
        QCOMPARE(colour(small), QColor(Qt::blue));
        // A change of the action leaves the button's own glyph.
        action.setEnabled(false);
        action.setText(QStringLiteral("Print it"));
        QCOMPARE(colour(button), QColor(Qt::red));
        // The button follows the action's enabled state, while the hidden button stays hidden and
        // the action itself stays visible.
        QVERIFY(!button->isEnabled());
        QVERIFY(hidden->isHidden());
        QVERIFY(action.isVisible());
    }

    void aButtonWithoutItsHint()
    {
        QToolButton button;
        button.setToolTip(QStringLiteral("Print the selection"));
        QVERIFY(ShowsHint(&button));
        SetShowHint(&button, false);
        // The repeated false changes nothing further, and one call with true below brings the hint
        // back.
        SetShowHint(&button, false);
        QVERIFY(!ShowsHint(&button));
        QHelpEvent hidden(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QVERIFY(QCoreApplication::sendEvent(&button, &hidden));
        SetShowHint(&button, true);
        QVERIFY(ShowsHint(&button));
    }

    void theDockKeepsItsLayout()
    {
        TempProgramFolder folder;
        const QString key = QStringLiteral("Software\\Tarnquist\\Test\\GUI\\DockTop");
        // QMainWindow matches saved toolbar state by object name, so build gives each bar one and
        // runs identically for both windows.
        const auto build = [&](QMainWindow& window, std::unique_ptr<TDockPanel>& dock)
        {
            dock = std::make_unique<TDockPanel>(&window, Qt::TopToolBarArea, QStringLiteral("cmpDockTop"));
            for (const char* name : {"tlbFirst", "tlbSecond"})
            {
                auto* bar = new QToolBar(QString::fromLatin1(name), &window);
                bar->setObjectName(QString::fromLatin1(name));
                bar->addAction(QString::fromLatin1(name));
                dock->AddToolBar(bar);
            }
            dock->SetLayoutKey(key);
            return dock->ToolBars();
        };
        {
            QMainWindow window;
            std::unique_ptr<TDockPanel> dock;
            const QList<QToolBar*> bars = build(window, dock);
            // With nothing stored yet, LoadLayout reports false, and the bars are held to the top
            // area.
            QVERIFY(!dock->LoadLayout());
            QCOMPARE(bars[0]->allowedAreas(), Qt::TopToolBarArea);
            window.insertToolBarBreak(bars[1]);
            bars[0]->hide();
        }
        // By now the first window and its dock are gone, and the State value read next shows the
        // layout with its break and hidden bar was stored.
        TRegistry reg;
        QVERIFY(reg.OpenKey(key, false));
        QVERIFY(!reg.ReadBinaryData(QStringLiteral("State")).isEmpty());
        QMainWindow window;
        std::unique_ptr<TDockPanel> dock;
        const QList<QToolBar*> bars = build(window, dock);
        // A fresh window has no break until LoadLayout applies the stored state.
        QVERIFY(!window.toolBarBreak(bars[1]));
        QVERIFY(dock->LoadLayout());
        QVERIFY(window.toolBarBreak(bars[1]));
        QVERIFY(bars[0]->isHidden());
        QCOMPARE(window.toolBarArea(bars[1]), Qt::TopToolBarArea);
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
