// The call editor's call card: the job card that goes with a call to the workshop or the customer.
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "records/ReportBands.h"
#include "platform/db/DB.h"
#include "platform/report/Report.h"
#include "platform/sys/Clock.h"
#include "platform/sys/ResourceLibrary.h"
#include "platform/ui/Dialogs.h"
#include "records/FCallEdtr.h"

#include <QPushButton>
#include <QScopeGuard>

namespace
{

// Where the two columns' labels and values start, in millimetres from the band's left edge.
constexpr qreal kLeftLabel = 4;
constexpr qreal kLeftValue = 31;
constexpr qreal kRightLabel = 110;
constexpr qreal kRightValue = 137;
// The space between a label and the value that follows right after it, and between a value and the label
// to its right.
constexpr qreal kAfterLabel = 1.5;

QFont Arial(bool bold = false)
{
    return ReportFont(QStringLiteral("Arial"), 10, bold);
}

// Builds the card's detail band: labels in bold, values in regular type, the boxes wrapped in their size.
// Every value stays in its space, up to the next label on its line or the band's edge; one that does not
// fit is cut there with "…".
class CardBand
{
public:
    CardBand(TReportBand* band, qreal width) : m_band(band), m_width(width) {}

    void Rule(qreal top) { m_band->Add<TReportRule>(QRectF(0, top, m_width, 0)); }

    TReportLabel* Label(qreal left, qreal top, const QString& caption)
    {
        auto* label = m_band->Add<TReportLabel>(QRectF(left, top, 0, 0));
        label->Caption = caption;
        label->Font = Arial(true);
        return label;
    }

    // A one-line value from `left` up to `right`.
    TReportDBText* Value(qreal left, qreal right, qreal top, TDataSet* dataSet, const char* field)
    {
        auto* value = m_band->Add<TReportDBText>(QRectF(left, top, right - left, 0));
        value->DataSet = dataSet;
        value->DataField = QString::fromLatin1(field);
        value->Font = Arial();
        value->AutoSize = false;
        return value;
    }

    // A label in the left column and its value, which ends before the right column.
    void Left(qreal top, const QString& label, TDataSet* dataSet, const char* field)
    {
        Label(kLeftLabel, top, label);
        Value(kLeftValue, kRightLabel - kAfterLabel, top, dataSet, field);
    }

    void Right(qreal top, const QString& label, TDataSet* dataSet, const char* field)
    {
        Label(kRightLabel, top, label);
        Value(kRightValue, m_width, top, dataSet, field);
    }

    // A label whose value follows right after it, up to `right`.
    void Run(qreal left, qreal top, const QString& label, TDataSet* dataSet, const char* field, qreal right)
    {
        const TReportLabel* shown = Label(left, top, label);
        Value(left + TextWidthMM(shown->Font, label) + kAfterLabel, right, top, dataSet, field);
    }

    // A value wrapped into a box of fixed size; the last line that fits ends in "…" when more would follow.
    void Box(qreal left, qreal top, qreal width, qreal height, TDataSet* dataSet, const char* field)
    {
        TReportDBText* box = Value(left, left + width, top, dataSet, field);
        box->Bounds.setHeight(height);
        box->WordWrap = true;
    }

    qreal Width() const { return m_width; }

private:
    TReportBand* m_band;
    qreal m_width;
};

} // namespace

