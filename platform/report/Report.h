#pragma once
// A banded report: a page header, a title printed once, a detail band for each row of the report's
// dataset, a summary after the last row and a page footer, laid out in millimetres and drawn with QPainter
// onto a printer, a PDF file or the print preview.
//
// A report is laid out a page at a time, as its pages are wanted: the bands have fixed heights, so where each
// page breaks, and how many pages there are, follow from the number of rows before any text is measured.
#include <QCache>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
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

// Told how far a run over the pages has come: `pagesDone` of `pageCount`, before the first page and after
// each one. Returning false stops the run there.
using TPageProgress = std::function<bool(int pagesDone, int pageCount)>;

// Pages to draw, print or save, however they are kept: all laid out at once (TPreparedReport) or laid out
// as they are asked for (TReportLayout).
class TReportPages
{
public:
    virtual ~TReportPages() = default;

    // The name of the preview window and of a printed or saved document.
    virtual QString Title() const = 0;
    virtual QPageLayout Layout() const = 0;
    virtual int PageCount() const = 0;
    // Page `page` (0-based), as a copy that shares its items: it stays valid whatever is laid out next.
    virtual TReportPage Page(int page) const = 0;

    // The texts of a page, top to bottom and left to right, page numbers put in.
    QStringList PageTexts(int page) const;
    // The text of an item as drawn on page `page` (0-based).
    QString ItemText(const TReportItem& item, int page) const;

    // Draws page `page` (0-based) with the painter's origin at the top left of the printable area and
    // `dotsPerMM` device units to the millimetre.
    void DrawPage(QPainter& painter, int page, qreal dotsPerMM) const;
    // Draws every page onto the device, one after another; false when the device cannot be painted on or
    // `progress` stopped the run.
    bool Render(QPagedPaintDevice* device, const TPageProgress& progress = {}) const;
    // Writes the pages to a PDF file; false, with the `reason` when asked for, when it cannot be written
    // whole or `progress` stopped it, and then the file is as it was before.
    bool ExportToPdf(const QString& fileName, QString* reason = nullptr,
                     const TPageProgress& progress = {}) const;
};

// Every page of a report, laid out.
class TPreparedReport : public TReportPages
{
public:
    QString title;
    QPageLayout layout;
    QList<TReportPage> pages;

    QString Title() const override { return title; }
    QPageLayout Layout() const override { return layout; }
    int PageCount() const override { return pages.size(); }
    TReportPage Page(int page) const override { return pages.value(page); }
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

    // Reads the rows and lays every page out.
    TPreparedReport Prepare() const;
    // Prepares the report and shows it in the modal print preview, from where it is printed or saved.
    void Preview() const;

private:
    friend class TReportLayout;
    friend class TReportPaginator;
    const TReportBand* Band(TBandType type) const;
    std::vector<std::unique_ptr<TReportBand>> m_bands;
};

// Lays a report out a page at a time, as its pages are asked for, and keeps only the last pages asked for:
// a long report shows and prints without ever holding all its pages. Where every band goes is worked out
// at the start from the bands' fixed heights and the number of rows; a page asked for again after it was
// let go is laid out again from its rows. Meanwhile the report's dataset moves to the rows of whichever
// page is being laid out, with its controls disabled, until the layout is destroyed; nothing else may move
// it or change its rows meanwhile.
class TReportLayout : public TReportPages
{
public:
    explicit TReportLayout(const TReport& report);
    ~TReportLayout() override;
    TReportLayout(const TReportLayout&) = delete;
    TReportLayout& operator=(const TReportLayout&) = delete;

    QString Title() const override { return m_title; }
    QPageLayout Layout() const override { return m_layout; }
    int PageCount() const override { return int(m_pageStarts.size()) - 1; }
    TReportPage Page(int page) const override;
    // Every page laid out: the whole report, the same as TReport::Prepare gives.
    TPreparedReport Prepared() const;
    // How many pages are held laid out now.
    int PagesKept() const { return int(m_kept.size()); }

    // How many pages are kept laid out at most: enough for every page in view at the smallest zoom.
    static constexpr int kPagesKept = 24;

private:
    friend class TReportPaginator;
    // A band at its place: `row` is the dataset's row it prints, -1 for a band that prints no row.
    struct Placement
    {
        const TReportBand* band;
        int row;
        qreal top;
    };
    TReportPage LayOutPage(int page) const;
    void EnableControls();

    const TReport& m_report;
    QString m_title;
    QPageLayout m_layout;
    std::vector<Placement> m_placements;
    // Where each page's placements start, and after the last page where they end.
    std::vector<int> m_pageStarts{0};
    mutable QCache<int, TReportPage> m_kept{kPagesKept};
    bool m_controlsDisabled = false;
};

// The print preview of the pages, printed on the program's printer or saved as PDF; runs until the user
// closes it. It draws only the pages in view, so a report being laid out shows its first page at once.
void ShowPrintPreview(const TReportPages& pages);

// Where TReport::Preview sends its pages: the print preview, unless a test or a benchmark installed a host
// of its own that looks at the pages instead.
class IPreviewHost
{
public:
    virtual ~IPreviewHost() = default;
    virtual void PrintPreview(const TPreparedReport& report);
    // A report on its way: laid out whole and given to PrintPreview above, unless the host can take the pages
    // as they are laid out (the print preview does).
    virtual void PreviewLayout(TReportLayout& layout);
};

// The host in use; the print preview unless another was installed.
IPreviewHost& PreviewHost();
// Installs a host (not owned); nullptr puts the print preview back.
void SetPreviewHost(IPreviewHost* host);
