#pragma once
// The desktop shell: opens a web page or a document in the program the user chose for it. Tests replace it
// to see what would have been opened.
#include <QUrl>

class IShell
{
public:
    virtual ~IShell() = default;
    // False when nothing could be opened.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The shell in use: the desktop's, unless a test installed another.
IShell& Shell();
// Installs a shell (not owned); nullptr puts the desktop's back.
void SetShell(IShell* shell);
