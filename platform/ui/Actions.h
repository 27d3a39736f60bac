#pragma once
// Actions: the commands that menus, toolbars and shortcuts run. An action carries its caption, hint,
// shortcut, image and its enabled, checked and visible state once for every item and button bound to it.
// Update handlers bring that state up to date whenever the program turns idle and before a menu opens;
// running an action updates it first and does nothing while it is disabled.
#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QMdiArea;
class QMenu;
class QWidget;

// The images of menu items and buttons, by index.
class TImageList : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(QObject* parent = nullptr);
    // Returns the new image's index.
    int Add(const QIcon& icon);
    int Count() const { return int(m_icons.size()); }
    // A null icon for an index the list does not have.
    QIcon Icon(int index) const;

private:
    QList<QIcon> m_icons;
};

class TActionList;

class TAction : public QAction
{
    Q_OBJECT

public:
    // `owner`: the widget whose showing decides whether the idle updates reach the action.
    TAction(const QString& caption, QWidget* owner);
    ~TAction() override;

    QString Category() const { return m_category; }
    void SetCategory(const QString& category) { m_category = category; }
    QString Caption() const { return text().section(QLatin1Char('\t'), 0, 0); }
    void SetCaption(const QString& caption);
    // The keys a menu shows beside the caption when they are more than the shortcut, "Ctrl+D, Del";
    // empty: the shortcut alone. Keys handled elsewhere (a grid's Delete key) are named here too.
    void SetShortCutText(const QString& keys);
    // "Short|Long": the short part is the tooltip of the buttons; the long part is not shown anywhere.
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence& shortCut) { setShortcut(shortCut); }
    // An index into the images of the action's list; -1: none.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // A hidden action is disabled too: nothing can run it.
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    // Running the action turns its check mark over before the execute handler sees it.
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool autoCheck);

    // The handlers get the action itself.
    std::function<void(TAction*)> OnExecute;
    // Sets the state; without it (and for a standard action, its own test) the action stays as it is.
    std::function<void(TAction*)> OnUpdate;

    // Brings the state up to date.
    virtual void Update();
    // Brings the state up to date, then runs the action when it is enabled. True when it ran. An exception
    // of the handler reaches the caller.
    bool Execute();
    // True while the action runs because its shortcut was pressed.
    bool InShortCut() const { return m_inShortCut; }

    // Brings every action of `menu` (and its submenus) up to date each time the menu is about to open.
    static void UpdateBeforeShow(QMenu* menu);

protected:
    // What running the action does once it is enabled; false when there was nothing to run.
    virtual bool ExecuteTarget();
    bool event(QEvent* event) override;

private:
    friend class TActionList;
    void Triggered();
    void IdleUpdate();
    void ApplyCheckable();

    QPointer<QWidget> m_owner;
    QPointer<TActionList> m_list;
    QString m_category;
    QString m_hint;
    QString m_shortCutText;
    int m_imageIndex = -1;
    bool m_checked = false;
    bool m_autoCheck = false;
    bool m_inShortCut = false;
};

// The standard clipboard and editing commands. They act on the edit that has the keyboard focus (a line
// edit, a text edit or an editable combo box) and are disabled when no edit has it.
class TEditAction : public TAction
{
    Q_OBJECT

public:
    enum Kind
    {
        Cut,
        Copy,
        Paste,
        SelectAll,
        Undo,
        Delete
    };
    TEditAction(const QString& caption, QWidget* owner, Kind kind);

    Kind EditKind() const { return m_kind; }
    // The focused edit the action works on; null when there is none.
    static QWidget* Target();

    void Update() override;

protected:
    bool ExecuteTarget() override;

private:
    Kind m_kind;
};

// The standard window commands of an MDI frame, enabled while the frame has child windows.
class TWindowAction : public TAction
{
    Q_OBJECT

public:
    enum Kind
    {
        TileHorizontal, // children one above the other, each the area's full width
        TileVertical,   // children side by side, each the area's full height
        Cascade,
        MinimizeAll,
        Arrange // minimised children lined up along the bottom
    };
    // Without an area the action works on the MDI area of the application's main form.
    TWindowAction(const QString& caption, QWidget* owner, Kind kind, QMdiArea* area = nullptr);

    QMdiArea* Area() const;

    void Update() override;

protected:
    bool ExecuteTarget() override;

private:
    Kind m_kind;
    QPointer<QMdiArea> m_area;
};

// The actions of one window, with the images they show. Their shortcuts work anywhere in that window (its
// MDI children included, not its modal dialogs) and win over the focused control: an edit does not keep a
// key that an enabled action of the list has as its shortcut.
class TActionList : public QObject
{
    Q_OBJECT

public:
    // `owner`: the window whose shortcuts these are.
    explicit TActionList(QWidget* owner);
    ~TActionList() override;

    QWidget* Owner() const { return m_owner; }
    TImageList* Images() const { return m_images; }
    // Not owned; the actions take their icons from it.
    void SetImages(TImageList* images);

    // Takes the action (named `name`): its shortcut now works in the owner's window.
    TAction* Add(TAction* action, const QString& name);
    QList<TAction*> Actions() const;
    TAction* Find(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ClaimsShortCut(QObject* focus, const QKeySequence& key);

    QPointer<QWidget> m_owner;
    QPointer<TImageList> m_images;
    QList<QPointer<TAction>> m_actions;
};