void TfrmCallEdtr::SetupCallCard()
{
    QuickRep1 = std::make_unique<TReport>();
    TReport& report = *QuickRep1;
    report.ReportTitle = QStringLiteral("Workshop Call Card");
    report.DataSet = sqlReport;
    const qreal width = report.PageLayout.paintRect(QPageLayout::Millimeter).width();
    TTable* call = dmlGlobals ? dmlGlobals->tblCall : nullptr;

    QRImage1 = AddBannerHeader(report);

    TReportBand* title = report.AddBand(TBandType::Title, 13);
    auto* caption = title->Add<TReportLabel>(QRectF(0, 1, width, 0));
    caption->Caption = QStringLiteral("Workshop Call Card");
    caption->Font = ReportFont(QStringLiteral("Times New Roman"), 22, true);
    caption->Alignment = Qt::AlignHCenter;
    caption->AutoSize = false;

    CardBand card(report.AddBand(TBandType::Detail, 141), width);
    card.Rule(1);
    card.Left(3, QStringLiteral("Call Number:"), sqlReport, "CallNr");
    card.Right(3, QStringLiteral("Date/Time:"), call, "Date_Time");
    card.Left(8, QStringLiteral("Status:"), sqlReport, "Status");
    card.Right(8, QStringLiteral("Priority"), call, "Priority");
    card.Left(13, QStringLiteral("Worker:"), sqlWorker, "FullName");
    card.Right(13, QStringLiteral("Order #"), call, "OrderNumber");

    card.Rule(19);
    card.Left(21, QStringLiteral("Company:"), sqlCustomer, "CompanyName");
    card.Right(21, QStringLiteral("Customer ID:"), sqlCustomer, "CustomerID");
    card.Label(kLeftLabel, 26, QStringLiteral("Address:"));
    card.Box(kLeftValue, 26, 70, 17, sqlCustomer, "PhysicalAddr");
    card.Right(26, QStringLiteral("Name:"), sqlCustomer, "FirstName");
    card.Right(31, QStringLiteral("Surname:"), sqlCustomer, "LastName");
    card.Right(36, QStringLiteral("Tel:"), sqlCustomer, "Tel");
    card.Left(44, QStringLiteral("Code:"), sqlCustomer, "PhysicalCode");

    card.Rule(50);
    card.Left(52, QStringLiteral("Serial Number:"), call, "EquipmentSerialNr");
    card.Right(52, QStringLiteral("Model:"), sqlItem, "Model");
    card.Left(57, QStringLiteral("Brand:"), sqlItem, "Brand");
    card.Label(kRightLabel, 57, QStringLiteral("Description"));
    card.Box(kRightValue, 57, 49, 8, sqlItem, "Description");
    card.Left(62, QStringLiteral("Meter Reading:"), sqlReport, "MeterReading");

    card.Rule(67);
    card.Label(kLeftLabel, 69, QStringLiteral("Problem:"));
    card.Box(kLeftValue, 69, 155, 18, call, "ProblemDescr");

    card.Rule(89);
    card.Run(kLeftLabel, 91, QStringLiteral("Service Agreement Type:"), sqlServiceContract, "ServiceType",
             card.Width());
    card.Label(kLeftLabel, 96, QStringLiteral("Comments:"));
    card.Box(kLeftValue, 96, 155, 17, sqlServiceContract, "Comments");

    card.Rule(115);
    card.Run(kLeftLabel, 117, QStringLiteral("Date/Time Completed:"), call, "Date_TimeFinished",
             kRightLabel - kAfterLabel);
    card.Right(117, QStringLiteral("Jobcard #:"), call, "JobcardNumber");
    card.Label(kLeftLabel, 122, QStringLiteral("Parts Used:"));
    card.Box(kLeftValue, 122, 155, 17, call, "PartsUsedReplaced");

    // The signature area: the declaration, then three labels, each with a line to write on; the
    // signature's line is twice as long as the other two.
    TReportBand* summary = report.AddBand(TBandType::Summary, 24);
    auto* declaration = summary->Add<TReportLabel>(QRectF(kLeftLabel, 3, width - kLeftLabel, 9));
    declaration->Caption =
        QStringLiteral("By signing this jobcard I declare that I have tested and verified the "
                       "proper operation of the reported item.");
    declaration->AutoSize = false;
    declaration->WordWrap = true;
    const QStringList labels{QStringLiteral("Arrival Time:"), QStringLiteral("Departure Time:"),
                             QStringLiteral("Customer Signature")};
    const int lineUnits[] = {1, 1, 2};
    constexpr qreal gapToLine = 2;
    constexpr qreal gapToLabel = 5;
    qreal labelsWidth = 0;
    for (const QString& label : labels)
        labelsWidth += TextWidthMM(Arial(true), label);
    const qreal unit = (width - kLeftLabel - labelsWidth - 3 * gapToLine - 2 * gapToLabel) / 4;
    qreal left = kLeftLabel;
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* label = summary->Add<TReportLabel>(QRectF(left, 16, 0, 0));
        label->Caption = labels[i];
        label->Font = Arial(true);
        left += TextWidthMM(label->Font, labels[i]) + gapToLine;
        const qreal length = unit * lineUnits[i];
        summary->Add<TReportRule>(QRectF(left, 20, length, 0));
        left += length + gapToLabel;
    }

    qrlblDate = AddMakerFooter(report);
}

void TfrmCallEdtr::PreviewCallCard()
{
    if (!dmlGlobals)
        return;
    sqlReport->Close();
    sqlReport->SetSQL(QStringLiteral("Select * From Call Where CallNr = :CallNr"));
    sqlReport->ParamByName(QStringLiteral("CallNr"))
        ->SetAsString(dmlGlobals->tblCall->FieldByName(QStringLiteral("CallNr"))->AsString());
    // The card reads the call's worker, customer, item and contract from the editor's detail queries;
    // a hidden editor keeps them closed, so they run for the card alone.
    const bool forCardOnly = !m_showing;
    // The picture, the call's row and the details opened for the card go with the preview, however it
    // ends.
    const auto cleanUp = qScopeGuard(
        [this, forCardOnly]
        {
            QRImage1->Picture = QImage();
            sqlReport->Close();
            if (forCardOnly)
                CloseDetailQueries();
        });
    if (forCardOnly)
    {
        for (TQuery* detail : {sqlWorker, sqlCustomer, sqlItem, sqlServiceContract})
            dmlGlobals->ApplyDatabaseState(detail);
    }
    sqlReport->Open();
    qrlblDate->Caption = DateTimeToStr(Now());
    const TResourceLibrary library(UFiles::AppPath(), QStringLiteral("Ostrel.dll"));
    if (library.Loaded())
        QRImage1->Picture = library.LoadBitmap(QStringLiteral("Banner"));
    QuickRep1->Preview();
}

void TfrmCallEdtr::ViewCallCard()
{
    if (!dmlGlobals)
        return;
    // A card for another call than the one asked for would be worse than none.
    if (!dmlGlobals->GetCallTableAccess()->SyncTableToView())
    {
        MessageDlg(QStringLiteral("Error editing record: Record not found!"), mtError, mbOK, 0);
        return;
    }
    PreviewCallCard();
}

void TfrmCallEdtr::Button1Click()
{
    btnApplyClick(Button1);
    PreviewCallCard();
}
