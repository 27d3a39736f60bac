#include "platform/report/Report.h"

#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QToolBar>

namespace
{

IPreviewHost g_previewDialog;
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
    // The PDF writer does not say why a file cannot be written; the file itself does.
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Unable to save %1: %2").arg(fileName, probe.errorString()));
    probe.close();
    if (!report.ExportToPdf(fileName))
        throw Exception(QStringLiteral("Unable to save %1").arg(fileName));
}

// The preview's own toolbar buttons take no focus and Print has no key: Print and "Save as PDF" become
// the first Tab stops, on Ctrl+P and Ctrl+S.
void MakePreviewKeyboardReachable(QToolBar& toolBar, QAction* pdf)
{
    QAction* print = nullptr;
    for (QAction* action : toolBar.actions())
    {
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
            print = action;
    }
    if (print)
    {
        print->setObjectName(QStringLiteral("actPrint"));
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        print->setToolTip(QStringLiteral("Print (Ctrl+P)"));
    }
    // At the front, where a narrow window never folds them away into the toolbar's overflow.
    QAction* first = toolBar.actions().value(0);
    if (print && first && first != print)
    {
        toolBar.insertAction(first, print);
        toolBar.insertAction(first, pdf);
        toolBar.insertSeparator(first);
    }
    QWidget* previous = nullptr;
    for (QAction* action : {print, pdf})
    {
        QWidget* button = action ? toolBar.widgetForAction(action) : nullptr;
        if (!button)
            continue;
        button->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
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

void RunPreview(const TPreparedReport& report)
{
    // A printer of the preview's own, set up as the user's: a printer keeps the pictures of the pages it
    // last previewed until it previews again, which for the user's printer means for as long as the
    // program runs (tens of megabytes for a long report). The report chooses its own paper and title; the
    // user's printer keeps its own, and takes the choices of a print made from the preview.
    QPrinter& userPrinter = Printer();
    QPrinter printer(QPrinter::HighResolution);
    CopyPrintChoices(userPrinter, printer);
    const auto keepChoices = qScopeGuard([&] { CopyPrintChoices(printer, userPrinter); });
    printer.setFullPage(false);
    printer.setPageLayout(report.layout);
    printer.setDocName(report.title);

    QWidget* owner = QApplication::activeWindow();
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setWindowTitle(report.title.isEmpty() ? QStringLiteral("Print Preview")
                                                 : QStringLiteral("Print Preview - ") + report.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { report.Render(target); });
    if (auto* toolBar = dialog.findChild<QToolBar*>())
    {
        QAction* pdf = toolBar->addAction(QStringLiteral("Save as &PDF..."));
        pdf->setObjectName(QStringLiteral("actSaveAsPdf"));
        pdf->setToolTip(QStringLiteral("Save the pages as a PDF file (Ctrl+S)"));
        pdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        QObject::connect(pdf, &QAction::triggered, &dialog,
                         [&report] { Guarded([&] { SaveAsPdf(report); }); });
        MakePreviewKeyboardReachable(*toolBar, pdf);
    }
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

void ShowPrintPreview(const TPreparedReport& report)
{
    RunPreview(report);
}

void IPreviewHost::PrintPreview(const TPreparedReport& report)
{
    ShowPrintPreview(report);
}

IPreviewHost& PreviewHost()
{
    return g_previewHost ? *g_previewHost : g_previewDialog;
}

void SetPreviewHost(IPreviewHost* host)
{
    g_previewHost = host;
}
