#pragma once
// Menus: a form's main menu of top-level menus with group indexes, the menu bar of an MDI frame that merges
// the active child's main menu into its own, and the window menu that lists the frame's child windows.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QWidget;

// A plain menu item (one that no action runs) named `name`.
QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption);
// A submenu named `name`.
QMenu* AddSubMenu(QMenu* menu, const QString& name, const QString& caption);

// The main menu of a form is made of the form's own menus (its direct child QMenu objects) that carry a
// group index, in the order they were made. A form that is an MDI child does not show it: its frame merges
// it into the frame's menu bar while the form is the active child.
int MenuGroupIndex(const QMenu* menu);
void SetMenuGroupIndex(QMenu* menu, int groupIndex);
// A top-level menu of `form`'s main menu, named `name`.
QMenu* AddMainMenu(QWidget* form, const QString& name, const QString& caption, int groupIndex);
QList<QMenu*> FormMainMenu(const QWidget* form);

// Shows a frame's main menu in a menu bar, with the main menu of the active MDI child merged in: the
// child's menus stand among the frame's by group index, and a child menu takes the place of the frame's
// menus that have its group index.
class TMenuMerger : public QObject
{
    Q_OBJECT

public:
    TMenuMerger(QMenuBar* bar, QWidget* frame, QMdiArea* area);
    ~TMenuMerger() override;

    // Shows the frame's menus with the main menu of `child` merged in (none: the frame's alone).
    void Merge(QWidget* child);
    QWidget* MergedForm() const { return m_child; }

    // The menus in the order the bar shows them.
    static QList<QMenu*> MergedMenus(const QList<QMenu*>& frameMenus, const QList<QMenu*>& childMenus);

private:
    void SubWindowActivated(QMdiSubWindow* subWindow);
    void Rebuild();

    QPointer<QMenuBar> m_bar;
    QPointer<QWidget> m_frame;
    QPointer<QMdiArea> m_area;
    QPointer<QWidget> m_child;
};

// A window menu: the items it was given, then one item for each child window of the area that is not
// hidden, numbered in the order the windows were made and captioned with their titles; the current child
// is checked, and choosing an item brings its window to the front (restored when it was minimised), or
// does what OnChoose says.
class TWindowMenu : public QObject
{
    Q_OBJECT

public:
    TWindowMenu(QMenu* menu, QMdiArea* area);
    ~TWindowMenu() override;

    // Lists the child windows as they are now (also done before the menu opens).
    void Rebuild();
    QList<QAction*> WindowItems() const;

    // Shows the chosen child in place of bringing it to the front.
    std::function<void(QMdiSubWindow* child)> OnChoose;

private:
    QPointer<QMenu> m_menu;
    QPointer<QMdiArea> m_area;
    QList<QPointer<QAction>> m_items;
};
