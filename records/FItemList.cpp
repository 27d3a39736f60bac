#include "records/FItemList.h"

TfrmItemList* frmItemList = nullptr;

TfrmItemList::TfrmItemList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetCaption(QStringLiteral("Items "));
    SetTitle(QStringLiteral("Items"));
}
