#include "records/FWorkerList.h"

TfrmWorkerList* frmWorkerList = nullptr;

TfrmWorkerList::TfrmWorkerList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetCaption(QStringLiteral("Workers"));
    SetTitle(QStringLiteral("Workers"));
}
