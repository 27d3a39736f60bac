/*
 * Links a combo box to a field: loading selects the item whose text matches exactly, writing
 * stores the shown text. Each change through the program's setters runs inside an Unfiltered
 * guard, which raises m_unfiltered so the validator passes the text whole; such changes are noted
 * but emit no Change, which comes only from a picked item or a typed edit. An editable box gets a
 * validator that filters typed text against the edit's previous text, kept in m_shownText.
 */
#include "platform/ui/DBComboBox.h"

#include "platform/db/DB.h"

#include "platform/ui/DBEdit.h"

#include <QLineEdit>
#include <QValidator>
#include <utility>

// Filters only what the user typed or pasted into an editable box; texts the program puts there pass.
class TComboTypingValidator : public QValidator
{
public:
    explicit TComboTypingValidator(TDBComboBox* combo) : QValidator(combo), m_combo(combo) {}

    State validate(QString& input, int& pos) const override
    {
        // Inside a program change the counter is above zero and any text is accepted as given.
        if (m_combo->m_unfiltered > 0)
            return Acceptable;
        const TTypedText kept = FilterTypedText(m_combo->m_shownText, input, pos, TDBEdit::imNormal, 0);
        // Filtering gave back the previous text although the input differs, so nothing typed
        // survives; Invalid turns the keystroke down and the edit stays unchanged.
        if (kept.text == m_combo->m_shownText && input != m_combo->m_shownText)
            return Invalid;
        // The edit puts a text changed here in as if the program had set it, no longer marked as the
        // user's change: remember that it was.
        if (kept.text != input)
            m_combo->m_typedTextFiltered = true;
        input = kept.text;
        pos = kept.cursor;
        return Acceptable;
    }

private:
    TDBComboBox* m_combo;
};

namespace
{

// Raises the counter for its lifetime and lowers it on every exit, exceptions included, so nested
// program changes keep filtering off until the outermost ends.
struct Unfiltered
{
    explicit Unfiltered(int& count) : m_count(count) { ++m_count; }
    ~Unfiltered() { --m_count; }
    int& m_count;
};

} // namespace

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent), TDataControl(this)
{
    setInsertPolicy(QComboBox::NoInsert);
    m_link->OnLoad = [this](TField* field) { ShowValue(field ? field->AsString() : QString()); };
    m_link->OnWrite = [this](TField* field)
    { WriteFieldText(field, isEditable() || currentIndex() >= 0 ? currentText() : QString()); };
    ForwardFocusEvents(this);
    connect(this, &QComboBox::activated, this, &TDBComboBox::UserChanged);
    connect(this, &QComboBox::editTextChanged, this,
            [this]
            {
                // isModified marks keyboard edits; std::exchange reads and clears the validator's
                // flag, so an edit it filtered still counts once as the user's.
                if (lineEdit() && (lineEdit()->isModified() || std::exchange(m_typedTextFiltered, false)))
                    UserChanged();
            });
    // Items filled in after a record was shown must show its value, never pick a value of their own.
    const auto itemsChanged = [this]
    {
        // Reloads the record's value when the items change, but not while an unsaved change is
        // pending, which a reload would throw away.
        if (m_link->DataSource() && !m_link->Modified())
            m_link->Load();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, itemsChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, itemsChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, itemsChanged);
}

void TDBComboBox::setCurrentIndex(int index)
{
    const Unfiltered program(m_unfiltered);
    QComboBox::setCurrentIndex(index);
    ProgramChanged();
}

void TDBComboBox::setCurrentText(const QString& text)
{
    const Unfiltered program(m_unfiltered);
    QComboBox::setCurrentText(text);
    ProgramChanged();
}

void TDBComboBox::setEditText(const QString& text)
{
    const Unfiltered program(m_unfiltered);
    QComboBox::setEditText(text);
    ProgramChanged();
}

void TDBComboBox::ShowValue(const QString& value)
{
    const Unfiltered program(m_unfiltered);
    // findText gives -1 for a value not among the items, so a drop-down shows no selection;
    // calling the base setter skips NoteChange, so showing a record is no change.
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QComboBox::setCurrentIndex(index);
    if (isEditable())
        QComboBox::setEditText(value);
}

void TDBComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    if (!editable || !lineEdit())
        return;
    // Seeds the previous text from what the edit shows now; the textChanged connection keeps it
    // current after each accepted change.
    m_shownText = lineEdit()->text();
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { m_shownText = text; });
    lineEdit()->setValidator(new TComboTypingValidator(this));
}

void TDBComboBox::UserChanged()
{
    if (NoteChange())
        emit Change();
}

void TDBComboBox::ProgramChanged()
{
    // Noted so the value is written later; the result is dropped, so no Change is emitted.
    NoteChange();
}
