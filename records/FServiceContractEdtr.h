#pragma once
#include "platform/ui/Forms.h"

class TfrmServiceContractEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmServiceContractEdtr(QObject* owner);
};

extern TfrmServiceContractEdtr* frmServiceContractEdtr;
