#pragma once
// A dialog host for tests: answers from a script and remembers every box that was shown.
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QQueue>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

struct ShownMessage
{
    QString text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton = mbDefault;
};

class ScriptedDialogs : public IDialogHost, public IPreviewHost
{
public:
    ScriptedDialogs()
    {
        SetDialogHost(this);
        SetPreviewHost(this);
    }
    ~ScriptedDialogs() override
    {
        SetPreviewHost(nullptr);
        SetDialogHost(nullptr);
    }

    // Answers given in turn; when none is left a box answers mrOk, or mrNo when it has no OK button.
    QQueue<TModalResult> answers;
    // Texts typed into input queries in turn; std::nullopt cancels. None left: cancel.
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> fileNames;

    // Run in turn, each while its form is shown modally (click its buttons, fill it in); a form still open
    // afterwards is closed as by its close box. None left: the form is shown and closed at once.
    QQueue<std::function<void(TForm&)>> modalScripts;

    // When set, a message box stays up a moment and runs an event loop of its own meanwhile, as a real one
    // does: timers and queued work then run while it is shown.
    bool boxesRunEventLoop = false;

    QList<ShownMessage> shown;
    // Run as each message box comes up, to look at the program behind it.
    std::function<void()> onMessage;
    QStringList inputPrompts;
    QStringList inputInitialValues; // the text each input query's edit started with
    QList<TSaveDialogRequest> saveRequests;
    // Run as each save dialog comes up, before it answers the next of `fileNames`.
    std::function<void()> onSaveDialog;
    // Class names of the forms shown modally, in turn.
    QStringList modalForms;
    // How often the printer-setup dialog was shown; it answers `printerSetupAnswer`.
    int printerSetups = 0;
    bool printerSetupAnswer = false;
    // The pages of every print preview, in turn, and how many message boxes had been shown before each.
    // With `realPreview` the product's preview window runs as well.
    QList<TPreparedReport> previews;
    QList<int> messagesBeforePreview;
    bool realPreview = false;

    // true: every message box is the product's own box, running its own event loop (where queued work of
    // the window behind it runs too), and the scripted answer is clicked in it once it is up.
    bool realMessageBoxes = false;
    // With realMessageBoxes: keys typed into the boxes in turn instead of clicking the scripted answer.
    QQueue<Qt::Key> keysForBoxes;
    // true: every input query is the product's own dialog, running its own event loop; the scripted text is
    // typed into it key by key (a character no key gives comes in as a paste brings it) and Enter pressed,
    // or Escape for a cancel.
    bool realInputQueries = false;

    TModalResult MessageBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                            TMsgDlgBtn defaultButton) override
    {
        shown.append({text, type, buttons, defaultButton});
        if (onMessage)
            onMessage();
        if (!realMessageBoxes)
        {
            if (boxesRunEventLoop)
            {
                QEventLoop loop;
                QTimer::singleShot(20, &loop, &QEventLoop::quit);
                loop.exec();
            }
            return nextAnswer(buttons);
        }
        const std::optional<Qt::Key> key =
            keysForBoxes.isEmpty() ? std::nullopt : std::optional<Qt::Key>(keysForBoxes.dequeue());
        const TModalResult answer = key ? mrNone : nextAnswer(buttons);
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, &clicker,
                         [&]
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (!box || !box->isVisible())
                                 return;
                             if (key)
                             {
                                 clicker.stop();
                                 QTest::keyClick(box, *key);
                                 return;
                             }
                             if (QAbstractButton* button = box->button(StandardButtonFor(answer)))
                             {
                                 clicker.stop();
                                 button->click();
                             }
                         });
        clicker.start(10);
        return QtDialogs().MessageBox(text, type, buttons, helpCtx, defaultButton);
    }

    TModalResult nextAnswer(TMsgDlgButtons buttons)
    {
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons.testFlag(mbOK) || buttons == TMsgDlgButtons() ? mrOk : mrNo;
    }

    static QMessageBox::StandardButton StandardButtonFor(TModalResult result)
    {
        switch (result)
        {
        case mrOk:
            return QMessageBox::Ok;
        case mrCancel:
            return QMessageBox::Cancel;
        case mrAbort:
            return QMessageBox::Abort;
        case mrRetry:
            return QMessageBox::Retry;
        case mrIgnore:
            return QMessageBox::Ignore;
        case mrYes:
            return QMessageBox::Yes;
        case mrNo:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
        }
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        inputPrompts << caption + QLatin1Char('|') + prompt;
        inputInitialValues << value;
        const std::optional<QString> answer = inputs.isEmpty() ? std::nullopt : inputs.dequeue();
        if (realInputQueries)
            return RealInputQuery(caption, prompt, value, answer);
        if (!answer)
            return false;
        value = *answer;
        return true;
    }

    static bool RealInputQuery(const QString& caption, const QString& prompt, QString& value,
                               const std::optional<QString>& answer)
    {
        QTimer typist;
        QObject::connect(&typist, &QTimer::timeout, &typist,
                         [&]
                         {
                             auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                             auto* edit = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
                             if (!edit || !edit->isVisible())
                                 return;
                             typist.stop();
                             if (!answer)
                             {
                                 QTest::keyClick(edit, Qt::Key_Escape);
                                 return;
                             }
                             for (const QChar c : *answer)
                             {
                                 if (c.isPrint())
                                     QTest::keyClicks(edit, QString(c));
                                 else
                                     edit->insert(QString(c));
                             }
                             QTest::keyClick(edit, Qt::Key_Return);
                         });
        typist.start(10);
        return QtDialogs().InputQuery(caption, prompt, value);
    }

    QString SaveFileName(const TSaveDialogRequest& request) override
    {
        saveRequests.append(request);
        if (onSaveDialog)
            onSaveDialog();
        return nextFile();
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return nextFile(); }
    QString FolderName(const QString&, const QString&) override { return nextFile(); }

    TModalResult ShowModal(TForm& form) override
    {
        modalForms << QString::fromLatin1(form.metaObject()->className());
        const std::function<void(TForm&)> script =
            modalScripts.isEmpty() ? std::function<void(TForm&)>([](TForm&) {}) : modalScripts.dequeue();
        return form.RunModalLoop(script);
    }

    bool PrinterSetup() override
    {
        ++printerSetups;
        return printerSetupAnswer;
    }

    void PrintPreview(const TPreparedReport& report) override
    {
        previews.append(report);
        messagesBeforePreview.append(shown.size());
        if (realPreview)
            IPreviewHost::PrintPreview(report);
    }

    QStringList texts() const
    {
        QStringList all;
        for (const ShownMessage& m : shown)
            all << m.text;
        return all;
    }

private:
    QString nextFile() { return fileNames.isEmpty() ? QString() : fileNames.dequeue(); }
};
