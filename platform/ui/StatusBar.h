#pragma once
// A status bar of panels side by side from the left edge, each of a fixed width; the last one takes the
// rest of the bar. A panel shows text, a progress bar, or a key-lock indicator.
#include <QList>
#include <QStatusBar>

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel
    {
        TStatusPanelStyle style;
        int width;
        QWidget* widget;
        QString text;
    };
    void LayOut();
    void ShowText(const Panel& panel);

    QList<Panel> m_panels;
};
