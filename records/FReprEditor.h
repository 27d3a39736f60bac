#pragma once
#include "platform/ui/Forms.h"

class TfrmReprEditor : public TForm
{
    Q_OBJECT

public:
    explicit TfrmReprEditor(QObject* owner);
};

extern TfrmReprEditor* frmReprEditor;
