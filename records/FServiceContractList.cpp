#include "records/FServiceContractList.h"

TfrmServiceContractList* frmServiceContractList = nullptr;

TfrmServiceContractList::TfrmServiceContractList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetCaption(QStringLiteral("Service Contracts"));
    SetTitle(QStringLiteral("Service Contracts"));
}
