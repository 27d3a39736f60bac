#include "shell/Brenwick.h"

#include "data/DMGlobals.h"
#include "exchange/RHistory.h"
#include "platform/ui/Application.h"
#include "records/FCallEdtr.h"
#include "records/FCustomerEdtr.h"
#include "records/FItemEditor.h"
#include "records/FReprEditor.h"
#include "records/FServiceContractEdtr.h"
#include "records/FWorkerEdtr.h"
#include "shell/FAbout.h"
#include "shell/FMain.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"

int RunBrenwick()
{
    try
    {
        frmAbout = new TfrmAbout(Application);
        frmAbout->IsSplash = true;
        frmAbout->Show();
        Application->Initialize();
        Application->SetTitle(QStringLiteral("MG Brenwick"));
        frmAbout->Repaint();
        Application->CreateForm(frmMain);
        Application->CreateForm(dmlGlobals);
        Application->CreateForm(frmCallEdtr);
        Application->CreateForm(frmCustomerEdtr);
        Application->CreateForm(frmServiceContractEdtr);
        Application->CreateForm(frmWorkerEdtr);
        Application->CreateForm(frmItemEdtr);
        Application->CreateForm(frmMonthPicker);
        Application->CreateForm(frmPriorityPicker);
        Application->CreateForm(frmReprEditor);
        Application->CreateForm(rptHistory);
        Application->Run();
    }
    catch (const Exception& e)
    {
        Application->ShowException(e);
    }
    catch (...)
    {
        Application->ShowException(Exception(QString()));
    }
    return 0;
}
