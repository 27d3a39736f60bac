/*
 * Each pick function opens one list's popup twin with the application object as owner and passes
 * back the key text that list returns.
 */
#include "records/Picklists.h"

#include "platform/ui/Application.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FWorkerList.h"

QString SelectCustomer()
{
    return ExecuteCustomerList(Application);
}

QString SelectWorker()
{
    return ExecuteWorkerList(Application);
}

QString SelectItem()
{
    return ExecuteItemList(Application);
}
