#pragma once
// The base of the list windows: an MDI child with an HTML header that carries its title.
#include "platform/ui/Forms.h"

class THTMLabel;

class TfrmDataList : public TForm
{
    Q_OBJECT

public:
    // With `bPopup` false the list is an MDI child of the main window, first minimised; with true it is
    // the popup twin used as a pick list.
    TfrmDataList(QObject* owner, bool bPopup = false);
    ~TfrmDataList() override;

    // The idle step: the main window runs it on the current list whenever the program is idle.
    virtual void ProcessIdle();
    // Puts the title, centred and bold, into the header.
    virtual void SetTitle(const QString& title);

    // The header panel, captioned in the small HTML.
    THTMLabel* pnlMain;

protected:
    bool m_bPopup;
};

// The list window the main window's record commands and idle step act on; null when there is none.
extern TfrmDataList* g_pActiveDataList;
