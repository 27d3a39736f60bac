#include "records/FBaseEditor.h"

#include "core/ErrorHandling.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/ui/Layouts.h"

#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTabBar>

#include <exception>

namespace
{

bool IsPending(const TDataSet* dataSet)
{
    return dataSet->State() == TDataSetState::dsInsert || dataSet->State() == TDataSetState::dsEdit;
}

// The message of the exception being handled; empty when it carries none.
QString CurrentMessage()
{
    try
    {
        throw;
    }
    catch (const Exception& e)
    {
        return e.Message();
    }
    catch (const std::exception& e)
    {
        return QString::fromLocal8Bit(e.what());
    }
    catch (...)
    {
        return QString();
    }
}

} // namespace

TfrmBaseEditor::TfrmBaseEditor(QObject* owner) : TForm(owner)
{
    Ui::frmBaseEditor::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poMainFormCenter);

    // The buttons' results are wired first, so a click handler sees the result already set and may take it
    // back.
    SetButtonModalResult(btnOk, mrOk);
    SetButtonModalResult(btnCancel, mrCancel);
    Connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(btnOk); });
    Connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(btnApply); });
    Connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(btnCancel); });
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(this, canClose); };

    // An editor being edited opens with the focus on OK, outside its pages: the desktop's page keys turn
    // the pages from anywhere in the dialog, not only from inside them.
    const auto turnPages = [this](const QList<QKeySequence>& keys, int step)
    {
        for (const QKeySequence& key : keys)
        {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            Connect(shortcut, &QShortcut::activated, this, [this, step] { TurnPage(step); });
        }
    };
    turnPages({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    turnPages({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
              -1);
}

void TfrmBaseEditor::TurnPage(int step)
{
    // The pages that hold the focus, else the dialog's first set of pages that shows.
    QTabWidget* pages = nullptr;
    for (QTabWidget* candidate : findChildren<QTabWidget*>())
    {
        if (!candidate->isVisible())
            continue;
        if (!pages)
            pages = candidate;
        if (candidate->isAncestorOf(focusWidget()))
        {
            pages = candidate;
            break;
        }
    }
    if (!pages || pages->count() < 2)
        return;
    int index = pages->currentIndex();
    for (int tried = 1; tried < pages->count(); ++tried)
    {
        index = (index + step + pages->count()) % pages->count();
        if (pages->isTabEnabled(index) && pages->isTabVisible(index))
        {
            pages->setCurrentIndex(index);
            return;
        }
    }
}

TfrmBaseEditor::~TfrmBaseEditor() = default;

void TfrmBaseEditor::setVisible(bool visible)
{
    // The dialog opens at the size the user last gave it (kept with the other window layouts), else at
    // the size its contents ask for; settling it before the window is made spares the window a resize
    // right after it appears. The user may make it larger: the fields grow with it.
    if (!visible && isVisible() && isWindow())
    {
        // A size the user never changed is not kept: the dialog follows its contents. The settings are
        // written only when what they keep changes, not each time an editor closes.
        m_sizeKept = size() != AskedSize();
        const QSize kept = m_sizeKept ? size() : QSize();
        if (kept != m_storedSize && SaveWindowSize(SizeLayoutKey(), kept))
            m_storedSize = kept;
    }
    if (visible && !isVisible())
    {
        // A click on a page's tab gives the tab bar the focus, so the arrow keys then move between pages.
        // Every page's tab shows: none hides behind scroll arrows.
        for (QTabBar* tabs : findChildren<QTabBar*>())
        {
            tabs->setFocusPolicy(Qt::StrongFocus);
            tabs->setUsesScrollButtons(false);
        }
        AlignLabelledEdits(this);
        layout()->activate();
        if (!m_sizeRestored && isWindow())
        {
            m_sizeRestored = true;
            m_sizeKept = RestoreWindowSize(SizeLayoutKey(), *this);
            m_storedSize = m_sizeKept ? size() : QSize();
            if (!m_sizeKept)
                adjustSize();
        }
    }
    TForm::setVisible(visible);
}

void TfrmBaseEditor::Shown()
{
    // An edit asks for room for as much as its field stores, which is known only once the editor's own
    // queries have opened as it was shown. Until the user gives the dialog a size, it takes the size its
    // filled-in contents ask for.
    // Every size a layout keeps from before is asked for again.
    for (QWidget* child : findChildren<QWidget*>())
        child->updateGeometry();
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    layout()->activate();
    if (m_sizeKept || !isWindow())
        return;
    if (const QSize wanted = AskedSize(); wanted != size())
        resize(wanted);
}

QSize TfrmBaseEditor::AskedSize() const
{
    const QSize wanted = sizeHint().expandedTo(minimumSizeHint());
    const QScreen* target = screen();
    return target ? wanted.boundedTo(target->availableGeometry().size()) : wanted;
}

QString TfrmBaseEditor::SizeLayoutKey() const
{
    return LayoutKey(kGuiLayoutKey, QString::fromLatin1(metaObject()->className()));
}

QWidget* TfrmBaseEditor::ClientArea() const
{
    return pnlClient;
}

void TfrmBaseEditor::SetEditMode(bool value)
{
    if (value == EditMode)
        return;
    EditMode = value;
    UpdateCaption();
    EditModeChanged();
}

void TfrmBaseEditor::SetModified(bool value)
{
    if (value == Modified)
        return;
    Modified = value;
    if (btnApply->isEnabled() != Modified)
        btnApply->setEnabled(Modified);
}

// A showing starts with a known Apply state whatever the last one left behind.
void TfrmBaseEditor::StartModified(bool value)
{
    Modified = value;
    btnApply->setEnabled(value);
}

void TfrmBaseEditor::UpdateCaption()
{
    SetCaption(EditMode ? EntityName + QStringLiteral(" Properties")
                        : QStringLiteral("Add a new ") + EntityName);
}

void TfrmBaseEditor::FinishFieldEntry() {}

bool TfrmBaseEditor::Validate()
{
    return true;
}

void TfrmBaseEditor::EditModeChanged() {}

bool TfrmBaseEditor::Execute()
{
    UpdateCaption();
    Applied = false;
    if (!DataSet)
        ThrowError("Unable to show %s editor: No dataset object", qUtf8Printable(EntityName));
    if (DataSet->State() != TDataSetState::dsBrowse)
        ThrowError("Unable to open %s editor: Dataset not ready", qUtf8Printable(EntityName));
    if (EditMode)
    {
        if (DataSet->Eof())
            ThrowError("Unable to open %s editor: Cannot edit at end of data", qUtf8Printable(EntityName));
        DataSet->Edit();
        StartModified(false);
    }
    else
    {
        DataSet->Insert();
        StartModified(true);
    }
    return ShowModal() == mrOk;
}

void TfrmBaseEditor::btnOkClick(QObject*)
{
    // The button has set the OK result already. Whatever fails here takes it back before the error is
    // shown, so the dialog stays open with the record as the user left it.
    try
    {
        OkClose();
    }
    catch (...)
    {
        SetModalResult(mrNone);
        throw;
    }
}

void TfrmBaseEditor::OkClose()
{
    if (DataSet)
        FinishFieldEntry();
    if (!DataSet || !Validate())
    {
        SetModalResult(mrNone);
        return;
    }
    // An untouched record is left as it was, so the caller has nothing to refresh.
    if (EditMode && !Modified && !Applied)
    {
        DataSet->Cancel();
        SetModalResult(mrCancel);
        return;
    }
    StoreRecord();
}

void TfrmBaseEditor::StoreRecord()
{
    DataSet->Post();
}

void TfrmBaseEditor::btnApplyClick(QObject*)
{
    if (DataSet)
        FinishFieldEntry();
    if (!DataSet || !Validate())
        return;
    Applied = true;
    StoreRecord();
    DataSet->Edit();
    SetModified(false);
    // The record is stored now: from here on the dialog edits it.
    SetEditMode(true);
}

void TfrmBaseEditor::btnCancelClick(QObject*)
{
    SetModalResult(mrCancel);
}

void TfrmBaseEditor::FormCloseQuery(QObject*, bool& CanClose)
{
    CanClose = ModalResult() == mrOk || ModalResult() == mrCancel;
    if (ModalResult() != mrCancel || !DataSet || !IsPending(DataSet))
        return;
    try
    {
        DataSet->Cancel();
    }
    catch (...)
    {
        ShowError("Error during close:\r\n\r\n%s", qUtf8Printable(CurrentMessage()));
    }
}

void TfrmBaseEditor::DataControlChange()
{
    Guarded([this] { SetModified(true); });
}

template <class Control, class Signal> void TfrmBaseEditor::WatchControls(Signal changeSignal)
{
    const QList<Control*> controls = findChildren<Control*>();
    for (Control* control : controls)
        connect(control, changeSignal, this, &TfrmBaseEditor::DataControlChange, Qt::UniqueConnection);
}

void TfrmBaseEditor::WatchDataControls()
{
    // A labelled edit is watched through the edit inside it.
    WatchControls<TDBEdit>(&TDBEdit::Change);
    WatchControls<TDBMemo>(&TDBMemo::Change);
    WatchControls<TDBCheckBox>(&TDBCheckBox::Click);
    WatchControls<TDBComboBox>(&TDBComboBox::Change);
    WatchControls<TDBSpinEdit>(&TDBSpinEdit::Change);
    WatchControls<TDBDateTimePicker>(&TDBDateTimePicker::Change);
}
