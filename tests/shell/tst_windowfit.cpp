// Every editor, picker and list window of the running program, at the system's default font: nothing lies
// outside its window, no caption is cut short, dialogs open centred on the window that opened them, grid
// columns are wide enough for their headings and typical values, and the keyboard reaches menus and buttons.
#include "platform/ui/Actions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Forms.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/ToolPanels.h"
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
#include "shell/FMain.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"
#include "support/MainWindowRun.h"
#include "platform/sys/Registry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace
{

// Builds the name used in every failure message as "objectName (ClassName)", for example "btnOk
// (QPushButton)", so a fault can be traced to the exact control even when the object name is
// empty.
QString Name(const QWidget* widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                         QLatin1String(widget->metaObject()->className()));
}

// The text as shown: the mnemonic marker gone, a doubled one shown once.
QString Shown(QString text)
{
    // A doubled marker is first swapped for the \x01 character so the following removal of single
    // markers leaves it alone; it then becomes one ampersand. Trace: "Save && &Close" becomes
    // "Save \x01 &Close", then "Save \x01 Close", then "Save & Close".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Walks up from the widget's parent and stops at the window itself. The result is true when any
// ancestor in between is a scroll area, because such content may legitimately lie beyond the
// visible area and be scrolled into view.
bool InsideScrolledContent(const QWidget* widget, const QWidget* window)
{
    // The loop ends either at the window or at the top of the parent chain, so a widget outside
    // the window never loops forever.
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
    {
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    }
    return false;
}

// What a window shows now: every visible control inside it, every caption whole.
QStringList FitFaults(QWidget* window)
{
    // Collects one line per problem rather than stopping at the first, so a single run reports
    // every fault the window shows at its present size and page.
    QStringList faults;
    // The window's own rectangle, in its own coordinates, is the area every child must lie inside.
    const QRect area = window->rect();
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        // Separate windows, controls hidden at this moment (for example on an unselected tab page)
        // and content inside scroll areas are left out. Only what the user sees now, without
        // scrolling, is judged.
        if (child->isWindow() || !child->isVisibleTo(window) || InsideScrolledContent(child, window))
            continue;
        // Maps the child's top-left corner into window coordinates so children nested at any depth
        // are compared against the same rectangle.
        const QRect at(child->mapTo(window, QPoint(0, 0)), child->size());
        if (!area.contains(at))
            faults << Name(child) + QStringLiteral(" lies outside the window");
        // Each child is measured with its own font, since a control may use a font other than the
        // window's.
        const QFontMetrics metrics(child->font());
        // Labels that wrap, are empty or hold rich text are skipped. Wrapping and rich-text layout
        // make a single-line width meaningless for them.
        if (auto* label = qobject_cast<QLabel*>(child))
        {
            if (label->wordWrap() || label->text().isEmpty() || Qt::mightBeRichText(label->text()))
                continue;
            // The room for text is the contents width less the margin on both sides and any
            // positive indent. A negative indent counts as zero. Example: contents width 120,
            // margin 2, indent 4 gives 120 - 4 - 4 = 112 pixels.
            const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
            // The text is measured as shown, with mnemonic markers removed, so "&Name" is measured
            // as "Name".
            if (metrics.horizontalAdvance(Shown(label->text())) > room)
                faults << Name(child) + QStringLiteral(" cuts its text \"%1\"").arg(label->text());
        }
        else if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) ||
                 qobject_cast<QPushButton*>(child))
        {
            // Each of the three classes tested above derives from QAbstractButton, so the static
            // cast is sound here.
            auto* button = static_cast<QAbstractButton*>(child);
            // A button narrower than its minimum size hint cannot show its whole caption and
            // decoration; buttons without text, such as icon-only ones, are exempt.
            if (!button->text().isEmpty() && button->width() < button->minimumSizeHint().width())
                faults << Name(child) + QStringLiteral(" cuts its text \"%1\"").arg(button->text());
        }
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
        {
            // The frame and the text's own margins take some of the box.
            if (!edit->placeholderText().isEmpty() &&
                metrics.horizontalAdvance(edit->placeholderText()) + 10 > edit->width())
                faults << Name(child) +
                              QStringLiteral(" cuts its prompt \"%1\"").arg(edit->placeholderText());
        }
        else if (auto* tabs = qobject_cast<QTabBar*>(child))
        {
            // When the last tab's right edge reaches the bar's width, at least part of that tab
            // lies behind the scroll arrows. Example: a bar 300 wide whose last tab ends at x 300
            // is reported.
            if (tabs->count() > 0 && tabs->tabRect(tabs->count() - 1).right() >= tabs->width())
                faults << Name(child) + QStringLiteral(" hides tabs behind its scroll arrows");
        }
    }
    // An empty list means the window passed every check at its present page and size.
    return faults;
}

// Every page of every tabbed control is looked at in turn.
QStringList AllPagesFitFaults(QWidget* window)
{
    // Starts with the window as it stands, so faults outside any tab widget are counted even when
    // it has none.
    QStringList faults = FitFaults(window);
    for (QTabWidget* pages : window->findChildren<QTabWidget*>())
    {
        // The current page is remembered so the window is left on the page it showed before the
        // check.
        const int was = pages->currentIndex();
        for (int page = 0; page < pages->count(); ++page)
        {
            // Turning the page makes that page's controls visible to the window, so FitFaults
            // judges them. Faults on the tab widget's surroundings are reported again under each
            // page's tab text.
            pages->setCurrentIndex(page);
            for (const QString& fault : FitFaults(window))
                faults << pages->tabText(page) + QStringLiteral(": ") + fault;
        }
        // Restores the page shown before the check, so later checks and the user-visible state do
        // not depend on this scan.
        pages->setCurrentIndex(was);
    }
    // Identical lines, which can arise when the same unprefixed fault is gathered more than once,
    // are merged.
    faults.removeDuplicates();
    return faults;
}

