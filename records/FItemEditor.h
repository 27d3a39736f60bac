#pragma once
#include "platform/ui/Forms.h"

class TfrmItemEdtr : public TForm
{
    Q_OBJECT

public:
    explicit TfrmItemEdtr(QObject* owner);
};

extern TfrmItemEdtr* frmItemEdtr;
