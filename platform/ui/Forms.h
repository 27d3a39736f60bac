#pragma once
// The form: a top-level window, a modal dialog or an MDI child, with the class library's events and modal
// results. Every event handler runs under the application's guard.
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QEventLoop;
class QMdiArea;
class QMdiSubWindow;

enum TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};

enum TWindowState
{
    wsNormal,
    wsMinimized,
    wsMaximized
};

enum TFormStyle
{
    fsNormal,
    fsMDIChild,
    fsMDIForm
};

enum TPosition
{
    poDesigned,
    poScreenCenter,
    poMainFormCenter,
    poOwnerFormCenter // centred on the form that owns it; on the main form when it has no owner
};

class TForm : public QWidget
{
    Q_OBJECT

public:
    // `owner`: the application (which then owns the form), another form (the form closes with it and
    // stays in front of it), or nothing.
    explicit TForm(QObject* owner = nullptr);
    ~TForm() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Events. OnShow runs each time the program shows the form (not when the user restores it).
    std::function<void()> OnShow;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;

    // Shows the form; an exception from OnShow reaches the caller.
    void Show();
    void Hide();
    // Closes the form the way its close box does: asks OnCloseQuery, then hides it (or minimises an MDI
    // child); closing the main form ends the application. A modal form ends with mrCancel.
    void Close();
    // Asks OnCloseQuery whether the form may close.
    bool CloseQuery();
    // Frees the form once the current event has been handled.
    void Release();
    // Makes the form the one in front; a minimised MDI child is restored first.
    void BringToFront();
    // Paints the form at once, on the screen: a window just shown is first given its place there.
    void Repaint();

    // Shows the form modally through the dialog host (a test may script it) and returns its modal result.
    TModalResult ShowModal();
    // The real modal loop: shows the form, waits until a modal result closes it, hides it. `whileShown`, when
    // given, runs once the loop has started; if the form is still open afterwards it is closed like its close
    // box would, and failing that ended with mrCancel.
    TModalResult RunModalLoop(const std::function<void(TForm&)>& whileShown = {});
    bool InModalLoop() const { return m_modalLoop != nullptr; }
    TModalResult ModalResult() const { return m_modalResult; }
    // During a modal showing a result other than mrNone closes the form (after OnCloseQuery agrees).
    void SetModalResult(TModalResult result);

    TFormStyle FormStyle() const { return m_formStyle; }
    // fsMDIChild puts the form into the main form's MDI area (it must have one) and shows it.
    void SetFormStyle(TFormStyle style);
    // The MDI area of an MDI frame; null for every other form.
    virtual QMdiArea* MDIArea() const { return nullptr; }
    // The widget that is the form's window: its MDI sub-window, or the form itself.
    QWidget* WindowWidget();

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    TPosition Position() const { return m_position; }
    // Where the form appears when it is first shown.
    void SetPosition(TPosition position) { m_position = position; }

    // A button that carries a modal result closes a modal form with it. Buttons may also carry the result
    // in a "modalResult" property (from the form's layout file); they are wired when the form is shown.
    static void SetButtonModalResult(QAbstractButton* button, TModalResult result);
    // Escape clicks the form's cancel button; without one, Escape closes a dialog or a modal form as its
    // close box does (Cancel), and does nothing in other windows. Enter clicks the focused
    // push button, else the default push button (QPushButton::isDefault); without one, nothing.
    static void SetCancelButton(QAbstractButton* button, bool cancel = true);

protected:
    // An MDI child hands Tab on to its frame at either end of its own controls, rather than going round them.
    bool focusNextPrevChild(bool next) override;
    // The program showed the form and OnShow has filled it in; the form is centred again afterwards.
    virtual void Shown() {}
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TMDIActivation;
    void DoShow();
    void DoActivate();
    void DoDeactivate();
    void PlaceOnShow();
    void KeepPlacedCentre();
    void WireModalResultButtons();
    void CheckModalEnd();
    void EndModalLoop();
    void FinishScriptedModal();
    QAbstractButton* FindButton(bool cancel) const;

    QPointer<QMdiArea> m_mdiArea;
    QPointer<QMdiSubWindow> m_subWindow;
    QEventLoop* m_modalLoop = nullptr;
    bool m_modalEnding = false;
    // The loop level of this form's own modal loop: its end check runs only there.
    int m_modalLoopLevel = 0;
    TModalResult m_modalResult = mrNone;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    bool m_inShow = false;
    bool m_showSeen = false;
    bool m_placed = false;
    QPoint m_placedCentre;
    bool m_active = false;
};

// The controls inside `within` that Tab stops at, in the order Tab visits them.
QList<QWidget*> TabStops(QWidget* within);

// How wide a window must be for its title bar to show `caption` whole: the caption in the bold font title
// bars use, with room for the window's icon and its three buttons.
int TitleBarWidth(const QString& caption);

// Switches a widget's drawing off while it lives and back on, with the whole window repainted, when it
// ends: many changes then show at once.
class TRedrawLock
{
public:
    explicit TRedrawLock(QWidget* widget);
    ~TRedrawLock();
    TRedrawLock(const TRedrawLock&) = delete;
    TRedrawLock& operator=(const TRedrawLock&) = delete;

private:
    QPointer<QWidget> m_widget;
};
