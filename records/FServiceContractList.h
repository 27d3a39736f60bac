#pragma once
#include "records/FDataList.h"

class TfrmServiceContractList : public TfrmDataList
{
    Q_OBJECT

public:
    explicit TfrmServiceContractList(QObject* owner, bool bPopup = false);
};

extern TfrmServiceContractList* frmServiceContractList;
