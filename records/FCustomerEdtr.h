#pragma once
#include "platform/ui/Forms.h"

class TfrmCustomerEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmCustomerEdtr(QObject* owner);
};

extern TfrmCustomerEdtr* frmCustomerEdtr;
