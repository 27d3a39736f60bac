#include "records/FCustomerList.h"

TfrmCustomerList* frmCustomerList = nullptr;

TfrmCustomerList::TfrmCustomerList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    SetCaption(QStringLiteral("Customers"));
    SetTitle(QStringLiteral("Customers"));
}
