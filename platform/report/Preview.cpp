#include "platform/report/Preview.h"

#include "platform/report/Report.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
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
#include <functional>

// The pages, one under another on a grey ground, each laid out and drawn when it comes into view.
class TPreviewPages : public QWidget
{
public:
    TPreviewPages(const TReportPages& report, QWidget* parent) : QWidget(parent), m_report(report)
    {
        setObjectName(QStringLiteral("pages"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    static constexpr int kGap = 12; // pixels around and between the pages

    int PageCount() const { return m_report.PageCount(); }
    QSizeF PaperMM() const { return m_report.Layout().fullRect(QPageLayout::Millimeter).size(); }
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
        const QRectF printable = m_report.Layout().paintRect(QPageLayout::Millimeter);
        const qreal dotsPerMM = logicalDpiX() / 25.4;
        for (int page = first; page <= last && page < PageCount(); ++page)
        {
            const QRect paper = PaperRect(page);
            if (!paper.intersects(event->rect()))
                continue;
            painter.fillRect(paper, Qt::white);
            painter.save();
            painter.setClipRect(paper & event->rect());
            painter.translate(paper.topLeft() + printable.topLeft() * m_zoom);
            painter.scale(m_zoom / dotsPerMM, m_zoom / dotsPerMM);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            painter.setPen(Qt::black);
            try
            {
                m_report.DrawPage(painter, page, dotsPerMM);
            }
            catch (...)
            {
                // A page that cannot be laid out stays blank; why is told once, after the paint.
                if (!m_failed)
                {
                    m_failed = true;
                    QTimer::singleShot(0, this,
                                       [error = std::current_exception()]
                                       { Guarded([&] { std::rethrow_exception(error); }); });
                }
            }
            painter.restore();
        }
    }

private:
    QSize PaperSize() const
    {
        const QSizeF mm = PaperMM();
        return QSize(qRound(mm.width() * m_zoom), qRound(mm.height() * m_zoom));
    }

    const TReportPages& m_report;
    qreal m_zoom = 3;
    bool m_failed = false;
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

// A report at least this long takes long enough to print or save that the person sees it counted.
constexpr int kPagesCounted = 20;

// The sign of a run over the pages while it goes: the hourglass, and for a long report a box over the
// preview that counts the pages, whose Cancel (where there is one) stops the run after the page in hand.
class TPagesProgress
{
public:
    TPagesProgress(QWidget* over, const QString& title, const QString& format, int pageCount, bool canCancel)
        : m_over(over), m_format(format), m_canCancel(canCancel)
    {
        if (pageCount < kPagesCounted)
            return;
        m_box = std::make_unique<QProgressDialog>(over);
        m_box->setObjectName(QStringLiteral("pagesProgress"));
        m_box->setWindowTitle(title);
        m_box->setWindowModality(Qt::WindowModal);
        m_box->setRange(0, pageCount);
        m_box->setMinimumDuration(0);
        m_box->setAutoClose(false);
        m_box->setAutoReset(false);
        if (canCancel)
            m_box->setCancelButtonText(QStringLiteral("&Cancel"));
        else
            m_box->setCancelButton(nullptr);
        m_box->setLabelText(m_format.arg(1).arg(pageCount));
    }

    ~TPagesProgress()
    {
        if (!m_box || !m_box->isVisible())
            return;
        // Without a window manager to hand it back, the keyboard would stay with the closed box.
        m_box.reset();
        if (m_over->isVisible())
            m_over->activateWindow();
    }

    TPagesProgress(const TPagesProgress&) = delete;
    TPagesProgress& operator=(const TPagesProgress&) = delete;

    // Counts a page done; false once the person asked to stop.
    bool operator()(int done, int count)
    {
        if (!m_box)
            return true;
        m_box->setLabelText(m_format.arg(std::min(done + 1, count)).arg(count));
        m_box->setValue(done);
        return !Cancelled();
    }

    // Escape closes even a box without Cancel; only one with Cancel stops its run.
    bool Cancelled() const { return m_canCancel && m_box && m_box->wasCanceled(); }

private:
    TCursorGuard m_busy;
    QWidget* m_over;
    QString m_format;
    bool m_canCancel;
    std::unique_ptr<QProgressDialog> m_box;
};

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
    // A button takes its caption from the action without its mnemonic unless the caption is given as such.
    action->setIconText(QString(text).remove(QStringLiteral("...")));
    const QIcon image(
        QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png").arg(icon));
    if (!icon.isEmpty() && !image.isNull() && !image.availableSizes().isEmpty())
        action->setIcon(image);
    action->setToolTip(toolTip);
    return action;
}

void RunPreview(const TReportPages& report)
{
    // A printer of the preview's own, set up as the user's: the report chooses its own paper and title;
    // the user's printer keeps its own, and takes the choices of a print made from the preview.
    QPrinter& userPrinter = Printer();
    QPrinter printer(QPrinter::HighResolution);
    CopyPrintChoices(userPrinter, printer);
    const auto keepChoices = qScopeGuard([&] { CopyPrintChoices(printer, userPrinter); });
    printer.setFullPage(false);
    printer.setPageLayout(report.Layout());
    printer.setDocName(report.Title());

    QWidget* owner = QApplication::activeWindow();
    TPrintPreviewDialog dialog(report, &printer, owner);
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

TPrintPreviewDialog::TPrintPreviewDialog(const TReportPages& report, QPrinter* printer, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(printer)
{
    setObjectName(QStringLiteral("PrintPreview"));
    const QString title = report.Title();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Print Preview")
                                   : QStringLiteral("Print Preview - ") + title);
    m_pages = new TPreviewPages(report, this);
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Print and "Save as PDF" come first, where a narrow window never folds them away into the toolbar's
    // overflow, and are the first Tab stops.
    QAction* print = AddAction(*toolBar, QStringLiteral("&Print..."), QStringLiteral("print"),
                               QStringLiteral("Print (Ctrl+P)"));
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Connect(print, &QAction::triggered, this, [this] { Print(); });
    QAction* pdf = AddAction(*toolBar, QStringLiteral("&Save as PDF..."), QString(),
                             QStringLiteral("Save the pages as a PDF file (Ctrl+S)"));
    pdf->setObjectName(QStringLiteral("actSaveAsPdf"));
    pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Connect(pdf, &QAction::triggered, this, [this] { SaveAsPdf(); });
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
    QAction* fitWidth = AddAction(*toolBar, QStringLiteral("Fit &width"), QStringLiteral("fit-width"),
                                  QStringLiteral("Fit width"));
    fitWidth->setObjectName(QStringLiteral("actFitWidth"));
    QAction* fitPage = AddAction(*toolBar, QStringLiteral("&Fit page"), QStringLiteral("fit-page"),
                                 QStringLiteral("Fit page"));
    fitPage->setObjectName(QStringLiteral("actFitPage"));
    QAction* zoomIn = AddAction(*toolBar, QStringLiteral("Zoom in"), QStringLiteral("zoom-in"),
                                QStringLiteral("Zoom in (Ctrl++)"));
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = AddAction(*toolBar, QStringLiteral("Zoom out"), QStringLiteral("zoom-out"),
                                 QStringLiteral("Zoom out (Ctrl+-)"));
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Icons alone for the page and zoom buttons, which have keys of their own; their names are in their
    // tips. The fit buttons keep their captions, whose mnemonics are their keys.
    for (QAction* action : {firstPage, previousPage, nextPage, lastPage, zoomIn, zoomOut})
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

    m_scroll->setFocus();
}

TPrintPreviewDialog::~TPrintPreviewDialog() = default;

int TPrintPreviewDialog::PageCount() const
{
    return m_pages->PageCount();
}

int TPrintPreviewDialog::CurrentPage() const
{
    // The page moved to stays the current one while the view stays there, even where the view could not
    // bring it to the top (the last pages, when more than one page is in view).
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (m_movedTo > 0 && scrolled == m_movedToScroll)
        return m_movedTo;
    // Otherwise the page a third of the way down the view, or, where pages are small enough for several to
    // show, the one at the top: the page the person reads.
    const int paper = m_pages->PaperRect(0).height();
    return m_pages->PageAt(scrolled + std::min(m_scroll->viewport()->height() / 3, paper / 2)) + 1;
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

void TPrintPreviewDialog::Print()
{
    QPrintDialog choices(m_printer, this);
    if (choices.exec() != QDialog::Accepted)
        return;
    // A print, once begun, goes to the end: a job cut short is no use on paper.
    TPagesProgress progress(this, QStringLiteral("Print"), QStringLiteral("Printing page %1 of %2"),
                            PageCount(), false);
    if (!m_report.Render(m_printer, std::ref(progress)))
        throw Exception(QStringLiteral("Unable to print %1").arg(m_report.Title()));
    accept();
}

void TPrintPreviewDialog::SaveAsPdf()
{
    const QString title = m_report.Title();
    TSaveDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.fileName = (title.isEmpty() ? QStringLiteral("Report") : title) + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF files (*.pdf)");
    request.defaultExt = QStringLiteral("pdf");
    const QString fileName = DialogHost().SaveFileName(request);
    if (fileName.isEmpty())
        return;
    QString reason;
    TPagesProgress progress(this, request.title, QStringLiteral("Saving page %1 of %2"), PageCount(), true);
    // A save that was cancelled leaves the file as it was, and that is all the person asked for.
    if (!m_report.ExportToPdf(fileName, &reason, std::ref(progress)) && !progress.Cancelled())
        throw Exception(QStringLiteral("Unable to save %1: %2").arg(fileName, reason));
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

void ShowPrintPreview(const TReportPages& pages)
{
    // The first page is laid out before the window shows: a report that cannot be laid out says so before
    // a window opens, and the window shows with something to read.
    if (pages.PageCount() > 0)
        pages.Page(0);
    RunPreview(pages);
}

void IPreviewHost::PrintPreview(const TPreparedReport& report)
{
    ShowPrintPreview(report);
}

void IPreviewHost::PreviewLayout(TReportLayout& layout)
{
    PrintPreview(layout.Prepared());
}

IPreviewHost& PreviewHost()
{
    return g_previewHost ? *g_previewHost : g_previewDialog;
}

void SetPreviewHost(IPreviewHost* host)
{
    g_previewHost = host;
}
