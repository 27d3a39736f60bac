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

// Puts bands one under another on pages. Without pages to fill it only counts them, which is how the
// number of pages is known before the first is laid out.
class TReportPaginator
{
public:
    TReportPaginator(const TReport& report, TPreparedReport* out, const TReportBand* header,
                     const TReportBand* footer)
        : m_report(report), m_out(out), m_header(header), m_footer(footer),
          m_pageHeight(report.PageLayout.paintRect(QPageLayout::Millimeter).height())
    {
        StartPage();
    }

    // Puts the band below the last one, on a new page when it does not fit above the page footer. A band
    // taller than a whole page still goes on a page of its own rather than on no page.
    void Place(const TReportBand& band)
    {
        if (m_y + band.Height > FooterTop() + 0.001 && m_y > m_bodyTop)
        {
            EndPage(false);
            StartPage();
        }
        Put(band, m_y);
        m_y += band.Height;
    }

    void Finish() { EndPage(true); }
    int Pages() const { return m_pages; }

private:
    qreal FooterTop() const { return m_footer ? m_pageHeight - m_footer->Height : m_pageHeight; }

    void StartPage()
    {
        ++m_pages;
        if (m_out)
            m_out->pages.append(TReportPage());
        m_y = 0;
        if (m_header && (m_pages > 1 || m_report.FirstPageHeader))
        {
            Put(*m_header, 0);
            m_y = m_header->Height;
        }
        m_bodyTop = m_y;
    }

    void EndPage(bool last)
    {
        if (m_footer && (!last || m_report.LastPageFooter))
            Put(*m_footer, FooterTop());
    }

    void Put(const TReportBand& band, qreal top)
    {
        if (!m_out)
            return;
        QList<TReportItem> items = band.Prepare();
        for (TReportItem& item : items)
            item.rect.translate(0, top);
        m_out->pages.last().items += items;
    }

    const TReport& m_report;
    TPreparedReport* m_out;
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

TReportLayout::TReportLayout(const TReport& report) : m_report(report)
{
    m_out.title = report.ReportTitle;
    m_out.layout = report.PageLayout;
    TDataSet* rows = report.DataSet;
    m_hasRows = !rows || (rows->Active() && !rows->IsEmpty());
    if (!m_hasRows && !report.PrintIfEmpty)
    {
        m_step = Step::Done;
        return;
    }
    const TReportBand* header = report.Band(TBandType::PageHeader);
    const TReportBand* footer = report.Band(TBandType::PageFooter);
    // The bands' heights alone place the page breaks: count the pages first.
    TReportPaginator counter(report, nullptr, header, footer);
    if (const TReportBand* title = report.Band(TBandType::Title))
        counter.Place(*title);
    if (const TReportBand* detail = report.Band(TBandType::Detail))
    {
        const int details = !rows ? 1 : m_hasRows ? rows->RecordCount() : 0;
        for (int row = 0; row < details; ++row)
            counter.Place(*detail);
    }
    if (const TReportBand* summary = report.Band(TBandType::Summary))
        counter.Place(*summary);
    m_out.expectedPages = counter.Pages();
    m_paginator = std::make_unique<TReportPaginator>(report, &m_out, header, footer);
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

int TReportLayout::PagesReady() const
{
    // The last page is whole once the report is; each earlier one as soon as a later one is begun.
    return Done() ? m_out.pages.size() : std::max<int>(0, m_out.pages.size() - 1);
}

void TReportLayout::LayOutTo(int page)
{
    while (!Done() && PagesReady() <= page)
        Advance();
}

void TReportLayout::LayOutAll()
{
    while (!Done())
        Advance();
}

// Places the next band.
void TReportLayout::Advance()
{
    TDataSet* rows = m_report.DataSet;
    switch (m_step)
    {
    case Step::Title:
        m_step = Step::Details;
        if (const TReportBand* title = m_report.Band(TBandType::Title))
            m_paginator->Place(*title);
        if (rows && m_hasRows && m_report.Band(TBandType::Detail))
        {
            // Whatever shows the dataset need not follow it through every row.
            rows->DisableControls();
            m_controlsDisabled = true;
            rows->First();
        }
        break;
    case Step::Details:
    {
        const TReportBand* detail = m_report.Band(TBandType::Detail);
        if (detail && !rows)
        {
            m_paginator->Place(*detail);
            m_step = Step::Summary;
        }
        else if (!detail || !m_hasRows || rows->Eof())
        {
            EnableControls();
            m_step = Step::Summary;
        }
        else
        {
            m_paginator->Place(*detail);
            rows->Next();
        }
        break;
    }
    case Step::Summary:
        if (const TReportBand* summary = m_report.Band(TBandType::Summary))
            m_paginator->Place(*summary);
        m_paginator->Finish();
        m_step = Step::Done;
        // Counted right from the start; should the rows have changed meanwhile, the pages are what counts.
        m_out.expectedPages = m_out.pages.size();
        break;
    case Step::Done:
        break;
    }
}

TPreparedReport TReport::Prepare() const
{
    TReportLayout layout(*this);
    layout.LayOutAll();
    return layout.Pages();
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

QString TPreparedReport::ItemText(const TReportItem& item, int page) const
{
    return item.pageText ? PageText(item.text, page, std::max<int>(expectedPages, pages.size())) : item.text;
}

QStringList TPreparedReport::PageTexts(int page) const
{
    if (page < 0 || page >= pages.size())
        return {};
    // The items themselves, not a copy's: the pointers are read after the loop.
    QList<const TReportItem*> texts;
    for (const TReportItem& item : pages.at(page).items)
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

void TPreparedReport::DrawPage(QPainter& painter, int page, qreal dotsPerMM) const
{
    for (const TReportItem& item : pages[page].items)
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

bool TPreparedReport::Render(QPagedPaintDevice* device) const
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dotsPerMM = device->logicalDpiX() / kMMPerInch;
    for (int page = 0; page < pages.size(); ++page)
    {
        if (page > 0)
            device->newPage();
        DrawPage(painter, page, dotsPerMM);
    }
    return painter.end();
}

bool TPreparedReport::ExportToPdf(const QString& fileName, QString* reason) const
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
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("MG Brenwick"));
        if (!Render(&writer))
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
