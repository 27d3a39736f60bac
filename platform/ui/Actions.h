#pragma once
// Commands in the class library's style: an action carries its caption, a handler that runs it and one
// that brings its enabled state up to date. The states are brought up to date whenever the program is idle
// (while the window that owns the action is shown) and just before a menu that holds the action opens.
#include <QAction>
#include <QString>
#include <functional>

class QMenu;

class TAction : public QAction
{
    Q_OBJECT

public:
    // `owner` is the widget whose showing decides whether idle updates reach the action.
    TAction(const QString& caption, QWidget* owner);
    ~TAction() override;

    std::function<void(TAction*)> OnExecute;
    // Sets the enabled state; without it the action stays as it is.
    std::function<void(TAction*)> OnUpdate;

    // Brings the enabled state up to date, then runs OnExecute when the action is enabled. True when it
    // ran. An exception of the handler reaches the caller.
    bool Execute();
    // Runs OnUpdate.
    void Update();

    // Brings every action of `menu` (and its submenus) up to date each time the menu is about to open.
    static void UpdateBeforeShow(QMenu* menu);

private:
    void IdleUpdate();

    QWidget* m_owner;
};
