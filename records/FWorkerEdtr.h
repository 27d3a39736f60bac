#pragma once
#include "platform/ui/Forms.h"

class TfrmWorkerEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmWorkerEdtr(QObject* owner);
};

extern TfrmWorkerEdtr* frmWorkerEdtr;
