#pragma once
#include "records/FDataList.h"

class TfrmWorkerList : public TfrmDataList
{
    Q_OBJECT

public:
    explicit TfrmWorkerList(QObject* owner, bool bPopup = false);
};

extern TfrmWorkerList* frmWorkerList;
