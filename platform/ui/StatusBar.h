#pragma once
// A status bar of panels side by side from the left edge, each of a fixed width; the last one takes the
// rest of the bar. A panel shows text, a progress bar, or a key-lock indicator.
#include <QList>
#include <QStatusBar>
#include <memory>

class QLabel;
class QProgressBar;

enum TStatusPanelStyle
{
    psCapsLock,
    psNumLock,
    psProgress,
    psEllipsisText,
    psText
};

// The progress settings of a progress panel. The bar always shows Position as a percentage of the full
// bar (0 to 100), whatever Min and Max hold: whoever drives the panel works the percentage out.
class TProgressStyle
{
public:
    explicit TProgressStyle(QProgressBar* bar) : m_bar(bar) {}
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    bool ShowPercentage() const;
    void SetMin(int value) { m_min = value; }
    void SetMax(int value) { m_max = value; }
    void SetPosition(int value);
    // Shows or hides the percentage text on the bar.
    void SetShowPercentage(bool show);

private:
    QProgressBar* m_bar;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};

class TStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Adds a panel at the right of the others; returns its index.
    int AddPanel(TStatusPanelStyle style, int width, const QString& text = QString());
    int PanelCount() const { return int(m_panels.size()); }
    TStatusPanelStyle PanelStyle(int index) const { return m_panels.at(index).style; }
    int PanelWidth(int index) const { return m_panels.at(index).width; }
    // Where a panel starts, in pixels from the bar's left edge.
    int PanelLeft(int index) const;
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    // The progress bar of a progress panel; null for other panels.
    QProgressBar* PanelProgress(int index) const;
    // The progress settings of a progress panel; null for other panels. Owned by the bar.
    TProgressStyle* PanelProgressStyle(int index) const { return m_panels.at(index).progress.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel
    {
        TStatusPanelStyle style;
        int width;
        QWidget* widget;
        QString text;
        std::shared_ptr<TProgressStyle> progress;
    };
    void LayOut();
    void ShowText(const Panel& panel);

    QList<Panel> m_panels;
};
