/*
 * Builds menus from forms and puts them on a frame's menu bar. A form's main menu is marked by a
 * dynamic property holding the group index. TMenuMerger rebuilds the bar from the frame's and the
 * active child's main menus each time the MDI area activates a window. TWindowMenu deletes its own
 * items and adds one checkable item per visible subwindow, before the menu opens and on each
 * activation.
 */
#include "platform/ui/Menus.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/LivePointers.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace
{

// Only the presence of this property makes a menu part of a main menu, so a group index of 0 still
// counts. MenuGroupIndex reads 0 for a menu that never had the property set.
const char* const kGroupIndexProperty = "groupIndex";

} // namespace

QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

QMenu* AddSubMenu(QMenu* menu, const QString& name, const QString& caption)
{
    QMenu* sub = menu->addMenu(caption);
    sub->setObjectName(name);
    // The bar shows the menuAction, so it carries the same name and can be found by name among the
    // bar's actions.
    sub->menuAction()->setObjectName(name);
    return sub;
}

int MenuGroupIndex(const QMenu* menu)
{
    return menu->property(kGroupIndexProperty).toInt();
}

void SetMenuGroupIndex(QMenu* menu, int groupIndex)
{
    menu->setProperty(kGroupIndexProperty, groupIndex);
}

QMenu* AddMainMenu(QWidget* form, const QString& name, const QString& caption, int groupIndex)
{
    // The menu is only parented to the form and shown nowhere; FormMainMenu finds it later among
    // the form's children.
    auto* menu = new QMenu(caption, form);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    SetMenuGroupIndex(menu, groupIndex);
    return menu;
}

QList<QMenu*> FormMainMenu(const QWidget* form)
{
    QList<QMenu*> menus;
    if (!form)
        return menus;
    // Only direct children are searched, so submenus made by AddSubMenu, which are children of a
    // menu, never join the main menu.
    for (QMenu* menu : form->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (menu->property(kGroupIndexProperty).isValid())
            menus.append(menu);
    }
    return menus;
}

TMenuMerger::TMenuMerger(QMenuBar* bar, QWidget* frame, QMdiArea* area)
    : QObject(bar), m_bar(bar), m_frame(frame), m_area(area)
{
    if (m_area)
        Connect(m_area.data(), &QMdiArea::subWindowActivated, this, &TMenuMerger::SubWindowActivated);
    // With no child yet, the bar first shows the frame's menus alone.
    Rebuild();
}

TMenuMerger::~TMenuMerger() = default;

void TMenuMerger::Merge(QWidget* child)
{
    m_child = child;
    Rebuild();
}

QList<QMenu*> TMenuMerger::MergedMenus(const QList<QMenu*>& frameMenus, const QList<QMenu*>& childMenus)
{
    // Example: frame groups [0,1,5] and child groups [1,3]. The frame's 1 is dropped, leaving
    // [0,5]. Child 1 goes after every index ≤ 1, giving [0,c1,5]. Child 3 then gives [0,c1,c3,5].
    // Because the test is ≤, child menus that share a group keep their own order.
    QList<int> childGroups;
    for (const QMenu* menu : childMenus)
        childGroups.append(MenuGroupIndex(menu));
    QList<QMenu*> merged;
    for (QMenu* menu : frameMenus)
    {
        if (!childGroups.contains(MenuGroupIndex(menu)))
            merged.append(menu);
    }
    for (QMenu* menu : childMenus)
    {
        qsizetype at = 0;
        while (at < merged.size() && MenuGroupIndex(merged.at(at)) <= MenuGroupIndex(menu))
            ++at;
        merged.insert(at, menu);
    }
    return merged;
}

void TMenuMerger::SubWindowActivated(QMdiSubWindow* subWindow)
{
    // The area reports no active child whenever its window loses the focus; the child stays current then.
    if (!subWindow && m_area && !m_area->subWindowList().isEmpty() && !m_area->window()->isActiveWindow())
        return;
    Merge(subWindow ? subWindow->widget() : nullptr);
}

void TMenuMerger::Rebuild()
{
    if (!m_bar)
        return;
    // Removing actions does not delete them; each menuAction still belongs to its menu, which can
    // be added again at the next rebuild.
    for (QAction* action : m_bar->actions())
        m_bar->removeAction(action);
    for (QMenu* menu : MergedMenus(FormMainMenu(m_frame), FormMainMenu(m_child)))
        m_bar->addAction(menu->menuAction());
}

TWindowMenu::TWindowMenu(QMenu* menu, QMdiArea* area) : QObject(menu), m_menu(menu), m_area(area)
{
    Connect(menu, &QMenu::aboutToShow, this, &TWindowMenu::Rebuild);
    if (m_area)
        Connect(m_area.data(), &QMdiArea::subWindowActivated, this, &TWindowMenu::Rebuild);
}

TWindowMenu::~TWindowMenu() = default;

void TWindowMenu::Rebuild()
{
    // Only the items this object added are deleted, so items given to the menu before them stay.
    // Entries whose action was already deleted elsewhere hold null, and deleting null does
    // nothing.
    for (const QPointer<QAction>& item : std::as_const(m_items))
        delete item.data();
    m_items.clear();
    if (!m_menu || !m_area)
        return;
    int number = 0;
    for (QMdiSubWindow* sub : m_area->subWindowList(QMdiArea::CreationOrder))
    {
        if (sub->isHidden())
            continue;
        ++number;
        // Doubling '&' shows titles literally. Only windows 1 to 9 get a mnemonic digit, so the
        // tenth reads "10 title" with none.
        QString caption = sub->windowTitle().replace(QLatin1Char('&'), QStringLiteral("&&"));
        caption = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                              : QStringLiteral("%1 %2").arg(number).arg(caption);
        QAction* item = m_menu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(sub == m_area->currentSubWindow());
        // A guarded pointer, so choosing an item whose window has since closed does nothing.
        QPointer<QMdiSubWindow> target(sub);
        // The item is the connection's context, so the lambda is dropped when the next rebuild
        // deletes the item.
        Connect(item, &QAction::triggered, item,
                [this, target]
                {
                    if (!target)
                        return;
                    // OnChoose, when set, takes over entirely. Otherwise a TForm is brought to the
                    // front, and any other widget just becomes the active subwindow.
                    if (OnChoose)
                        OnChoose(target);
                    else if (auto* form = qobject_cast<TForm*>(target->widget()))
                        form->BringToFront();
                    else if (QMdiArea* area = target->mdiArea())
                        area->setActiveSubWindow(target);
                });
        m_items.append(item);
    }
}

QList<QAction*> TWindowMenu::WindowItems() const
{
    return LiveObjects(m_items);
}
