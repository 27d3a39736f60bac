/*
 * Routes every message box, input query and file dialog through an IDialogHost: DialogHost() gives
 * the host set by SetDialogHost, or the built-in Qt host when none is set. The Qt host parents
 * each dialog to the active window and maps the message type to an icon and caption. It maps the
 * button set onto QMessageBox buttons and the clicked button back to a TModalResult. MessageDlg
 * and InputQuery go through DialogHost(), while QtDialogs() reaches the Qt host directly.
 * DisplayText and QtFileFilter turn stored line breaks and "description|mask" filters into what Qt
 * shows.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "platform/sys/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace
{

QMessageBox::Icon IconFor(TMsgDlgType type)
{
    switch (type)
    {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    // mtCustom shows no icon.
    return QMessageBox::NoIcon;
}

QString CaptionFor(TMsgDlgType type)
{
    switch (type)
    {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return QApplication::applicationDisplayName();
}

class QtDialogHost : public IDialogHost
{
public:
    TModalResult MessageBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int,
                            TMsgDlgBtn defaultButton) override
    {
        QMessageBox box(IconFor(type), CaptionFor(type), DisplayText(text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        struct Choice
        {
            TMsgDlgBtn button;
            QMessageBox::StandardButton standard;
            TModalResult result;
        };
        // The table's order is the order in which buttons are added and in which a clicked button
        // is looked up.
        static const Choice choices[] = {
            {mbYes, QMessageBox::Yes, mrYes},
            {mbNo, QMessageBox::No, mrNo},
            {mbOK, QMessageBox::Ok, mrOk},
            {mbCancel, QMessageBox::Cancel, mrCancel},
            {mbAbort, QMessageBox::Abort, mrAbort},
            {mbRetry, QMessageBox::Retry, mrRetry},
            {mbIgnore, QMessageBox::Ignore, mrIgnore},
        };
        for (const Choice& c : choices)
        {
            if (buttons.testFlag(c.button))
                box.addButton(c.standard);
            // A default button outside the set is ignored, leaving Qt's own choice.
            if (c.button == defaultButton && buttons.testFlag(c.button))
                box.setDefaultButton(c.standard);
        }
        // An empty button set still gets OK, so the box can be closed.
        if (buttons == TMsgDlgButtons())
            box.addButton(QMessageBox::Ok);
        // The close box and Escape answer No for a question, else Cancel or OK, whichever the box has.
        if (buttons.testFlag(mbNo))
            box.setEscapeButton(QMessageBox::No);
        else if (buttons.testFlag(mbCancel))
            box.setEscapeButton(QMessageBox::Cancel);
        else if (buttons.testFlag(mbOK) || buttons == TMsgDlgButtons())
            box.setEscapeButton(QMessageBox::Ok);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const Choice& c : choices)
        {
            if (c.standard == clicked)
                return c.result;
        }
        // Reached when the click matched no table entry: No when the set has it, else Cancel.
        return buttons.testFlag(mbNo) ? mrNo : mrCancel;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                   QLineEdit::Normal, value, &ok);
        // On cancel, `value` keeps what the caller passed.
        if (ok)
            value = text;
        return ok;
    }

    QString SaveFileName(const TSaveDialogRequest& request) override
    {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultExt);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // The program asks before a file is overwritten itself: the desktop's own dialog may offer Replace
        // as what Enter presses. No keeps the file and the dialog comes back.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        for (;;)
        {
            // Cancel, or no file chosen, gives an empty string.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            const QString chosen = dialog.selectedFiles().constFirst();
            // Returns at once when no confirmation is asked or the file does not exist; otherwise
            // the question defaults to No, so Enter keeps the file.
            if (!request.confirmOverwrite || !QFileInfo::exists(chosen) ||
                MessageDlg(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                               .arg(QFileInfo(chosen).fileName()),
                           mtWarning, mbYes | mbNo, 0, mbNo) == mrYes)
                return chosen;
            // The dialog opens again on the same name for another choice.
            dialog.selectFile(chosen);
        }
    }

    QString OpenFileName(const QString& title, const QString& initialDir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, initialDir, filter);
    }

    QString FolderName(const QString& title, const QString& initialDir) override
    {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialDir);
    }
};

QtDialogHost g_qtHost;
// nullptr means the Qt host is used; SetDialogHost(nullptr) goes back to it.
IDialogHost* g_host = nullptr;

} // namespace

TModalResult IDialogHost::ShowModal(TForm& form)
{
    // By default a form is shown by running its own modal loop.
    return form.RunModalLoop();
}

bool IDialogHost::PrinterSetup()
{
    // Edits the shared Printer() in place; true only when the user accepted.
    QPrintDialog dialog(&Printer(), QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    return dialog.exec() == QDialog::Accepted;
}

IDialogHost& DialogHost()
{
    return g_host ? *g_host : g_qtHost;
}

void SetDialogHost(IDialogHost* host)
{
    g_host = host;
}

IDialogHost& QtDialogs()
{
    // Bypasses any host set by SetDialogHost.
    return g_qtHost;
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx)
{
    // Passes mbDefault, leaving the default button to the host.
    return MessageDlg(text, type, buttons, helpCtx, mbDefault);
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                        TMsgDlgBtn defaultButton)
{
    return DialogHost().MessageBox(text, type, buttons, helpCtx, defaultButton);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // A cancelled query returns false with `value` untouched.
    if (!DialogHost().InputQuery(caption, prompt, value))
        return false;
    // The dialog's edit takes a paste as it comes; what it answers goes where a typed line goes.
    value = TypeableText(value, false);
    return true;
}

QString DisplayText(const QString& text)
{
    // Same conversion as the memo's ShownLineBreaks: CR LF first, then lone CR, each to LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts pair up as description and masks, and an odd last part is dropped. Example: "Text
    // (*.txt;*.csv)|*.txt;*.csv|All|*.*" gives "Text (*.txt *.csv);;All (*.*)": the first
    // description's mask list is rewritten in place, and the second gets the list appended.
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        QString description = parts[i].trimmed();
        const QString masks = parts[i + 1].trimmed();
        QString qtMasks = masks;
        qtMasks.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QLatin1Char('(') + qtMasks + QLatin1Char(')');
        description.replace(QLatin1Char('(') + masks + QLatin1Char(')'), shown);
        filters << (description.contains(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    // A filter with no '|' has no pair and is passed on trimmed, as it stands.
    if (filters.isEmpty() && !filter.trimmed().isEmpty())
        filters << filter.trimmed();
    return filters.join(QStringLiteral(";;"));
}
