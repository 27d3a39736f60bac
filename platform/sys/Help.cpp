/*
 * Implements the HTML help service and the switch between it and a service a test installs.
 * THtmlHelp turns each request into a file URL under its folder and hands it to the shell, or
 * hands popup text to QWhatsThis. It reads contexts.txt and CSHelp.txt afresh on every call.
 * HelpService returns the installed pointer when one is set, else the static ProgramHelp instance.
 */
#include "platform/sys/Help.h"

#include "platform/sys/Shell.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QWhatsThis>

namespace
{

// Not owned: it must be set back to nullptr before its service is destroyed, or HelpService
// returns a dangling reference.
IHelpService* g_installed = nullptr;

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives no lines, so lookups fall back to the contents page or to
    // no popup.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

THtmlHelp::THtmlHelp(const QString& folder)
{
    SetFolder(folder);
}

void THtmlHelp::SetFolder(const QString& folder)
{
    m_folder = folder;
    // An empty folder stays empty rather than becoming "/".
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QUrl THtmlHelp::PageUrl(const QString& page) const
{
    // Splits at the first '#': "main.html#nav" gives the file main.html and the fragment nav.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(m_folder + (hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

QUrl THtmlHelp::ContentsUrl() const
{
    return PageUrl(QStringLiteral("index.html"));
}

QString THtmlHelp::KeywordAnchor(const QString& keyword)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Each run of other characters becomes one dash: " Save As… " gives "save-as-".
    return keyword.trimmed().toLower().replace(others, QStringLiteral("-"));
}

QUrl THtmlHelp::IndexUrl(const QString& keyword) const
{
    const QString anchor = KeywordAnchor(keyword);
    return PageUrl(QStringLiteral("keywords.html") +
                   (anchor.isEmpty() ? QString() : QLatin1Char('#') + anchor));
}

QUrl THtmlHelp::ContextUrl(int context) const
{
    for (const QString& line : ReadLines(m_folder + QStringLiteral("contexts.txt")))
    {
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = entry.split(QRegularExpression(QStringLiteral("\\s+")));
        bool isNumber = false;
        // Both fields must be present and the number must parse; the first matching line wins.
        if (parts.size() == 2 && parts.at(0).toInt(&isNumber) == context && isNumber)
            return PageUrl(parts.at(1));
    }
    return ContentsUrl();
}

QString THtmlHelp::PopupText(int context) const
{
    static const QRegularExpression topic(QStringLiteral("^\\.topic\\s+(\\d+)\\s*$"));
    QStringList text;
    bool inTopic = false;
    for (const QString& line : ReadLines(m_folder + QStringLiteral("CSHelp.txt")))
    {
        const QRegularExpressionMatch match = topic.match(line.trimmed());
        if (match.hasMatch())
        {
            // The next .topic header ends the wanted topic's text.
            if (inTopic)
                break;
            inTopic = match.captured(1).toInt() == context;
            continue;
        }
        if (inTopic)
            text << line.trimmed();
    }
    // Lines are joined with spaces, so the popup reads as one paragraph.
    return text.join(QLatin1Char(' ')).trimmed();
}

void THtmlHelp::ShowContents()
{
    Shell().OpenUrl(ContentsUrl());
}

void THtmlHelp::KeywordLookup(const QString& keyword)
{
    Shell().OpenUrl(IndexUrl(keyword));
}

void THtmlHelp::ShowContext(int context)
{
    Shell().OpenUrl(ContextUrl(context));
}

void THtmlHelp::ShowPopup(int context, const QPoint& at)
{
    const QString text = PopupText(context);
    if (!text.isEmpty())
        QWhatsThis::showText(at, text);
}

THtmlHelp& ProgramHelp()
{
    static THtmlHelp help;
    return help;
}

IHelpService& HelpService()
{
    return g_installed ? *g_installed : ProgramHelp();
}

void SetHelpService(IHelpService* service)
{
    g_installed = service;
}
