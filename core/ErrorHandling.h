#pragma once
// The program's fatal exception and printf-style helpers that raise or show a formatted text.
#include "platform/sys/Exception.h"

// A failure after which the program cannot go on: the main window shows it and ends the program.
class EFatalError : public Exception
{
public:
    using Exception::Exception;
};

// Formats like printf; %s takes UTF-8 text. The result has no length limit, and a value substituted
// into the format is never itself read as a format.
QString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void ThrowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
