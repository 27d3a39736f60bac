#pragma once
// The message of the Exception an action throws, or "<no error>" when it throws none.
#include "platform/sys/Exception.h"

#include <QString>
#include <functional>

inline QString CaughtMessage(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Exception& error)
    {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}
