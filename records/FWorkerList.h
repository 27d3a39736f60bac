#pragma once
// The workers list: every worker with the number of calls that carry the worker's number. Its popup twin
// is the worker pick list.
#include "records/FDataList.h"

class QAction;
class QMenu;

class TfrmWorkerList : public TfrmDataList
{
    Q_OBJECT

public:
    // The list window in the main window; builds the popup twin.
    explicit TfrmWorkerList(QObject* owner);
    // `bPopup` true builds the popup twin, which has no twin of its own.
    TfrmWorkerList(QObject* owner, bool bPopup);

    // Deletes the worker after asking; the worker's calls stay and keep the number.
    bool DeleteCurrentRecord() override;

    // Event handlers; "Select" is the list base's.
    void FormShow();
    void miNewClick();
    void miEditClick();
    void Delete1Click();

    QMenu* pmnuWorkerOptions;
    QAction* miSelect;
    QAction* miNew;
    QAction* miEdit;
    QAction* Delete1;

private:
    void SetupList();
    void BuildMenu();
};

extern TfrmWorkerList* frmWorkerList;

// Lets the user pick a worker in the workers list's twin; the worker number picked, or the empty text when
// the user cancelled or there is no workers list.
QString ExecuteWorkerList(QObject* owner);
