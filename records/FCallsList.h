#pragma once
#include "records/FDataList.h"

class TfrmCallsList : public TfrmDataList
{
    Q_OBJECT

public:
    explicit TfrmCallsList(QObject* owner, bool bPopup = false);
};

extern TfrmCallsList* frmCallsList;