// Turns the tabbed pages so that the page holding `widget` shows, laid out.
void ShowPageOf(QWidget* widget)
{
    // Walks from the widget itself to the top, so every enclosing tab widget, including nested
    // ones, is turned to the page on the path.
    for (QWidget* up = widget; up; up = up->parentWidget())
    {
        // A tab widget holds its pages inside an internal stacked widget, so a page's parent is
        // the stack and its grandparent is the tab widget. Hence the check two levels up.
        if (auto* pages =
                qobject_cast<QTabWidget*>(up->parentWidget() ? up->parentWidget()->parentWidget() : nullptr))
        {
            // indexOf confirms that `up` really is one of that tab widget's pages and not some
            // other grandchild.
            if (pages->indexOf(up) >= 0)
                pages->setCurrentWidget(up);
        }
    }
    // Layout requests posted by the page changes are delivered at once, so sizes and positions
    // read right after this call are already laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// What a line edit's box holds besides its text: the frame and the edit's own side margins.
int TextRoom(const QLineEdit* edit)
{
    // The style's frame width is asked for this very edit, so a style that frames edits
    // differently gives the right figure.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    // Subtracts the frame on both sides, 2 pixels of the edit's own margin on each side, and any
    // text margins. Example: width 200, frame 1, no text margins gives 200 - 2 - 4 = 194 pixels
    // for text.
    return edit->width() - 2 * frame - 2 * 2 - margins.left() - margins.right();
}

// A value of a field, as long as its column holds.
struct LongValue
{
    // Object name of the edit to fill: either a labelled edit, whose inner line edit is used, or a
    // plain line edit.
    QString edit;
    // Text as long as the field's column holds, written into the edit and then measured.
    QString value;
};
using LongValues = QList<LongValue>;

// The edit shows the value whole, on the page that holds it, at the window's present size.
void CheckShowsWhole(TForm& form, const LongValue& value)
{
    // A labelled edit is looked for first. Its line edit is reached through edit(), since the
    // object name belongs to the composite and not to the inner box.
    auto* labelled = form.findChild<TDBLabeledEdit*>(value.edit);
    QLineEdit* box = labelled ? labelled->edit() : form.findChild<QLineEdit*>(value.edit);
    // On a missing edit the check fails with its name and returns. The remaining values in the
    // caller's loop are still tried.
    QVERIFY2(box, qPrintable(value.edit));
    // The edit's tab page is turned to and laid out first, so its width is the one the user sees
    // and not that of a hidden page.
    ShowPageOf(box);
    box->setText(value.value);
    // The message gives the text width against the room, so a failure shows how many pixels are
    // missing.
    QVERIFY2(box->fontMetrics().horizontalAdvance(value.value) <= TextRoom(box),
             qPrintable(QStringLiteral("%1: %2 wide in %3")
                            .arg(value.edit)
                            .arg(box->fontMetrics().horizontalAdvance(value.value))
                            .arg(TextRoom(box))));
}

// A window of that size, with its frame, fits a 1024x768 screen with room for a panel.
bool FitsSmallScreen(const QSize& size)
{
    // Assumed window frame width on each side and title bar height. They are added to the client
    // size to get the outer size on screen.
    constexpr int kFrame = 8;
    constexpr int kTitleBar = 30;
    // Height is judged against 720 and not 768, leaving 48 pixels for a panel. Example: 1000x650
    // needs 1016x688 and fits; 1010x650 needs 1026 wide and does not.
    return size.width() + 2 * kFrame <= 1024 && size.height() + kTitleBar + kFrame <= 720;
}

// The dialog sits centred on the window that opened it.
void CheckCentred(QWidget* dialog, QWidget* opener)
{
    // Compares the centres of the outer frames, including title bars, of the dialog and of the
    // top-level window holding the opener.
    const QPoint off = dialog->frameGeometry().center() - opener->window()->frameGeometry().center();
    // Up to two pixels of combined offset is allowed, for the rounding of halves when centring odd
    // sizes.
    QVERIFY2(off.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(off.x()).arg(off.y())));
}

