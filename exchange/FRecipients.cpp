/*
 * Builds the recipients dialog in code. A query of the customers with a cell number feeds a
 * read-only grid in the left panel, with a search box beneath it. An empty two-column table fills
 * the right panel. The query is activated in FormShow through the global data module.
 */
#include "exchange/FRecipients.h"

#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/CaptionPanel.h"
#include "platform/ui/DBGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The layout is parented to the client area, which then owns it, with a 2-pixel top margin and
// none elsewhere.
QVBoxLayout* ClientLayout(TCaptionPanel* panel)
{
    auto* layout = new QVBoxLayout(panel->Client());
    layout->setContentsMargins(0, 2, 0, 0);
    return layout;
}

} // namespace

TfrmRecipients::TfrmRecipients(QObject* owner) : TForm(owner)
{
    Ui::frmRecipients::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnerFormCenter);

    sqlContacts = new TQuery(this);
    sqlContacts->setObjectName(QStringLiteral("sqlContacts"));
    // A NULL cell is no number either: it never equals or differs from the empty text.
    sqlContacts->SetSQL({QStringLiteral("SELECT * FROM CUSTOMER"), QStringLiteral("WHERE CELL <> ''"),
                         QStringLiteral("ORDER BY FirstName")});
    dsQContacts = new TDataSource(this);
    dsQContacts->setObjectName(QStringLiteral("dsQContacts"));
    dsQContacts->SetDataSet(sqlContacts);

    pnlLeft->SetCaption(QStringLiteral("<B>Contacts Directory</B>"));
    QVBoxLayout* left = ClientLayout(pnlLeft);
    DBAdvGrid1 = new TDBGrid(pnlLeft->Client());
    DBAdvGrid1->setObjectName(QStringLiteral("DBAdvGrid1"));
    DBAdvGrid1->SetDataSource(dsQContacts);
    // One whole row is selected at a time and no cell can be edited.
    DBAdvGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBAdvGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBAdvGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid1->horizontalHeader()->hide();
    DBAdvGrid1->verticalHeader()->hide();
    // Two columns: whom, and the number a message would go to.
    DBAdvGrid1->SetColumns(
        {{QStringLiteral("FirstName"), QString(), 80}, {QStringLiteral("Cell"), QString(), 80}});
    // The Cell column takes whatever width is left beyond the first column's 80. The stretch
    // factor below likewise gives the grid the spare height.
    DBAdvGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    left->addWidget(DBAdvGrid1, 1);
    edtSearch = new QLineEdit(pnlLeft->Client());
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    left->addWidget(edtSearch);

    pnlRight->SetCaption(QStringLiteral("<FONT face=\"Arial\" size=\"10\"><B>Selected</B></FONT><HR>"));
    // Starts with no rows and empty header labels, so no titles show.
    DBAdvGrid2 = new QTableWidget(0, 2, pnlRight->Client());
    DBAdvGrid2->setObjectName(QStringLiteral("DBAdvGrid2"));
    DBAdvGrid2->setHorizontalHeaderLabels({QString(), QString()});
    DBAdvGrid2->verticalHeader()->hide();
    DBAdvGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBAdvGrid2->horizontalHeader()->setStretchLastSection(true);
    ClientLayout(pnlRight)->addWidget(DBAdvGrid2);

    // Tab runs from the contacts grid through the search box, Select and Unselect to the chosen
    // list, then to Cancel and Done.
    setTabOrder(DBAdvGrid1, edtSearch);
    setTabOrder(edtSearch, btnSelect);
    setTabOrder(btnSelect, btnUnselect);
    setTabOrder(btnUnselect, DBAdvGrid2);
    setTabOrder(DBAdvGrid2, btnCancel);
    setTabOrder(btnCancel, btnDone);
    OnShow = [this] { FormShow(); };
}

TfrmRecipients::~TfrmRecipients() = default;

void TfrmRecipients::FormShow()
{
    // Without the data module the query stays closed and the grid empty.
    if (dmlGlobals)
        dmlGlobals->ActivateDataset(sqlContacts);
}
