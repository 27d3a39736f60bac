/*
 * Serves the shell a test installed, or else a function-local desktop shell that passes each URL
 * to QDesktopServices.
 */
#include "platform/sys/Shell.h"

#include <QDesktopServices>

namespace
{

class TDesktopShell : public IShell
{
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

IShell* g_installed = nullptr;

} // namespace

IShell& Shell()
{
    static TDesktopShell desktop;
    return g_installed ? *g_installed : desktop;
}

void SetShell(IShell* shell)
{
    g_installed = shell;
}
