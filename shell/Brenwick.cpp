#include "shell/Brenwick.h"

#include "data/DMGlobals.h"
#include "platform/sys/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "records/FCallEdtr.h"
#include "records/FCustomerEdtr.h"
#include "records/FItemEditor.h"
#include "records/FReprEditor.h"
#include "records/RHistory.h"
#include "records/FServiceContractEdtr.h"
#include "records/FWorkerEdtr.h"
#include "shell/FAbout.h"
#include "shell/FMain.h"
#include "shell/FMonthPicker.h"
#include "shell/FPriorityPicker.h"

#include <QApplication>
#include <QIcon>

namespace
{

// The icon of every window of the program, in the sizes the window system asks for.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/program/program-%1.png").arg(size));
    return icon;
}

} // namespace

int RunBrenwick()
{
    // The images are built into the program's library.
    Q_INIT_RESOURCE(Brenwick);
    QApplication::setWindowIcon(ProgramIcon());
    // A settings file found damaged is set aside; the user is told, once, why the settings start afresh, and
    // once why settings cannot be kept at all.
    TRegistry::SetNotice([](const QString& text) { MessageDlg(text, mtWarning, mbOK, 0); });
    TRegistry::CheckStoreWritable();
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
        // Every window writes its layout as it goes: the settings file is written once for all of them.
        const TRegistry::TDeferredWrites oneWrite;
        Application->DestroyComponents();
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
