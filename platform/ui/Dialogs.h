#pragma once
// Message boxes, input queries and file dialogs, all through one replaceable host so that tests can
// script the answers and read what was shown. The product uses real Qt dialogs.
#include <QFlags>
#include <QString>
#include <QStringList>

class TForm;

enum TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

enum TMsgDlgBtn
{
    mbDefault = 0x0, // as a default button: the one the box chooses itself
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Modal results, with the class library's values.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

struct TSaveDialogRequest
{
    QString title;
    QString initialDir;
    QString fileName;
    QString filter;     // Qt filter text, "XML files (*.xml)"
    QString defaultExt; // without the dot
    bool confirmOverwrite = true;
};

class IDialogHost
{
public:
    virtual ~IDialogHost() = default;
    // Returns the modal result of the button pressed; a question closed with its close box answers mrNo.
    // Enter presses `defaultButton` (mbDefault: the box's own choice).
    virtual TModalResult MessageBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    int helpCtx, TMsgDlgBtn defaultButton) = 0;
    // Returns false when cancelled; on OK `value` holds the text typed.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Returns the chosen file name, empty when cancelled.
    virtual QString SaveFileName(const TSaveDialogRequest& request) = 0;
    virtual QString OpenFileName(const QString& title, const QString& initialDir, const QString& filter) = 0;
    virtual QString FolderName(const QString& title, const QString& initialDir) = 0;
    // Shows a form modally and returns its modal result; the product runs the form's own modal loop.
    virtual TModalResult ShowModal(TForm& form);
    // The printer-setup dialog over the program's printer (Printer()); true when the user confirmed it.
    virtual bool PrinterSetup();
};

// The host in use; the product's Qt host unless a test installed another.
IDialogHost& DialogHost();
// Installs a host (not owned); nullptr puts the Qt host back.
void SetDialogHost(IDialogHost* host);
// The product's Qt host, whichever host is installed: another host may hand a box on to it.
IDialogHost& QtDialogs();

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
// The same with the button that Enter presses. A question whose Yes deletes or overwrites data passes mbNo,
// so a hurried Enter (like Escape and the close box) keeps the data.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                        TMsgDlgBtn defaultButton);
// On OK `value` holds the line typed, without the characters no single-line field takes (TypeableText).
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// A filter in the class library's form, "XML Files (*.xml)|*.xml|All (*.*)|*.*", as Qt's name filters
// ("XML Files (*.xml);;All (*.*)"); a description that does not show its masks gets them appended.
QString QtFileFilter(const QString& filter);

// Shows "\r\n" line breaks as single line breaks; message texts themselves keep "\r\n".
QString DisplayText(const QString& text);
