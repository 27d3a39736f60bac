#pragma once
// A help service and a shell for tests: they remember what was asked of them instead of opening anything.
#include "platform/sys/Help.h"
#include "platform/sys/Shell.h"

#include <QList>
#include <QStringList>

class RecordingShell : public IShell
{
public:
    RecordingShell() { SetShell(this); }
    ~RecordingShell() override { SetShell(nullptr); }

    bool OpenUrl(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }

    QList<QUrl> opened;
    bool answer = true;
};

// Records each request as text: "contents", "index:<keyword>", "context:<id>", "popup:<id>".
class RecordingHelp : public IHelpService
{
public:
    RecordingHelp() { SetHelpService(this); }
    ~RecordingHelp() override { SetHelpService(nullptr); }

    void ShowContents() override { requests << QStringLiteral("contents"); }
    void KeywordLookup(const QString& keyword) override { requests << QStringLiteral("index:") + keyword; }
    void ShowContext(int context) override { requests << QStringLiteral("context:%1").arg(context); }
    void ShowPopup(int context, const QPoint&) override
    {
        requests << QStringLiteral("popup:%1").arg(context);
    }

    QStringList requests;
};
