#pragma once
// Toolbars: buttons bound to actions, and the dock along one side of a main window whose toolbars keep
// their order, lines and visibility in the current user's registry.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

// Appends a button named `name` that runs `action`: `size` pixels square, showing `glyph` (the action's own
// image when it is null) at `size` - 8 pixels; the glyph's disabled look shows while the action is disabled.
// An invisible button takes no room; the action stays as it is.
QToolButton* AddToolButton(QToolBar* bar, QAction* action, const QString& name, int size,
                           const QIcon& glyph = QIcon(), bool visible = true);

// Whether a widget shows its tooltip (the hint of the action behind a button).
void SetShowHint(QWidget* widget, bool show);
bool ShowsHint(const QWidget* widget);

// The dock along one side of a main window. Its toolbars move only within it; their arrangement is loaded
// from the layout key when asked and saved there when the dock goes, as long as a key is set.
class TDockPanel : public QObject
{
    Q_OBJECT

public:
    TDockPanel(QMainWindow* window, Qt::ToolBarArea area, const QString& name);
    ~TDockPanel() override;

    // Appends a toolbar to the dock (it takes the toolbar's place in the window).
    void AddToolBar(QToolBar* bar);
    QList<QToolBar*> ToolBars() const;

    // The registry key that holds the layout; empty: it is not kept.
    void SetLayoutKey(const QString& key) { m_layoutKey = key; }
    QString LayoutKey() const { return m_layoutKey; }
    // False when nothing fitting was kept; the toolbars then stay as they are.
    bool LoadLayout();
    bool SaveLayout() const;

private:
    QPointer<QMainWindow> m_window;
    Qt::ToolBarArea m_area;
    QString m_layoutKey;
    QList<QPointer<QToolBar>> m_bars;
};
