#include "platform/report/Report.h"

#include "platform/db/DB.h"
#include "platform/sys/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTextLayout>
#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

constexpr qreal kMMPerInch = 25.4;
// Texts are measured as a 1200 dpi printer draws them, so a cut or a wrap falls where the paper shows it.
constexpr int kMeasureDpi = 1200;
constexpr qreal kDotsPerMM = kMeasureDpi / kMMPerInch;

const QPaintDevice* MeasureDevice()
{
    static const QImage device = []
    {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(kMeasureDpi / kMMPerInch * 1000);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFontMetricsF Metrics(const QFont& font)
{
    return QFontMetricsF(font, MeasureDevice());
}

qreal LineHeightMM(const QFont& font)
{
    return Metrics(font).height() / kDotsPerMM;
}

// One line of text: line breaks become blanks.
QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

const QChar kEllipsis(0x2026);

// The longest start of `text` (whole characters, the whole text included) followed by "…" that fits `width`.
QString StartWithEllipsis(const QFontMetricsF& metrics, const QString& text, qreal width)
{
    const auto shown = [&](qsizetype length)
    {
        QString start = text.left(length);
        while (!start.isEmpty() && start.back().isSpace())
            start.chop(1);
        return start + kEllipsis;
    };
    qsizetype fits = 0;
    qsizetype tooLong = text.size() + 1;
    while (tooLong - fits > 1)
    {
        const qsizetype middle = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(shown(middle)) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits;
    return shown(fits);
}

// `text` when it fits `widthMM`; otherwise its longest start that fits with "…" after it, so a cut value
// says that it was cut.
QString CutToWidth(const QFont& font, const QString& text, qreal widthMM)
{
    const QFontMetricsF metrics = Metrics(font);
    const qreal width = widthMM * kDotsPerMM;
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    return StartWithEllipsis(metrics, text, width);
}

// A text wrapped into lines: each paragraph (a line break ends one) wrapped at word boundaries, or
// anywhere in a word too long for a line.
struct WrappedText
{
    struct Line
    {
        qsizetype start;
        qsizetype length;
        qsizetype paragraphEnd;
    };
    QString source; // the text with each line break as one '\n'
    QList<Line> lines;

    // Line `i` as printed: without the blanks at its end.
    QString LineText(int i) const
    {
        QString text = source.mid(lines[i].start, lines[i].length);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    }
    // Line `i` and the rest of its paragraph after it.
    QString RestOfParagraph(int i) const
    {
        return source.mid(lines[i].start, lines[i].paragraphEnd - lines[i].start);
    }
};

// `text` wrapped to `widthMM`; blank lines at its end are left out, as they print nothing.
WrappedText WrapToWidth(const QFont& font, const QString& text, qreal widthMM)
{
    WrappedText wrapped;
    wrapped.source = text;
    wrapped.source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    wrapped.source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype start = 0; start <= wrapped.source.size();)
    {
        qsizetype end = wrapped.source.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = wrapped.source.size();
        QTextLayout layout(wrapped.source.mid(start, end - start), font,
                           const_cast<QPaintDevice*>(MeasureDevice()));
        layout.setTextOption(option);
        const qsizetype before = wrapped.lines.size();
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        {
            line.setLineWidth(widthMM * kDotsPerMM);
            wrapped.lines.append({start + line.textStart(), line.textLength(), end});
        }
        layout.endLayout();
        if (wrapped.lines.size() == before)
            wrapped.lines.append({start, 0, end});
        start = end + 1;
    }
    while (!wrapped.lines.isEmpty() && wrapped.LineText(int(wrapped.lines.size()) - 1).isEmpty())
        wrapped.lines.removeLast();
    return wrapped;
}

QString PageText(const QString& text, int page, int pageCount)
{
    QString shown = text;
    shown.replace(QStringLiteral("%1"), QString::number(page + 1));
    shown.replace(QStringLiteral("%2"), QString::number(pageCount));
    return shown;
}

QRectF ToDevice(const QRectF& mm, qreal dotsPerMM)
{
    return QRectF(mm.left() * dotsPerMM, mm.top() * dotsPerMM, mm.width() * dotsPerMM,
                  mm.height() * dotsPerMM);
}

} // namespace

QFont ReportFont(const QString& family, qreal points, bool bold)
{
    QStringList families{family};
    if (family.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Sans");
    else if (family.compare(QStringLiteral("Times New Roman"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Serif");
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Paper has no pixel grid to snap to: the same widths at every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

qreal TextWidthMM(const QFont& font, const QString& text)
{
    return Metrics(font).horizontalAdvance(text) / kDotsPerMM;
}

QString FieldDisplayText(const TField* field)
{
    if (!field || field->IsNull())
        return QString();
    switch (field->DataType())
    {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return DateTimeToStr(field->AsDateTime());
    default:
        return field->AsString();
    }
}

// ---------------------------------------------------------------------------------------------------
// Controls

void TReportText::Prepare(QList<TReportItem>& items) const
{
    TReportItem item;
    item.kind = TReportItem::Text;
    item.font = Font;
    item.flags = int(Alignment | Qt::AlignTop);
    item.pageText = IsPageText();
    const qreal lineHeight = LineHeightMM(Font);
    const QString text = Text();
    if (WordWrap)
    {
        const WrappedText wrapped = WrapToWidth(Font, text, Bounds.width());
        const int count = int(wrapped.lines.size());
        // The lines the box holds, each as it was wrapped. When more would follow, the last of them ends in
        // "…", filled with what follows in its own paragraph as far as it fits: the lines after it are left
        // out, never run into it.
        int shown = 0;
        while (shown < count && Bounds.top() + (shown + 1) * lineHeight <= Bounds.bottom() + 0.01)
            ++shown;
        for (int i = 0; i < shown; ++i)
        {
            item.rect = QRectF(Bounds.left(), Bounds.top() + i * lineHeight, Bounds.width(), lineHeight);
            item.text = i == shown - 1 && shown < count
                            ? StartWithEllipsis(Metrics(Font), wrapped.RestOfParagraph(i),
                                                Bounds.width() * kDotsPerMM)
                            : wrapped.LineText(i);
            items.append(item);
        }
        return;
    }
    item.text = OneLine(text);
    if (AutoSize)
    {
        QString measured = item.text;
        if (item.pageText)
            measured = PageText(measured, 9998, 9999);
        item.rect = QRectF(Bounds.left(), Bounds.top(), TextWidthMM(Font, measured), lineHeight);
    }
    else
    {
        if (!item.pageText)
            item.text = CutToWidth(Font, item.text, Bounds.width());
        item.rect =
            QRectF(Bounds.left(), Bounds.top(), Bounds.width(), std::max(Bounds.height(), lineHeight));
    }
    items.append(item);
}

QString TReportDBText::Text() const
{
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty())
        return QString();
    return FieldDisplayText(DataSet->FindField(DataField));
}

void TReportImage::Prepare(QList<TReportItem>& items) const
{
    if (Picture.isNull())
        return;
    TReportItem item;
    item.kind = TReportItem::Picture;
    item.picture = Picture;
    item.rect = Bounds;
    if (!Stretch)
    {
        QSizeF size = QSizeF(Picture.size()).scaled(Bounds.size(), Qt::KeepAspectRatio);
        item.rect = QRectF(Bounds.topLeft(), size);
    }
    items.append(item);
}

void TReportRule::Prepare(QList<TReportItem>& items) const
{
    TReportItem item;
    item.kind = TReportItem::Line;
    item.rect = QRectF(Bounds.left(), Bounds.top(), Bounds.width(), 0);
    item.penWidth = PenWidth;
    items.append(item);
}

QList<TReportItem> TReportBand::Prepare() const
{
    QList<TReportItem> items;
    for (const auto& control : m_controls)
        control->Prepare(items);
    return items;
}

// ---------------------------------------------------------------------------------------------------
// Laying the pages out

// Puts bands one under another on pages: works out where each band of the report goes.
class TReportPaginator
{
public:
    TReportPaginator(const TReport& report, TReportLayout& out)
        : m_report(report), m_out(out), m_header(report.Band(TBandType::PageHeader)),
          m_footer(report.Band(TBandType::PageFooter)),
          m_pageHeight(report.PageLayout.paintRect(QPageLayout::Millimeter).height())
    {
        StartPage();
    }

    // Puts the band, printing row `row` of the dataset (-1: none), below the last one, on a new page when it
    // does not fit above the page footer. A band taller than a whole page still goes on a page of its own
    // rather than on no page.
    void Place(const TReportBand& band, int row)
    {
        if (m_y + band.Height > FooterTop() + 0.001 && m_y > m_bodyTop)
        {
            EndPage(false);
            StartPage();
        }
        Put(band, row, m_y);
        m_y += band.Height;
    }

    void Finish()
    {
        EndPage(true);
        m_out.m_pageStarts.push_back(int(m_out.m_placements.size()));
    }

private:
    qreal FooterTop() const { return m_footer ? m_pageHeight - m_footer->Height : m_pageHeight; }

    void StartPage()
    {
        if (m_pages++ > 0)
            m_out.m_pageStarts.push_back(int(m_out.m_placements.size()));
        m_y = 0;
        if (m_header && (m_pages > 1 || m_report.FirstPageHeader))
        {
            Put(*m_header, -1, 0);
            m_y = m_header->Height;
        }
        m_bodyTop = m_y;
    }

    void EndPage(bool last)
    {
        if (m_footer && (!last || m_report.LastPageFooter))
            Put(*m_footer, -1, FooterTop());
    }

    void Put(const TReportBand& band, int row, qreal top) { m_out.m_placements.push_back({&band, row, top}); }

    const TReport& m_report;
    TReportLayout& m_out;
    const TReportBand* m_header;
    const TReportBand* m_footer;
    qreal m_pageHeight;
    qreal m_y = 0;
    qreal m_bodyTop = 0;
    int m_pages = 0;
};

TReport::TReport()
    : PageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                 QPageLayout::Millimeter)
{
}

TReport::~TReport() = default;

TReportBand* TReport::AddBand(TBandType type, qreal height)
{
    m_bands.push_back(std::make_unique<TReportBand>(type, height));
    return m_bands.back().get();
}

const TReportBand* TReport::Band(TBandType type) const
{
    for (const auto& band : m_bands)
    {
        if (band->Type() == type)
            return band.get();
    }
    return nullptr;
}

TReportLayout::TReportLayout(const TReport& report)
    : m_report(report), m_title(report.ReportTitle), m_layout(report.PageLayout)
{
    TDataSet* rows = report.DataSet;
    const bool hasRows = !rows || (rows->Active() && !rows->IsEmpty());
    if (!hasRows && !report.PrintIfEmpty)
        return;
    TReportPaginator paginator(report, *this);
    if (const TReportBand* title = report.Band(TBandType::Title))
        paginator.Place(*title, -1);
    if (const TReportBand* detail = report.Band(TBandType::Detail))
    {
        if (!rows)
            paginator.Place(*detail, -1);
        else if (hasRows)
        {
            const int count = rows->RecordCount();
            for (int row = 0; row < count; ++row)
                paginator.Place(*detail, row);
            // Whatever shows the dataset need not follow it from row to row as pages are laid out.
            rows->DisableControls();
            m_controlsDisabled = true;
        }
    }
    if (const TReportBand* summary = report.Band(TBandType::Summary))
        paginator.Place(*summary, -1);
    paginator.Finish();
}

TReportLayout::~TReportLayout()
{
    EnableControls();
}

void TReportLayout::EnableControls()
{
    if (m_controlsDisabled)
    {
        m_controlsDisabled = false;
        m_report.DataSet->EnableControls();
    }
}

TReportPage TReportLayout::LayOutPage(int page) const
{
    TReportPage laidOut;
    for (int i = m_pageStarts[page]; i < m_pageStarts[page + 1]; ++i)
    {
        const Placement& at = m_placements[i];
        if (at.row >= 0)
            m_report.DataSet->SetRecNo(at.row);
        QList<TReportItem> items = at.band->Prepare();
        for (TReportItem& item : items)
            item.rect.translate(0, at.top);
        laidOut.items += items;
    }
    return laidOut;
}

TReportPage TReportLayout::Page(int page) const
{
    if (page < 0 || page >= PageCount())
        return {};
    if (const TReportPage* kept = m_kept.object(page))
        return *kept;
    auto laidOut = std::make_unique<TReportPage>(LayOutPage(page));
    TReportPage shared = *laidOut;
    m_kept.insert(page, laidOut.release());
    return shared;
}

TPreparedReport TReportLayout::Prepared() const
{
    TPreparedReport whole;
    whole.title = m_title;
    whole.layout = m_layout;
    for (int page = 0; page < PageCount(); ++page)
        whole.pages.append(LayOutPage(page));
    return whole;
}

TPreparedReport TReport::Prepare() const
{
    return TReportLayout(*this).Prepared();
}

void TReport::Preview() const
{
    {
        TReportLayout layout(*this);
        PreviewHost().PreviewLayout(layout);
    }
#ifdef __GLIBC__
    // The laid-out pages and the preview's pictures of them are many small pieces: freed, they stay with
    // the C library, which gives the memory back to the system only when asked.
    malloc_trim(0);
#endif
}

// ---------------------------------------------------------------------------------------------------
// Drawing

QString TReportPages::ItemText(const TReportItem& item, int page) const
{
    return item.pageText ? PageText(item.text, page, PageCount()) : item.text;
}

QStringList TReportPages::PageTexts(int page) const
{
    if (page < 0 || page >= PageCount())
        return {};
    const TReportPage laidOut = Page(page);
    // The items themselves, not a copy's: the pointers are read after the loop.
    QList<const TReportItem*> texts;
    for (const TReportItem& item : laidOut.items)
    {
        if (item.kind == TReportItem::Text && !item.text.isEmpty())
            texts << &item;
    }
    // Texts on one line (tops within half a millimetre) read left to right.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TReportItem* a, const TReportItem* b)
                     {
                         const qint64 rowA = qRound64(a->rect.top() * 2);
                         const qint64 rowB = qRound64(b->rect.top() * 2);
                         return rowA != rowB ? rowA < rowB : a->rect.left() < b->rect.left();
                     });
    QStringList result;
    for (const TReportItem* item : texts)
        result << ItemText(*item, page);
    return result;
}

void TReportPages::DrawPage(QPainter& painter, int page, qreal dotsPerMM) const
{
    const TReportPage laidOut = Page(page);
    for (const TReportItem& item : laidOut.items)
    {
        const QRectF rect = ToDevice(item.rect, dotsPerMM);
        switch (item.kind)
        {
        case TReportItem::Text:
            painter.setFont(item.font);
            painter.drawText(rect, item.flags | Qt::TextSingleLine, ItemText(item, page));
            break;
        case TReportItem::Picture:
            painter.drawImage(rect, item.picture);
            break;
        case TReportItem::Line:
            painter.setPen(QPen(Qt::black, std::max<qreal>(1, item.penWidth * dotsPerMM)));
            painter.drawLine(rect.topLeft(), rect.topRight());
            break;
        }
    }
}

bool TReportPages::Render(QPagedPaintDevice* device, const TPageProgress& progress) const
{
    const int count = PageCount();
    const auto goOn = [&](int done) { return !progress || progress(done, count); };
    if (!goOn(0))
        return false;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dotsPerMM = device->logicalDpiX() / kMMPerInch;
    for (int page = 0; page < count; ++page)
    {
        if (page > 0)
            device->newPage();
        DrawPage(painter, page, dotsPerMM);
        if (!goOn(page + 1))
        {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

bool TReportPages::ExportToPdf(const QString& fileName, QString* reason, const TPageProgress& progress) const
{
    // Written beside its place and put there only when whole, so that a disk that fills part way leaves an
    // earlier file as it was and no half a file. Unbuffered, so that a write the disk refuses fails at once
    // with its reason instead of in a flush that the commit does not report.
    QSaveFile file(fileName);
    const auto fails = [&](const QString& why)
    {
        if (reason)
            *reason = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fails(file.errorString());
    // The PDF is made in memory first: the PDF writer stops writing at a write the disk cuts short, and
    // says nothing of it.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(kMeasureDpi);
        writer.setPageLayout(Layout());
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("MG Brenwick"));
        if (!Render(&writer, progress))
            return fails(QStringLiteral("The pages could not be drawn"));
    }
    const QByteArray& bytes = pdf.data();
    for (qsizetype written = 0; written < bytes.size();)
    {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return fails(file.errorString());
        written += count;
    }
    return file.commit() || fails(file.errorString());
}
