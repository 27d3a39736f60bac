#pragma once
// The common base of the record editors: a modal dialog that adds a record to its dataset or edits the
// dataset's current record, with the buttons OK, Apply and Cancel.
//
// Callers set the mode, then run the dialog: SetEditMode(true) edits the dataset's current record,
// SetEditMode(false) adds one; Execute returns true when the record was stored and the dialog closed with
// OK. While the dialog is open the dataset is inserting or editing; when it closes the record is posted
// or cancelled and the dataset is back in browse state.
#include "platform/db/DB.h"
#include "platform/sys/Text.h"
#include "platform/ui/Forms.h"
#include "ui_FBaseEditor.h"

class TfrmBaseEditor : public TForm, public Ui::frmBaseEditor
{
    Q_OBJECT

public:
    // A derived editor builds its controls into ClientArea() (its layout file's setupUi takes that widget),
    // sets EntityName and DataSet and calls WatchDataControls.
    explicit TfrmBaseEditor(QObject* owner);
    ~TfrmBaseEditor() override;

    // The record kind's word in captions and failure texts ("Worker").
    QString EntityName;
    // true: the dialog edits the dataset's current record; false: it adds a record. Set through SetEditMode.
    bool EditMode = false;
    // The record was changed in this showing; Apply is enabled exactly then. Set through SetModified.
    bool Modified = false;
    // Apply stored the record during this showing.
    bool Applied = false;
    // The dataset the editor inserts into or edits; not owned.
    TDataSet* DataSet = nullptr;

    // A new mode updates the caption and lets the derived editor lock or unlock its key fields; the mode it
    // already has changes nothing.
    void SetEditMode(bool value);
    // A new value enables or disables Apply to match; the value it already has changes nothing.
    void SetModified(bool value);

    // "Add a new <entity>" while adding, "<entity> Properties" while editing.
    virtual void UpdateCaption();
    // OK and Apply take the field that still holds the caret as left before anything is checked: an editor
    // whose fields act when they are left (a look-up, an automatic insert) does that here, so pressing
    // Enter or a button's key stores what clicking the button with the mouse would.
    virtual void FinishFieldEntry();
    // Checks the record before it is stored; false keeps the dialog open (the editor says why).
    virtual bool Validate();
    // The mode changed: the derived editor locks or unlocks its key fields.
    virtual void EditModeChanged();
    // Starts inserting or editing on DataSet and shows the dialog modally; true when it closed with OK after
    // the record was stored. Throws, showing nothing, when there is no dataset, when the dataset is not
    // browsing (closed, or inserting or editing already) and when editing at its end of data.
    virtual bool Execute();

    void setVisible(bool visible) override;

protected:
    // A key is stored without the blanks around it, and one made only of blanks is no key at all: the edit
    // is given the key (KeyText, which it then writes to its field), and the same key is returned for the
    // checks, so what is checked is exactly what is filed.
    template <class Edit> static QString TrimKey(Edit* edit)
    {
        const QString key = KeyText(edit->text());
        if (key != edit->text())
            edit->setText(key);
        return key;
    }

    // The part of the dialog above the buttons; a derived editor lays out its controls in it. The dialog
    // opens at the size its layout asks for, or the one the user last gave it, and grows with its fields.
    QWidget* ClientArea() const;

    // Connects the change signal of every data-aware control on the form to SetModified(true), so that a
    // change by the user (or the program through a control) enables Apply and makes OK store the record.
    // Showing a record never counts as a change. A value written straight into a field does not go through
    // a control: the editor calls SetModified(true) itself then. Calling it again connects only controls
    // added since.
    void WatchDataControls();

    // Stores the record on OK and Apply, once it has passed Validate: posts DataSet. An editor that stores
    // other records together with its own overrides it and posts DataSet through this one.
    virtual void StoreRecord();

    void Shown() override;

    void btnOkClick(QObject* Sender);
    void btnApplyClick(QObject* Sender);
    void btnCancelClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);

private:
    void OkClose();
    // Shows the next page (step 1) or the one before (-1), round, of the pages the keyboard is on.
    void TurnPage(int step);
    // Where the dialog's size is kept between showings and runs.
    QString SizeLayoutKey() const;
    // The size the dialog's contents ask for, as far as its screen allows.
    QSize AskedSize() const;
    void StartModified(bool value);
    void DataControlChange();
    template <class Control, class Signal> void WatchControls(Signal changeSignal);

    bool m_sizeRestored = false;
    // The user gave the dialog its size (in this run or an earlier one): it keeps it.
    bool m_sizeKept = false;
    // The size the window layouts hold for the dialog, as it took it when opened; empty: none.
    QSize m_storedSize;
};
