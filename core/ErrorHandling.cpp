/*
 * Printf-style helpers. Each variadic function passes its argument list to one QString::vasprintf
 * wrapper, then returns the text, throws it, or shows it in a dialog with a single OK button.
 */
#include "core/ErrorHandling.h"

#include "platform/ui/Dialogs.h"

#include <cstdarg>

namespace
{
QString VFormat(const char* format, va_list args)
{
    return QString::vasprintf(format, args);
}
} // namespace

QString FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    return text;
}

void ThrowError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    // va_end runs before the throw, so the argument list is released on this path too.
    throw Exception(text);
}

void ShowError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    MessageDlg(text, mtError, mbOK, 0);
}

void ShowInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = VFormat(format, args);
    va_end(args);
    MessageDlg(text, mtInformation, mbOK, 0);
}
