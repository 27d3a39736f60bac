#include "records/FCallsList.h"

TfrmCallsList* frmCallsList = nullptr;

TfrmCallsList::TfrmCallsList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetCaption(QStringLiteral("Calls"));
    SetTitle(QStringLiteral("Calls"));
}
