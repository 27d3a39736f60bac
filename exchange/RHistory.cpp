/*
 * Defines the global item history report pointer, initially null, and the report's caption.
 */
#include "exchange/RHistory.h"

TrptHistory* rptHistory = nullptr;

TrptHistory::TrptHistory(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Item History"));
}
