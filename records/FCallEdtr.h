#pragma once
#include "platform/ui/Forms.h"

class TfrmCallEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmCallEdtr(QObject* owner);
};

extern TfrmCallEdtr* frmCallEdtr;
