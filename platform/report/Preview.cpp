#include "platform/report/Preview.h"

#include "platform/report/Report.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The pages, one under another on a grey ground, each drawn when it comes into view.
class TPreviewPages : public QWidget
{
public:
    TPreviewPages(const TPreparedReport& report, TReportLayout* layout, QWidget* parent)
        : QWidget(parent), m_report(report), m_layout(layout)
    {
        setObjectName(QStringLiteral("pages"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    static constexpr int kGap = 12; // pixels around and between the pages

    int PageCount() const { return m_layout ? m_layout->PageCount() : m_report.PageCount(); }
    int PagesReady() const { return m_layout ? m_layout->PagesReady() : m_report.PageCount(); }
    QSizeF PaperMM() const { return m_report.layout.fullRect(QPageLayout::Millimeter).size(); }
    qreal Zoom() const { return m_zoom; }

    void SetZoom(qreal pixelsPerMM)
    {
        m_zoom = pixelsPerMM;
        Resize();
    }

    // Sizes the widget to hold every page the report comes to.
    void Resize()
    {
        const QSize paper = PaperSize();
        resize(paper.width() + 2 * kGap, PageCount() * (paper.height() + kGap) + kGap);
        update();
    }

    // The paper of page `page` (0-based) in the widget.
    QRect PaperRect(int page) const
    {
        const QSize paper = PaperSize();
        return QRect(QPoint(kGap, kGap + page * (paper.height() + kGap)), paper);
    }

    // The page (0-based) at height `y` in the widget, or the gap's next page.
    int PageAt(int y) const
    {
        const int step = PaperSize().height() + kGap;
        return std::clamp((y - kGap / 2) / std::max(1, step), 0, std::max(0, PageCount() - 1));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        const int first = PageAt(event->rect().top());
        const int last = PageAt(event->rect().bottom());
        const int ready = PagesReady();
        const QRectF printable = m_report.layout.paintRect(QPageLayout::Millimeter);
        const qreal dotsPerMM = logicalDpiX() / 25.4;
        for (int page = first; page <= last && page < PageCount(); ++page)
        {
            const QRect paper = PaperRect(page);
            if (!paper.intersects(event->rect()))
                continue;
            painter.fillRect(paper, Qt::white);
            // A page still to be laid out stays blank until it is: the layout goes on between paints.
            if (page >= ready)
                continue;
            painter.save();
            painter.setClipRect(paper & event->rect());
            painter.translate(paper.topLeft() + printable.topLeft() * m_zoom);
            painter.scale(m_zoom / dotsPerMM, m_zoom / dotsPerMM);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            painter.setPen(Qt::black);
            m_report.DrawPage(painter, page, dotsPerMM);
            painter.restore();
        }
    }

private:
    QSize PaperSize() const
    {
        const QSizeF mm = PaperMM();
        return QSize(qRound(mm.width() * m_zoom), qRound(mm.height() * m_zoom));
    }

    const TPreparedReport& m_report;
    TReportLayout* m_layout;
    qreal m_zoom = 3;
};

namespace
{

// The default host: the preview window.
class TPreviewWindowHost : public IPreviewHost
{
public:
    void PreviewLayout(TReportLayout& layout) override { ShowPrintPreview(layout); }
};

TPreviewWindowHost g_previewDialog;
IPreviewHost* g_previewHost = nullptr;

// Asks where to save the pages as PDF and writes them there.
void SaveAsPdf(const TPreparedReport& report)
{
    TSaveDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.fileName =
        (report.title.isEmpty() ? QStringLiteral("Report") : report.title) + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF files (*.pdf)");
    request.defaultExt = QStringLiteral("pdf");
    const QString fileName = DialogHost().SaveFileName(request);
    if (fileName.isEmpty())
        return;
    QString reason;
    if (!report.ExportToPdf(fileName, &reason))
        throw Exception(QStringLiteral("Unable to save %1: %2").arg(fileName, reason));
}

// The choices a print dialog makes that the user's printer keeps from one print to the next.
void CopyPrintChoices(const QPrinter& from, QPrinter& to)
{
    to.setPrinterName(from.printerName());
    to.setOutputFormat(from.outputFormat());
    to.setOutputFileName(from.outputFileName());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
}

QAction* AddAction(QToolBar& toolBar, const QString& text, const QString& icon, const QString& toolTip)
{
    QAction* action = toolBar.addAction(text);
    const QIcon image(
        QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png").arg(icon));
    if (!icon.isEmpty() && !image.isNull() && !image.availableSizes().isEmpty())
        action->setIcon(image);
    action->setToolTip(toolTip);
    return action;
}

void RunPreview(const TPreparedReport& report, TReportLayout* layout)
{
    // A printer of the preview's own, set up as the user's: the report chooses its own paper and title;
    // the user's printer keeps its own, and takes the choices of a print made from the preview.
    QPrinter& userPrinter = Printer();
    QPrinter printer(QPrinter::HighResolution);
    CopyPrintChoices(userPrinter, printer);
    const auto keepChoices = qScopeGuard([&] { CopyPrintChoices(printer, userPrinter); });
    printer.setFullPage(false);
    printer.setPageLayout(report.layout);
    printer.setDocName(report.title);

    QWidget* owner = QApplication::activeWindow();
    TPrintPreviewDialog dialog(report, layout, &printer, owner);
    // A whole page should be readable at once: most of the screen, centred on the window that asked.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    {
        const QRect available = screen->availableGeometry();
        dialog.resize(qMin(available.width() * 9 / 10, 1000), available.height() * 9 / 10);
        const QRect around = owner ? owner->frameGeometry() : available;
        QRect frame(QPoint(), dialog.size());
        frame.moveCenter(around.center());
        frame.moveTop(qMax(available.top(), frame.top()));
        dialog.move(frame.topLeft());
    }
    dialog.exec();
}

} // namespace

TPrintPreviewDialog::TPrintPreviewDialog(const TPreparedReport& report, TReportLayout* layout,
                                         QPrinter* printer, QWidget* parent)
    : QDialog(parent), m_report(report), m_layout(layout), m_printer(printer)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Print Preview")
                                          : QStringLiteral("Print Preview - ") + report.title);
    m_pages = new TPreviewPages(report, layout, this);
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Print and "Save as PDF" come first, where a narrow window never folds them away into the toolbar's
    // overflow, and are the first Tab stops.
    QAction* print = AddAction(*toolBar, QStringLiteral("Print..."), QStringLiteral("print"),
                               QStringLiteral("Print (Ctrl+P)"));
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Connect(print, &QAction::triggered, this, [this] { Print(); });
    QAction* pdf = AddAction(*toolBar, QStringLiteral("Save as &PDF..."), QString(),
                             QStringLiteral("Save the pages as a PDF file (Ctrl+S)"));
    pdf->setObjectName(QStringLiteral("actSaveAsPdf"));
    pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Connect(pdf, &QAction::triggered, this,
            [this]
            {
                LayOutAll();
                SaveAsPdf(m_report);
            });
    toolBar->addSeparator();

    QAction* firstPage = AddAction(*toolBar, QStringLiteral("First page"), QStringLiteral("go-first"),
                                   QStringLiteral("First page (Ctrl+Home)"));
    firstPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previousPage = AddAction(*toolBar, QStringLiteral("Previous page"),
                                      QStringLiteral("go-previous"), QStringLiteral("Previous page"));
    m_pageNumber = new QSpinBox(toolBar);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setAccessibleName(QStringLiteral("Page"));
    m_pageNumber->setRange(1, std::max(1, PageCount()));
    toolBar->addWidget(m_pageNumber);
    m_pageTotal = new QLabel(QStringLiteral(" of %1 ").arg(PageCount()), toolBar);
    toolBar->addWidget(m_pageTotal);
    QAction* nextPage = AddAction(*toolBar, QStringLiteral("Next page"), QStringLiteral("go-next"),
                                  QStringLiteral("Next page"));
    QAction* lastPage = AddAction(*toolBar, QStringLiteral("Last page"), QStringLiteral("go-last"),
                                  QStringLiteral("Last page (Ctrl+End)"));
    lastPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    toolBar->addSeparator();
    QAction* fitWidth = AddAction(*toolBar, QStringLiteral("Fit width"), QStringLiteral("fit-width"),
                                  QStringLiteral("Fit width"));
    QAction* fitPage = AddAction(*toolBar, QStringLiteral("Fit page"), QStringLiteral("fit-page"),
                                 QStringLiteral("Fit page"));
    QAction* zoomIn = AddAction(*toolBar, QStringLiteral("Zoom in"), QStringLiteral("zoom-in"),
                                QStringLiteral("Zoom in (Ctrl++)"));
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = AddAction(*toolBar, QStringLiteral("Zoom out"), QStringLiteral("zoom-out"),
                                 QStringLiteral("Zoom out (Ctrl+-)"));
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Icons alone for the page and zoom buttons; their names are in their tips.
    for (QAction* action : {firstPage, previousPage, nextPage, lastPage, fitWidth, fitPage, zoomIn, zoomOut})
    {
        if (!action->icon().isNull())
        {
            if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pagesView"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_pages);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->verticalScrollBar()->setSingleStep(20);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(toolBar);
    box->addWidget(m_scroll);

    QWidget* previous = nullptr;
    for (QWidget* stop : {toolBar->widgetForAction(print), toolBar->widgetForAction(pdf),
                          static_cast<QWidget*>(m_pageNumber), static_cast<QWidget*>(m_scroll)})
    {
        if (!stop)
            continue;
        stop->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }

    Connect(firstPage, &QAction::triggered, this, [this] { SetCurrentPage(1); });
    Connect(previousPage, &QAction::triggered, this, [this] { SetCurrentPage(CurrentPage() - 1); });
    Connect(nextPage, &QAction::triggered, this, [this] { SetCurrentPage(CurrentPage() + 1); });
    Connect(lastPage, &QAction::triggered, this, [this] { SetCurrentPage(PageCount()); });
    Connect(fitWidth, &QAction::triggered, this,
            [this]
            {
                m_fit = Fit::Width;
                FitZoom();
            });
    Connect(fitPage, &QAction::triggered, this,
            [this]
            {
                m_fit = Fit::Page;
                FitZoom();
            });
    Connect(zoomIn, &QAction::triggered, this, [this] { SetZoom(m_pages->Zoom() * 1.25, Fit::None); });
    Connect(zoomOut, &QAction::triggered, this, [this] { SetZoom(m_pages->Zoom() / 1.25, Fit::None); });
    Connect(m_pageNumber, &QSpinBox::valueChanged, this,
            [this](int page)
            {
                if (page != CurrentPage())
                    SetCurrentPage(page);
            });
    Connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowCurrentPage(); });

    // The pages still to come are laid out a slice at a time between the user's events.
    m_layOut = new QTimer(this);
    m_layOut->setInterval(0);
    Connect(m_layOut, &QTimer::timeout, this, [this] { LayOutSome(); });
    if (m_layout && !m_layout->Done())
        m_layOut->start();
    m_scroll->setFocus();
}

TPrintPreviewDialog::~TPrintPreviewDialog() = default;

int TPrintPreviewDialog::PageCount() const
{
    return m_pages->PageCount();
}

int TPrintPreviewDialog::PagesReady() const
{
    return m_pages->PagesReady();
}

int TPrintPreviewDialog::CurrentPage() const
{
    // The page moved to stays the current one while the view stays there, even where the view could not
    // bring it to the top (the last pages, when more than one page is in view).
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (m_movedTo > 0 && scrolled == m_movedToScroll)
        return m_movedTo;
    return m_pages->PageAt(scrolled + m_scroll->viewport()->height() / 3) + 1;
}

void TPrintPreviewDialog::SetCurrentPage(int page)
{
    page = std::clamp(page, 1, std::max(1, PageCount()));
    QScrollBar* scroll = m_scroll->verticalScrollBar();
    m_movedTo = 0;
    scroll->setValue(m_pages->PaperRect(page - 1).top() - TPreviewPages::kGap);
    m_movedTo = page;
    m_movedToScroll = scroll->value();
    ShowCurrentPage();
}

void TPrintPreviewDialog::ShowCurrentPage()
{
    const QSignalBlocker quiet(m_pageNumber);
    m_pageNumber->setValue(CurrentPage());
}

void TPrintPreviewDialog::LayOutAll()
{
    if (m_layout && !m_layout->Done())
    {
        m_layOut->stop();
        m_layout->LayOutAll();
        m_pages->update();
    }
}

void TPrintPreviewDialog::LayOutSome()
{
    if (!m_layout || m_layout->Done())
    {
        m_layOut->stop();
        return;
    }
    const int before = m_layout->PagesReady();
    // Stopped first, so that a layout that fails does not fail again at every turn of the event loop;
    // printing or saving tries the rest again, and says why it cannot.
    m_layOut->stop();
    QElapsedTimer slice;
    slice.start();
    while (!m_layout->Done() && slice.elapsed() < 10)
        m_layout->LayOutTo(m_layout->PagesReady());
    if (!m_layout->Done())
        m_layOut->start();
    // Only the pages that came into being need drawing, and only where they are in view.
    const QRect came = m_pages->PaperRect(before) | m_pages->PaperRect(m_layout->PagesReady() - 1);
    m_pages->update(came);
}

void TPrintPreviewDialog::Print()
{
    QPrintDialog choices(m_printer, this);
    if (choices.exec() != QDialog::Accepted)
        return;
    LayOutAll();
    if (!m_report.Render(m_printer))
        throw Exception(QStringLiteral("Unable to print %1").arg(m_report.title));
    accept();
}

void TPrintPreviewDialog::SetZoom(qreal pixelsPerMM, Fit fit)
{
    const int page = CurrentPage();
    m_fit = fit;
    m_pages->SetZoom(std::clamp<qreal>(pixelsPerMM, 0.3, 30));
    SetCurrentPage(page);
}

void TPrintPreviewDialog::FitZoom()
{
    const QSize view = m_scroll->viewport()->size();
    const QSizeF paper = m_pages->PaperMM();
    const qreal width = (view.width() - 2 * TPreviewPages::kGap) / paper.width();
    const qreal height = (view.height() - 2 * TPreviewPages::kGap) / paper.height();
    if (m_fit == Fit::Width)
        SetZoom(width, Fit::Width);
    else if (m_fit == Fit::Page)
        SetZoom(std::min(width, height), Fit::Page);
}

bool TPrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != Fit::None)
        FitZoom();
    return QDialog::eventFilter(watched, event);
}

void ShowPrintPreview(const TPreparedReport& report)
{
    RunPreview(report, nullptr);
}

void ShowPrintPreview(TReportLayout& layout)
{
    // The first page is laid out before the window shows, so that it shows with something to read.
    layout.LayOutTo(0);
    RunPreview(layout.Pages(), &layout);
}

void IPreviewHost::PrintPreview(const TPreparedReport& report)
{
    ShowPrintPreview(report);
}

void IPreviewHost::PreviewLayout(TReportLayout& layout)
{
    layout.LayOutAll();
    PrintPreview(layout.Pages());
}

IPreviewHost& PreviewHost()
{
    return g_previewHost ? *g_previewHost : g_previewDialog;
}

void SetPreviewHost(IPreviewHost* host)
{
    g_previewHost = host;
}
