#pragma once
// Help: the program's help pages, reached through one replaceable service so that tests can see which
// page was asked for. The program's own service shows HTML pages from a help folder through the shell.
#include <QPoint>
#include <QString>
#include <QUrl>

class IHelpService
{
public:
    virtual ~IHelpService() = default;
    // The table of contents.
    virtual void ShowContents() = 0;
    // The keyword index, at the keyword; the empty keyword opens the index at its top.
    virtual void KeywordLookup(const QString& keyword) = 0;
    // The topic of a help context.
    virtual void ShowContext(int context) = 0;
    // The short popup of a help context (What's This), at a point of the screen.
    virtual void ShowPopup(int context, const QPoint& at) = 0;
};

// The program's help: HTML pages in one folder, opened through the shell.
//   index.html     the table of contents
//   keywords.html  the keyword index; each keyword's entry is an anchor named after it (see KeywordAnchor)
//   contexts.txt   one line a context: its number and the page (with an optional anchor), "2 main.html#nav";
//                  blank lines and lines starting with '#' are skipped
//   CSHelp.txt     the popups: ".topic <number>" followed by the lines of its text
// A context without a page of its own opens the table of contents; one without a popup shows none.
class THtmlHelp : public IHelpService
{
public:
    explicit THtmlHelp(const QString& folder = QString());

    // The folder of the pages, ending in '/'.
    QString Folder() const { return m_folder; }
    void SetFolder(const QString& folder);

    QUrl ContentsUrl() const;
    QUrl IndexUrl(const QString& keyword) const;
    QUrl ContextUrl(int context) const;
    QString PopupText(int context) const;
    static QString KeywordAnchor(const QString& keyword);

    void ShowContents() override;
    void KeywordLookup(const QString& keyword) override;
    void ShowContext(int context) override;
    void ShowPopup(int context, const QPoint& at) override;

private:
    QUrl PageUrl(const QString& page) const;

    QString m_folder;
};

// The program's own help service.
THtmlHelp& ProgramHelp();
// The service in use: the one a test installed, else the program's own.
IHelpService& HelpService();
// Installs a service (not owned); nullptr puts the program's own back.
void SetHelpService(IHelpService* service);
