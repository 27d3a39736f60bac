#pragma once
// The print preview window: a report's pages one under another, with printing, saving as PDF, moving from
// page to page and zooming. Only the pages in view are drawn, each laid out when it comes into view, so a
// long report shows its first page at once and never holds all its pages.
#include <QDialog>

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class TReportPages;

class TPrintPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows `report` and prints it on `printer`, which the caller sets up.
    TPrintPreviewDialog(const TReportPages& report, QPrinter* printer, QWidget* parent = nullptr);
    ~TPrintPreviewDialog() override;

    QPrinter* printer() const { return m_printer; }
    int PageCount() const;
    // The page in view, 1-based; moving there scrolls it to the top of the view.
    int CurrentPage() const;
    void SetCurrentPage(int page);

    // Asks for the printer's settings and prints every page; the preview closes after a print.
    void Print();
    // Asks where to save the pages as PDF and saves them there.
    void SaveAsPdf();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Fit
    {
        None,
        Width,
        Page
    };
    void SetZoom(qreal pixelsPerMM, Fit fit);
    void FitZoom();
    void ShowCurrentPage();

    const TReportPages& m_report;
    QPrinter* m_printer;
    class TPreviewPages* m_pages;
    QScrollArea* m_scroll;
    QSpinBox* m_pageNumber;
    QLabel* m_pageTotal;
    Fit m_fit = Fit::Width;
    int m_movedTo = 0; // the page last moved to, and where the view then stood
    int m_movedToScroll = 0;
};
