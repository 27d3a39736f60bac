/*
 * Qt Test suite for the actions layer. It checks how a TAction splits its hint, takes its icon
 * from its list's images, runs its update handler before its execute handler, and handles check
 * marks, idle updates, menu updates and shortcuts. It also checks edit actions acting on the
 * focused editor and window actions that tile, cascade, minimise and arrange MDI children. Frame
 * builds the shared window fixture used by most slots. Each slot that has a matching _data slot
 * runs once per row, and QFETCH reads that row's columns by name. The clipboard and keyboard focus
 * are application-wide, so several slots set them before they assert.
 */
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "support/ScriptedDialogs.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <optional>

namespace
{

// A window with an MDI area whose one child holds a line edit, a text edit and a button.
struct Frame
{
    // The child widget is created without a parent because addSubWindow reparents it into a new
    // QMdiSubWindow.
    Frame()
    {
        auto* layout = new QVBoxLayout(&window);
        area = new QMdiArea(&window);
        layout->addWidget(area);
        auto* child = new QWidget;
        auto* childLayout = new QVBoxLayout(child);
        edit = new QLineEdit(child);
        memo = new QPlainTextEdit(child);
        button = new QPushButton(QStringLiteral("Button"), child);
        childLayout->addWidget(edit);
        childLayout->addWidget(memo);
        childLayout->addWidget(button);
        // Showing the subwindow here means it becomes visible as soon as the frame window is
        // shown.
        area->addSubWindow(child)->show();
        window.resize(600, 400);
        // The list is created last and tied to the window, so every action added through Add
        // belongs to this window.
        actions = std::make_unique<TActionList>(&window);
    }

    // Shows the window, active, with the focus on `focus`.
    void Show(QWidget* focus)
    {
        // Slots that press keys wait for the window to become active first, because key events and
        // shortcuts reach only the active window.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
        // Focus changes can arrive asynchronously from the window system, so this polls until the
        // focus lands rather than checking once. A failing QVERIFY or QTRY_COMPARE returns only
        // from Show, not from the calling slot.
        QTRY_COMPARE(QApplication::focusWidget(), focus);
    }

    // Uses the same string as the caption and as the list name. The default empty key sequence
    // means the action has no shortcut.
    TAction* Add(const QString& name, const QKeySequence& key = QKeySequence())
    {
        TAction* action = actions->Add(new TAction(name, &window), name);
        action->SetShortCut(key);
        return action;
    }

    // Members are destroyed in reverse order of declaration. The application therefore outlives
    // the window and its widgets, and the action list goes first.
    TApplication application;
    QWidget window;
    QMdiArea* area;
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QPushButton* button;
    // Held by unique_ptr so the list is destroyed before the window it was built on.
    std::unique_ptr<TActionList> actions;
};

} // namespace

