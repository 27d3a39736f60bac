#pragma once
// A banded report: a page header, a title printed once, a detail band for each row of the report's
// dataset, a summary after the last row and a page footer, laid out in millimetres and drawn with QPainter
// onto a printer, a PDF file or the print preview.
//
// Preparing a report reads its datasets once and lays every page out in memory; the preview, printing and
// PDF then draw those pages again and again without touching the data.
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TDataSet;
class TField;

// A font by the family a layout names; Arial and Times New Roman fall back on their metric twins,
// Liberation Sans and Liberation Serif, where they are not installed.
QFont ReportFont(const QString& family, qreal points, bool bold = false);
// The width of `text` in millimetres when printed in `font`.
qreal TextWidthMM(const QFont& font, const QString& text);
// What a field shows on paper: dates and times in the default date-and-time text, NULL as nothing.
QString FieldDisplayText(const TField* field);

// ---------------------------------------------------------------------------------------------------
// What a prepared page holds: texts, pictures and lines at their places, in millimetres from the top left
// of the page's printable area.

struct TReportItem
{
    enum Kind
    {
        Text,
        Picture,
        Line
    };
    Kind kind = Text;
    QRectF rect; // millimetres
    QString text;
    QFont font;
    int flags = 0;         // Qt::Alignment of a text within its rect
    bool pageText = false; // `text` holds %1 (page number) and %2 (page count), put in as it is drawn
    QImage picture;
    qreal penWidth = 0; // millimetres, for a line
};

struct TReportPage
{
    QList<TReportItem> items;
};

class TPreparedReport
{
public:
    QString title;
    QPageLayout layout;
    QList<TReportPage> pages;
    // The number of pages the report comes to, known before all of them are laid out; page numbers use it.
    int expectedPages = 0;

    int PageCount() const { return pages.size(); }
    // The texts of a page, top to bottom and left to right, page numbers put in.
    QStringList PageTexts(int page) const;
    // The text of an item as drawn on page `page` (0-based).
    QString ItemText(const TReportItem& item, int page) const;

    // Draws every page onto the device, one after another; false when the device cannot be painted on.
    bool Render(QPagedPaintDevice* device) const;
    // Writes the pages to a PDF file; false, with the `reason` when asked for, when it cannot be written
    // whole, and then the file is as it was before.
    bool ExportToPdf(const QString& fileName, QString* reason = nullptr) const;
    // Draws page `page` (0-based) with the painter's origin at the top left of the printable area and
    // `dotsPerMM` device units to the millimetre.
    void DrawPage(QPainter& painter, int page, qreal dotsPerMM) const;
};

// ---------------------------------------------------------------------------------------------------
// Controls: what a band holds. Bounds are millimetres from the band's top left.

class TReportControl
{
public:
    virtual ~TReportControl() = default;
    QRectF Bounds;
    // Lays the control out for the band now being printed.
    virtual void Prepare(QList<TReportItem>& items) const = 0;
};

// A text: by default as wide as it is (Bounds.width() unused); with AutoSize off, cut to its width, or
// with WordWrap wrapped into its box and cut at its bottom. A cut text ends in "…".
class TReportText : public TReportControl
{
public:
    QFont Font = ReportFont(QStringLiteral("Arial"), 10);
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool AutoSize = true;
    bool WordWrap = false;

    void Prepare(QList<TReportItem>& items) const override;
    // The text to print now.
    virtual QString Text() const = 0;

protected:
    virtual bool IsPageText() const { return false; }
};

// A fixed text.
class TReportLabel : public TReportText
{
public:
    QString Caption;
    QString Text() const override { return Caption; }
};

// A field of a dataset's current record; nothing while the dataset is closed or empty or has no such field.
class TReportDBText : public TReportText
{
public:
    TDataSet* DataSet = nullptr;
    QString DataField;
    QString Text() const override;
};

// Page numbers: %1 in Format is the page's number, %2 the number of pages.
class TReportSysData : public TReportText
{
public:
    QString Format = QStringLiteral("%1");
    QString Text() const override { return Format; }

protected:
    bool IsPageText() const override { return true; }
};

// A picture drawn into its bounds, stretched to them or kept at its proportions; nothing when it is empty.
class TReportImage : public TReportControl
{
public:
    QImage Picture;
    bool Stretch = true;
    void Prepare(QList<TReportItem>& items) const override;
};

// A horizontal line along the top of its bounds.
class TReportRule : public TReportControl
{
public:
    qreal PenWidth = 0.2;
    void Prepare(QList<TReportItem>& items) const override;
};