// The window fits a 1024x768 screen with room for a panel.
void CheckFits(QWidget* dialog)
{
    // The outer frame is checked against 1024x720. The message shows the client size, so it reads
    // smaller than the figure that failed.
    QVERIFY2(dialog->frameGeometry().width() <= 1024 && dialog->frameGeometry().height() <= 720,
             qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
    // Every page of every tab widget is scanned, so a fault hidden on a page other than the first
    // is still caught.
    const QStringList faults = AllPagesFitFaults(dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The letter a caption's mnemonic takes; none when it has none.
QChar Mnemonic(const QString& caption)
{
    // Stops one short of the end, so a trailing lone marker yields no letter rather than reading
    // past the text.
    for (qsizetype at = 0; at + 1 < caption.size(); ++at)
    {
        if (caption.at(at) == QLatin1Char('&'))
        {
            // Returns the letter after the first single marker, upper-cased, so "&file" and
            // "&File" both give F and compare equal across captions.
            if (caption.at(at + 1) != QLatin1Char('&'))
                return caption.at(at + 1).toUpper();
            // Skips the second marker of a doubled pair, which is a literal ampersand. Trace:
            // "Fish && &Chips" skips the pair at 5 and 6, then finds the marker at 8 and returns
            // C.
            ++at;
        }
    }
    // A null QChar means no mnemonic, which callers test with isNull().
    return QChar();
}

// Opens the dialog of that class as the user does: a picker by itself, an editor by its "New" command.
void Open(const QString& dialog)
{
    // Pickers are run straight through Execute. Each editor is opened by the main window's
    // matching "New" action, the way the user opens it.
    if (dialog == "TfrmMonthPicker")
        frmMonthPicker->Execute();
    else if (dialog == "TfrmPriorityPicker")
        frmPriorityPicker->Execute();
    else
        (dialog == "TfrmCallEdtr"       ? frmMain->actNewCall
         : dialog == "TfrmCustomerEdtr" ? frmMain->actNewCustomer
         : dialog == "TfrmItemEdtr"     ? frmMain->actNewItem
         : dialog == "TfrmWorkerEdtr"   ? frmMain->actNewWorker
                                        : frmMain->actNewServiceContract)
            ->Execute();
}

// In the running program, opens the dialog of that class and runs `checks` inside its modal loop.
void WhileOpen(MainWindowRun& run, const QString& dialog, const std::function<void(TForm&)>& checks)
{
    // Set only by the queued script, so the final check proves the dialog actually reached it.
    bool seen = false;
    // The script is queued before the dialog is opened, so it is already waiting when that dialog
    // shows.
    run.program.dialogs.modalScripts.enqueue(
        [&](TForm& form)
        {
            // A script run on the wrong class fails here and skips its checks. QCOMPARE returns
            // only from the lambda.
            QCOMPARE(QString(form.metaObject()->className()), dialog);
            seen = true;
            checks(form);
        });
    Open(dialog);
    // Fails the test when the dialog was never handed to the script, for example when opening it
    // showed nothing modal.
    QVERIFY(seen);
}

// Opens any editor as the user does: the representative editor from a stored customer's editor, the
// comment editor from a new call's first comment line, any other one by itself.
void WhileEditorOpen(MainWindowRun& run, const QString& dialog, const std::function<void(TForm&)>& checks)
{
    // Wraps the caller's checks with a class check, for the inner dialog opened from within an
    // outer one.
    const auto nested = [&](TForm& inner)
    {
        QCOMPARE(QString(inner.metaObject()->className()), dialog);
        checks(inner);
    };
    // The representative editor is reached only from within a customer editor, so that editor is
    // opened first.
    if (dialog == "TfrmReprEditor")
    {
        WhileOpen(run, "TfrmCustomerEdtr",
                  [&](TForm& form)
                  {
                      auto& editor = static_cast<TfrmCustomerEdtr&>(form);
                      // A customer ID and a name are entered and applied first, since
                      // representatives are added to a stored customer.
                      editor.edtCustomerID->setText(QStringLiteral("C9"));
                      editor.edtName->setText(QStringLiteral("Dan"));
                      editor.btnApply->click();
                      // Queued inside the outer script, when the outer one has already been taken,
                      // so the next modal dialog, the representative editor, gets the nested
                      // checks.
                      run.program.dialogs.modalScripts.enqueue(nested);
                      QVERIFY(editor.actNewRepr->Execute());
                      // An empty queue afterwards shows the nested script was taken, that is, the
                      // inner dialog did open.
                      QVERIFY(run.program.dialogs.modalScripts.isEmpty());
                  });
    }
    else if (dialog == "TfrmCallCommentEdtr")
    {
        WhileOpen(run, "TfrmCallEdtr",
                  [&](TForm& form)
                  {
                      auto& editor = static_cast<TfrmCallEdtr&>(form);
                      // Turns to the page holding the edit link so it is visible and can receive
                      // the mouse click that opens the comment editor.
                      editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                      run.program.dialogs.modalScripts.enqueue(nested);
                      QTest::mouseClick(editor.lnkEdit, Qt::LeftButton);
                      QVERIFY(run.program.dialogs.modalScripts.isEmpty());
                  });
    }
    else
        WhileOpen(run, dialog, checks);
}

// Runs the program, opens the dialog of that class and runs `checks` inside its modal loop.
void WhileShown(const QString& dialog, const std::function<void(TForm&)>& checks)
{
    // Each call starts its own run of the program, so each data row begins from a fresh state.
    MainWindowRun run;
    // Run returns false when the program could not run the body. QVERIFY reports that as a failure
    // of this test.
    QVERIFY(run.Run([&] { WhileOpen(run, dialog, checks); }));
}

} // namespace

// Registers the list of long values with Qt's meta-type system, which QTest::addColumn and QFETCH
// need for a column of this type.
Q_DECLARE_METATYPE(LongValues)

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    // One row per dialog class. The same rows also feed the mnemonic test below.
    void dialogsFit_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("call editor") << "TfrmCallEdtr";
        QTest::newRow("customer editor") << "TfrmCustomerEdtr";
        QTest::newRow("item editor") << "TfrmItemEdtr";
        QTest::newRow("service contract editor") << "TfrmServiceContractEdtr";
        QTest::newRow("worker editor") << "TfrmWorkerEdtr";
        QTest::newRow("month picker") << "TfrmMonthPicker";
        QTest::newRow("priority picker") << "TfrmPriorityPicker";
    }
    void dialogsFit()
    {
        // The dialog's class name is also what Open and WhileOpen use to pick the command and
        // check the form.
        QFETCH(QString, dialog);
        WhileShown(dialog,
                   [&](TForm& form)
                   {
                       // Checks the fit at the size the dialog opens at, across every tab page.
                       CheckFits(&form);
                       // Every dialog in these rows is opened from the main window, so it must be
                       // centred on it.
                       CheckCentred(&form, frmMain);
                   });
    }

    // A caption standing beside its control takes the caption column of the labelled edits above it, so
    // the control starts where their edits start.
    void captionedControlsLineUpWithTheEdits_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("edit"); // a labelled edit of the same column
        // Data columns: the class name, the object names of the caption label and of the control
        // beside it, and a labelled edit of the same column whose label and edit give the expected
        // left edges.
        QTest::newRow("service contract comments") << "TfrmServiceContractEdtr"
                                                   << "lblComments"
                                                   << "edtComments"
                                                   << "edtContractType";
        QTest::newRow("call date") << "TfrmCallEdtr"
                                   << "lblStartDate"
                                   << "dteStartDate"
                                   << "edtCallNr";
        QTest::newRow("call priority") << "TfrmCallEdtr"
                                       << "lblPriority"
                                       << "cmpPriority"
                                       << "edtOrderNr";
        QTest::newRow("call status") << "TfrmCallEdtr"
                                     << "lblStatus"
                                     << "cbxStatus"
                                     << "edtBillTime";
        QTest::newRow("call completion") << "TfrmCallEdtr"
                                         << "lblComplDT"
                                         << "dteCompleted"
                                         << "edtBillTime";
    }
    void captionedControlsLineUpWithTheEdits()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, caption);
        QFETCH(QString, control);
        QFETCH(QString, edit);
        WhileShown(dialog,
                   [&](TForm& form)
                   {
                       // Looks up both sides by object name. The labelled edit is found by its
                       // composite type so its caption and edit parts can be reached.
                       auto* label = form.findChild<QLabel*>(caption);
                       auto* beside = form.findChild<QWidget*>(control);
                       auto* labelled = form.findChild<TDBLabeledEdit*>(edit);
                       QVERIFY(label && beside && labelled);
                       // Turning to the page holding the control makes the layout place it before
                       // positions are read.
                       ShowPageOf(beside);
                       // Left edges are compared in form coordinates, so widgets under different
                       // parents can be compared directly.
                       const auto left = [&](const QWidget* widget)
                       { return widget->mapTo(&form, QPoint()).x(); };
                       // The caption must start where the labelled edit's caption starts, and the
                       // next check has the control start where its edit starts.
                       QCOMPARE(left(label), left(labelled->label()));
                       QCOMPARE(left(beside), left(labelled->edit()));
                   });
    }

    // An editor is made larger like any window: its edits grow wider, its memos and lists taller. It may
    // also be made narrower than it opens, its long values then scrolling in their edits.
    void editorsGrowWithTheirWindow_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("wider");
        QTest::addColumn<QString>("taller");
        // True when the editor's width is set by its edits, so its minimum width must be smaller
        // than the width it opens at.
        QTest::addColumn<bool>("narrower"); // its edits, not its heading, make its width
        QTest::newRow("call editor") << "TfrmCallEdtr"
                                     << "edtEmail"
                                     << "edtDescription" << true;
        QTest::newRow("customer editor") << "TfrmCustomerEdtr"
                                         << "edtEmail"
                                         << "pgcSelection" << true;
        QTest::newRow("item editor") << "TfrmItemEdtr"
                                     << "edtBrand"
                                     << "edtDescription" << true;
        QTest::newRow("service contract editor") << "TfrmServiceContractEdtr"
                                                 << "edtContractType"
                                                 << "edtComments" << false;
        // The worker editor has nothing that grows taller. The empty name skips the height check.
        QTest::newRow("worker editor") << "TfrmWorkerEdtr"
                                       << "edtName" << QString() << true;
    }
    void editorsGrowWithTheirWindow()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, wider);
        QFETCH(QString, taller);
        QFETCH(bool, narrower);
        WhileShown(dialog,
                   [&](TForm& form)
                   {
                       auto* wide = form.findChild<QWidget*>(wider);
                       // No height widget is looked up when the row names none. The verify then
                       // only requires the wide widget.
                       auto* tall = taller.isEmpty() ? nullptr : form.findChild<QWidget*>(taller);
                       QVERIFY(wide && (taller.isEmpty() || tall));
                       const QSize was = form.size();
                       const int width = wide->width();
                       // Sizes are taken before the resize; a zero height is recorded when no tall
                       // widget is checked.
                       const int height = tall ? tall->height() : 0;
                       // Grows the window by 160x120 pixels, then delivers the posted layout
                       // requests so children take their new sizes before they are read.
                       form.resize(was + QSize(160, 120));
                       QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                       // Confirms the window really took the larger size, so a limit on its
                       // maximum size would show here and not as a child that failed to grow.
                       QCOMPARE(form.size(), was + QSize(160, 120));
                       QVERIFY2(wide->width() > width, qPrintable(QString::number(wide->width())));
                       if (tall)
                           QVERIFY2(tall->height() > height, qPrintable(QString::number(tall->height())));
                       // Only for editors marked narrower: a minimum width below the opening width
                       // means the user can make the window narrower than it opens.
                       QVERIFY2(!narrower || form.minimumSizeHint().width() < form.sizeHint().width(),
                                qPrintable(QStringLiteral("%1 of %2")
                                               .arg(form.minimumSizeHint().width())
                                               .arg(form.sizeHint().width())));
                   });
    }

    // An editor opens at the size the user last gave it, also in the program's next run; one the user
    // never sized takes the size its contents ask for.
    void anEditorOpensAtTheSizeItWasLeft()
    {
        // One MainWindowRun serves both runs, so the second Run works on the settings the first
        // one left.
        MainWindowRun run;
        QSize left;
        const auto openCallEditor = [&](const std::function<void(TForm&)>& checks)
        { WhileOpen(run, "TfrmCallEdtr", checks); };
        QVERIFY(run.Run(
            [&]
            {
                openCallEditor(
                    [&](TForm& form)
                    {
                        // An editor never sized opens at its size hint, widened to its minimum
                        // where that is larger and cut to the screen's available area.
                        const QSize asked = form.sizeHint().expandedTo(form.minimumSizeHint());
                        QCOMPARE(form.size(), asked.boundedTo(form.screen()->availableGeometry().size()));
                        // A size 30x20 above the minimum is certain to be allowed and differs from
                        // the opening size, so keeping it can be observed.
                        form.resize(form.minimumSizeHint() + QSize(30, 20));
                        left = form.size();
                        QCOMPARE(left, form.minimumSizeHint() + QSize(30, 20));
                    });
                // Reopened in the same run, the editor must come back at the size it was left at.
                openCallEditor([&](TForm& form) { QCOMPARE(form.size(), left); });
            }));
        // A second Run of the same object stands for the program's next run. The size must survive
        // across it.
        QVERIFY(run.Run([&] { openCallEditor([&](TForm& form) { QCOMPARE(form.size(), left); }); }));
    }

    // Closing an editor writes the settings only when the size they keep for it changes: one opened and
    // closed at the size it had leaves the settings file as it was.
    void closingAnEditorAtItsSizeWritesNoSettings_data()
    {
        // When true, the editor is first resized and closed, so a size is already kept when the
        // checked opening happens.
        QTest::addColumn<bool>("sizedBefore"); // a size kept from an earlier opening
        QTest::newRow("never sized") << false;
        QTest::newRow("sized before") << true;
    }
    void closingAnEditorAtItsSizeWritesNoSettings()
    {
        QFETCH(bool, sizedBefore);
        MainWindowRun run;
        const auto openWorkerEditor = [&](const std::function<void(TForm&)>& checks)
        { WhileOpen(run, "TfrmWorkerEdtr", checks); };
        // Blank lines added to the end of the settings file by hand go when the program writes it again.
        const QString settings = TRegistry::HiveFile(HKEY_CURRENT_USER);
        // Appends two newlines to the settings file. It returns false when the file cannot be
        // opened for appending or the write falls short.
        const auto mark = [&]
        {
            QFile file(settings);
            return file.open(QIODevice::Append) && file.write("\n\n") == 2;
        };
        const auto rewritten = [&]
        {
            QFile file(settings);
            // Counts as rewritten when the file is unreadable or no longer ends with a closing
            // brace followed by the two added newlines.
            return !file.open(QIODevice::ReadOnly) || !file.readAll().endsWith("}\n\n");
        };
        QVERIFY(run.Run(
            [&]
            {
                // The earlier resize by 40x30 gives this row a kept size to start from.
                if (sizedBefore)
                    openWorkerEditor([](TForm& form) { form.resize(form.size() + QSize(40, 30)); });
                {
                    // The probe value is written inside its own block, so the TRegistry object is
                    // finished with before the mark is appended.
                    TRegistry registry;
                    QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\Probe"), true));
                    registry.WriteString(QStringLiteral("Probe"), QStringLiteral("1"));
                }
                QVERIFY(mark());
                // Confirms that the mark holds before the editor is opened, so a later rewrite is
                // seen only as a change.
                QVERIFY(!rewritten());
                QSize opened;
                // Opened and closed at the size it had, the editor must leave the settings
                // untouched.
                openWorkerEditor([&](TForm& form) { opened = form.size(); });
                QVERIFY(!rewritten());
                // A size the user gives it is still kept.
                openWorkerEditor([&](TForm& form) { form.resize(opened + QSize(20, 10)); });
                // A new size given by the user must be written, which removes the mark.
                QVERIFY(rewritten());
                // The new size must also be the one the editor opens at next.
                openWorkerEditor([&](TForm& form) { QCOMPARE(form.size(), opened + QSize(20, 10)); });
            }));
    }

    // At the size an editor opens at, a value of ordinary text as long as its column holds shows whole in
    // every edit, and the editor still fits a small screen. The comment line holds more than a window can
    // show on one line: it shows a long sentence whole and scrolls past it.
    void longValuesShowWhole_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<LongValues>("values");
        // Sample values, some as long as their columns hold and all of ordinary text, used across
        // several editors below.
        const QString key = QStringLiteral("WOLVERHAMPTON-MECH01"); // typed in capitals
        const QString name = QStringLiteral("Maximilian Alexander");
        const QString surname = QStringLiteral("Schwarzenberger-West");
        const QString company = QStringLiteral("Wolverhampton Mechanical Workshops (Pty)");
        const QString phone = QStringLiteral("+27 (0)21 555 0199 x12345");
        const QString email = QStringLiteral("maximilian.schwarzenberger-westphal@example.com.au");
        const QString serial = QStringLiteral("SN-2024-00012345-ABC");
        const QString brand = QStringLiteral("Konica Minolta Business Solutions Europe");
        const QString model = QStringLiteral("imageRUNNER ADVANCE DX C5870iF");
        QTest::newRow("call editor") << "TfrmCallEdtr"
                                     << LongValues{{"edtItemSerialNr", serial},
                                                   {"edtBrand", brand},
                                                   {"edtModel", model},
                                                   {"edtMeterReading", QStringLiteral("2147483647")},
                                                   {"edtCustomerID", key},
                                                   {"edtCompany", company},
                                                   {"edtName", name},
                                                   {"edtSurname", surname},
                                                   {"edtTel", phone},
                                                   {"edtCell", phone},
                                                   // Stored to 40 characters; one stored longer before
                                                   // shows whole.
                                                   {"edtEmail", email},
                                                   {"edtCallNr", QStringLiteral("0000123456")},
                                                   {"edtOrderNr", QStringLiteral("PO-2024-17")},
                                                   {"edtJobcard", QStringLiteral("JC-2024-17")},
                                                   {"edtWorkerNr", QStringLiteral("WRK-000017")},
                                                   {"edtStorageArea",
                                                    QStringLiteral(
                                                        "Warehouse B, shelf 14, bin 7: beside the loading "
                                                        "bay at the back of the workshop")}};
        QTest::newRow("customer editor") << "TfrmCustomerEdtr"
                                         << LongValues{{"edtCustomerID", key},
                                                       {"edtName", name},
                                                       {"edtSurname", surname},
                                                       {"edtCompany", company},
                                                       {"edtTel", phone},
                                                       {"edtCell", phone},
                                                       {"edtFax", phone},
                                                       // The table keeps 40 characters, the column 50.
                                                       {"edtEmail", email},
                                                       {"edtPhyCode", QStringLiteral("NW1 6XE-12")},
                                                       {"edtPOCode", QStringLiteral("NW1 6XE-12")}};
        QTest::newRow("item editor") << "TfrmItemEdtr"
                                     << LongValues{{"edtSerialNr", serial},
                                                   {"edtOwner", key},
                                                   {"edtBrand", brand},
                                                   {"edtModel", model}};
        QTest::newRow("service contract editor")
            << "TfrmServiceContractEdtr"
            << LongValues{{"edtItemSerialNr", serial},
                          {"edtCustomerID", key},
                          {"edtContractType", QStringLiteral("Comprehensive (Gold)")}};
        QTest::newRow("worker editor") << "TfrmWorkerEdtr"
                                       << LongValues{{"edtWorkerNR", QStringLiteral("WRK-000017")},
                                                     {"edtName", name},
                                                     {"edtSurname", surname},
                                                     {"edtID", QStringLiteral("8001015009087")}};
        QTest::newRow("representative editor")
            << "TfrmReprEditor"
            << LongValues{{"edtName", QStringLiteral("Christopher Alexander Jon")},
                          {"edtSurname", QStringLiteral("Wolstenholme-Bradford-Smy")},
                          {"DBAdvEdit1", QStringLiteral("+27 82 555 0199 x123")},
                          {"DBAdvEdit2", QStringLiteral("christopher.wolstenholme-bradford@wolverhampton-"
                                                        "mechs.co.za")}};
        QTest::newRow("call comment editor")
            << "TfrmCallCommentEdtr"
            << LongValues{{"edtComment", QStringLiteral("Customer called back: paper still jams in tray two "
                                                        "after the roller was replaced.")}};
    }
    void longValuesShowWhole()
    {
        QFETCH(QString, dialog);
        // LongValues can be fetched here because of the meta-type declaration above.
        QFETCH(LongValues, values);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // WhileEditorOpen reaches the representative and comment editors through their
                // outer editors. The other classes open directly.
                WhileEditorOpen(
                    run, dialog,
                    [&](TForm& form)
                    {
                        // The screen of the tests may be smaller than the editor.
                        const QSize opens = form.sizeHint().expandedTo(form.minimumSizeHint());
                        // Judged from the size the editor asks for, and not its actual size,
                        // because the test screen may be too small to show the window at that
                        // size.
                        QVERIFY2(FitsSmallScreen(opens),
                                 qPrintable(QStringLiteral("%1x%2").arg(opens.width()).arg(opens.height())));
                        // The window is set to its opening size, so each edit's width is the one a
                        // user would see on a large enough screen.
                        form.resize(opens);
                        for (const LongValue& value : values)
                            CheckShowsWhole(form, value);
                    });
            }));
    }

    // A title bar shows the picker's caption whole, beside the window's icon and its three buttons (each
    // at least 24 pixels square) and inside the frame's edges.
    void pickerCaptionsShowWhole_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("month picker") << "TfrmMonthPicker";
        QTest::newRow("priority picker") << "TfrmPriorityPicker";
    }
    void pickerCaptionsShowWhole()
    {
        QFETCH(QString, dialog);
        WhileShown(dialog,
                   [&](TForm& form)
                   {
                       // A bold form of the application font is taken as the title bar's font, to
                       // measure the caption the way a bold title draws it.
                       QFont title = QApplication::font();
                       title.setBold(true);
                       // Four squares of 24 pixels, for the icon and the three buttons, plus 8
                       // pixels for each frame edge, come to 112. A caption 200 pixels wide thus
                       // needs a window of at least 312.
                       const int buttonsAndEdges = 4 * 24 + 2 * 8;
                       QVERIFY2(QFontMetrics(title).horizontalAdvance(form.Caption()) + buttonsAndEdges <=
                                    form.width(),
                                qPrintable(QStringLiteral("%1 in %2").arg(form.Caption()).arg(form.width())));
                   });
    }

    // At the size the customer editor asks for, the representatives grid shows ordinary values whole, with
    // no column past its right edge.
    void representativesShowWhole()
    {
        WhileShown(
            QStringLiteral("TfrmCustomerEdtr"),
            [&](TForm& form)
            {
                // The editor is set to the size it asks for, so the grid's widths are those of an
                // editor the user never sized.
                form.resize(form.sizeHint());
                // The representatives grid carries the object name grdComments. It sits on a tab
                // page, so that page is turned to first.
                auto* grid = form.findChild<TDBGrid*>(QStringLiteral("grdComments"));
                QVERIFY(grid);
                ShowPageOf(grid);
                QHeaderView* header = grid->horizontalHeader();
                const QStringList values{"Christopher", "Wolstenholme", "+27 82 555 0199",
                                         "christopher@wolverhampton.co.za"};
                // The grid must have exactly the four columns the sample values stand for. A
                // column added or dropped fails here.
                QCOMPARE(header->count(), values.size());
                // Each column must fit its sample value plus 8 pixels of cell padding. A failure
                // names the value that did not fit.
                for (int column = 0; column < values.size(); ++column)
                    QVERIFY2(grid->fontMetrics().horizontalAdvance(values.at(column)) + 8 <=
                                 header->sectionSize(column),
                             qPrintable(values.at(column)));
                // The total of all section widths must not exceed the viewport, so no column lies
                // past the right edge.
                QVERIFY2(
                    header->length() <= grid->viewport()->width(),
                    qPrintable(
                        QStringLiteral("%1 in %2").arg(header->length()).arg(grid->viewport()->width())));
            });
    }

    void theRepresentativeEditorFits()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Set by the innermost script, proving the representative editor was reached.
                bool seen = false;
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& customer)
                    {
                        // The inner script is queued inside the outer one, after the customer
                        // editor has taken the first, so the next modal dialog gets it.
                        run.program.dialogs.modalScripts.enqueue(
                            [&](TForm& repr)
                            {
                                QVERIFY(qobject_cast<TfrmReprEditor*>(&repr));
                                seen = true;
                                CheckFits(&repr);
                                // The representative editor must be centred on the customer editor
                                // that opened it, not on the main window.
                                CheckCentred(&repr, &customer);
                            });
                        // Representatives are added to a customer that has been applied.
                        auto& editor = static_cast<TfrmCustomerEdtr&>(customer);
                        editor.edtCustomerID->setText(QStringLiteral("C9"));
                        editor.edtName->setText(QStringLiteral("Dan"));
                        editor.btnApply->click();
                        // Execute returns true here when the action ran. The inner script has
                        // already run inside the modal loop by the time this returns.
                        QVERIFY(editor.actNewRepr->Execute());
                    });
                // Opening the customer editor triggers the outer script. Both scripts run before
                // this returns, so `seen` can be checked right after.
                frmMain->actNewCustomer->Execute();
                QVERIFY(seen);
            }));
    }

    void listsFit_data()
    {
        QTest::addColumn<QString>("list");
        // Rows name the list windows by their global variable names, which the test maps to the
        // objects.
        QTest::newRow("calls") << "frmCallsList";
        QTest::newRow("customers") << "frmCustomerList";
        QTest::newRow("items") << "frmItemList";
        QTest::newRow("service contracts") << "frmServiceContractList";
        QTest::newRow("workers") << "frmWorkerList";
    }
    void listsFit()
    {
        QFETCH(QString, list);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Maps the row's name to its global list window. Any name not matched above falls
                // through to the workers list.
                TfrmDataList* window =
                    list == "frmCallsList"             ? static_cast<TfrmDataList*>(frmCallsList)
                    : list == "frmCustomerList"        ? static_cast<TfrmDataList*>(frmCustomerList)
                    : list == "frmItemList"            ? static_cast<TfrmDataList*>(frmItemList)
                    : list == "frmServiceContractList" ? static_cast<TfrmDataList*>(frmServiceContractList)
                                                       : frmWorkerList;
                // Brings the list forward and waits until the program reports it as the active
                // data list, so the window is shown and laid out before it is judged.
                window->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, window);
                // Only the page the list shows now is judged, without turning any tab pages.
                const QStringList faults = FitFaults(window);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
                // Every heading of every grid shows whole.
                for (TDBGrid* grid : window->findChildren<TDBGrid*>())
                {
                    QHeaderView* header = grid->horizontalHeader();
                    const QFontMetrics metrics(header->font());
                    // Loops over the grid's declared columns. Each heading, read from the model,
                    // must fit its section with 8 pixels to spare.
                    for (int column = 0; column < grid->Columns().size(); ++column)
                    {
                        const QString heading =
                            grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                        QVERIFY2(metrics.horizontalAdvance(heading) + 8 <= header->sectionSize(column),
                                 qPrintable(grid->objectName() + QStringLiteral(": ") + heading));
                    }
                }
            }));
    }

    // Opened at their first size, the detail panels show every line of their texts, down to the last,
    // and the grip that sizes them shows.
    void detailPanelsShowEveryLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("openedFirst");
        // Rows: which list's detail panels to open, and whether they are opened before the records
        // exist.
        QTest::newRow("calls") << "frmCallsList" << false;
        QTest::newRow("items") << "frmItemList" << false;
        // Open before the record is there, as a panel left open opens at start-up.
        QTest::newRow("calls, opened first") << "frmCallsList" << true;
    }
    void detailPanelsShowEveryLine()
    {
        QFETCH(QString, list);
        QFETCH(bool, openedFirst);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Only the calls and items lists appear in these rows; any name other than the
                // calls list maps to the items list.
                auto* window = list == "frmCallsList" ? static_cast<TfrmDataList*>(frmCallsList)
                                                      : static_cast<TfrmDataList*>(frmItemList);
                auto* tab = window->findChild<TToolPanelTab*>();
                QVERIFY(tab);
                // Opens the first panel while no record exists, then flushes idle work and
                // layouts, so the panel is sized for empty content before the data arrives.
                if (openedFirst)
                {
                    window->BringToFront();
                    tab->SetActivePanel(tab->ToolPanels().first());
                    tab->SetOpen(true);
                    MainWindowRun::IdlePass();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                }
                // The customer and item are inserted before the call that names them, so the
                // call's customer and serial number refer to existing rows.
                MainWindowRun::Insert(
                    "INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName, Tel, "
                    "Fax, Cell, Email) VALUES (:a, :b, :c, :d, :e, :f, :g, :h)",
                    {"C1", "Ann", "Lee", "Acme", "021 555 1234", "021 555 1235", "082 555 9876",
                     "ann@acme.example"});
                MainWindowRun::Insert(
                    "INSERT INTO Item (SerialNr, Brand, Model, Owner) VALUES (:a, :b, :c, :d)",
                    {"S1", "Canon", "iR2520", "C1"});
                // A problem told at length wraps over more lines than a panel opened empty has room for.
                const QString problem =
                    openedFirst ? QStringLiteral("Paper jams in tray two. ").repeated(10).trimmed()
                                : QString();
                MainWindowRun::Insert(
                    "INSERT INTO Call (CallNr, CustomerID, EquipmentSerialNr, ProblemDescr) "
                    "VALUES (:a, :b, :c, :d)",
                    {"000001", "C1", "S1", problem});
                window->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, window);
                // The first panel is made active and opened, then idle work and layouts run so the
                // panels show the inserted call.
                tab->SetActivePanel(tab->ToolPanels().first());
                tab->SetOpen(true);
                MainWindowRun::IdlePass();
                // A change of size travels up the nested layouts one posted request at a time.
                for (int pass = 0; pass < 10; ++pass)
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // Every rich-text label in the panel tab must be checked, and there must be at
                // least one.
                const QList<TDBHTMLabel*> labels = tab->findChildren<TDBHTMLabel*>();
                QVERIFY(!labels.isEmpty());
                for (TDBHTMLabel* label : labels)
                {
                    // Labels hidden at present, such as those of inactive panels, are not judged.
                    if (!label->isVisible())
                        continue;
                    // Shown at once: a label that scrolls within its panel needs no scrolling for these.
                    auto* scroller =
                        qobject_cast<QAbstractScrollArea*>(label->parentWidget()->parentWidget());
                    // For a label inside a scroll area, its label's parent being the viewport, the
                    // viewport's height is what shows at once. Otherwise the label's own height is
                    // used.
                    const int shown = scroller ? scroller->viewport()->height() : label->height();
                    // The height the label needs at its present width must fit in what shows, so
                    // no line is cut off at the bottom.
                    QVERIFY2(label->heightForWidth(label->width()) <= shown,
                             qPrintable(QStringLiteral("%1 needs %2, has %3")
                                            .arg(label->parentWidget()->parentWidget()->objectName())
                                            .arg(label->heightForWidth(label->width()))
                                            .arg(shown)));
                }
                // The size grip is found by object name and must be visible once the panel is
                // open.
                auto* grip = tab->findChild<QWidget*>(QStringLiteral("sizeGrip"));
                QVERIFY(grip && grip->isVisible());
                // The grip is drawn into an image and its distinct colours counted. A single
                // colour means nothing but background was painted.
                const QImage drawn = grip->grab().toImage();
                QSet<QRgb> colours;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x)
                        colours.insert(drawn.pixel(x, y));
                QVERIFY2(colours.size() > 1, "the grip is not drawn");
            }));
    }

    // With the widest values each field holds, the calls list's three detail panels lie inside the window
    // at a small screen's sizes, and every line of each is there to see: shown, or within reach of its
    // scroll bar.
    void callDetailsFitTheWindow_data()
    {
        // Rows are the main window sizes to test. The first matches a small screen.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void callDetailsFitTheWindow()
    {
        QFETCH(QSize, size);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Strings of W, 8 and m are used at the lengths this test takes each field to
                // hold, giving wide values that push the panels as far as they go.
                const QString w20(20, QLatin1Char('W'));
                MainWindowRun::Insert(
                    "INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName, Tel, "
                    "Fax, Cell, Email) VALUES (:a, :b, :c, :d, :e, :f, :g, :h)",
                    {"C1", w20, w20, QString(40, QLatin1Char('W')), QString(25, QLatin1Char('8')),
                     QString(25, QLatin1Char('8')), QString(25, QLatin1Char('8')),
                     QString(50, QLatin1Char('m'))});
                MainWindowRun::Insert("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) "
                                      "VALUES (:a, :b, :c, :d, :e)",
                                      {"S1", QString(40, QLatin1Char('W')), QString(30, QLatin1Char('W')),
                                       QString(254, QLatin1Char('W')), "C1"});
                MainWindowRun::Insert("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES (:a, :b, :c)",
                                      {"W1", w20, w20});
                MainWindowRun::Insert("INSERT INTO Call (CallNr, CustomerID, EquipmentSerialNr, WorkerNr, "
                                      "ProblemDescr) VALUES (:a, :b, :c, :d, :e)",
                                      {"000001", "C1", "S1", "W1", QString(254, QLatin1Char('W'))});
                // The main window is resized first, so the calls list is laid out for that screen
                // size when it becomes active.
                frmMain->resize(size);
                frmCallsList->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(frmCallsList));
                auto* tab = frmCallsList->findChild<TToolPanelTab*>();
                QVERIFY(tab);
                tab->SetActivePanel(tab->ToolPanels().first());
                tab->SetOpen(true);
                MainWindowRun::IdlePass();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // Waits until the list has taken a width no greater than the main window's, since
                // the resize reaches it through later layout passes.
                QTRY_VERIFY(frmCallsList->width() <= size.width());
                const QRect area = frmCallsList->rect();
                // The three detail panels are looked up by object name, and each must be visible.
                const QStringList panels{"AdvPanel1", "AdvPanel2", "AdvPanel3"};
                for (const QString& name : panels)
                {
                    auto* panel = frmCallsList->findChild<QWidget*>(name);
                    QVERIFY2(panel && panel->isVisible(), qPrintable(name));
                    // Each panel's rectangle, mapped into the list window, must lie wholly inside
                    // it. The message gives its position and size against the window's.
                    const QRect at(panel->mapTo(frmCallsList, QPoint(0, 0)), panel->size());
                    QVERIFY2(area.contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                                               .arg(name)
                                                               .arg(at.x())
                                                               .arg(at.y())
                                                               .arg(at.width())
                                                               .arg(at.height())
                                                               .arg(area.width())
                                                               .arg(area.height())));
                    auto* label = panel->findChild<TDBHTMLabel*>();
                    QVERIFY(label);
                    // What the label cannot show in its panel, its scroll bars reach.
                    QWidget* viewport = label->parentWidget();
                    auto* scroller =
                        qobject_cast<QAbstractScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
                    // Reachable width is the viewport plus the scroll bar's range. Example: a
                    // viewport 300 wide and a maximum of 200 reach 500 pixels of label. Without a
                    // scroll area it is the label's own width.
                    const int shownWidth =
                        scroller ? scroller->viewport()->width() + scroller->horizontalScrollBar()->maximum()
                                 : label->width();
                    const int shownHeight =
                        scroller ? scroller->viewport()->height() + scroller->verticalScrollBar()->maximum()
                                 : label->height();
                    // The narrowest the label can show its content must be within the reachable
                    // width.
                    QVERIFY2(label->minimumSizeHint().width() <= shownWidth, qPrintable(name));
                    // The height needed at the label's present width must be within the reachable
                    // height, so the last line can be scrolled to.
                    QVERIFY2(label->heightForWidth(label->width()) <= shownHeight,
                             qPrintable(QStringLiteral("%1 needs %2, reaches %3")
                                            .arg(name)
                                            .arg(label->heightForWidth(label->width()))
                                            .arg(shownHeight)));
                }
                // A final overall check: nothing of the list window lies outside it, and no
                // caption is cut.
                const QStringList faults = FitFaults(frmCallsList);
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
            }));
    }

    // The calls grid ends with its last column against the right edge: stretched when the window is wider
    // than the columns, scrolled to whole when it is narrower.
    void theCallsGridEndsCleanly_data()
    {
        // Rows give the main window width. At 640 the columns overflow and scroll; at 1800 they
        // are narrower than the window.
        QTest::addColumn<int>("width");
        QTest::newRow("narrow window") << 640;
        QTest::newRow("wide window") << 1800;
    }
    void theCallsGridEndsCleanly()
    {
        QFETCH(int, width);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The height stays at 700 in both rows; only the width matters here.
                frmMain->resize(width, 700);
                frmCallsList->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(frmCallsList));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                TDBGrid* grid = frmCallsList->dbcGrid;
                QHeaderView* header = grid->horizontalHeader();
                QScrollBar* across = grid->horizontalScrollBar();
                // Scrolls fully right, so in the narrow row the last column is brought into view.
                // In the wide row the maximum is zero and nothing moves.
                across->setValue(across->maximum());
                // Takes the column shown last, which may not be the last in the model when columns
                // have been moved.
                const int last = header->logicalIndex(header->count() - 1);
                // The right edge of that column must meet the viewport's right edge exactly,
                // leaving no gap and no overhang.
                QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last),
                         grid->viewport()->width());
                const QFontMetrics metrics(header->font());
                const QString heading = grid->model()->headerData(last, Qt::Horizontal).toString();
                // The last column's heading must still fit with 8 pixels to spare, in the wide row
                // after stretching as well.
                QVERIFY(metrics.horizontalAdvance(heading) + 8 <= header->sectionSize(last));
            }));
    }

    // A call's date column shows its date and time of day whole.
    void theCallsDateColumnShowsATimeStamp()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                TDBGrid* grid = frmCallsList->dbcGrid;
                // Stays at -1 unless a column bound to the Date_Time field is found. The next
                // check fails in that case.
                int date = -1;
                for (int column = 0; column < grid->Columns().size(); ++column)
                {
                    if (grid->Columns().at(column).FieldName == "Date_Time")
                        date = column;
                }
                QVERIFY(date >= 0);
                // The default locale is used, so the stamp is formatted the way the grid would
                // show it on this machine.
                const QLocale locale;
                // The sample has a two-digit day, month, hour and minute, so no part of the stamp
                // is shortened by a single digit.
                const QString stamp = locale.toString(QDate(2024, 12, 28), QLocale::ShortFormat) + ' ' +
                                      locale.toString(QTime(23, 58), QLocale::ShortFormat);
                // The stamp plus 6 pixels of padding must fit the date column's width.
                QVERIFY(grid->fontMetrics().horizontalAdvance(stamp) + 6 <=
                        grid->horizontalHeader()->sectionSize(date));
            }));
    }

    // Alt and a letter opens each menu of the menu bar: every one has its own letter, and so has the status
    // bar's Cancel.
    void everyMainMenuHasItsOwnMnemonic()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // The calls list is made active first, so the menu bar holds that list's menu when
                // the letters are collected.
                frmCallsList->BringToFront();
                QTRY_COMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(frmCallsList));
                QSet<QChar> letters;
                // Each top-level menu must have a letter, and no two menus may share one. Letters
                // are upper-cased by Mnemonic, so case does not matter.
                for (QAction* menu : frmMain->mnuMain->actions())
                {
                    const QChar letter = Mnemonic(menu->text());
                    QVERIFY2(!letter.isNull(), qPrintable(menu->text()));
                    QVERIFY2(!letters.contains(letter), qPrintable(menu->text()));
                    letters.insert(letter);
                }
                // The status bar's Cancel, shown while an export or import runs, has a letter of its own.
                const QChar cancel = Mnemonic(frmMain->btnSBCancel->text());
                QVERIFY2(!cancel.isNull() && !letters.contains(cancel),
                         qPrintable(frmMain->btnSBCancel->text()));
                // The service contract and item list menus are checked against the letters
                // collected with the calls menu present.
                for (QMenu* other : {frmServiceContractList->mnuServiceContracts, frmItemList->mnuItems})
                {
                    QVERIFY2(!Mnemonic(other->title()).isNull(), qPrintable(other->title()));
                    // The calls menu's letter is dropped from the set, so these other list menus
                    // may reuse it. They must still differ from every other menu letter and from
                    // Cancel's.
                    letters.remove(Mnemonic(frmCallsList->mnuCalls->title()));
                    QVERIFY2(!letters.contains(Mnemonic(other->title())), qPrintable(other->title()));
                    QVERIFY2(Mnemonic(other->title()) != cancel, qPrintable(other->title()));
                }
            }));
    }

    // Alt and a letter presses each button of a dialog: every caption carries its own letter.
    void dialogButtonsHaveMnemonics_data() { dialogsFit_data(); }
    // The dialog is not opened. It is looked up among the top-level widgets by class name, and the
    // last match found is used.
    void dialogButtonsHaveMnemonics()
    {
        QFETCH(QString, dialog);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QWidget* form = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets())
                {
                    if (top->metaObject()->className() == dialog)
                        form = top;
                }
                QVERIFY(form);
                QSet<QChar> letters;
                // Every push button of the dialog needs a letter of its own. Buttons on all tab
                // pages are included, since findChildren does not filter by visibility.
                for (QPushButton* button : form->findChildren<QPushButton*>())
                {
                    const QChar letter = Mnemonic(button->text());
                    QVERIFY2(!letter.isNull(), qPrintable(Name(button) + button->text()));
                    QVERIFY2(!letters.contains(letter), qPrintable(Name(button) + button->text()));
                    letters.insert(letter);
                }
                // Guards against a dialog with no push buttons, which would otherwise pass with
                // nothing checked.
                QVERIFY(!letters.isEmpty());
            }));
    }

    // A click on an editor's page tab gives the tab bar the focus; the arrow keys then turn the pages.
    // Being edited, an editor opens with the focus on OK: the page keys still turn its pages, either way
    // round.
    void pageKeysTurnPagesFromTheButtons_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<int>("page");
        // Shift with Tab arrives as Backtab, so the reverse combination is Ctrl+Shift+Backtab.
        const QKeyCombination next(Qt::ControlModifier, Qt::Key_Tab);
        const QKeyCombination down(Qt::ControlModifier, Qt::Key_PageDown);
        const QKeyCombination back(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab);
        const QKeyCombination up(Qt::ControlModifier, Qt::Key_PageUp);
        QTest::newRow("call, Ctrl+Tab") << "TfrmCallEdtr" << next << 1;
        QTest::newRow("call, Ctrl+PgDown") << "TfrmCallEdtr" << down << 1;
        // From the first page, going back wraps round, so the expected index is the last page of
        // the first tab widget found in that editor.
        QTest::newRow("call, Ctrl+Shift+Tab round to the last") << "TfrmCallEdtr" << back << 2;
        QTest::newRow("customer, Ctrl+Tab") << "TfrmCustomerEdtr" << next << 1;
        QTest::newRow("customer, Ctrl+PgUp round to the last") << "TfrmCustomerEdtr" << up << 4;
    }
    void pageKeysTurnPagesFromTheButtons()
    {
        QFETCH(QString, dialog);
        QFETCH(QKeyCombination, key);
        QFETCH(int, page);
        WhileShown(dialog,
                   [&](TForm& form)
                   {
                       QTabWidget* pages = form.findChild<QTabWidget*>();
                       QVERIFY(pages);
                       // Every row starts on the first page, so the expected index depends only on
                       // the key pressed.
                       pages->setCurrentIndex(0);
                       auto* ok = form.findChild<QPushButton*>(QStringLiteral("btnOk"));
                       QVERIFY(ok);
                       // The window is activated and the focus set on OK, then the test waits
                       // until OK actually has focus, so the key goes to the button and not to the
                       // tab bar.
                       form.activateWindow();
                       ok->setFocus();
                       QTRY_VERIFY(ok->hasFocus());
                       // The key is sent to the OK button. The page turn must therefore be handled
                       // beyond the tab bar, which does not have focus.
                       QTest::keyClick(ok, key.key(), key.keyboardModifiers());
                       QCOMPARE(pages->currentIndex(), page);
                   });
    }

    void arrowKeysTurnAnEditorsPages()
    {
        WhileShown(QStringLiteral("TfrmCustomerEdtr"),
                   [&](TForm& form)
                   {
                       auto* pages = form.findChild<QTabWidget*>(QStringLiteral("pgcSelection"));
                       QVERIFY(pages);
                       QTabBar* tabs = pages->tabBar();
                       form.activateWindow();
                       // Clicking the centre of the second tab's rectangle turns to page 1. The
                       // focus reaching the tab bar is then awaited.
                       QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                       QCOMPARE(pages->currentIndex(), 1);
                       QTRY_VERIFY(tabs->hasFocus());
                       // With the tab bar focused, Right moves one page on to 2, and two Lefts go
                       // back to 0.
                       QTest::keyClick(tabs, Qt::Key_Right);
                       QCOMPARE(pages->currentIndex(), 2);
                       QTest::keyClick(tabs, Qt::Key_Left);
                       QTest::keyClick(tabs, Qt::Key_Left);
                       QCOMPARE(pages->currentIndex(), 0);
                   });
    }
};

// Creates the application and runs every private slot of the test class, once per data row. The
// moc include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