// Private slots run as test functions in declaration order, and a slot named X_data feeds rows to
// X.
class TestActions : public QObject
{
    Q_OBJECT

private slots:
    void theHintsShortPartIsTheTooltip_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("tooltip");
        // The text before "|" becomes the tooltip. With no bar, as in the second row, the whole
        // hint is used, and a trailing bar leaves an empty long part.
        QTest::newRow("short and long") << "Cut|Cuts the selection and puts it on the Clipboard"
                                        << "Cut";
        QTest::newRow("short only") << "Add a new Call"
                                    << "Add a new Call";
        QTest::newRow("empty long part") << "Paste|"
                                         << "Paste";
    }
    void theHintsShortPartIsTheTooltip()
    {
        QFETCH(QString, hint);
        QFETCH(QString, tooltip);
        TAction action(QStringLiteral("Caption"), nullptr);
        action.SetHint(hint);
        // Hint() returns the string exactly as it was given, bar included.
        QCOMPARE(action.Hint(), hint);
        QCOMPARE(action.toolTip(), tooltip);
        // Nothing reaches the status bar.
        QCOMPARE(action.statusTip(), QString());
    }

    void theImageComesFromTheListsImages()
    {
        QWidget owner;
        TActionList list(&owner);
        TImageList images;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // Index 0 holds an empty icon and index 1 holds a solid red one, so index 1 is the only
        // index that gives a visible image.
        images.Add(QIcon());
        images.Add(QIcon(red));
        TAction* action = list.Add(new TAction(QStringLiteral("A"), &owner), QStringLiteral("actA"));
        action->SetImageIndex(1);
        // The index alone shows nothing while the list has no images.
        QVERIFY(action->icon().isNull());
        list.SetImages(&images);
        // Attaching the images updates an action that already has an index. The centre pixel of
        // the 16-pixel pixmap is checked for red.
        QCOMPARE(action->icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
        action->SetImageIndex(7);
        // Only indexes 0 and 1 exist, so index 7 falls outside the list and gives a null icon.
        QVERIFY(action->icon().isNull());
        QCOMPARE(list.Find(QStringLiteral("actA")), action);
        // Adding an action to the list also adds it to the list owner's widget actions, which is
        // what lets its shortcut work in that window.
        QVERIFY(owner.actions().contains(action));
    }

    void executeUpdatesFirstAndRunsOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabledByUpdate");
        QTest::addColumn<bool>("hasHandler");
        QTest::addColumn<bool>("ran");
        QTest::newRow("enabled") << true << true << true;
        QTest::newRow("disabled by its update") << false << true << false;
        // The handler runs only when both the update leaves the action enabled and an OnExecute is
        // set.
        QTest::newRow("enabled without a handler") << true << false << false;
    }
    void executeUpdatesFirstAndRunsOnlyWhenEnabled()
    {
        QFETCH(bool, enabledByUpdate);
        QFETCH(bool, hasHandler);
        QFETCH(bool, ran);
        TAction action(QStringLiteral("A"), nullptr);
        // The state it had before says nothing: the update decides.
        action.SetEnabled(!enabledByUpdate);
        QStringList calls;
        action.OnUpdate = [&](TAction* sender)
        {
            calls << "update";
            sender->SetEnabled(enabledByUpdate);
        };
        if (hasHandler)
            action.OnExecute = [&](TAction* sender)
            {
                QCOMPARE(sender, &action);
                calls << "execute";
            };
        // Execute returns whether the execute handler actually ran.
        QCOMPARE(action.Execute(), ran);
        // The update is always recorded first, including in the rows where nothing then runs.
        QCOMPARE(calls, ran ? QStringList({"update", "execute"}) : QStringList({"update"}));
    }

    void aChoiceFromAMenuRunsTheActionAsExecuteDoes()
    {
        TAction action(QStringLiteral("A"), nullptr);
        int runs = 0;
        bool enabled = true;
        action.OnUpdate = [&](TAction* sender) { sender->SetEnabled(enabled); };
        action.OnExecute = [&](TAction*) { ++runs; };
        // QAction::trigger, which is what a menu choice calls, goes through the same
        // update-then-execute path as Execute.
        action.trigger();
        QCOMPARE(runs, 1);
        // The state was stale: the update before running finds it disabled now.
        enabled = false;
        action.trigger();
        QCOMPARE(runs, 1);
        // The disabled state set by the update stays on the action after the aborted run.
        QVERIFY(!action.isEnabled());
    }

    void theCheckMark_data()
    {
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("byTrigger");
        QTest::addColumn<bool>("seenByHandler");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("auto-check turns it over, by Execute") << true << true << false << false << true;
        QTest::newRow("auto-check turns it over, by a menu") << true << false << true << true << true;
        QTest::newRow("checked without auto-check stays") << false << true << true << true << true;
        // The rows expect the flip to happen before OnExecute, so the handler sees the new state.
        // They also expect a checkable action triggered from a menu to flip only once. A mark is
        // checkable only when auto-check is on or it is already checked.
        QTest::newRow("unchecked without auto-check shows no mark")
            << false << false << true << false << false;
    }
    void theCheckMark()
    {
        QFETCH(bool, autoCheck);
        QFETCH(bool, checked);
        QFETCH(bool, byTrigger);
        QFETCH(bool, seenByHandler);
        QFETCH(bool, checkable);
        TAction action(QStringLiteral("A"), nullptr);
        action.SetAutoCheck(autoCheck);
        action.SetChecked(checked);
        // Checkability follows from SetAutoCheck and SetChecked alone; nothing here calls
        // setCheckable.
        QCOMPARE(action.isCheckable(), checkable);
        std::optional<bool> seen;
        action.OnExecute = [&](TAction* sender) { seen = sender->Checked(); };
        if (byTrigger)
            action.trigger();
        else
            action.Execute();
        QVERIFY(seen.has_value());
        QCOMPARE(*seen, seenByHandler);
        // Checked() and QAction's isChecked() must agree after the run.
        QCOMPARE(action.Checked(), seenByHandler);
        QCOMPARE(action.isChecked(), seenByHandler);
    }

    void theIdlePassUpdatesTheActionsOfShownWindows()
    {
        Frame frame;
        int updates = 0;
        TAction* action = frame.Add(QStringLiteral("A"));
        action->OnUpdate = [&](TAction*) { ++updates; };
        // ActionsUpdate is emitted by hand in place of an idle pass. While the window is hidden,
        // its actions get no update.
        emit frame.application.ActionsUpdate();
        QCOMPARE(updates, 0);
        frame.window.show();
        emit frame.application.ActionsUpdate();
        // After the window is shown, one emit gives exactly one update.
        QCOMPARE(updates, 1);
    }

    void aMenuUpdatesItsActionsBeforeItOpens()
    {
        QMenu menu;
        QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
        TAction top(QStringLiteral("Top"), nullptr);
        TAction nested(QStringLiteral("Nested"), nullptr);
        menu.addAction(&top);
        sub->addAction(&nested);
        QStringList updated;
        top.OnUpdate = [&](TAction*) { updated << "top"; };
        nested.OnUpdate = [&](TAction*) { updated << "nested"; };
        // Hooks the menu so that opening it updates its actions. Each submenu updates its own
        // actions only when that submenu opens.
        TAction::UpdateBeforeShow(&menu);
        // Emitting aboutToShow stands in for opening the menu, so no popup appears on screen.
        emit menu.aboutToShow();
        QCOMPARE(updated, QStringList({"top"}));
        emit sub->aboutToShow();
        QCOMPARE(updated, QStringList({"top", "nested"}));
    }

    void shortcutsWinOverTheFocusedEdit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << true;
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << true;
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << true;
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << true;
        QTest::newRow("Ctrl+E, disabled") << int(Qt::Key_E) << false;
        // The disabled rows use keys that also appear in the enabled rows. This shows that the
        // update, not the key itself, decides whether the action runs.
        QTest::newRow("Ctrl+D, disabled") << int(Qt::Key_D) << false;
    }
    void shortcutsWinOverTheFocusedEdit()
    {
        QFETCH(int, key);
        QFETCH(bool, enabled);
        Frame frame;
        // The shortcut is Ctrl plus the row's key, registered on the frame window through its
        // action list.
        TAction* action = frame.Add(QStringLiteral("A"), QKeySequence(Qt::CTRL | Qt::Key(key)));
        int runs = 0;
        bool inShortCut = false;
        action->OnUpdate = [&](TAction* sender) { sender->SetEnabled(enabled); };
        action->OnExecute = [&](TAction* sender)
        {
            ++runs;
            inShortCut = sender->InShortCut();
        };
        frame.Show(frame.edit);
        frame.edit->setText(QStringLiteral("abcdef"));
        // Known text with the cursor at 2 makes any handling of the key by the edit itself visible
        // as changed text or a moved cursor.
        frame.edit->setCursorPosition(2);
        QTest::keyClick(frame.edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(runs, enabled ? 1 : 0);
        // InShortCut is true inside the handler when a shortcut started the run. In the disabled
        // rows the handler never runs, so the flag stays false.
        QCOMPARE(inShortCut, enabled);
        // Once the run is over, InShortCut is false again.
        QVERIFY(!action->InShortCut());
        if (enabled)
        {
            // The edit never saw the key.
            QCOMPARE(frame.edit->text(), QString("abcdef"));
            QCOMPARE(frame.edit->cursorPosition(), 2);
        }
    }

    void aStaleStateDoesNotStopAShortcut()
    {
        Frame frame;
        TAction* action = frame.Add(QStringLiteral("A"), QKeySequence(Qt::CTRL | Qt::Key_E));
        int runs = 0;
        // The action starts disabled, but its update enables it. The shortcut must still fire,
        // because the update runs before the state is checked.
        action->SetEnabled(false);
        action->OnUpdate = [](TAction* sender) { sender->SetEnabled(true); };
        action->OnExecute = [&](TAction*) { ++runs; };
        // Focus is on the button, so no edit is involved.
        frame.Show(frame.button);
        QTest::keyClick(frame.button, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(runs, 1);
    }

    void anotherWindowDoesNotReachTheShortcut()
    {
        Frame frame;
        TAction* action = frame.Add(QStringLiteral("A"), QKeySequence(Qt::CTRL | Qt::Key_E));
        int runs = 0;
        action->OnExecute = [&](TAction*) { ++runs; };
        // The frame window is shown but not active. A separate top-level window takes activation
        // and focus.
        frame.window.show();
        QWidget dialog;
        auto* edit = new QLineEdit(&dialog);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
        // The frame's shortcut does not fire from another window.
        QCOMPARE(runs, 0);
    }

    void editActionsWorkOnTheFocusedEdit_data()
    {
        QTest::addColumn<bool>("memo");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboardAfter");
        // Every row starts with "Hello world" and "world" selected.
        for (bool memo : {false, true})
        {
            // Every case runs once against the line edit and once against the plain text edit.
            const char* edit = memo ? "text edit" : "line edit";
            QTest::addRow("%s: cut", edit)
                << memo << int(TEditAction::Cut) << false << "x" << true << "Hello "
                << "world";
            QTest::addRow("%s: copy", edit)
                << memo << int(TEditAction::Copy) << false << "x" << true << "Hello world"
                << "world";
            QTest::addRow("%s: paste", edit)
                << memo << int(TEditAction::Paste) << false << "there" << true << "Hello there"
                << "there";
            QTest::addRow("%s: paste, empty clipboard", edit)
                << memo << int(TEditAction::Paste) << false << "" << false << "Hello world"
                << "";
            QTest::addRow("%s: delete", edit)
                << memo << int(TEditAction::Delete) << false << "x" << true << "Hello "
                << "x";
            QTest::addRow("%s: cut, read-only", edit)
                << memo << int(TEditAction::Cut) << true << "x" << false << "Hello world"
                << "x";
            QTest::addRow("%s: copy, read-only", edit)
                << memo << int(TEditAction::Copy) << true << "x" << true << "Hello world"
                << "world";
            QTest::addRow("%s: paste, read-only", edit)
                << memo << int(TEditAction::Paste) << true << "there" << false << "Hello world"
                << "there";
        }
    }
    void editActionsWorkOnTheFocusedEdit()
    {
        QFETCH(bool, memo);
        QFETCH(int, kind);
        QFETCH(bool, readOnly);
        QFETCH(QString, clipboard);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QFETCH(QString, clipboardAfter);
        Frame frame;
        // The list returns the action as TAction, so it is cast back to reach the TEditAction
        // members.
        auto* action = static_cast<TEditAction*>(frame.actions->Add(
            new TEditAction(QStringLiteral("Edit"), &frame.window, TEditAction::Kind(kind)), "actEdit"));
        QGuiApplication::clipboard()->setText(clipboard);
        if (clipboard.isEmpty())
            QGuiApplication::clipboard()->clear();
        // The cast gives both branches of the conditional the common type QWidget*.
        QWidget* target = memo ? static_cast<QWidget*>(frame.memo) : frame.edit;
        frame.Show(target);
        const auto contents = [&] { return memo ? frame.memo->toPlainText() : frame.edit->text(); };
        if (memo)
        {
            frame.memo->setPlainText(QStringLiteral("Hello world"));
            QTextCursor cursor = frame.memo->textCursor();
            cursor.setPosition(6);
            // The anchor stays at 6 and the position moves to 11, which selects "world" as in the
            // line edit branch.
            cursor.setPosition(11, QTextCursor::KeepAnchor);
            frame.memo->setTextCursor(cursor);
            frame.memo->setReadOnly(readOnly);
        }
        else
        {
            frame.edit->setText(QStringLiteral("Hello world"));
            frame.edit->setSelection(6, 5);
            frame.edit->setReadOnly(readOnly);
        }
        // Target() is expected to return the edit that has focus, which is the widget the action
        // works on.
        QCOMPARE(TEditAction::Target(), target);
        // Execute updates first. A disabled result means nothing ran, so the text and clipboard
        // stay unchanged.
        QCOMPARE(action->Execute(), enabled);
        QCOMPARE(action->isEnabled(), enabled);
        QCOMPARE(contents(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    }

    void editActionsAreDisabledWithoutAFocusedEdit_data()
    {
        QTest::addColumn<int>("kind");
        // Covers every kind whose value lies from Cut to Delete.
        for (int kind = TEditAction::Cut; kind <= TEditAction::Delete; ++kind)
            QTest::addRow("kind %d", kind) << kind;
    }
    void editActionsAreDisabledWithoutAFocusedEdit()
    {
        QFETCH(int, kind);
        Frame frame;
        QGuiApplication::clipboard()->setText(QStringLiteral("text"));
        frame.edit->setText(QStringLiteral("Hello"));
        // The line edit has text and a full selection, so only the lack of focus can leave the
        // action disabled.
        frame.edit->selectAll();
        TEditAction action(QStringLiteral("Edit"), &frame.window, TEditAction::Kind(kind));
        // With the button focused, no edit is the target.
        frame.Show(frame.button);
        QCOMPARE(TEditAction::Target(), nullptr);
        QVERIFY(!action.Execute());
        QVERIFY(!action.isEnabled());
        QCOMPARE(frame.edit->text(), QString("Hello"));
    }

    void selectAllAndUndo()
    {
        Frame frame;
        TEditAction selectAll(QStringLiteral("Select All"), &frame.window, TEditAction::SelectAll);
        TEditAction undo(QStringLiteral("Undo"), &frame.window, TEditAction::Undo);
        frame.Show(frame.edit);
        selectAll.Update();
        undo.Update();
        // Just after focusing an empty edit there is nothing to select or undo, so both actions
        // are disabled.
        QVERIFY(!selectAll.isEnabled());
        QVERIFY(!undo.isEnabled());
        QTest::keyClicks(frame.edit, QStringLiteral("abc"));
        // Typing "abc" gives SelectAll something to select.
        QVERIFY(selectAll.Execute());
        QCOMPARE(frame.edit->selectedText(), QString("abc"));
        QVERIFY(undo.Execute());
        // A single Undo removes all three typed characters.
        QCOMPARE(frame.edit->text(), QString());
    }

    void windowActionsNeedChildWindows()
    {
        Frame frame;
        TWindowAction cascade(QStringLiteral("Cascade"), &frame.window, TWindowAction::Cascade, frame.area);
        // The action is disabled until its first Update.
        QVERIFY(!cascade.isEnabled());
        cascade.Update();
        // With the frame's one child present, the update enables it.
        QVERIFY(cascade.isEnabled());
        delete frame.area->subWindowList().first();
        // With no children left, Execute's update disables the action and nothing runs.
        QVERIFY(!cascade.Execute());
        QVERIFY(!cascade.isEnabled());
    }

    void windowActionsArrangeTheChildren_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("tile horizontally") << int(TWindowAction::TileHorizontal);
        QTest::newRow("tile vertically") << int(TWindowAction::TileVertical);
        QTest::newRow("minimise all") << int(TWindowAction::MinimizeAll);
    }
    void windowActionsArrangeTheChildren()
    {
        QFETCH(int, kind);
        Frame frame;
        for (int i = 0; i < 2; ++i)
            frame.area->addSubWindow(new QWidget)->show();
        const QList<QMdiSubWindow*> children = frame.area->subWindowList(QMdiArea::CreationOrder);
        // Maximising one child checks that tiling and minimising take it out of the maximised
        // state.
        children.first()->showMaximized();
        // Room for each tile at more than its smallest size.
        frame.window.resize(900, 800);
        frame.Show(frame.button);
        TWindowAction action(QStringLiteral("Window"), &frame.window, TWindowAction::Kind(kind), frame.area);
        QVERIFY(action.Execute());
        const QRect space = frame.area->viewport()->rect();
        for (int i = 0; i < children.size(); ++i)
        {
            QMdiSubWindow* child = children[i];
            switch (kind)
            {
            case TWindowAction::TileHorizontal:
                QVERIFY(!child->isMaximized());
                // The children become equal rows across the viewport, and integer division hands
                // out the remainder. For a height of 301, rows start at 0, 100 and 200, with
                // heights 100, 100 and 101.
                QCOMPARE(child->geometry(), QRect(0, space.height() * i / 3, space.width(),
                                                  space.height() * (i + 1) / 3 - space.height() * i / 3));
                break;
            case TWindowAction::TileVertical:
                QVERIFY(!child->isMaximized());
                // The same split across the width gives columns.
                QCOMPARE(child->geometry(),
                         QRect(space.width() * i / 3, 0, space.width() * (i + 1) / 3 - space.width() * i / 3,
                               space.height()));
                break;
            default:
                // The only remaining kind is MinimizeAll, so every child must end up minimised.
                QVERIFY(child->isMinimized());
            }
        }
    }

    // Tiles are never smaller than what the children need: where one line of them would be, they go in
    // several lines side by side, each child whole and none over another.
    void tilesTooSmallForTheChildrenGoInSeveralLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("tile horizontally, two lines") << int(TWindowAction::TileHorizontal) << 4;
        QTest::newRow("tile vertically, two lines") << int(TWindowAction::TileVertical) << 4;
        QTest::newRow("tile horizontally, an uneven last line") << int(TWindowAction::TileHorizontal) << 3;
        QTest::newRow("tile vertically, an uneven last line") << int(TWindowAction::TileVertical) << 3;
    }
    void tilesTooSmallForTheChildrenGoInSeveralLines()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        Frame frame;
        while (frame.area->subWindowList().size() < count)
        {
            auto* child = new QWidget;
            // Each child needs at least 300 by 250, which is more than a third of the area in
            // either direction.
            child->setMinimumSize(300, 250);
            frame.area->addSubWindow(child)->show();
        }
        // Room for two children along the area either way, not for three.
        frame.window.resize(760, 680);
        frame.Show(frame.button);
        TWindowAction action(QStringLiteral("Tile"), &frame.window, TWindowAction::Kind(kind), frame.area);
        QVERIFY(action.Execute());
        const QRect space = frame.area->viewport()->rect();
        const QList<QMdiSubWindow*> children = frame.area->subWindowList(QMdiArea::CreationOrder);
        for (int i = 0; i < children.size(); ++i)
        {
            const QRect place = children[i]->geometry();
            // Each placed child must lie inside the viewport, be at least its subwindow's minimum
            // size hint, and not overlap any earlier child.
            QVERIFY2(space.contains(place), qPrintable(QStringLiteral("child %1 beyond the area").arg(i)));
            QVERIFY(place.width() >= children[i]->minimumSizeHint().width());
            QVERIFY(place.height() >= children[i]->minimumSizeHint().height());
            for (int j = 0; j < i; ++j)
                QVERIFY2(!place.intersects(children[j]->geometry()),
                         qPrintable(QStringLiteral("children %1 and %2 overlap").arg(j).arg(i)));
        }
    }

    // Cascade stacks the children within the area, starting again from its top left where the stack would
    // leave it; the child the user was in stays in front.
    void cascadeKeepsTheStackInTheAreaAndTheActiveChildInFront_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("active");
        QTest::newRow("three, the first active") << 3 << 0;
        QTest::newRow("three, the middle one active") << 3 << 1;
        QTest::newRow("twelve, past the area's edges") << 12 << 4;
    }
    void cascadeKeepsTheStackInTheAreaAndTheActiveChildInFront()
    {
        QFETCH(int, count);
        QFETCH(int, active);
        Frame frame;
        while (frame.area->subWindowList().size() < count)
            frame.area->addSubWindow(new QWidget)->show();
        frame.Show(frame.button);
        const QList<QMdiSubWindow*> children = frame.area->subWindowList(QMdiArea::CreationOrder);
        // The active child is chosen before the cascade so that the cascade has to keep it in
        // front.
        frame.area->setActiveSubWindow(children[active]);
        TWindowAction cascade(QStringLiteral("Cascade"), &frame.window, TWindowAction::Cascade, frame.area);
        QVERIFY(cascade.Execute());
        // The last entry in stacking order is the topmost child.
        QCOMPARE(frame.area->subWindowList(QMdiArea::StackingOrder).last(), children[active]);
        const QRect space = frame.area->viewport()->rect();
        for (int i = 0; i < children.size(); ++i)
        {
            QVERIFY(!children[i]->isMaximized());
            QVERIFY2(space.contains(children[i]->geometry()),
                     qPrintable(QStringLiteral("child %1 beyond the area").arg(i)));
        }
        // Each title bar below and to the right of the one before, the active child's last, until the stack
        // starts again.
        QList<QMdiSubWindow*> stacked = children;
        // The expected stack is creation order with the active child moved to the end.
        stacked.move(active, count - 1);
        // Only the first steps are checked, up to four children, because a long stack starts again
        // from the top left, where the offsets reset.
        for (int i = 1; i < qMin(count, 4); ++i)
            QVERIFY(stacked[i]->y() > stacked[i - 1]->y() && stacked[i]->x() > stacked[i - 1]->x());
    }

    void arrangeLinesTheMinimisedChildrenUpAtTheBottom()
    {
        Frame frame;
        // With the Frame's own child, this gives two children.
        frame.area->addSubWindow(new QWidget)->show();
        frame.Show(frame.button);
        const QList<QMdiSubWindow*> children = frame.area->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow* child : children)
        {
            child->showMinimized();
            // Moving the minimised children away from the bottom edge makes Arrange relocate them.
            child->move(40, 40);
        }
        TWindowAction arrange(QStringLiteral("Arrange"), &frame.window, TWindowAction::Arrange, frame.area);
        QVERIFY(arrange.Execute());
        // QRect::bottom() is one less than the height, so adding 1 gives the viewport's height.
        const int bottom = frame.area->viewport()->rect().bottom() + 1;
        QCOMPARE(children[0]->pos(), QPoint(0, bottom - children[0]->height()));
        // The minimised children line up left to right along the bottom edge, in creation order.
        QCOMPARE(children[1]->pos(), QPoint(children[0]->width(), bottom - children[1]->height()));
    }
};

// QTEST_MAIN creates the application object and runs every test slot of TestActions.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
