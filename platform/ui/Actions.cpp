#include "platform/ui/Actions.h"

#include "platform/ui/Application.h"

#include <QMenu>

TAction::TAction(const QString& caption, QWidget* owner) : QAction(caption, owner), m_owner(owner)
{
    // A choice from a menu or a shortcut runs the action the way Execute does.
    Connect(this, &QAction::triggered, this, [this] { Execute(); });
    if (Application)
        Connect(Application, &TApplication::ActionsUpdate, this, &TAction::IdleUpdate);
}

TAction::~TAction() = default;

bool TAction::Execute()
{
    Update();
    if (!isEnabled() || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::Update()
{
    if (OnUpdate)
        OnUpdate(this);
}

void TAction::IdleUpdate()
{
    if (m_owner && !m_owner->isVisible())
        return;
    Update();
}

void TAction::UpdateBeforeShow(QMenu* menu)
{
    Connect(menu, &QMenu::aboutToShow, menu,
            [menu]
            {
                for (QAction* action : menu->actions())
                {
                    if (auto* own = qobject_cast<TAction*>(action))
                        own->Update();
                }
            });
    for (QAction* action : menu->actions())
    {
        if (QMenu* sub = action->menu())
            UpdateBeforeShow(sub);
    }
}
