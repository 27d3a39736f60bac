// The program driven by the keyboard alone: every control of every window is reached by Tab (or, for a pick
// button, by its key in its field), the keys of the windows do their commands, and no menu or dialog has
// two captions on one mnemonic.
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "exchange/FBackup.h"
#include "exchange/FRestore.h"
#include "platform/report/Preview.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/BrowseEdit.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/ToolPanels.h"
#include "records/FCallCommentEdtr.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "records/FCustomerEdtr.h"
#include "records/FCustomerList.h"
#include "records/FItemEditor.h"
#include "records/FItemList.h"
#include "records/FReprEditor.h"
#include "records/FServiceContractEdtr.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerEdtr.h"
#include "records/FWorkerList.h"
#include "records/Picklists.h"
#include "shell/FAbout.h"
#include "shell/FGospel.h"
#include "shell/FMain.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using Opener = std::function<void(MainWindowRun&)>;
// Lets an Opener be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Opener)

namespace
{

// A widget the user works with: it must be reachable from the keyboard.
bool IsControl(QWidget* widget, QWidget* window)
{
    // Only visible, enabled widgets of this top-level window count. Widgets of dialogs opened from
    // it belong to their own windows.
    if (!widget->isVisible() || !widget->isEnabled() || widget->window() != window)
        return false;
    // Only the list in front counts in the main window: the others stand behind it.
    for (QWidget* w = widget; w && w != window; w = w->parentWidget())
    {
        // Every widget inside an MDI subwindow other than the active one is skipped.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea()->activeSubWindow() != sub)
            return false;
    }
    QWidget* parent = widget->parentWidget();
    // The main window's toolbar buttons run what its menus run; a tab strip's scroll arrows and the tabs that
    // slide tool panels open are the mouse's way to what the keyboard reaches otherwise.
    if (qobject_cast<QToolBar*>(parent) && qobject_cast<TfrmMain*>(window))
        return false;
    if (qobject_cast<QTabBar*>(parent) || qobject_cast<TToolPanelTab*>(parent))
        return false;
    // QHeaderView derives from QAbstractItemView, so without this check the item-view test below
    // would count every grid header as a control.
    if (qobject_cast<QHeaderView*>(widget))
        return false;
    // Labels, frames and other passive widgets fall through to false. A tab strip counts as a
    // control even though the buttons inside it do not.
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QTextEdit*>(widget) || qobject_cast<TLinkLabel*>(widget) ||
           qobject_cast<QTabBar*>(widget);
}

// Falls back to the nearest named ancestor plus the class name. An unnamed QLineEdit inside a
// widget named "edtName" becomes "edtName/QLineEdit". The loop stops at the first named ancestor
// because `name` is then no longer empty.
QString NameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    for (const QWidget* w = widget->parentWidget(); name.isEmpty() && w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            name = w->objectName() + QStringLiteral("/") +
                   QString::fromLatin1(widget->metaObject()->className());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

// Presses Tab round the window from the focused control and gathers every control the focus reached.
void WalkTabChain(QWidget* window, QSet<QWidget*>& reached)
{
    // The walk needs a starting point in this window, because it ends when Tab returns there.
    QWidget* start = QApplication::focusWidget();
    QVERIFY2(start && start->window() == window, "the window has no focused control to start from");
    // The 300-step cap turns a chain that never returns to `start` into a failure instead of an
    // endless loop.
    for (int steps = 0; steps < 300; ++steps)
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The widget is recorded before Tab is pressed, so `start` itself counts as reached.
        reached.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            return;
    }
    QFAIL("Tab never came back to where it started");
}

// A control also counts as reached when the focus landed inside it, around it, or on its focus
// proxy. Composite fields hand their focus to an inner widget.
bool Reached(QWidget* control, const QSet<QWidget*>& reached)
{
    for (QWidget* focus : reached)
    {
        if (focus == control || control->isAncestorOf(focus) || focus->isAncestorOf(control) ||
            control->focusProxy() == focus)
            return true;
    }
    // A pick button is no Tab stop: its key in its field clicks it (a test below presses it).
    return HasPickKey(qobject_cast<QAbstractButton*>(control));
}

// The controls of `window` that Tab does not reach, on every page of its page controls.
QStringList Unreachable(QWidget* window)
{
    // Both sets accumulate over every page walked, so a control found on one page may be reached
    // on any pass.
    QSet<QWidget*> reached;
    QSet<QWidget*> controls;
    // Controls are collected each time the walk runs. A page that is not current is hidden, so its
    // controls are gathered only when it is shown.
    const auto walk = [&]
    {
        QCoreApplication::processEvents();
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (IsControl(widget, window))
                controls.insert(widget);
        WalkTabChain(window, reached);
    };
    walk();
    // The list of tab widgets is taken once at the start. A tab widget hidden at its turn is
    // skipped, together with its pages.
    for (QTabWidget* pages : window->findChildren<QTabWidget*>())
    {
        if (!pages->isVisible())
            continue;
        for (int page = 0; page < pages->count(); ++page)
        {
            // Hidden tabs are pages the user cannot open, so they are skipped.
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            // Putting the focus on the tab strip gives WalkTabChain its required start, on the
            // page just shown.
            pages->tabBar()->setFocus(Qt::TabFocusReason);
            walk();
        }
    }
    QStringList missing;
    // std::as_const keeps the range loop from detaching the set.
    for (QWidget* control : std::as_const(controls))
        if (!Reached(control, reached))
            missing << NameOf(control);
    // Sorting makes the failure message the same from run to run.
    missing.sort();
    return missing;
}

// Waits until the keyboard is in `form`, as it is once the user sees it.
void AwaitFocus(TForm& form)
{
    // QTRY_VERIFY processes events and retries until the focus arrives or its timeout ends.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &form);
}

// Runs `inside` while the next modal form is up; the form is then closed as by its close box.
void WhileModal(MainWindowRun& run, const std::function<void(TForm&)>& inside)
{
    // Scripts are taken in order, one for each modal form that opens. Several calls line up
    // scripts for nested forms in the order those forms open.
    run.program.dialogs.modalScripts.enqueue(inside);
}

void AddCustomer(const char* id, const char* name = "Ann")
{
    MainWindowRun::Insert("INSERT INTO Customer (CustomerID, FirstName) VALUES (:CustomerID, :FirstName)",
                          {id, name});
}

// A customer C1 and call 000001 for it, the smallest data that lets the calls list and the call
// editor open on a record.
void AddCall()
{
    AddCustomer("C1");
    MainWindowRun::Insert(
        "INSERT INTO Call (CallNr, CustomerID, Status) VALUES (:CallNr, :CustomerID, :Status)",
        {"000001", "C1", "New"});
}

// One call, its list in front and active.
void OnOneCall()
{
    AddCall();
    frmCallsList->BringToFront();
    // Waits, because the active list follows only once events have been processed.
    QTRY_COMPARE(g_pActiveDataList, frmCallsList);
}

// Opens the editor of the record the list stands on.
void EditFirst(TfrmDataList* list)
{
    list->BringToFront();
    QTRY_COMPARE(g_pActiveDataList, list);
    // Opens the editor through the list itself, as a double click or Enter does.
    list->EditCurrentRecord();
}

// The mnemonic letter of a caption, lower case; empty when it has none.
QString Mnemonic(const QString& caption)
{
    // Anything after a tab is a menu item's shortcut text, not part of the caption.
    // "&Save\tCtrl+S" gives "s".
    const QString text = caption.section(QLatin1Char('\t'), 0, 0);
    // `i + 1 < size` means a trailing '&' yields no letter.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // "&&" is a literal ampersand and is skipped. "A&&B" has no mnemonic, while "&&A&B" gives
        // "b".
        if (text.at(i + 1) == QLatin1Char('&'))
        {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return QString();
}

// A caption with no letters, such as "..." or one made only of digits, is not required to have a
// mnemonic.
bool HasLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Duplicate mnemonics and items without one, in `menu` and each of its submenus.
QStringList MenuFaults(const QMenu* menu, const QString& path)
{
    QStringList faults;
    // Maps each letter to the first caption that took it, so any later caption with that letter is
    // reported together with the first.
    QHash<QString, QString> taken;
    for (QAction* action : menu->actions())
    {
        // Separators and hidden items are skipped, because the user cannot reach them.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString caption = action->text();
        const QString letter = Mnemonic(caption);
        if (letter.isEmpty())
            faults << path + QStringLiteral(": no mnemonic on \"%1\"").arg(caption);
        else if (taken.contains(letter))
            faults << path + QStringLiteral(": \"%1\" and \"%2\" share &%3")
                                 .arg(taken.value(letter), caption, letter);
        else
            taken.insert(letter, caption);
        // A submenu is checked on its own, with its own letter table and its path extended by " >
        // caption", since its letters only work while it is open.
        if (action->menu())
            faults << MenuFaults(action->menu(), path + QStringLiteral(" > ") + caption);
    }
    return faults;
}

// Whether the widget shows in its form when its page is the current one.
bool ShownOnItsPage(const QWidget* widget, const QWidget* form)
{
    // A hidden widget whose parent is a QStackedWidget is treated as shown, because that is how
    // the pages of a tab widget that are not current are hidden. This lets a single pass check
    // every page without turning to it.
    for (const QWidget* w = widget; w && w != form; w = w->parentWidget())
    {
        if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// Duplicate mnemonics in one form, and buttons or check boxes with words but no mnemonic.
QStringList FormFaults(QWidget* form)
{
    QStringList faults;
    QHash<QString, QString> taken;
    const auto take = [&](const QString& caption)
    {
        const QString letter = Mnemonic(caption);
        if (letter.isEmpty())
            return;
        if (taken.contains(letter))
            faults << QStringLiteral("\"%1\" and \"%2\" share &%3").arg(taken.value(letter), caption, letter);
        else
            taken.insert(letter, caption);
    };
    for (QWidget* widget : form->findChildren<QWidget*>())
    {
        // Widgets belonging to other windows are left out, so a nested dialog's letters do not mix
        // with this form's.
        if (!ShownOnItsPage(widget, form) || widget->window() != form)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
        {
            // Only push buttons, tool buttons and check boxes must have a mnemonic when their text
            // has a letter. Every button's letter still goes into the table.
            const bool command = qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button) ||
                                 qobject_cast<QCheckBox*>(button);
            if (command && HasLetter(button->text()) && Mnemonic(button->text()).isEmpty())
                faults << QStringLiteral("no mnemonic on \"%1\"").arg(button->text());
            // Buttons, labels with a buddy, group box titles and visible tab texts all draw from
            // one letter table. A clash between any two of them is reported.
            take(button->text());
        }
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            take(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            take(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    take(tabs->tabText(i));
    }
    return faults;
}

// The captions of the context menu that `open` opens at the control with the keyboard; the menu is closed
// again. Empty when none opened.
QStringList ContextMenuCaptions(QWidget* control, const std::function<void()>& open)
{
    // The offscreen platform activates each popup it shows, and when a menu closed within milliseconds of
    // opening, that activation may land after it closed, leaving no window with the keyboard: the
    // control's window takes it back first, as a window manager would give it back.
    QWidget* window = control->window();
    // Activates the window again on every poll until it is the active one.
    const auto active = [window]
    {
        if (QApplication::activeWindow() != window)
            window->activateWindow();
        return QApplication::activeWindow() == window;
    };
    // When the window cannot become active, an empty list comes back, which the test treats as no
    // menu.
    if (!QTest::qWaitFor(active))
        return {};
    control->setFocus();
    QStringList captions;
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }))
        return {};
    // Polls every 10 ms for a popup, reads its captions and closes it. This works even when
    // opening the menu blocks in the popup's own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer,
                     [&]
                     {
                         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         if (!menu)
                             return;
                         closer.stop();
                         for (QAction* action : menu->actions())
                             captions << action->text();
                         menu->close();
                     });
    closer.start(10);
    open();
    // Gives the popup 50 ms to appear. If none does, `captions` stays empty and the timer goes
    // with the function.
    QTest::qWait(50);
    return captions;
}

// How many pixels of two pictures of one size differ plainly to the eye: by more than a third of the range
// from black to white.
int StrongDifferences(const QImage& one, const QImage& other)
{
    // Converting both images to RGB32 makes their pixels comparable whatever format the grab
    // produced.
    const QImage a = one.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    // Images of different sizes count as differing in every pixel.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 85)
                ++count;
    return count;
}

int Count(const QString& sql)
{
    return MainWindowRun::Count(sql);
}

QList<TfrmDataList*> Lists()
{
    // The order matches the row names in tabReachesEveryControlOfTheMainWindow_data: calls,
    // customers, workers, items, service contracts.
    return {frmCallsList, frmCustomerList, frmWorkerList, frmItemList, frmServiceContractList};
}

// Every dialog and editor, each opened as the user opens it.
void AddWindowRows()
{
    QTest::addColumn<Opener>("open");
    // The action is looked up only when the row runs inside the started program, not while the
    // data table is being built.
    const auto editor = [](TAction* (*action)())
    { return Opener([action](MainWindowRun&) { action()->Execute(); }); };
    QTest::newRow("new call") << editor([] { return frmMain->actNewCall; });
    QTest::newRow("call being edited") << Opener(
        [](MainWindowRun&)
        {
            AddCall();
            EditFirst(frmCallsList);
        });
    QTest::newRow("customer being edited") << Opener(
        [](MainWindowRun&)
        {
            AddCustomer("C1");
            EditFirst(frmCustomerList);
        });
    QTest::newRow("new item") << editor([] { return frmMain->actNewItem; });
    QTest::newRow("new service contract") << editor([] { return frmMain->actNewServiceContract; });
    QTest::newRow("new worker") << editor([] { return frmMain->actNewWorker; });
    QTest::newRow("representative") << Opener(
        [](MainWindowRun& run)
        {
            AddCustomer("C1");
            // The customer editor goes first; the representative editor opens from it.
            const auto walk = run.program.dialogs.modalScripts.takeLast();
            // This script opens the representative editor from within the customer editor.
            WhileModal(run, [](TForm& form) { static_cast<TfrmCustomerEdtr&>(form).actNewRepr->Execute(); });
            WhileModal(run, walk);
            EditFirst(frmCustomerList);
        });
    QTest::newRow("comment") << Opener(
        [](MainWindowRun& run)
        {
            AddCall();
            const auto walk = run.program.dialogs.modalScripts.takeLast();
            // Clicking the Add link opens the comment dialog, and the re-queued script runs there.
            WhileModal(run, [](TForm& form)
                       { QTest::mouseClick(static_cast<TfrmCallEdtr&>(form).lnkAdd, Qt::LeftButton); });
            WhileModal(run, walk);
            EditFirst(frmCallsList);
        });
    QTest::newRow("customer pick list") << Opener([](MainWindowRun&) { SelectCustomer(); });
    QTest::newRow("item pick list") << Opener([](MainWindowRun&) { SelectItem(); });
    QTest::newRow("worker pick list") << Opener([](MainWindowRun&) { SelectWorker(); });
    QTest::newRow("month picker") << Opener([](MainWindowRun&) { frmMonthPicker->Execute(); });
    QTest::newRow("priority picker") << Opener([](MainWindowRun&) { frmPriorityPicker->Execute(); });
    QTest::newRow("backup") << Opener([](MainWindowRun&) { frmMain->miDBBackupClick(); });
    QTest::newRow("restore") << Opener([](MainWindowRun&) { frmMain->miDBRestoreClick(); });
    QTest::newRow("about life") << Opener([](MainWindowRun&) { frmMain->actAboutLife->Execute(); });
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void tabReachesEveryControl_data() { AddWindowRows(); }
    void tabReachesEveryControl()
    {
        QFETCH(Opener, open);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The placeholder makes the test fail if the modal script never ran.
                QStringList missing{QStringLiteral("(the window never opened)")};
                WhileModal(run,
                           [&](TForm& form)
                           {
                               // WalkTabChain needs a focused control inside the form to start
                               // from.
                               QTRY_VERIFY(QApplication::focusWidget() &&
                                           QApplication::focusWidget()->window() == &form);
                               missing = Unreachable(&form);
                           });
                open(run);
                QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
            }));
    }

    void tabReachesEveryControlOfTheMainWindow_data()
    {
        QTest::addColumn<int>("list");
        const char* const names[] = {"calls", "customers", "workers", "items", "service contracts"};
        for (int i = 0; i < 5; ++i)
            QTest::newRow(names[i]) << i;
    }
    void tabReachesEveryControlOfTheMainWindow()
    {
        QFETCH(int, list);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                TfrmDataList* shown = Lists().at(list);
                shown->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, shown);
                // The walk starts in the navigation tree, so the chain runs through the whole main
                // window.
                frmMain->tvNavigation->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), frmMain->tvNavigation);
                const QStringList missing = Unreachable(frmMain);
                QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
            }));
    }

    void aDateTimeFieldIsOneTabStop()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QWidget* after = nullptr;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               auto& editor = static_cast<TfrmCallEdtr&>(form);
                               // Turns to page 1, where the start date field sits.
                               editor.pgcMain->setCurrentIndex(1);
                               editor.dteStartDate->setFocus();
                               QTRY_COMPARE(QApplication::focusWidget(), editor.dteStartDate);
                               // The arrows move between day, month, year and time; Tab leaves the field.
                               QTest::keyClick(editor.dteStartDate, Qt::Key_Right);
                               // One Tab must leave the field, even after Right has moved to
                               // another of its sections.
                               QTest::keyClick(editor.dteStartDate, Qt::Key_Tab);
                               after = QApplication::focusWidget();
                               // Compared with the widget FocusOf gives for the priority field,
                               // which is the next stop in the chain.
                               QCOMPARE(after, FocusOf(static_cast<QWidget*>(editor.cmpPriority)));
                           });
                frmMain->actNewCall->Execute();
                // A null `after` means the script never ran.
                QVERIFY(after);
            }));
    }

    // Each pick button's key in its field runs its picker; the tooltip says which key.
    void pickKeysRunThePicker_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("picker");
        const int alt = int(Qt::AltModifier);
        const Opener newCall([](MainWindowRun&) { frmMain->actNewCall->Execute(); });
        QTest::newRow("call serial, F4")
            << newCall << "edtItemSerialNr" << int(Qt::Key_F4) << 0 << "TfrmItemList";
        QTest::newRow("call customer, Alt+Down")
            << newCall << "edtCustomerID" << int(Qt::Key_Down) << alt << "TfrmCustomerList";
        QTest::newRow("call worker, F4")
            << newCall << "edtWorkerNr" << int(Qt::Key_F4) << 0 << "TfrmWorkerList";
        QTest::newRow("item owner, Alt+Down")
            << Opener([](MainWindowRun&) { frmMain->actNewItem->Execute(); }) << "edtOwner"
            << int(Qt::Key_Down) << alt << "TfrmCustomerList";
        const Opener newContract([](MainWindowRun&) { frmMain->actNewServiceContract->Execute(); });
        QTest::newRow("contract serial, F4")
            << newContract << "edtItemSerialNr" << int(Qt::Key_F4) << 0 << "TfrmItemList";
        QTest::newRow("contract customer, F4")
            << newContract << "edtCustomerID" << int(Qt::Key_F4) << 0 << "TfrmCustomerList";
        // The backup and restore pickers are file dialogs, not forms, so their rows name "folder"
        // or "file" instead of a form class.
        QTest::newRow("backup folder, F4") << Opener([](MainWindowRun&) { frmMain->miDBBackupClick(); })
                                           << "edtBackupPath" << int(Qt::Key_F4) << 0 << "folder";
        QTest::newRow("restore file, Alt+Down") << Opener([](MainWindowRun&) { frmMain->miDBRestoreClick(); })
                                                << "edtFileName" << int(Qt::Key_Down) << alt << "file";
    }
    void pickKeysRunThePicker()
    {
        QFETCH(Opener, open);
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, picker);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                QString tooltip;
                QString chosenText;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               auto* owner = form.findChild<QWidget*>(field);
                               QVERIFY2(owner, qPrintable(field));
                               auto* pages = form.findChild<QTabWidget*>();
                               // Turns pages until the field shows, because a key cannot reach a
                               // field on a hidden page.
                               for (int i = 0; pages && !owner->isVisible() && i < pages->count(); ++i)
                                   pages->setCurrentIndex(i);
                               QWidget* edit = FocusOf(owner);
                               edit->setFocus();
                               QTRY_COMPARE(QApplication::focusWidget(), edit);
                               tooltip = edit->toolTip();
                               // The name the file or folder dialog answers with, so a chosen path
                               // shows up in the field.
                               dialogs.fileNames.enqueue(QStringLiteral("/tmp/chosen/"));
                               QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                               if (auto* line = qobject_cast<QLineEdit*>(edit))
                                   chosenText = line->text();
                           });
                // The editor opens at index `before`, so the picker it runs is the form at `before
                // + 1`.
                const int before = int(dialogs.modalForms.size());
                open(run);
                // The tooltip is read from the field that has the keyboard, so it must name both
                // keys.
                QCOMPARE(tooltip, QStringLiteral("Pick from the list (F4 or Alt+Down)"));
                if (picker == "folder" || picker == "file")
                    QCOMPARE(chosenText, QStringLiteral("/tmp/chosen/"));
                else
                    QCOMPARE(dialogs.modalForms.mid(before + 1, 1), QStringList{picker});
            }));
    }

    // The pick list: Enter picks the current row (from the grid or the Search box), Escape cancels.
    void pickListAnswersEnterAndEscape_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("picked");
        QTest::newRow("Enter in the grid") << "grid" << int(Qt::Key_Return) << "C2";
        QTest::newRow("Enter in the Search box") << "search" << int(Qt::Key_Enter) << "C2";
        // Escape picks nothing: the pick list returns an empty ID and reports mrCancel.
        QTest::newRow("Escape") << "grid" << int(Qt::Key_Escape) << "";
    }
    void pickListAnswersEnterAndEscape()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, picked);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                AddCustomer("C1");
                // Only C2 is named "Bea", so typing "Bea" narrows the list to the row that Enter
                // must pick.
                AddCustomer("C2", "Bea");
                TModalResult answer = mrNone;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               auto& list = static_cast<TfrmDataList&>(form);
                               AwaitFocus(form);
                               TypeKeys(list.edtSearch->edit(), QStringLiteral("Bea"));
                               QWidget* target = focus == "grid" ? static_cast<QWidget*>(list.dbcGrid)
                                                                 : list.edtSearch->edit();
                               target->setFocus();
                               QTRY_COMPARE(QApplication::focusWidget(), target);
                               QTest::keyClick(target, Qt::Key(key));
                               // The result is read just after the key, while the form is still
                               // the one the script received.
                               answer = list.ModalResult();
                           });
                QCOMPARE(SelectCustomer(), picked);
                QCOMPARE(answer, picked.isEmpty() ? mrCancel : mrOk);
            }));
    }

    // The month and priority pickers take Enter as OK.
    void pickersAnswerEnterWithOk_data()
    {
        QTest::addColumn<Opener>("open");
        // Execute returns true when the picker is accepted with OK.
        QTest::newRow("month picker") << Opener([](MainWindowRun&) { QVERIFY(frmMonthPicker->Execute()); });
        QTest::newRow("priority picker")
            << Opener([](MainWindowRun&) { QVERIFY(frmPriorityPicker->Execute()); });
    }
    void pickersAnswerEnterWithOk()
    {
        QFETCH(Opener, open);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                TModalResult byEnter = mrNone;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               // The focus goes to the first tab stop that is not a button, so
                               // Enter arrives in the choice itself and must still give OK.
                               AwaitFocus(form);
                               // In the choice itself, not on a button.
                               for (QWidget* stop : TabStops(&form))
                                   if (!qobject_cast<QAbstractButton*>(stop))
                                   {
                                       stop->setFocus();
                                       break;
                                   }
                               QVERIFY(!qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                               byEnter = form.ModalResult();
                           });
                open(run);
                QCOMPARE(byEnter, mrOk);
            }));
    }

    // Escape leaves every editor and dialog as Cancel does: nothing is stored.
    void escapeCancels_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("countSql");
        const auto action = [](TAction* (*get)())
        { return Opener([get](MainWindowRun&) { get()->Execute(); }); };
        QTest::newRow("call editor") << action([] { return frmMain->actNewCall; })
                                     << "select count(*) from Call";
        QTest::newRow("customer editor")
            << action([] { return frmMain->actNewCustomer; }) << "select count(*) from Customer";
        QTest::newRow("item editor") << action([] { return frmMain->actNewItem; })
                                     << "select count(*) from Item";
        QTest::newRow("contract editor") << action([] { return frmMain->actNewServiceContract; })
                                         << "select count(*) from ServiceContract";
        QTest::newRow("worker editor")
            << action([] { return frmMain->actNewWorker; }) << "select count(*) from Worker";
        // Execute returns false when cancelled. The empty SQL makes count() return 0 both before
        // and after.
        QTest::newRow("month picker")
            << Opener([](MainWindowRun&) { QVERIFY(!frmMonthPicker->Execute()); }) << "";
        QTest::newRow("priority picker")
            << Opener([](MainWindowRun&) { QVERIFY(!frmPriorityPicker->Execute()); }) << "";
        QTest::newRow("backup") << Opener([](MainWindowRun&) { frmMain->miDBBackupClick(); }) << "";
        QTest::newRow("about life") << action([] { return frmMain->actAboutLife; }) << "";
    }
    void escapeCancels()
    {
        QFETCH(Opener, open);
        QFETCH(QString, countSql);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // With no table to check, both counts are 0 and the comparison always holds.
                const auto count = [&] { return countSql.isEmpty() ? 0 : Count(countSql); };
                const int before = count();
                TModalResult byEscape = mrNone;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               AwaitFocus(form);
                               // Escape goes to whichever control the form focused first.
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                               byEscape = form.ModalResult();
                           });
                open(run);
                QCOMPARE(byEscape, mrCancel);
                QCOMPARE(count(), before);
            }));
    }

    // Alt and its letter ticks a check box of an editor, as a click does, and puts the keyboard there.
    void checkBoxesTickByTheirLetter_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        const auto action = [](TAction* (*get)())
        { return Opener([get](MainWindowRun&) { get()->Execute(); }); };
        const Opener worker = action([] { return frmMain->actNewWorker; });
        const Opener call = action([] { return frmMain->actNewCall; });
        // Each key is the check box's letter. U appears twice, but in different editors, so the
        // two do not clash.
        QTest::newRow("Currently Employed") << worker << "chkEmployed" << int(Qt::Key_E);
        QTest::newRow("Use Passport Number") << worker << "chkUsePassport" << int(Qt::Key_U);
        QTest::newRow("Callout") << call << "cbxCallOut" << int(Qt::Key_U);
        QTest::newRow("Billed") << call << "chkBilled" << int(Qt::Key_B);
        QTest::newRow("Contract still valid?")
            << action([] { return frmMain->actNewServiceContract; }) << "chkValid" << int(Qt::Key_V);
        QTest::newRow("Same as physical")
            << action([] { return frmMain->actNewCustomer; }) << "chkSameAsPhy" << int(Qt::Key_S);
    }
    void checkBoxesTickByTheirLetter()
    {
        QFETCH(Opener, open);
        QFETCH(QString, box);
        QFETCH(int, key);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                bool seen = false;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               AwaitFocus(form);
                               auto* check = form.findChild<QCheckBox*>(box);
                               QVERIFY(check);
                               // The page that holds it shows, as the user turns to it.
                               for (QTabWidget* pages : form.findChildren<QTabWidget*>())
                                   for (int page = 0; page < pages->count(); ++page)
                                       if (pages->widget(page)->isAncestorOf(check))
                                           pages->setCurrentIndex(page);
                               // Remembers the state before the key, so the test works whether the
                               // box starts ticked or not.
                               const bool was = check->isChecked();
                               // The key is sent to the focused control, not to the box, as a
                               // user's keystroke would be.
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
                               // The button shows itself pressed for a moment first.
                               QTRY_COMPARE(check->isChecked(), !was);
                               // Besides ticking, the mnemonic must move the keyboard to the box.
                               QCOMPARE(QApplication::focusWidget(), check);
                               seen = true;
                           });
                open(run);
                QVERIFY(seen);
            }));
    }

    // Without a window manager nothing gives the keyboard back once a dialog closes; the program does, so
    // the main window's shortcuts work again at once.
    void theKeyboardComesBackAfterADialog()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                WhileModal(run,
                           [&](TForm& form)
                           {
                               AwaitFocus(form);
                               // Clears the active window before Escape closes the editor. Whether
                               // a window is active again afterwards then depends only on the
                               // program.
                               QApplication::setActiveWindow(nullptr);
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                           });
                frmMain->actNewWorker->Execute();
                // Waits until the program has made the main window active again.
                QTRY_COMPARE(QApplication::activeWindow(), frmMain->window());
                QTest::keyClick(frmMain->window(), Qt::Key_F, Qt::ControlModifier);
                // Ctrl+F moving the focus to the calls list's Search box shows that the main
                // window's shortcuts work again.
                QCOMPARE(QApplication::focusWidget(), frmCallsList->edtSearch->edit());
            }));
    }

    void aboutClosesOnEscapeEnterOrSpace_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aboutClosesOnEscapeEnterOrSpace()
    {
        QFETCH(int, key);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                bool closed = false;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               // The About box has no control to focus: the keys come to the box itself.
                               QTRY_VERIFY(form.isActiveWindow());
                               QTest::keyClick(&form, Qt::Key(key));
                               // Escape, Enter and Space must all end the box with mrCancel.
                               closed = form.ModalResult() == mrCancel;
                           });
                frmMain->actAbout->Execute();
                QVERIFY(closed);
            }));
    }

    // The main window's keys: each does its command from where the user stands.
    void mainWindowKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("outcome");
        const int ctrl = int(Qt::ControlModifier);
        const int shift = int(Qt::ShiftModifier);
        // Each outcome is "kind:detail". `section(':', 1)` keeps everything after the first colon,
        // so a question text could contain colons.
        QTest::newRow("Ctrl+F") << "grid" << int(Qt::Key_F) << ctrl << "focus:search";
        QTest::newRow("F6 from the tree") << "tree" << int(Qt::Key_F6) << 0 << "focus:search";
        QTest::newRow("F6 from the Search box") << "search" << int(Qt::Key_F6) << 0 << "focus:grid";
        QTest::newRow("F6 from the grid") << "grid" << int(Qt::Key_F6) << 0 << "focus:tree";
        QTest::newRow("Ctrl+Tab from the tree") << "tree" << int(Qt::Key_Tab) << ctrl << "focus:search";
        QTest::newRow("Ctrl+Tab from the grid") << "grid" << int(Qt::Key_Tab) << ctrl << "focus:tree";
        QTest::newRow("Shift+F6 from the tree") << "tree" << int(Qt::Key_F6) << shift << "focus:grid";
        // "tree:Customers" starts in the tree with the second top-level node selected.
        QTest::newRow("Enter on a tree node")
            << "tree:Customers" << int(Qt::Key_Return) << 0 << "list:customers";
        QTest::newRow("Space on a tree node")
            << "tree:Customers" << int(Qt::Key_Space) << 0 << "list:customers";
        QTest::newRow("Del in the grid")
            << "grid" << int(Qt::Key_Delete) << 0 << "asked:Delete the selected record?";
        // "asked:" has an empty detail: Del in the Search box must ask nothing.
        QTest::newRow("Del in the Search box") << "search" << int(Qt::Key_Delete) << 0 << "asked:";
        QTest::newRow("Ctrl+N") << "grid" << int(Qt::Key_N) << ctrl << "editor:TfrmCallEdtr";
        QTest::newRow("F5") << "grid" << int(Qt::Key_F5) << 0 << "refreshed";
        QTest::newRow("Ctrl+Q") << "search" << int(Qt::Key_Q) << ctrl << "ended";
    }
    void mainWindowKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                OnOneCall();
                // The grid is the default starting point. The "search" and "tree" rows replace it.
                QWidget* start = frmCallsList->dbcGrid;
                if (from == "search")
                    start = frmCallsList->edtSearch->edit();
                else if (from.startsWith("tree"))
                    start = frmMain->tvNavigation;
                if (from == "tree:Customers")
                    frmMain->tvNavigation->setCurrentItem(frmMain->tvNavigation->topLevelItem(1));
                start->setFocus();
                QTRY_COMPARE(QApplication::focusWidget(), start);
                // A row the list has not read yet: only a refresh shows it.
                dmlGlobals->ExecuteSQL("INSERT INTO Call (CallNr, CustomerID) VALUES ('000002', 'C1')");
                const int rows = dmlGlobals->sqlCall->RecordCount();
                // These counts are taken just before the key, so only what the key adds is
                // compared.
                const int asked = int(dialogs.shown.size());
                const int modals = int(dialogs.modalForms.size());
                QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                QCoreApplication::processEvents();
                const QString kind = outcome.section(':', 0, 0);
                const QString what = outcome.section(':', 1);
                if (kind == "focus")
                {
                    QWidget* expected = what == "tree" ? static_cast<QWidget*>(frmMain->tvNavigation)
                                        : what == "search"
                                            ? static_cast<QWidget*>(frmCallsList->edtSearch->edit())
                                            : frmCallsList->dbcGrid;
                    QTRY_COMPARE(QApplication::focusWidget(), expected);
                }
                else if (kind == "list")
                    QTRY_COMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(frmCustomerList));
                else if (kind == "asked")
                    QCOMPARE(dialogs.texts().mid(asked), what.isEmpty() ? QStringList() : QStringList{what});
                else if (kind == "editor")
                    QCOMPARE(dialogs.modalForms.mid(modals), QStringList{what});
                else if (kind == "refreshed")
                    QCOMPARE(dmlGlobals->sqlCall->RecordCount(), rows + 1);
                else if (kind == "ended")
                    QVERIFY(Application->Terminated());
            }));
    }

    // While an export runs no key runs a command of the main window, but a box the export's file dialog
    // asks (a file that already exists) answers to the letters of its buttons.
    void aBoxOfTheExportAnswersToItsLetters_data()
    {
        QTest::addColumn<int>("letter");
        QTest::addColumn<int>("answer");
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << int(QMessageBox::Yes);
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(QMessageBox::No);
    }
    void aBoxOfTheExportAnswersToItsLetters()
    {
        QFETCH(int, letter);
        QFETCH(int, answer);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                OnOneCall();
                dialogs.answers.enqueue(mrYes);
                // An empty name means the save dialog is cancelled, so the export ends without
                // writing anything once the box is answered.
                dialogs.fileNames.enqueue(QString());
                bool busy = false;
                int answered = -1;
                dialogs.onSaveDialog = [&]
                {
                    // Shows that the export is in its busy state while its file dialog is up.
                    busy = frmMain->Busy();
                    // Tried while busy. The empty list of modal forms at the end shows that Ctrl+E
                    // opened no editor.
                    QTest::keyClick(frmMain->window(), Qt::Key_E, Qt::ControlModifier);
                    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save As"),
                                    QStringLiteral("export.xml already exists.\nDo you want to replace it?"),
                                    QMessageBox::Yes | QMessageBox::No, frmMain->window());
                    // No is the default button, and -2 below matches neither answer, so a letter
                    // that pressed no button is seen as a failure.
                    box.setDefaultButton(QMessageBox::No);
                    QTimer typist;
                    QObject::connect(&typist, &QTimer::timeout, &box,
                                     [&]
                                     {
                                         if (!box.isVisible())
                                             return;
                                         // The letters are the shortcuts of the window that has the
                                         // keyboard.
                                         if (QApplication::activeWindow() != &box)
                                         {
                                             box.activateWindow();
                                             return;
                                         }
                                         typist.stop();
                                         QTest::keyClick(&box, Qt::Key(letter), Qt::AltModifier);
                                         // A button shows itself pressed for a moment, then clicks; a
                                         // letter that pressed none leaves the box up.
                                         const QList<QAbstractButton*> buttons = box.buttons();
                                         // If no button is down, the letter did nothing. done(-2)
                                         // then ends the box, so exec returns and the comparison
                                         // fails.
                                         if (std::none_of(buttons.begin(), buttons.end(),
                                                          [](const QAbstractButton* b)
                                                          { return b->isDown(); }))
                                             box.done(-2);
                                     });
                    typist.start(10);
                    // exec runs the box's own loop, in which the typist timer fires.
                    answered = box.exec();
                };
                frmMain->actExportToXML->trigger();
                QVERIFY(busy);
                QCOMPARE(answered, answer);
                QCOMPARE(dialogs.modalForms, QStringList());
            }));
    }

    // With every list minimised, a key that acts on the current list shows that list first, filling the
    // work area: the Search box the user types into, the record a question or an editor is about, are in
    // sight. The question is a real message box, answered No by Escape.
    void keysOnMinimisedListsShowTheListFirst_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << "search";
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "asked";
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "editor";
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << "preview";
    }
    void keysOnMinimisedListsShowTheListFirst()
    {
        QFETCH(int, key);
        QFETCH(QString, outcome);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                OnOneCall();
                // Minimising every list is the precondition, and Execute reports whether the
                // action ran.
                QVERIFY(frmMain->actMinimizeAll->Execute());
                // A click on the calls list's title makes it the current list and leaves it minimised.
                auto* calls = qobject_cast<QMdiSubWindow*>(frmCallsList->WindowWidget());
                QVERIFY(calls);
                // Making a minimised subwindow active keeps it minimised while it becomes the
                // current list.
                frmMain->mdiClient->setActiveSubWindow(calls);
                QTRY_COMPARE(g_pActiveDataList, frmCallsList);
                for (TfrmDataList* list : Lists())
                    QCOMPARE(list->WindowState(), wsMinimized);
                const auto listShown = []
                {
                    // Shown means maximised and the active subwindow. Both must already hold when
                    // a question or editor appears.
                    return frmCallsList->WindowState() == wsMaximized &&
                           frmMain->mdiClient->activeSubWindow() == frmCallsList->WindowWidget();
                };
                bool shownWhenAsked = false;
                // Real message boxes are used, with Escape queued to answer them. The onMessage
                // hook and the modal script record whether the list was in sight at that moment.
                dialogs.realMessageBoxes = true;
                dialogs.keysForBoxes.enqueue(Qt::Key_Escape);
                dialogs.onMessage = [&] { shownWhenAsked = listShown(); };
                WhileModal(run, [&](TForm&) { shownWhenAsked = listShown(); });
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : frmMain->window(), Qt::Key(key), Qt::ControlModifier);
                QCoreApplication::processEvents();
                QVERIFY(listShown());
                if (outcome == "search")
                    QTRY_COMPARE(QApplication::focusWidget(), frmCallsList->edtSearch->edit());
                else if (outcome == "asked")
                {
                    QCOMPARE(dialogs.texts(), QStringList{"Delete the selected record?"});
                    QVERIFY(shownWhenAsked);
                    // Escape answered No, so the call is still there.
                    QCOMPARE(Count("select count(*) from Call"), 1);
                }
                else if (outcome == "editor")
                {
                    QCOMPARE(dialogs.modalForms, QStringList{"TfrmCallEdtr"});
                    QVERIFY(shownWhenAsked);
                }
                else
                    QCOMPARE(dialogs.previews.size(), 1);
            }));
    }

    // Shift+F10 opens the context menu a right click on the control opens (the Menu key's), wherever there
    // is one: a list's grid, a text field, and the What's This offer of a control without a menu of its
    // own. Both are pressed as the user presses them: into the window, which hands them on.
    void shiftF10OpensTheContextMenu_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("calls grid") << "grid";
        QTest::newRow("Search box") << "search";
        QTest::newRow("navigation tree") << "tree";
        QTest::newRow("an editor's field") << "editor";
    }
    void shiftF10OpensTheContextMenu()
    {
        QFETCH(QString, where);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                OnOneCall();
                QStringList byClick, byKey;
                // `at`: a point of the control, in its viewport for a scrolled one.
                const auto open = [&](QAbstractScrollArea* scrolled, QWidget* control, QPoint at)
                {
                    // The click goes to the native window, so the point is mapped into that
                    // window's coordinates.
                    QWindow* window = control->window()->windowHandle();
                    const QWidget* area = scrolled ? scrolled->viewport() : control;
                    const QPoint inWindow = area->mapTo(control->window(), at);
                    // Opens the menu by a right click, then by Shift+F10. The captions of the two
                    // menus must match.
                    byClick = ContextMenuCaptions(
                        control, [&] { QTest::mouseClick(window, Qt::RightButton, {}, inWindow); });
                    byKey = ContextMenuCaptions(control, [&]
                                                { QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier); });
                };
                if (where == "editor")
                {
                    WhileModal(run,
                               [&](TForm& form)
                               {
                                   AwaitFocus(form);
                                   QLineEdit* name = static_cast<TfrmWorkerEdtr&>(form).edtName->edit();
                                   // The point is the center of the worker editor's name field.
                                   open(nullptr, name, name->rect().center());
                               });
                    frmMain->actNewWorker->Execute();
                }
                else if (where == "grid")
                {
                    TDBGrid* grid = frmCallsList->dbcGrid;
                    // The center of the grid's current cell, in viewport coordinates.
                    open(grid, grid, grid->visualRect(grid->currentIndex()).center());
                }
                else if (where == "search")
                {
                    QLineEdit* search = frmCallsList->edtSearch->edit();
                    open(nullptr, search, search->rect().center());
                }
                else
                {
                    QTreeWidget* tree = frmMain->tvNavigation;
                    // The center of the tree's current item, in viewport coordinates.
                    open(tree, tree, tree->visualItemRect(tree->currentItem()).center());
                }
                // An empty list would mean that no menu opened at all.
                QVERIFY(!byClick.isEmpty());
                QCOMPARE(byKey, byClick);
            }));
    }

    // The row a list or tree stands on looks different while the keyboard is there: after the keys that
    // bring the keyboard in, the user sees where it is.
    void theKeyboardsRowIsMarked_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("navigation tree, Shift+F6 from the Search box") << "tree";
        QTest::newRow("calls grid, Shift+F6 from the tree") << "grid";
        QTest::newRow("comment log, Tab from its Delete link") << "comments";
        QTest::newRow("empty comment log, Tab from its Delete link") << "no comments";
    }
    void theKeyboardsRowIsMarked()
    {
        QFETCH(QString, where);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                OnOneCall();
                // Only the "comments" row adds a comment. In "no comments" the log has no current
                // row, so its whole viewport is compared.
                if (where == "comments")
                    MainWindowRun::Insert(
                        "INSERT INTO CallComments (CallNr, ID, DateTime, CommentLine) "
                        "VALUES (:a, :b, :c, :d)",
                        {"000001", "{1}", QDateTime(QDate(2024, 5, 6), QTime(9, 30)), "Call Created."});
                // The current row as drawn now; a view without rows, whole.
                const auto row = [](QAbstractItemView* view)
                {
                    // Without a current index, the whole viewport is compared.
                    QRect place = view->viewport()->rect();
                    if (view->currentIndex().isValid())
                    {
                        place = view->visualRect(view->currentIndex());
                        // The strip spans the viewport's full width, so a mark drawn along the row
                        // is caught even outside the current cell.
                        place.setLeft(0);
                        place.setRight(view->viewport()->width() - 1);
                    }
                    return view->viewport()->grab(place).toImage();
                };
                // Puts the keyboard at `from`, then presses the key that brings it into `view`.
                const auto markOf =
                    [&](QAbstractItemView* view, QWidget* from, Qt::Key key, Qt::KeyboardModifiers modifiers)
                {
                    from->setFocus();
                    QTRY_COMPARE(QApplication::focusWidget(), from);
                    const QImage without = row(view);
                    // The key comes from `from`, as the user presses it, and must bring the focus
                    // into `view`.
                    QTest::keyClick(from, key, modifiers);
                    QTRY_COMPARE(QApplication::focusWidget(), view);
                    // Enough of a line to see along the row.
                    const int marked = StrongDifferences(row(view), without);
                    // At least a quarter of the strip's width must change plainly. For a 400-pixel
                    // strip, that is 100 pixels.
                    QVERIFY2(marked >= without.width() / 4, qPrintable(QString::number(marked)));
                    // And the mark goes when the keyboard leaves.
                    from->setFocus();
                    QTRY_COMPARE(QApplication::focusWidget(), from);
                    // With the focus gone, the row must look exactly as it did before.
                    QCOMPARE(StrongDifferences(row(view), without), 0);
                };
                if (where == "tree")
                    markOf(frmMain->tvNavigation, frmCallsList->edtSearch->edit(), Qt::Key_F6,
                           Qt::ShiftModifier);
                else if (where == "grid")
                    markOf(frmCallsList->dbcGrid, frmMain->tvNavigation, Qt::Key_F6, Qt::ShiftModifier);
                else
                {
                    bool seen = false;
                    WhileModal(run,
                               [&](TForm& form)
                               {
                                   auto& editor = static_cast<TfrmCallEdtr&>(form);
                                   AwaitFocus(form);
                                   // Turns to the page that holds the comment log.
                                   editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                                   QTRY_VERIFY(editor.grdComments->isVisible());
                                   QCOMPARE(editor.grdComments->currentIndex().isValid(),
                                            where == "comments");
                                   // Tab from the Delete link must move into the log.
                                   markOf(editor.grdComments, editor.lnkDelete, Qt::Key_Tab, Qt::NoModifier);
                                   seen = true;
                               });
                    EditFirst(frmCallsList);
                    QVERIFY(seen);
                }
            }));
    }

    // The comment log without the mouse: Alt+D adds (the dialog opens in the comment, Enter stores it), Del
    // in the log deletes after its question.
    void theCommentLogByKeyboard()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                AddCall();
                // Counts only comments with exactly this text.
                const auto stored = []
                { return Count("select count(*) from CallComments where CommentLine = 'Parts ordered'"); };
                bool focusInComment = false;
                int storedByEnter = -1;
                int leftAfterDel = -1;
                WhileModal(run,
                           [&](TForm& form)
                           {
                               auto& editor = static_cast<TfrmCallEdtr&>(form);
                               AwaitFocus(form);
                               editor.pgcMain->setCurrentIndex(2);
                               // Alt+D opens the comment dialog, and the second script below runs
                               // in it. When keyClick returns, the dialog has already closed.
                               QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
                               storedByEnter = stored();
                               // The editor is made active again before its grid takes the focus.
                               editor.activateWindow();
                               QTRY_VERIFY(editor.isActiveWindow());
                               editor.grdComments->setFocus();
                               QTRY_COMPARE(QApplication::focusWidget(), editor.grdComments);
                               // Answers the delete question with Yes.
                               dialogs.answers.enqueue(mrYes);
                               // The log stands on the comment just stored.
                               QTest::keyClick(editor.grdComments, Qt::Key_Delete);
                               // Zero means that Del deleted the comment.
                               leftAfterDel = stored();
                           });
                WhileModal(run,
                           [&](TForm& form)
                           {
                               auto& dialog = static_cast<TfrmCallCommentEdtr&>(form);
                               AwaitFocus(form);
                               QWidget* focus = QApplication::focusWidget();
                               focusInComment = focus == dialog.edtComment->edit();
                               // The text the dialog came with is selected: typing replaces it.
                               TypeKeys(focus, QStringLiteral("Parts ordered"));
                               // Enter must accept the dialog, which then stores the comment.
                               QTest::keyClick(focus, Qt::Key_Return);
                               QCOMPARE(dialog.ModalResult(), mrOk);
                           });
                EditFirst(frmCallsList);
                QVERIFY(focusInComment);
                QCOMPARE(storedByEnter, 1);
                // `filter` keeps only texts containing "comment", so other questions do not count.
                QCOMPARE(dialogs.texts().filter("comment"), QStringList{"Delete the selected comment?"});
                QCOMPARE(leftAfterDel, 0);
            }));
    }

    // The call card's preview: Print and "Save as PDF" are Tab stops, on Ctrl+P and Ctrl+S.
    void thePreviewByKeyboard()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                auto& dialogs = run.program.dialogs;
                OnOneCall();
                dialogs.realPreview = true;
                QStringList missing{"(no preview)"};
                int printKeys = 0;
                int saves = -1;
                // After 50 ms, inside the modal loop that actPrint->Execute starts, the preview is
                // the active modal widget.
                QTimer::singleShot(
                    50,
                    [&]
                    {
                        auto* preview = qobject_cast<TPrintPreviewDialog*>(QApplication::activeModalWidget());
                        QVERIFY(preview);
                        auto* print = preview->findChild<QAction*>("actPrint");
                        auto* pdf = preview->findChild<QAction*>("actSaveAsPdf");
                        QVERIFY(print && pdf);
                        auto* toolBar = preview->findChild<QToolBar*>();
                        // Printing itself is not run here: the key is seen arriving at Print.
                        struct KeySeen : QObject
                        {
                            int* seen;
                            // Counts shortcut events that reach the Print action and swallows
                            // them, so no printing runs.
                            bool eventFilter(QObject*, QEvent* e) override
                            {
                                if (e->type() != QEvent::Shortcut)
                                    return false;
                                ++*seen;
                                return true;
                            }
                        } filter;
                        filter.seen = &printKeys;
                        print->installEventFilter(&filter);
                        QSet<QWidget*> reached;
                        // Tab starts from the toolbar button for Print.
                        QWidget* first = toolBar->widgetForAction(print);
                        first->setFocus();
                        QTRY_COMPARE(QApplication::focusWidget(), first);
                        WalkTabChain(preview, reached);
                        missing.clear();
                        for (QAction* action : {print, pdf})
                            if (!reached.contains(toolBar->widgetForAction(action)))
                                missing << action->objectName();
                        // Ctrl+P is counted by the filter. Ctrl+S must add exactly one save
                        // request.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
                        const int before = int(dialogs.saveRequests.size());
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                        saves = int(dialogs.saveRequests.size()) - before;
                        print->removeEventFilter(&filter);
                        // Rejecting the preview ends its modal loop, so Execute returns.
                        preview->reject();
                    });
                frmMain->actPrint->Execute();
                QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
                QCOMPARE(printKeys, 1);
                QCOMPARE(saves, 1);
            }));
    }

    // No two captions of one menu, or of one dialog, share a mnemonic, and every one has one.
    void noMenuSharesAMnemonic()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QStringList faults;
                for (TfrmDataList* list : Lists())
                {
                    // Each list is brought to the front first, so the menu bar is checked as it
                    // stands for every list.
                    list->BringToFront();
                    QTRY_COMPARE(g_pActiveDataList, list);
                    // QMenu::addAction does not take ownership, so copying the menu bar's actions
                    // into a plain menu lets MenuFaults check its titles without moving them.
                    QMenu bar;
                    for (QAction* menu : frmMain->mnuMain->actions())
                        bar.addAction(menu);
                    faults << MenuFaults(&bar, list->objectName() + QStringLiteral(" menu bar"));
                    // Only direct child menus whose names start with "pmnu" are checked.
                    for (QMenu* popup : list->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
                        if (popup->objectName().startsWith("pmnu"))
                            faults << MenuFaults(popup, popup->objectName());
                    // When a list has a frmPopup, its menus are checked too and marked as the pick
                    // list's.
                    if (list->frmPopup)
                        for (QMenu* popup :
                             list->frmPopup->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
                            if (popup->objectName().startsWith("pmnu"))
                                faults << MenuFaults(popup,
                                                     popup->objectName() + QStringLiteral(" (pick list)"));
                }
                // The same menu bar faults come back once for each list, so duplicates are
                // dropped.
                faults.removeDuplicates();
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            }));
    }

    void noDialogSharesAMnemonic_data() { AddWindowRows(); }
    void noDialogSharesAMnemonic()
    {
        QFETCH(Opener, open);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The placeholder makes the test fail if the dialog never opened.
                QStringList faults{"(the dialog never opened)"};
                WhileModal(run, [&](TForm& form) { faults = FormFaults(&form); });
                open(run);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            }));
    }
};

// QTEST_MAIN creates the application and runs each private slot, each data row in turn.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
