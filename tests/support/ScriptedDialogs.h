#pragma once
// A dialog host for tests: answers from a script and remembers every box that was shown.
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QQueue>
#include <optional>

struct ShownMessage
{
    QString text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
};

class ScriptedDialogs : public IDialogHost
{
public:
    ScriptedDialogs() { SetDialogHost(this); }
    ~ScriptedDialogs() override { SetDialogHost(nullptr); }

    // Answers given in turn; when none is left a box answers mrOk, or mrNo when it has no OK button.
    QQueue<TModalResult> answers;
    // Texts typed into input queries in turn; std::nullopt cancels. None left: cancel.
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> fileNames;

    QList<ShownMessage> shown;
    QStringList inputPrompts;

    TModalResult MessageBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) override
    {
        shown.append({text, type, buttons});
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons.testFlag(mbOK) || buttons == TMsgDlgButtons() ? mrOk : mrNo;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        inputPrompts << caption + QLatin1Char('|') + prompt;
        if (inputs.isEmpty())
            return false;
        const std::optional<QString> answer = inputs.dequeue();
        if (!answer)
            return false;
        value = *answer;
        return true;
    }

    QString SaveFileName(const TSaveDialogRequest&) override { return nextFile(); }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return nextFile(); }
    QString FolderName(const QString&, const QString&) override { return nextFile(); }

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
