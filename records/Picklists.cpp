#include "records/Picklists.h"

#include "platform/ui/Application.h"
#include "records/FItemList.h"
#include "records/FWorkerList.h"

QString SelectWorker()
{
    return ExecuteWorkerList(Application);
}

QString SelectItem()
{
    return ExecuteItemList(Application);
}
