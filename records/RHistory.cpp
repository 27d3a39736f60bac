/*
 * Builds and runs the item call-history report. The constructor creates the query and lays out the
 * bands once; ShowHistory later sets the query's text, runs it, fills the heading labels and
 * banner, and opens the preview. A scope guard clears the banner and closes the query however the
 * preview ends. One column table drives both the headings and the detail fields, so a column is
 * added in one place. The date column uses its own text element so the date fits.
 */
#include "records/RHistory.h"

#include "core/ErrorHandling.h"
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "records/ReportBands.h"
#include "platform/db/DB.h"
#include "platform/report/Report.h"
#include "platform/sys/Clock.h"
#include "platform/sys/ResourceLibrary.h"

#include <QLocale>
#include <QScopeGuard>

TrptHistory* rptHistory = nullptr;

namespace
{

// Left and width are in the same units as the page width, which is taken in millimetres.
struct Column
{
    const char* heading;
    const char* field;
    qreal left;
    qreal width;
};

// Each column starts a few units after the previous ends: Call # runs 2 to 15 and Jobcard # starts
// at 19; Problem ends at 189.
const Column kColumns[] = {
    {"Call #", "CallNr", 2, 13},          {"Jobcard #", "JobcardNumber", 19, 21},
    {"Order #", "OrderNumber", 42, 18},   {"Date", "Date_Time", 61, 18},
    {"Worker", "WorkerFullName", 81, 25}, {"Problem", "ProblemDescr", 111, 78},
};

QFont Arial(qreal points, bool bold = false)
{
    return ReportFont(QStringLiteral("Arial"), points, bold);
}

// The call's date alone, in a form that fits the narrow Date column: the user's short date with all four
// digits of the year (two would read back as another century), or, where the short date names the month
// (too wide for the column), year-month-day in digits.
QString HistoryDateText(const QDate& date)
{
    // An invalid date prints as nothing rather than as a placeholder.
    if (!date.isValid())
        return QString();
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A short format such as d/M/yy becomes d/M/yyyy below, while any format with a month name
    // falls back to year-month-day digits.
    if (format.contains(QStringLiteral("MMM")))
        return date.toString(Qt::ISODate);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

// The Date column's text.
class THistoryDate : public TReportDBText
{
public:
    QString Text() const override
    {
        // A closed or empty dataset, a missing field, a null or an empty value all print as
        // nothing, before any conversion to a date.
        if (!DataSet || !DataSet->Active() || DataSet->IsEmpty())
            return QString();
        const TField* field = DataSet->FindField(DataField);
        if (!field || field->IsNull() || field->AsString().isEmpty())
            return QString();
        return HistoryDateText(field->AsDateTime().date());
    }
};

TReportLabel* AddLabel(TReportBand* band, qreal left, qreal top, const QString& caption, const QFont& font)
{
    auto* label = band->Add<TReportLabel>(QRectF(left, top, 0, 0));
    label->Caption = caption;
    label->Font = font;
    return label;
}

} // namespace

// Only the contact is trimmed: a contact of spaces with a company gives the company alone, and
// both empty give the empty text.
QString HistoryCustomerText(const QString& contact, const QString& company)
{
    const QString name = contact.trimmed();
    if (company.isEmpty())
        return name;
    if (name.isEmpty())
        return company;
    return QStringLiteral("%1 (%2)").arg(company, name);
}

// The report is owned by the unique pointer; the query has this form as its parent. Its data
// source is the items dataset, from which its parameters take their values.
TrptHistory::TrptHistory(QObject* owner) : TForm(owner), cmpReport(std::make_unique<TReport>())
{
    setObjectName(QStringLiteral("rptHistory"));
    SetCaption(QStringLiteral("Item History"));
    sqlHistory = new TQuery(this);
    sqlHistory->setObjectName(QStringLiteral("sqlHistory"));
    if (dmlGlobals)
        sqlHistory->SetDataSource(dmlGlobals->dsQItem);
    SetupReport();
}

TrptHistory::~TrptHistory() = default;

void TrptHistory::SetupReport()
{
    TReport& report = *cmpReport;
    report.ReportTitle = QStringLiteral("Item Call History");
    report.DataSet = sqlHistory;
    // The printable width, so the rule and the value labels reach the right edge.
    const qreal width = report.PageLayout.paintRect(QPageLayout::Millimeter).width();

    QRImage1 = AddBannerHeader(report);

    MG = report.AddBand(TBandType::Title, 25);
    QRLabel1 = AddLabel(MG, 0, 1, QStringLiteral("Item Call History"),
                        ReportFont(QStringLiteral("Times New Roman"), 22, true));
    // The item and the owner stand to the right of the title, their values in one column after the labels.
    const qreal labelsLeft = TextWidthMM(QRLabel1->Font, QRLabel1->Caption) + 10;
    const QString customer = QStringLiteral("Customer");
    // Both values line up after the wider of the two labels: with the title 80 wide and the bold
    // word 17 wide, labels start at 90 and values at 108.5.
    const qreal valuesLeft = labelsLeft + TextWidthMM(Arial(10, true), customer) + 1.5;
    AddLabel(MG, labelsLeft, 2.5, QStringLiteral("Item"), Arial(10, true));
    AddLabel(MG, labelsLeft, 7.5, customer, Arial(10, true));
    const auto value = [&](qreal top)
    {
        TReportLabel* label = AddLabel(MG, valuesLeft, top, QString(), Arial(8));
        label->AutoSize = false;
        label->Bounds.setWidth(width - valuesLeft);
        return label;
    };
    // The values sit 0.7 below their labels, in a smaller font and fixed to the remaining width.
    lblItemSerial = value(3.2);
    lblCustomer = value(8.2);
    for (const Column& column : kColumns)
        AddLabel(MG, column.left, 17.5, QString::fromLatin1(column.heading), Arial(10, true));
    // The rule lies under the column headings at 17.5 and inside the band height of 25.
    MG->Add<TReportRule>(QRectF(0, 23, width, 0));

    DetailBand1 = report.AddBand(TBandType::Detail, 4.6);
    for (const Column& column : kColumns)
    {
        const QRectF place(column.left, 0.6, column.width, 0);
        // Only the Date_Time column uses the date element; every other column prints the field as
        // it stands.
        auto* text = QByteArray(column.field) == "Date_Time" ? DetailBand1->Add<THistoryDate>(place)
                                                             : DetailBand1->Add<TReportDBText>(place);
        text->DataSet = sqlHistory;
        text->DataField = QString::fromLatin1(column.field);
        text->Font = Arial(9);
        text->AutoSize = false;
    }

    qrlblDate = AddMakerFooter(report);
}

void TrptHistory::ShowHistory(const QString& sql, const QString& title, const QString& contact,
                              const QString& company)
{
    // The query is closed before its text changes, and stays closed when there is no data module.
    sqlHistory->Close();
    sqlHistory->SetSQL(sql);
    if (!dmlGlobals)
        return;
    // The picture and the rows go with the preview, however it ends.
    const auto cleanUp = qScopeGuard(
        [this]
        {
            QRImage1->Picture = QImage();
            sqlHistory->Close();
        });
    // Every parameter is typed as text before the query is opened.
    for (TParam* param : sqlHistory->Params())
        param->SetDataType(TFieldType::ftString);
    dmlGlobals->ActivateDataset(sqlHistory);
    // The colon follows on from the Item and Customer labels to its left.
    lblItemSerial->Caption = QLatin1Char(':') + title;
    lblCustomer->Caption = QLatin1Char(':') + HistoryCustomerText(contact, company);
    qrlblDate->Caption = DateTimeToStr(Now());

    // The banner is loaded for each preview; when the library fails to load, the error is shown
    // and the preview still runs without a picture.
    const TResourceLibrary library(UFiles::AppPath(), QStringLiteral("Ostrel.dll"));
    if (library.Loaded())
        QRImage1->Picture = library.LoadBitmap(QStringLiteral("Banner"));
    else
        ShowError("Unable to Load Banner Resource: Code = %d", library.ErrorCode());
    // Returns when the user closes the preview; the scope guard then runs.
    cmpReport->Preview();
}
