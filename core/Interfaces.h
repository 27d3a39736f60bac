#pragma once
// What the main window offers the rest of the program: the program's settings lists and bringing a list
// window to the front. Users reach them through the two globals and do without when a global is null.
#include "core/UStrings.h"

namespace Interfaces
{

class IProgramSettings
{
public:
    // A copy of the call-status list; the caller owns it.
    virtual UStrings::ListStr GetCallStatuses() = 0;
    // The country list, read afresh from the program folder's country file; empty when it cannot be read.
    virtual UStrings::ListStr GetCountries() = 0;

protected:
    ~IProgramSettings() = default;
};

class IDataView
{
public:
    // Brings a list window to the front: 0 calls, 1 items, 2 customers, 3 service contracts, 4 workers;
    // other numbers do nothing.
    virtual void ActivateDataView(char view) = 0;

protected:
    ~IDataView() = default;
};

} // namespace Interfaces

// Set by the main window when it is built, before any other long-lived form exists; never cleared.
inline Interfaces::IProgramSettings* g_pProgramSettings = nullptr;
inline Interfaces::IDataView* g_pDataView = nullptr;
