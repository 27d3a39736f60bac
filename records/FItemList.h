#pragma once
#include "records/FDataList.h"

class TfrmItemList : public TfrmDataList
{
    Q_OBJECT

public:
    explicit TfrmItemList(QObject* owner, bool bPopup = false);
};

extern TfrmItemList* frmItemList;
