/*
 * Exercises the form layer built on Qt widgets. It covers how buttons that carry a modal result
 * end RunModalLoop, how every way of closing goes through OnCloseQuery, how Enter and Escape reach
 * a dialog, how MDI children live in a frame's area, and how the cursor and redraw guards restore
 * state on every path. Most tests run a form's modal loop with a script lambda that acts from
 * inside the loop, then check the result it returns. ScriptedDialogs answers message boxes and
 * ShowModal calls. With realMessageBoxes set, it shows the real box and feeds it its queued keys
 * instead. MdiProgram builds an application whose main form is a shown MDI frame, which any
 * fsMDIChild form needs before CreateForm can build it.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Screen.h"
#include "support/ScriptedDialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// A dialog with an edit and three buttons; which of them is the default or the cancel button is up to the
// test.
class TestDialog : public TForm
{
public:
    // Each button gets its result in one of two ways, so the tests that click them check that a
    // dynamic property and SetButtonModalResult both end the modal loop with the same value.
    explicit TestDialog(QObject* owner = nullptr) : TForm(owner)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        yes = new QPushButton(QStringLiteral("Yes"), this);
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ok),
                           static_cast<QWidget*>(cancel), static_cast<QWidget*>(yes)})
            layout->addWidget(w);
        // One way from the form's layout file, one way from code.
        ok->setProperty("modalResult", mrOk);
        cancel->setProperty("modalResult", mrCancel);
        SetButtonModalResult(yes, mrYes);
    }
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* yes;
};

// MDI main form: its MDIArea override hands out the area that fsMDIChild forms are placed in as
// sub-windows, and its constructor gives it a size so the centring checks have room.
class Frame : public TForm
{
public:
    explicit Frame(QObject* owner) : TForm(owner), area(new QMdiArea(this))
    {
        SetFormStyle(fsMDIForm);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(area);
        resize(640, 480);
    }
    QMdiArea* MDIArea() const override { return area; }
    QMdiArea* area;
};

class Child : public TForm
{
public:
    explicit Child(QObject* owner) : TForm(owner) { SetFormStyle(fsMDIChild); }
};

// A form that counts the times it was painted.
class PaintCounter : public TForm
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        TForm::paintEvent(event);
    }
};

// Runs the pending events once, so that queued work such as the close check a result button posts
// has happened before the test reads the form's state.
void Settle()
{
    QCoreApplication::processEvents();
}

// An application whose main form is a shown MDI frame.
struct MdiProgram
{
    // CreateForm makes the first form it builds the main form, so the frame is created and shown
    // before any child, as MDI children require.
    MdiProgram()
    {
        app.CreateForm(frame);
        frame->Show();
    }
    // CreateForm fills the pointer it is given, so this helper lets a test create any form type
    // with the application as its owner in one expression.
    template <class T> T* Create()
    {
        T* form = nullptr;
        app.CreateForm(form);
        return form;
    }
    TApplication app;
    Frame* frame = nullptr;
};

} // namespace

class TestAppForms : public QObject
{
    Q_OBJECT

private slots:
    void buttonsCloseAModalFormWithTheirResult_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "OK" << mrOk;
        QTest::newRow("cancel") << "Cancel" << mrCancel;
        QTest::newRow("yes") << "Yes" << mrYes;
    }
    // The script clicks the button whose text matches the row, which sets that button's result and
    // ends the loop. The form must then be hidden, out of its loop, report the same result through
    // ModalResult, and have fired OnShow for exactly one showing.
    void buttonsCloseAModalFormWithTheirResult()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        TestDialog dialog;
        int shows = 0;
        dialog.OnShow = [&] { ++shows; };
        const TModalResult got = dialog.RunModalLoop(
            [&](TForm&)
            {
                for (QPushButton* b : {dialog.ok, dialog.cancel, dialog.yes})
                {
                    if (b->text() == button)
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            });
        QCOMPARE(got, result);
        QCOMPARE(dialog.ModalResult(), result);
        QCOMPARE(shows, 1);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.InModalLoop());
    }

    // The event lists give the order the form must keep. The click handler runs to its end after
    // its box closes, and only then may the close check ask OnCloseQuery. If the handler reset the
    // result to mrNone, the form is not asked at all then: it is still open when checked, and
    // OnCloseQuery is asked only when the cancel button ends the loop.
    void aButtonsResultWaitsForItsHandlersMessageBox_data()
    {
        QTest::addColumn<bool>("takeBack");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("the handler takes the result back")
            << true << QStringList{"box closed", "handler done", "still open", "asked"};
        QTest::newRow("the handler keeps the result")
            << false << QStringList{"box closed", "handler done", "asked"};
    }
    // The real box: Enter presses the default button the caller named, Escape the No of a question.
    void keysInAQuestionBox_data()
    {
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter, No the default") << int(mbNo) << int(Qt::Key_Return) << mrNo;
        QTest::newRow("keypad Enter, No the default") << int(mbNo) << int(Qt::Key_Enter) << mrNo;
        QTest::newRow("Escape, No the default") << int(mbNo) << int(Qt::Key_Escape) << mrNo;
        QTest::newRow("Enter, Yes the default") << int(mbYes) << int(Qt::Key_Return) << mrYes;
        QTest::newRow("Escape, Yes the default") << int(mbYes) << int(Qt::Key_Escape) << mrNo;
    }
    // The queued key is pressed in the real box that MessageDlg shows. The recorded box must also
    // keep the default button passed as MessageDlg's last argument, so the key's effect can be
    // told from the caller's choice.
    void keysInAQuestionBox()
    {
        QFETCH(int, defaultButton);
        QFETCH(int, key);
        QFETCH(int, answer);
        ScriptedDialogs dialogs;
        dialogs.realMessageBoxes = true;
        dialogs.keysForBoxes.enqueue(Qt::Key(key));
        QCOMPARE(MessageDlg(QStringLiteral("Delete it?"), mtConfirmation, mbYes | mbNo, 0,
                            TMsgDlgBtn(defaultButton)),
                 answer);
        QCOMPARE(dialogs.shown.value(0).defaultButton, TMsgDlgBtn(defaultButton));
    }

    // Saving over a file that exists asks first, in the program's own box, with No as what Enter presses;
    // No brings the save dialog back (here then cancelled) and the file stays.
    void savingOverAFileAsksFirst_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Y") << int(Qt::Key_Y) << true;
    }
    // An empty file at the target path makes the overwrite question appear. The row's key answers
    // the question; with Y the path comes back after one showing, otherwise the save dialog
    // returns and is rejected, giving an empty string after two showings.
    void savingOverAFileAsksFirst()
    {
        QFETCH(int, key);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Card.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScriptedDialogs dialogs;
        dialogs.realMessageBoxes = true;
        dialogs.keysForBoxes.enqueue(Qt::Key(key));
        // Chooses the file in the first showing of the save dialog, cancels the one after the question.
        int showings = 0;
        // Tracks the dialog last acted on, so the driver acts once per showing and not on every
        // timer tick while the same dialog stays up.
        QPointer<QFileDialog> acted;
        // The count of questions shown when the driver last acted. A larger count on the same
        // dialog object means it came back after the question, so it must be acted on again.
        qsizetype questionsAtAct = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, &driver,
                         [&]
                         {
                             auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                             // Skips ticks with no visible file dialog in front, such as while the
                             // question box is the active modal widget.
                             if (!save || !save->isVisible() ||
                                 (acted == save && dialogs.shown.size() == questionsAtAct))
                                 return;
                             acted = save;
                             questionsAtAct = dialogs.shown.size();
                             if (++showings == 1)
                             {
                                 // Typed, as the user does: the dialog reads its folder in the background.
                                 save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                                     ->setText(QFileInfo(path).fileName());
                                 QMetaObject::invokeMethod(save, "accept");
                             }
                             else
                                 save->reject();
                         });
        // Polls every 20 ms because SaveFileName blocks in the dialog's own loop; only a timer
        // firing inside that loop can drive it.
        driver.start(20);
        TSaveDialogRequest request;
        request.initialDir = dir.path();
        request.filter = QStringLiteral("PDF files (*.pdf)");
        request.defaultExt = QStringLiteral("pdf");
        // SaveFileName shows the file dialog, asks about the existing file and, on No, shows the
        // dialog again. Only one question text may have been shown in all.
        const QString chosen = QtDialogs().SaveFileName(request);
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("Card.pdf already exists.\nDo you want to replace it?")});
        QCOMPARE(dialogs.shown[0].defaultButton, mbNo);
        QCOMPARE(chosen, replaced ? path : QString());
        QCOMPARE(showings, replaced ? 1 : 2);
    }

    void aButtonsResultWaitsForItsHandlersMessageBox()
    {
        // A handler of a button that carries a result shows a box that runs its own event loop; the queued
        // close check must not end the form from inside that loop, before the handler had its say.
        QFETCH(bool, takeBack);
        QFETCH(QStringList, events);
        ScriptedDialogs dialogs;
        dialogs.realMessageBoxes = true;
        TestDialog dialog;
        QStringList seen;
        dialog.OnCloseQuery = [&](bool&) { seen << QStringLiteral("asked"); };
        // The script both connects the extra handler and clicks, so the handler exists only for
        // this showing of the form.
        const TModalResult got = dialog.RunModalLoop(
            [&](TForm&)
            {
                // Connected after the button's result, which is wired when the form is shown.
                QObject::connect(dialog.ok, &QPushButton::clicked, &dialog,
                                 [&]
                                 {
                                     MessageDlg(QStringLiteral("Refused."), mtError, mbOK);
                                     seen << QStringLiteral("box closed");
                                     if (takeBack)
                                         dialog.SetModalResult(mrNone);
                                     seen << QStringLiteral("handler done");
                                 });
                QTest::mouseClick(dialog.ok, Qt::LeftButton);
                // When the handler took the result back, one Settle lets the queued close check
                // run. The form must then still be visible with mrNone, and the cancel button ends
                // the loop so the test can finish.
                if (takeBack)
                {
                    Settle();
                    seen << (dialog.isVisible() && dialog.ModalResult() == mrNone
                                 ? QStringLiteral("still open")
                                 : QStringLiteral("closed"));
                    dialog.cancel->click();
                }
                else
                {
                    // When the result was kept, the close check runs by itself. OnCloseQuery
                    // leaves canClose as given, so the form closes with mrOk once "asked" is
                    // logged.
                    QTRY_VERIFY(seen.contains(QStringLiteral("asked")));
                }
            });
        QCOMPARE(seen, events);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Refused.")});
        QCOMPARE(got, takeBack ? mrCancel : mrOk);
    }

    void everyWayOfClosingAsksFirst_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("button") << 0 << mrOk;
        QTest::newRow("close box") << 1 << mrCancel;
        QTest::newRow("Close()") << 2 << mrCancel;
    }
    // Each way of closing is tried twice. First OnCloseQuery refuses, which must leave the loop
    // running with the result reset to mrNone; then it allows, and the loop ends. Both asks see
    // the result that way carries: mrOk for the button, mrCancel for the close box and for
    // Close().
    void everyWayOfClosingAsksFirst()
    {
        QFETCH(int, way);
        QFETCH(int, result);
        TestDialog dialog;
        QList<int> asked;
        bool allow = false;
        dialog.OnCloseQuery = [&](bool& canClose)
        {
            // The result is already known while the form is asked.
            asked << dialog.ModalResult();
            canClose = allow;
        };
        // Settle after each attempt lets a queued close check run before the script reads whether
        // the form is still open.
        auto attempt = [&]
        {
            switch (way)
            {
            case 0:
                QTest::mouseClick(dialog.ok, Qt::LeftButton);
                break;
            case 1:
                dialog.close();
                break;
            default:
                dialog.Close();
                break;
            }
            Settle();
        };
        bool openAfterRefusal = false;
        // Starts at -1 so the comparison fails if the script never records the result after the
        // refusal.
        TModalResult afterRefusal = -1;
        const TModalResult got = dialog.RunModalLoop(
            [&](TForm&)
            {
                attempt();
                openAfterRefusal = dialog.InModalLoop() && dialog.isVisible();
                afterRefusal = dialog.ModalResult();
                allow = true;
                attempt();
            });
        QVERIFY(openAfterRefusal);
        QCOMPARE(afterRefusal, mrNone);
        QCOMPARE(asked, QList<int>({result, result}));
        QCOMPARE(got, result);
    }

    // Within one click the handler sets mrOk and then, while valid is false, mrNone again, so the
    // form must stay in its loop. The second click, with valid true, keeps mrOk and ends it.
    void aHandlerMayTakeItsResultBack()
    {
        TestDialog dialog;
        QPushButton check(QStringLiteral("Check"), &dialog);
        bool valid = false;
        Connect(&check, &QPushButton::clicked, &dialog,
                [&]
                {
                    dialog.SetModalResult(mrOk);
                    if (!valid)
                        dialog.SetModalResult(mrNone);
                });
        bool stayedOpen = false;
        const TModalResult got = dialog.RunModalLoop(
            [&](TForm&)
            {
                check.click();
                Settle();
                stayedOpen = dialog.InModalLoop();
                valid = true;
                check.click();
            });
        QVERIFY(stayedOpen);
        QCOMPARE(got, mrOk);
    }

    void enterNeedsADefaultButtonEscapeCancels_data()
    {
        QTest::addColumn<bool>("hasDefault");
        QTest::addColumn<bool>("hasCancel");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result"); // mrNone: the key did nothing
        QTest::newRow("enter, default button") << true << false << int(Qt::Key_Return) << mrOk;
        QTest::newRow("keypad enter, default button") << true << false << int(Qt::Key_Enter) << mrOk;
        QTest::newRow("enter, no default button") << false << true << int(Qt::Key_Return) << mrNone;
        QTest::newRow("escape, cancel button") << false << true << int(Qt::Key_Escape) << mrCancel;
        // Escape is a modal form's close box: it cancels also where no button is the cancel button.
        QTest::newRow("escape, no cancel button") << true << false << int(Qt::Key_Escape) << mrCancel;
    }
    // The row's flags choose whether OK is the default button and whether Cancel is marked as the
    // cancel button. The key goes to the edit, and the form's result is read inside the loop
    // before the script returns.
    void enterNeedsADefaultButtonEscapeCancels()
    {
        QFETCH(bool, hasDefault);
        QFETCH(bool, hasCancel);
        QFETCH(int, key);
        QFETCH(int, result);
        TestDialog dialog;
        dialog.ok->setDefault(hasDefault);
        TForm::SetCancelButton(dialog.cancel, hasCancel);
        // Starts at -1 so the check fails if the script never reads the result.
        TModalResult resultByKey = -1;
        const TModalResult got = dialog.RunModalLoop(
            [&](TForm&)
            {
                // The edit does not want the key, so it reaches the form.
                QTest::keyClick(dialog.edit, Qt::Key(key));
                resultByKey = dialog.ModalResult();
            });
        QCOMPARE(resultByKey, result);
        // A key that did nothing leaves the form to the close box.
        QCOMPARE(got, result == mrNone ? mrCancel : result);
    }

    // Restoring a minimised form and calling Show on a form already visible are not new showings.
    // Only Show after Hide fires OnShow again, bringing the count from 1 to 2.
    void onShowRunsWhenTheProgramShowsTheForm()
    {
        TestDialog dialog;
        int shows = 0;
        dialog.OnShow = [&] { ++shows; };
        dialog.Show();
        dialog.SetWindowState(wsMinimized);
        dialog.SetWindowState(wsNormal);
        dialog.Show();
        QCOMPARE(shows, 1);
        dialog.Hide();
        dialog.Show();
        QCOMPARE(shows, 2);
    }

    // An exception from OnShow must leave RunModalLoop and leave the form hidden and out of its
    // loop. A later run without the handler must then work normally and return the clicked
    // button's result.
    void aFailingOnShowReachesTheCallerOfShowModal()
    {
        TestDialog dialog;
        dialog.OnShow = [] { throw Exception(QStringLiteral("cannot show")); };
        QVERIFY_THROWS_EXCEPTION(Exception, dialog.RunModalLoop());
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.InModalLoop());
        dialog.OnShow = nullptr;
        QCOMPARE(dialog.RunModalLoop([&](TForm&) { dialog.yes->click(); }), mrYes);
    }

    // While ScriptedDialogs exists, ShowModal runs the next queued script from modalScripts inside
    // the form's loop instead of waiting for the user, and records each form in modalForms. The
    // second call finds the queue empty.
    void showModalGoesThroughTheDialogHost()
    {
        ScriptedDialogs dialogs;
        TestDialog dialog;
        dialogs.modalScripts.enqueue([](TForm& form) { static_cast<TestDialog&>(form).yes->click(); });
        QCOMPARE(dialog.ShowModal(), mrYes);
        // Without a script the form is closed as by its close box.
        QCOMPARE(dialog.ShowModal(), mrCancel);
        QCOMPARE(dialogs.modalForms, QStringList({"TForm", "TForm"}));
    }

    // An action of -1 leaves OnClose unset, and caNone tells the form to stay. A plain form closed
    // without a handler hides; an MDI child closed without a handler is minimised and stays
    // visible.
    void closingAFormThatIsNotModal_data()
    {
        QTest::addColumn<bool>("mdiChild");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("state");
        QTest::newRow("form hides") << false << -1 << false << int(wsNormal);
        QTest::newRow("form told to stay") << false << int(caNone) << true << int(wsNormal);
        QTest::newRow("MDI child minimises") << true << -1 << true << int(wsMinimized);
    }
    // A dialog opens centred on the window that opened it, at the size its contents ask for, each time it
    // is shown: on the main window, or on the dialog in front when one dialog opens another.
    void dialogsOpenCentredOnTheirOpener()
    {
        // The outer dialog's script opens the inner one, so the second queued script runs while
        // the outer dialog is still shown. The inner dialog must therefore centre on the outer one
        // rather than on the frame, even though both ask for poMainFormCenter.
        MdiProgram program;
        program.frame->move(40, 30);
        Settle();
        auto* outer = program.Create<TestDialog>();
        auto* inner = program.Create<TestDialog>();
        outer->SetPosition(poMainFormCenter);
        inner->SetPosition(poMainFormCenter);
        outer->resize(500, 400);
        const auto centre = [](const QWidget* w) { return w->frameGeometry().center(); };
        // Odd sizes round their centres.
        const auto near = [](QPoint a, QPoint b)
        { return qAbs(a.x() - b.x()) <= 2 && qAbs(a.y() - b.y()) <= 2; };

        QPoint outerCentre, innerCentre, movedCentre;
        QSize innerSize;
        ScriptedDialogs dialogs;
        dialogs.modalScripts.enqueue(
            [&](TForm& form)
            {
                outerCentre = centre(&form);
                inner->ShowModal();
            });
        dialogs.modalScripts.enqueue(
            [&](TForm& form)
            {
                innerCentre = centre(&form);
                innerSize = form.size();
            });
        outer->ShowModal();
        QVERIFY(near(outerCentre, centre(program.frame)));
        QVERIFY(near(innerCentre, outerCentre));
        // The inner dialog only has to be at least as large as its contents ask for; it may be
        // larger.
        QVERIFY(innerSize.width() >= inner->sizeHint().width() &&
                innerSize.height() >= inner->sizeHint().height());

        // After the main window moved, the next showing follows it.
        program.frame->move(120, 90);
        Settle();
        // The third script runs on the next showing of the outer dialog, which must take the
        // frame's new place into account rather than reuse the first position.
        dialogs.modalScripts.enqueue([&](TForm& form) { movedCentre = centre(&form); });
        outer->ShowModal();
        QVERIFY(near(movedCentre, centre(program.frame)));
    }

    // Closes the window widget directly, as a window's close box would; for an MDI child that
    // widget is its sub-window. The application must keep running, because the frame, not this
    // form, is the main form.
    void closingAFormThatIsNotModal()
    {
        QFETCH(bool, mdiChild);
        QFETCH(int, action);
        QFETCH(bool, visible);
        QFETCH(int, state);
        MdiProgram program;
        TForm* form = mdiChild ? static_cast<TForm*>(program.Create<Child>()) : program.Create<TestDialog>();
        form->Show();
        if (action >= 0)
            form->OnClose = [action](TCloseAction& a) { a = TCloseAction(action); };
        form->WindowWidget()->close();
        QCOMPARE(form->WindowWidget()->isVisible(), visible);
        QCOMPARE(int(form->WindowState()), state);
        QVERIFY(!program.app.Terminated());
    }

    // The first child is brought up and the log is cleared, so the log covers only three steps.
    // They are the switch to the second child, a repeat on the already active second child that
    // must log nothing, and the switch back.
    void mdiChildrenFollowTheFramesActiveChild()
    {
        MdiProgram program;
        Child* first = program.Create<Child>();
        Child* second = program.Create<Child>();
        QStringList log;
        first->OnActivate = [&] { log << "first+"; };
        first->OnDeactivate = [&] { log << "first-"; };
        second->OnActivate = [&] { log << "second+"; };
        second->OnDeactivate = [&] { log << "second-"; };
        first->BringToFront();
        log.clear();
        second->BringToFront();
        QCOMPARE(program.frame->area->activeSubWindow(), second->WindowWidget());
        // Bringing the active child to the front again changes nothing.
        second->BringToFront();
        first->BringToFront();
        QCOMPARE(log, QStringList({"first-", "second+", "second-", "first+"}));
        // The child lives in the frame's area, and goes with its sub-window.
        QCOMPARE(qobject_cast<QMdiSubWindow*>(first->WindowWidget())->widget(), first);
    }

    // A plain form is created first and becomes the main form. The MDI child then fails because no
    // form is fsMDIForm, and CreateForm must leave its pointer null.
    void anMdiChildNeedsAnMdiFrame()
    {
        TApplication app;
        TestDialog* plain = nullptr;
        app.CreateForm(plain);
        Child* child = nullptr;
        try
        {
            app.CreateForm(child);
            QFAIL("created without a frame");
        }
        catch (const Exception& e)
        {
            QCOMPARE(e.Message(), QString("Cannot create form. No MDI forms are currently active"));
        }
        QCOMPARE(child, nullptr);
    }

    // Cycles through every state and back to normal. Each setting must read back at once, without
    // any event processing in between.
    void windowStateOfAnMdiChild()
    {
        MdiProgram program;
        Child* child = program.Create<Child>();
        for (TWindowState state : {wsNormal, wsMaximized, wsMinimized, wsNormal})
        {
            child->SetWindowState(state);
            QCOMPARE(child->WindowState(), state);
        }
    }

    // The guard shows the hourglass while it lives and restores the cursor when the exception
    // unwinds its scope. No override cursor may remain on the Qt application afterwards.
    void theHourglassEndsOnEveryPath()
    {
        Screen->SetCursor(crDefault);
        try
        {
            TCursorGuard hourglass;
            QCOMPARE(Screen->Cursor(), crHourGlass);
            throw Exception(QStringLiteral("failed while busy"));
        }
        catch (const Exception&)
        {
        }
        QCOMPARE(Screen->Cursor(), crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Setting the cursor replaces it; the default clears every hourglass at once.
        Screen->SetCursor(crHourGlass);
        Screen->SetCursor(crHourGlass);
        Screen->SetCursor(crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A window shown while the program is busy is on the screen, drawn, once Repaint returns, before any
    // message loop has run: the splash is seen while the long start-up steps go on.
    void repaintDrawsAFreshlyShownWindowAtOnce_data()
    {
        QTest::addColumn<bool>("frameless");
        QTest::newRow("window with a frame") << false;
        QTest::newRow("frameless window") << true;
    }
    // Repaint must expose and paint the newly shown window synchronously. The checks run with no
    // event processing after Show, for windows with and without a frame.
    void repaintDrawsAFreshlyShownWindowAtOnce()
    {
        QFETCH(bool, frameless);
        PaintCounter form;
        form.setWindowFlag(Qt::FramelessWindowHint, frameless);
        form.resize(200, 100);
        form.Show();
        form.Repaint();
        QVERIFY(form.windowHandle() && form.windowHandle()->isExposed());
        QVERIFY(form.paints > 0);
    }

    // An operation that runs under the hourglass inside another leaves the hourglass to the outer one.
    void aNestedHourglassLeavesTheOuterOne()
    {
        // Each guard restores what was showing when it was made: the inner guard leaves the outer
        // guard's hourglass, and a guard for crDefault shows the normal cursor only inside its own
        // scope.
        Screen->SetCursor(crDefault);
        {
            TCursorGuard outer;
            {
                TCursorGuard inner;
                QCOMPARE(Screen->Cursor(), crHourGlass);
            }
            QCOMPARE(Screen->Cursor(), crHourGlass);
            {
                TCursorGuard normal(crDefault);
                QCOMPARE(Screen->Cursor(), crDefault);
            }
            QCOMPARE(Screen->Cursor(), crHourGlass);
        }
        QCOMPARE(Screen->Cursor(), crDefault);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The lock turns off the widget's updates while it lives, and the exception's unwinding must
    // turn them back on.
    void redrawComesBackOnEveryPath()
    {
        QWidget widget;
        try
        {
            TRedrawLock lock(&widget);
            QVERIFY(!widget.updatesEnabled());
            throw Exception(QStringLiteral("failed while hidden"));
        }
        catch (const Exception&)
        {
        }
        QVERIFY(widget.updatesEnabled());
    }

    void fileFiltersInQtForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("masks in the description") << "XML Files (*.xml)|*.xml"
                                                  << "XML Files (*.xml)";
        QTest::newRow("masks added") << "Zip archives|*.zip"
                                     << "Zip archives (*.zip)";
        QTest::newRow("two filters") << "XML Files (*.xml)|*.xml|All files (*.*)|*.*"
                                     << "XML Files (*.xml);;All files (*.*)";
        QTest::newRow("several masks") << "Tables (*.db;*.DB)|*.db;*.DB"
                                       << "Tables (*.db *.DB)";
        QTest::newRow("empty") << ""
                               << "";
    }
    // QtFileFilter turns "description|masks" pairs into Qt name filters. Masks already written in
    // the description are kept, and missing ones are appended in parentheses. Semicolons between
    // masks become spaces, and several filters are joined with ";;"; an empty filter stays empty.
    void fileFiltersInQtForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtFileFilter(filter), qt);
    }
};

QTEST_MAIN(TestAppForms)
#include "tst_appforms.moc"
