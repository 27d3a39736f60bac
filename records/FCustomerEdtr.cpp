#include "records/FCustomerEdtr.h"

TfrmCustomerEdtr* frmCustomerEdtr = nullptr;

TfrmCustomerEdtr::TfrmCustomerEdtr(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Customer Editor"));
}
