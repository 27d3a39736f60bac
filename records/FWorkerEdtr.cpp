#include "records/FWorkerEdtr.h"

TfrmWorkerEdtr* frmWorkerEdtr = nullptr;

TfrmWorkerEdtr::TfrmWorkerEdtr(QObject* owner) : TForm(owner)
{
    SetCaption(QStringLiteral("Worker Editor"));
}
