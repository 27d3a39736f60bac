#pragma once
// The item call-history report: every call logged for one item, under the maker's banner, with the item
// and its owner at the top. The form is never shown; it hosts the report and its query.
#include "platform/ui/Forms.h"

#include <QString>
#include <memory>

class TQuery;
class TReport;
class TReportBand;
class TReportImage;
class TReportLabel;

class TrptHistory : public TForm
{
    Q_OBJECT

public:
    explicit TrptHistory(QObject* owner);
    ~TrptHistory() override;

    // Runs `sql` (its parameters come from the items list's current row), heads the report with the item's
    // `title` and its owner, and shows the print preview until the user closes it.
    void ShowHistory(const QString& sql, const QString& title, const QString& contact,
                     const QString& company);

    std::unique_ptr<TReport> cmpReport;
    TQuery* sqlHistory;
    TReportImage* QRImage1;
    TReportBand* MG; // the title band
    TReportLabel* QRLabel1;
    TReportLabel* lblItemSerial;
    TReportLabel* lblCustomer;
    TReportBand* DetailBand1;
    TReportLabel* qrlblDate;

private:
    void SetupReport();
};

extern TrptHistory* rptHistory;

// The owner as the report names it: the company with the contact in parentheses, or whichever of the two
// is given. A contact of blanks only counts as none.
QString HistoryCustomerText(const QString& contact, const QString& company);
