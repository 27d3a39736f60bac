#pragma once
// The print preview window: a report's pages one under another, with printing, saving as PDF, moving from
// page to page and zooming. Only the pages in view are drawn, straight from the laid-out pages; a report
// still being laid out shows its first page at once and lays the others out while the window waits for the
// user, drawing each as it comes.
#include <QDialog>

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTimer;
class TPreparedReport;
class TReportLayout;

class TPrintPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows `report`; while `layout` (may be null) is not done, `report` is its pages so far. Prints on
    // `printer`, which the caller sets up.
    TPrintPreviewDialog(const TPreparedReport& report, TReportLayout* layout, QPrinter* printer,
                        QWidget* parent = nullptr);
    ~TPrintPreviewDialog() override;

    QPrinter* printer() const { return m_printer; }
    // The pages the report comes to, and those laid out (and so drawn) so far.
    int PageCount() const;
    int PagesReady() const;
    // The page in view, 1-based; moving there scrolls it to the top of the view.
    int CurrentPage() const;
    void SetCurrentPage(int page);

    // Lays out every page still to come; printing and saving need them all.
    void LayOutAll();
    // Asks for the printer's settings and prints every page; the preview closes after a print.
    void Print();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Fit
    {
        None,
        Width,
        Page
    };
    void LayOutSome();
    void SetZoom(qreal pixelsPerMM, Fit fit);
    void FitZoom();
    void ShowCurrentPage();

    const TPreparedReport& m_report;
    TReportLayout* m_layout;
    QPrinter* m_printer;
    class TPreviewPages* m_pages;
    QScrollArea* m_scroll;
    QSpinBox* m_pageNumber;
    QLabel* m_pageTotal;
    QTimer* m_layOut;
    Fit m_fit = Fit::Width;
    int m_movedTo = 0; // the page last moved to, and where the view then stood
    int m_movedToScroll = 0;
};
