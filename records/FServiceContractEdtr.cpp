#include "records/FServiceContractEdtr.h"

TfrmServiceContractEdtr* frmServiceContractEdtr = nullptr;

TfrmServiceContractEdtr::TfrmServiceContractEdtr(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Service Contract Editor"));
}
