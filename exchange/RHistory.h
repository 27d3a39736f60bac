/*
 * Declares the item history report form and its global pointer.
 */
#pragma once
#include "platform/ui/Forms.h"

class TrptHistory : public TForm
{
    Q_OBJECT

public:
    explicit TrptHistory(QObject* owner);
};

extern TrptHistory* rptHistory;
