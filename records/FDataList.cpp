#include "records/FDataList.h"

#include "platform/ui/HTMLabel.h"

#include <QVBoxLayout>

TfrmDataList* g_pActiveDataList = nullptr;

TfrmDataList::TfrmDataList(QObject* owner, bool bPopup)
    : TForm(owner), pnlMain(new THTMLabel(this)), m_bPopup(bPopup)
{
    SetCaption(QStringLiteral("XXX List"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFixedHeight(57);
    pnlMain->setAutoFillBackground(true);
    pnlMain->setBackgroundRole(QPalette::Highlight);
    pnlMain->setForegroundRole(QPalette::HighlightedText);
    layout->addWidget(pnlMain);
    layout->addStretch();
    pnlMain->setHtml(QStringLiteral("<B><P align=\"center\">XXX List</P></B>"));
    if (m_bPopup)
        return;
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMinimized);
}

TfrmDataList::~TfrmDataList() = default;

void TfrmDataList::ProcessIdle() {}

void TfrmDataList::SetTitle(const QString& title)
{
    pnlMain->setHtml(QStringLiteral("<B><P align=\"center\">") + title + QStringLiteral("</P></B>"));
}
