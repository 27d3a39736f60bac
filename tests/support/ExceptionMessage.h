#pragma once
// What an action raised, so a test compares the message in one line.
#include "platform/sys/Exception.h"

#include <QString>
#include <functional>

// The message of the Exception that `action` raises; NoException when it raises none.
inline const QString NoException = QStringLiteral("(no exception)");

inline QString ExceptionMessage(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Exception& e)
    {
        return e.Message();
    }
    return NoException;
}