// ---------------------------------------------------------------------------------------------------
// Bands and the report

enum class TBandType
{
    PageHeader, // at the top of every page
    Title,      // once, before the first detail
    Detail,     // once for each row of the report's dataset
    Summary,    // once, after the last detail
    PageFooter  // at the bottom of every page
};

class TReportBand
{
public:
    TReportBand(TBandType type, qreal height) : m_type(type), Height(height) {}
    TBandType Type() const { return m_type; }

    // Adds a control of the band, which owns it.
    template <class Control> Control* Add(const QRectF& bounds)
    {
        auto control = std::make_unique<Control>();
        control->Bounds = bounds;
        Control* added = control.get();
        m_controls.push_back(std::move(control));
        return added;
    }
    // Lays the band out with the values the controls see now.
    QList<TReportItem> Prepare() const;

private:
    TBandType m_type;
    std::vector<std::unique_ptr<TReportControl>> m_controls;

public:
    qreal Height; // millimetres
};

class TReport
{
public:
    TReport();
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // The name of the preview window and of a printed or saved document.
    QString ReportTitle;
    // Paper, orientation and margins; A4 portrait with 10 mm margins unless changed.
    QPageLayout PageLayout;
    // The rows of the detail band; without a dataset the detail band prints once.
    TDataSet* DataSet = nullptr;
    bool FirstPageHeader = true; // the page header also heads the first page
    bool LastPageFooter = true;  // the page footer also ends the last page
    bool PrintIfEmpty = true;    // an empty dataset still gives the page header, title, summary and footer

    // Adds a band, which the report owns; the detail band is printed in the order of its dataset's rows.
    TReportBand* AddBand(TBandType type, qreal height);

    // Reads the rows (leaving the dataset after its last row) and lays the pages out.
    TPreparedReport Prepare() const;
    // Prepares the report and shows it in the modal print preview, from where it is printed or saved.
    void Preview() const;

private:
    friend class TReportLayout;
    const TReportBand* Band(TBandType type) const;
    std::vector<std::unique_ptr<TReportBand>> m_bands;
};

// Lays a report out a page at a time, so that its first page can be shown while the rest are still to
// come. The number of pages is known from the start: bands have fixed heights, so the rows alone decide
// where pages break. Between steps the report's dataset stays on the row the layout stopped at, with its
// controls disabled, until the layout is done or destroyed; nothing else may move it meanwhile.
class TReportLayout
{
public:
    explicit TReportLayout(const TReport& report);
    ~TReportLayout();
    TReportLayout(const TReportLayout&) = delete;
    TReportLayout& operator=(const TReportLayout&) = delete;

    // The pages the report comes to.
    int PageCount() const { return m_out.expectedPages; }
    // The pages laid out whole so far.
    int PagesReady() const;
    bool Done() const { return m_step == Step::Done; }
    // Lays out until page `page` (0-based) is whole, or to the end.
    void LayOutTo(int page);
    void LayOutAll();
    // The pages so far; once Done, the whole report, the same as TReport::Prepare gives.
    const TPreparedReport& Pages() const { return m_out; }

private:
    enum class Step
    {
        Title,
        Details,
        Summary,
        Done
    };
    void Advance();
    void EnableControls();

    const TReport& m_report;
    TPreparedReport m_out;
    std::unique_ptr<class TReportPaginator> m_paginator;
    Step m_step = Step::Title;
    bool m_hasRows = false;
    bool m_controlsDisabled = false;
};

// The print preview of prepared pages on the program's printer, with printing and saving as PDF; runs
// until the user closes it.
void ShowPrintPreview(const TPreparedReport& report);
// The same for a report being laid out: the preview shows the first page at once and lays the others
// out while it waits for the user.
void ShowPrintPreview(TReportLayout& layout);

// Where TReport::Preview sends its pages: the print preview, unless a test or a benchmark installed a host
// of its own that looks at the pages instead.
class IPreviewHost
{
public:
    virtual ~IPreviewHost() = default;
    virtual void PrintPreview(const TPreparedReport& report);
    // A report on its way: laid out whole and given to PrintPreview above, unless the host can show pages
    // before the last is laid out (the print preview does).
    virtual void PreviewLayout(TReportLayout& layout);
};

// The host in use; the print preview unless another was installed.
IPreviewHost& PreviewHost();
// Installs a host (not owned); nullptr puts the print preview back.
void SetPreviewHost(IPreviewHost* host);
