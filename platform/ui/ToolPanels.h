#pragma once
// The sliding tool-panel tab: captioned tool panels along an edge of a form, with the layout kept in the
// registry.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;

enum class TToolPanelEdge
{
    Left,
    Right,
    Top,
    Bottom
};

// A tool panel: a plain caption over panels that share its space and can be resized against each other.
class TToolPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TToolPanel(QWidget* parent = nullptr);
    explicit TToolPanel(const QString& caption, QWidget* parent = nullptr);
    ~TToolPanel() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // Panels side by side (Qt::Horizontal) or one above the other.
    void SetOrientation(Qt::Orientation orientation);
    void AddPanel(QWidget* panel);
    QSplitter* Splitter() const { return m_splitter; }

signals:
    void CaptionChanged();

private:
    QString m_caption;
    QLabel* m_captionBar;
    QSplitter* m_splitter;
};

// Tool panels along one edge of a form: a strip of tabs, one a panel, and the space the open panel takes.
// A click on the open panel's tab closes it to its tab; a click on another tab opens that panel. The inner
// border drags the panel's size.
class TToolPanelTab : public QWidget
{
    Q_OBJECT

public:
    explicit TToolPanelTab(QWidget* parent = nullptr, TToolPanelEdge edge = TToolPanelEdge::Bottom);
    // Saves the layout when a layout key is set.
    ~TToolPanelTab() override;

    TToolPanelEdge Edge() const { return m_edge; }
    void SetEdge(TToolPanelEdge edge);

    // Takes the panel (it becomes a child of the tab). Its object name names it in the layout.
    void AddToolPanel(TToolPanel* panel);
    QList<TToolPanel*> ToolPanels() const;

    // Shown or hidden with its tab; hiding the open panel closes the tab.
    void SetPanelVisible(TToolPanel* panel, bool visible);
    bool PanelVisible(const TToolPanel* panel) const;

    // Open shows the active panel; closed leaves the tab strip alone.
    void SetOpen(bool open);
    bool IsOpen() const { return m_open; }
    void SetActivePanel(TToolPanel* panel);
    TToolPanel* ActivePanel() const;

    // The open panel's height (top and bottom edges) or width (left and right edges): the one set, else
    // what the panels ask for, at least kDefaultPanelSize.
    void SetPanelSize(int size);
    int PanelSize() const;

    // Where the layout is kept (see LayoutKey); empty: not kept.
    void SetLayoutKey(const QString& layoutKey) { m_layoutKey = layoutKey; }
    QString LayoutKey() const { return m_layoutKey; }
    // False when nothing was kept; then the layout stays as it is.
    bool LoadLayout();
    bool SaveLayout() const;

    static constexpr int kMinimumPanelSize = 40;
    static constexpr int kDefaultPanelSize = 150;

signals:
    void LayoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<TToolPanel> panel;
        QToolButton* tab;
        bool visible = true;
    };

    bool Vertical() const { return m_edge == TToolPanelEdge::Left || m_edge == TToolPanelEdge::Right; }
    int IndexOf(const TToolPanel* panel) const;
    void TabClicked(int index);
    void UpdateView();
    void DragSize(int delta);
    int FirstVisible() const;

    TToolPanelEdge m_edge;
    QList<Entry> m_entries;
    int m_active = -1;
    bool m_open = false;
    bool m_hiddenForNoPanels = false;
    // 0: not set, the panels' own size holds.
    int m_panelSize = 0;
    QString m_layoutKey;
    QBoxLayout* m_layout;
    QBoxLayout* m_tabStrip;
    QWidget* m_strip;
    QStackedWidget* m_stack;
    QWidget* m_grip;
};
