#pragma once
// Runs an event handler of ours so that an exception it raises is shown instead of crossing Qt's loop.
#include "platform/sys/Exception.h"
#include "platform/ui/Dialogs.h"

#include <functional>

inline void GuardedCall(const std::function<void()>& handler) noexcept
{
    try
    {
        handler();
    }
    catch (const Exception& e)
    {
        MessageDlg(e.Message(), mtError, mbOK);
    }
    catch (const std::exception& e)
    {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}
