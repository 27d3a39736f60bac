#pragma once
#include "records/FDataList.h"

class TfrmCustomerList : public TfrmDataList
{
    Q_OBJECT

public:
    explicit TfrmCustomerList(QObject* owner, bool bPopup = false);
};

extern TfrmCustomerList* frmCustomerList;
