/*
 * Builds the workers list window and its popup pick-list twin on the shared data-list base. The
 * one-argument constructor builds the list shown in the main window and, the first time only, the
 * twin in frmPopup. Both go through the two-argument constructor, which sets captions, grid
 * columns bound to the worker query's data source, the context menu and the search fields. The
 * base then appends, edits, deletes and picks using the dataset, table access, editor and key
 * field set in SetupList. ExecuteWorkerList runs the twin through the global list and passes back
 * the key it returns.
 */
#include "records/FWorkerList.h"

#include "core/Debugctrl.h"
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "records/FWorkerEdtr.h"

#include <QMenu>

TfrmWorkerList* frmWorkerList = nullptr;

namespace
{

const QString kUnit = QStringLiteral("FWorkerList");

} // namespace

TfrmWorkerList::TfrmWorkerList(QObject* owner) : TfrmWorkerList(owner, false)
{
    // The twin is built only while frmPopup is empty, so a second main list reuses the first twin;
    // the twin itself goes through the two-argument constructor and so builds no twin of its own.
    if (!frmPopup)
        frmPopup = new TfrmWorkerList(Application, true);
}

TfrmWorkerList::TfrmWorkerList(QObject* owner, bool bPopup) : TfrmDataList(owner, bPopup)
{
    setObjectName(bPopup ? QStringLiteral("frmWorkerListPopup") : QStringLiteral("frmWorkerList"));
    SetCaption(QStringLiteral("Workers"));
    SetTitle(QStringLiteral("Workers"));
    // The header looks inactive until the window is first activated, which may have happened already as it
    // was put into the frame.
    pnlMain->SetCaptionColor(g_pActiveDataList == this ? ActiveCaptionColor() : InactiveCaptionColor());
    dbcGrid->SetColumns({{QStringLiteral("Name"), QStringLiteral("Name"), 110},
                         {QStringLiteral("Surname"), QStringLiteral("Surname"), 119},
                         {QStringLiteral("IDNR"), QStringLiteral("ID/Passport #"), 89},
                         {QStringLiteral("CallCount"), QStringLiteral("Calls"), 55}});
    // Without the data module the grid gets no data source, and SetupList leaves the dataset and
    // table access unset in the same way.
    if (dmlGlobals)
        dbcGrid->SetDataSource(dmlGlobals->dsQWorker);
    BuildMenu();
    OnShow = [this] { FormShow(); };
    SetupList();
}

void TfrmWorkerList::SetupList()
{
    if (dmlGlobals)
    {
        m_pDataset = dmlGlobals->sqlWorker;
        m_pTableAccess = dmlGlobals->GetWorkerTableAccess();
    }
    // The editor pointer is copied now: an editor global created after this list is not seen by
    // it.
    m_pEditor = frmWorkerEdtr;
    m_KeyField = QStringLiteral("WorkerNr");
    m_SearchByList.Add({QStringLiteral("Name"), QStringLiteral("Name"), false});
    m_SearchByList.Add({QStringLiteral("Surname"), QStringLiteral("Surname"), false});
    m_SearchByList.Add({QStringLiteral("ID"), QStringLiteral("IDNR"), true});
    ApplySearchByEntries();
}

void TfrmWorkerList::BuildMenu()
{
    pmnuWorkerOptions = new QMenu(this);
    pmnuWorkerOptions->setObjectName(QStringLiteral("pmnuWorkerOptions"));
    // Each item is named, added to the worker menu and wired to a member handler of this list.
    auto addItem = [this](const char* name, const QString& caption, void (TfrmWorkerList::*click)())
    {
        QAction* item = pmnuWorkerOptions->addAction(caption);
        item->setObjectName(QLatin1String(name));
        Connect(item, &QAction::triggered, this, click);
        return item;
    };
    // The base's Select item heads the menu, above a separator; the base shows either it or Edit
    // as the form's use needs.
    miSelect = AddSelectItem(pmnuWorkerOptions);
    pmnuWorkerOptions->addSeparator();
    miNew = addItem("miNew", QStringLiteral("&New"), &TfrmWorkerList::miNewClick);
    miEdit = addItem("miEdit", QStringLiteral("&Edit"), &TfrmWorkerList::miEditClick);
    Delete1 = addItem("Delete1", QStringLiteral("&Delete"), &TfrmWorkerList::Delete1Click);
    pmnuWorkerOptions->setDefaultAction(miEdit);
    dbcGrid->SetPopupMenu(pmnuWorkerOptions);
}

void TfrmWorkerList::FormShow()
{
    // In the pick list a row is chosen rather than edited.
    ShowPickOrEdit(pmnuWorkerOptions, miSelect, miEdit);
}

// Returns true only when ConfirmAndDelete reports the worker deleted; a refused confirmation or a
// missing data module gives false.
bool TfrmWorkerList::DeleteCurrentRecord()
{
    if (!dmlGlobals || !m_pDataset)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmWorkerList::DeleteCurrentRecord"),
                   QStringLiteral("dmlGlobals or m_pDataset is NULL"));
        return false;
    }
    // The key is read from the current row when ConfirmAndDelete runs the deletion, not when the
    // lambda is made.
    return ConfirmAndDelete([this]
                            { dmlGlobals->DeleteWorker(m_pDataset->FieldByName(m_KeyField)->AsString()); }) ==
           TDeleteOutcome::Deleted;
}

void TfrmWorkerList::miNewClick()
{
    AppendRecord();
}

void TfrmWorkerList::miEditClick()
{
    EditCurrentRecord();
}

void TfrmWorkerList::Delete1Click()
{
    DeleteCurrentRecord();
}

// The owner is not used; the global list's twin does the picking, and without that list the result
// is empty.
QString ExecuteWorkerList(QObject*)
{
    if (!frmWorkerList)
    {
        DebugTrace(kUnit, QStringLiteral("TfrmWorkerList::ExecuteWorkerList"),
                   QStringLiteral("frmWorkerList is Null"));
        return QString();
    }
    return frmWorkerList->ExecutePopup(QStringLiteral("WorkerNR"));
}
