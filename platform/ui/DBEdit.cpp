#include "platform/ui/DBEdit.h"

#include "platform/db/DB.h"
#include "platform/db/DbSupport.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QGridLayout>
#include <QLabel>
#include <QMap>
#include <QStyle>
#include <QToolButton>
#include <QValidator>
#include <QtMath>

namespace
{

int Characters(const QString& text)
{
    return int(text.toUcs4().size());
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetterOrDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

QString FilterByMode(const QString& typed, TDBEdit::InputMode mode)
{
    switch (mode)
    {
    case TDBEdit::imNormal:
        return typed;
    case TDBEdit::imUpperCase:
        return typed.toUpper();
    case TDBEdit::imDigits:
    case TDBEdit::imAlphaNumeric:
    {
        QString kept;
        for (QChar c : typed)
        {
            if (mode == TDBEdit::imDigits ? IsAsciiDigit(c) : IsAsciiLetterOrDigit(c))
                kept += c;
        }
        return kept;
    }
    }
    return typed;
}

// Where typing put its characters: after[start, end) replaced some part of `before`.
struct TypedRange
{
    int start;
    int end;
};

TypedRange FindTypedRange(const QString& before, const QString& after, int cursor)
{
    // The cursor stands after what was typed, so everything right of it was there before: trust it when
    // it agrees with the texts, which tells apart typing into a run of equal characters.
    int suffix = after.size() - cursor;
    const bool cursorFits = cursor >= 0 && suffix >= 0 && suffix <= before.size() &&
                            QStringView(after).right(suffix) == QStringView(before).right(suffix);
    if (!cursorFits)
    {
        suffix = 0;
        const int most = qMin(before.size(), after.size());
        while (suffix < most && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
    }
    const int end = after.size() - suffix;
    const int most = qMin(end, before.size() - suffix);
    int start = 0;
    while (start < most && before[start] == after[start])
        ++start;
    return {start, end};
}

// Applies the edit's typing rules to every user change; texts the program sets pass untouched.
class TypingValidator : public QValidator
{
public:
    explicit TypingValidator(TDBEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& pos) const override
    {
        if (m_edit->PassesUnfiltered() || !m_edit->inputMask().isEmpty())
            return Acceptable;
        const QString before = m_edit->ShownText();
        const TTypedText kept =
            FilterTypedText(before, input, pos, m_edit->inputMode(), m_edit->typingLimit());
        // Nothing of what was typed is kept: refuse it, so the edit does not even report a change.
        if (kept.text == before && input != before)
            return Invalid;
        input = kept.text;
        pos = kept.cursor;
        return Acceptable;
    }

private:
    TDBEdit* m_edit;
};

// Counts a scope during which the edit's text changes are not typing.
struct ScopeCount
{
    explicit ScopeCount(int& count) : m_count(count) { ++m_count; }
    ~ScopeCount() { --m_count; }
    int& m_count;
};

} // namespace

TTypedText FilterTypedText(const QString& before, const QString& after, int cursor, TDBEdit::InputMode mode,
                           int limit)
{
    if (before == after)
        return {after, cursor};
    const TypedRange range = FindTypedRange(before, after, cursor);
    QString typed = FilterByMode(TypeableText(after.mid(range.start, range.end - range.start), false), mode);
    // The limit counts characters, as the field's size does: a character outside the basic plane counts
    // once.
    const int untouched = Characters(after.left(range.start)) + Characters(after.mid(range.end));
    const int typedCount = Characters(typed);
    const int beforeCount = Characters(before);
    if (limit > 0 && untouched + typedCount > limit && untouched + typedCount > beforeCount)
    {
        const int room = qMax(limit, beforeCount) - untouched;
        typed = room > 0 ? DbSupport::CutToCharacters(typed, room) : QString();
    }
    return {after.left(range.start) + typed + after.mid(range.end), range.start + int(typed.size())};
}

QString TranslateEditMask(const QString& editMask)
{
    if (editMask.isEmpty())
        return {};
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    static const QString qtMaskCharacters = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString out;
    for (int i = 0; i < mask.size(); ++i)
    {
        const QChar c = mask[i];
        switch (c.unicode())
        {
        case '!':
            break;
        case '0':
            out += QLatin1Char('9');
            break;
        case '9':
            out += QLatin1Char('0');
            break;
        case '#':
            out += QLatin1Char('#');
            break;
        case 'L':
            out += QLatin1Char('A');
            break;
        case 'l':
            out += QLatin1Char('a');
            break;
        case 'A':
            out += QLatin1Char('N');
            break;
        case 'a':
            out += QLatin1Char('n');
            break;
        case 'C':
            out += QLatin1Char('X');
            break;
        case 'c':
            out += QLatin1Char('x');
            break;
        case '>':
            out += QLatin1Char('>');
            break;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>'))
            {
                out += QLatin1Char('!');
                ++i;
            }
            else
                out += QLatin1Char('<');
            break;
        case '_':
            out += QLatin1Char(' ');
            break;
        case '\\':
            if (i + 1 < mask.size())
                out += QLatin1Char('\\') + mask[++i];
            break;
        default:
            if (qtMaskCharacters.contains(c))
                out += QLatin1Char('\\');
            out += c;
            break;
        }
    }
    return out + QLatin1Char(';') + blank;
}

QString FitToEditMask(const QString& editMask, const QString& value)
{
    // Only a mask whose optional places stand in front ("!") right-aligns each section of a stored value;
    // any other value goes to the edit as it is.
    if (!editMask.startsWith(QLatin1Char('!')) || value.isEmpty())
        return value;
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QChar blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2][0] : QLatin1Char('_');
    static const QString places = QStringLiteral("09#LlAaCc");
    QList<int> widths{0};
    QString literals;
    const QString mask = parts.value(0);
    for (int i = 1; i < mask.size(); ++i)
    {
        const QChar c = mask[i];
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            continue;
        if (places.contains(c))
        {
            ++widths.last();
            continue;
        }
        literals += c == QLatin1Char('\\') && i + 1 < mask.size() ? mask[++i] : c;
        widths << 0;
    }
    QString rest = value;
    QString fitted;
    for (int section = 0; section < widths.size(); ++section)
    {
        QString piece = rest;
        if (section < literals.size())
        {
            const int at = rest.indexOf(literals[section]);
            if (at < 0)
                return value;
            piece = rest.left(at);
            rest = rest.mid(at + 1);
        }
        // Blanks a value was stored with are the places nothing was typed into.
        piece = piece.trimmed();
        if (piece.size() > widths[section])
            return value;
        fitted += QString(widths[section] - piece.size(), blank) + piece;
        if (section < literals.size())
            fitted += literals[section];
    }
    return fitted;
}

// ---------------------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), TDataControl(this)
{
    m_link->OnLoad = [this](TField* field)
    {
        SetTextQuietly(FitToEditMask(m_editMask, field ? field->AsString() : QString()));
        // The field's column, known once its dataset is open, makes the width the edit asks for.
        if (const int length = LongestValue(m_maxLength); length != m_hintedLength)
        {
            m_hintedLength = length;
            updateGeometry();
        }
    };
    m_link->OnWrite = [this](TField* field) { WriteFieldText(field, IsMaskEmpty() ? QString() : text()); };
    ForwardFocusEvents(this);
    connect(this, &QLineEdit::textChanged, this, &TDBEdit::TextChanged);
    setValidator(new TypingValidator(this));
}

void TDBEdit::setText(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    ScopeCount unfiltered(m_unfiltered);
    QLineEdit::setText(text);
}

int TDBEdit::typingLimit() const
{
    return TypingLimit(m_maxLength);
}

void TDBEdit::setReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
    ShowReadOnly(this, readOnly);
}

void TDBEdit::setEditMask(const QString& mask)
{
    m_editMask = mask;
    ScopeCount unfiltered(m_unfiltered);
    ScopeCount quiet(m_quiet);
    setInputMask(TranslateEditMask(mask));
    // What the edit holds with nothing typed into it, known once per mask rather than at every write.
    QLineEdit blank;
    blank.setInputMask(inputMask());
    m_emptyMaskText = blank.text();
}

bool TDBEdit::IsMaskEmpty() const
{
    // Nothing typed into a mask leaves its separators only: that is no value at all.
    return !m_editMask.isEmpty() && text() == m_emptyMaskText;
}

void TDBEdit::SetTextQuietly(const QString& text)
{
    ScopeCount unfiltered(m_unfiltered);
    ScopeCount quiet(m_quiet);
    if (text != QLineEdit::text())
    {
        QLineEdit::setText(text);
        // A value wider than the edit shows its beginning, not its tail.
        setCursorPosition(0);
    }
    m_shownText = QLineEdit::text();
}

void TDBEdit::TextChanged(const QString& text)
{
    if (text == m_shownText)
        return;
    m_shownText = text;
    if (m_quiet == 0 && NoteChange())
        emit Change();
}

// ---------------------------------------------------------------------------------------------------

// The frame, the line edit's own side margins and the text margins (a button's room), as the style draws
// them: what the edit's width holds besides its text.
int TDBEdit::TextSides() const
{
    const QMargins margins = textMargins();
    return 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 2 * 2 + margins.left() +
           margins.right() + 4;
}

int TextWidthFor(const QFontMetrics& metrics, int characters, TTextCase textCase)
{
    // Each character as wide as an average letter, and a tenth more for the wider letters a value may be
    // made of.
    const QString letters = textCase == TTextCase::Capitals ? QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                                            : QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const double letter = metrics.horizontalAdvance(letters) / double(letters.size()) * 1.1;
    return qCeil(letter * characters);
}

QSize TDBEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    if (!placeholderText().isEmpty())
        size.setWidth(qMax(size.width(), fontMetrics().horizontalAdvance(placeholderText()) + TextSides()));
    return size;
}

QSize TDBEdit::sizeHint() const
{
    QSize size = QLineEdit::sizeHint().expandedTo(minimumSizeHint());
    // Room for as many characters as the field's column holds, up to a width a form on a small screen can
    // afford; a longer value scrolls inside the edit. Only the size the form opens at asks for it: the
    // user may still make the form narrower.
    constexpr int kMostCharactersShown = 80;
    const int characters = qMin(LongestValue(m_maxLength), kMostCharactersShown);
    const TTextCase textCase = m_inputMode == imUpperCase ? TTextCase::Capitals : TTextCase::Mixed;
    if (characters > 0 && m_editMask.isEmpty())
        size.setWidth(qMax(size.width(), TextWidthFor(fontMetrics(), characters, textCase) + TextSides()));
    return size;
}

TDBLabeledEdit::TDBLabeledEdit(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_button(new QToolButton(this)), m_edit(new TDBEdit(this)),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_edit, 1);
    m_label->setBuddy(m_edit);
    // A tab order set on the labelled edit itself (as form files set it) takes effect only on a widget
    // that takes focus; the focus still goes to the edit, and a click on the caption takes none. The
    // policy is set before the proxy, which would otherwise pass it on and leave the edit deaf to clicks.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_edit);
    setSizePolicy(m_edit->sizePolicy());
    connect(m_edit, &TDBEdit::Change, this, &TDBLabeledEdit::Change);
    connect(m_edit, &TDBEdit::Enter, this, &TDBLabeledEdit::Enter);
    connect(m_edit, &TDBEdit::Exit, this, &TDBLabeledEdit::Exit);

    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, &TDBLabeledEdit::ClickBtn);
    m_edit->installEventFilter(this);
    AttachPickKey(m_edit, m_button);
}

TDBLabeledEdit::~TDBLabeledEdit()
{
    // The edit goes after this widget and may lose the focus as it goes; this widget must not hear it.
    m_edit->removeEventFilter(this);
    m_edit->disconnect(this);
}

void TDBLabeledEdit::setButtonWidth(int width)
{
    m_buttonWidth = qMax(0, width);
    m_button->setVisible(m_buttonWidth > 0);
    if (m_edit->toolTip().isEmpty() || m_edit->toolTip() == PickKeyHint())
        m_edit->setToolTip(m_buttonWidth > 0 ? PickKeyHint() : QString());
    m_edit->setTextMargins(0, 0, m_buttonWidth, 0);
    PlaceButton();
}

QString TDBLabeledEdit::buttonCaption() const
{
    return m_button->text();
}

void TDBLabeledEdit::setButtonCaption(const QString& caption)
{
    m_button->setText(caption);
}

bool TDBLabeledEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        PlaceButton();
    return false;
}

// Over the right end of the edit, inside its frame.
void TDBLabeledEdit::PlaceButton()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_edit);
    const QRect edit = m_edit->geometry();
    m_button->setGeometry(edit.right() + 1 - frame - m_buttonWidth, edit.top() + frame, m_buttonWidth,
                          edit.height() - 2 * frame);
    m_button->raise();
}

QString TDBLabeledEdit::labelCaption() const
{
    return m_label->text();
}

void TDBLabeledEdit::setLabelCaption(const QString& caption)
{
    m_label->setText(caption);
}

void TDBLabeledEdit::setLabelPosition(LabelPosition position)
{
    m_labelPosition = position;
    m_layout->setDirection(position == lpAbove ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void AlignLabelledEdits(QWidget* form)
{
    const auto labelled = [](QLayoutItem* item) -> TDBLabeledEdit*
    {
        auto* edit = item && item->widget() ? qobject_cast<TDBLabeledEdit*>(item->widget()) : nullptr;
        if (!edit || edit->labelPosition() != TDBLabeledEdit::lpLeft || edit->labelCaption().isEmpty())
            return nullptr;
        return edit;
    };
    // A caption with the control it names right beside it (a memo with its label at its left, say).
    const auto captioned = [](QLayoutItem* item) -> QBoxLayout*
    {
        auto* row = item ? qobject_cast<QBoxLayout*>(item->layout()) : nullptr;
        if (!row || row->direction() != QBoxLayout::LeftToRight || row->count() < 2)
            return nullptr;
        auto* caption = qobject_cast<QLabel*>(row->itemAt(0)->widget());
        if (!caption || caption->text().isEmpty() || !caption->buddy() ||
            caption->buddy() != row->itemAt(1)->widget())
            return nullptr;
        return row;
    };
    for (QLayout* layout : form->findChildren<QLayout*>())
    {
        QMap<int, QList<TDBLabeledEdit*>> columns;
        QList<QBoxLayout*> rows;
        // In a grid, a caption with the control it names in the next column of its row.
        QMap<int, QList<QLabel*>> gridCaptions;
        auto* grid = qobject_cast<QGridLayout*>(layout);
        if (grid)
        {
            for (int index = 0; index < grid->count(); ++index)
            {
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
                if (TDBLabeledEdit* edit = labelled(grid->itemAt(index)))
                    columns[column].append(edit);
                else if (auto* caption = qobject_cast<QLabel*>(grid->itemAt(index)->widget());
                         caption && columnSpan == 1 && !caption->text().isEmpty() && caption->buddy())
                {
                    QLayoutItem* next = grid->itemAtPosition(row, column + 1);
                    if (next && next->widget() == caption->buddy())
                        gridCaptions[column].append(caption);
                }
            }
            // Captions beside their controls line up with the labelled edits of their column only.
            for (auto column = gridCaptions.begin(); column != gridCaptions.end();)
                column = columns.contains(column.key()) ? std::next(column) : gridCaptions.erase(column);
        }
        else if (auto* box = qobject_cast<QBoxLayout*>(layout);
                 box &&
                 (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop))
        {
            for (int index = 0; index < box->count(); ++index)
            {
                if (TDBLabeledEdit* edit = labelled(box->itemAt(index)))
                    columns[0].append(edit);
                else if (QBoxLayout* row = captioned(box->itemAt(index)))
                    rows.append(row);
            }
        }
        for (auto column = columns.cbegin(); column != columns.cend(); ++column)
        {
            // Rows of a caption and its control stand in the column of a vertical box only.
            const QList<QBoxLayout*> captionRows = !grid && column.key() == 0 ? rows : QList<QBoxLayout*>();
            const QList<QLabel*> captions = gridCaptions.value(column.key());
            if (column->size() + captionRows.size() + captions.size() < 2)
                continue;
            int widest = 0;
            for (TDBLabeledEdit* edit : *column)
                widest = qMax(widest, edit->label()->sizeHint().width());
            for (QBoxLayout* row : captionRows)
                widest = qMax(widest, row->itemAt(0)->widget()->sizeHint().width());
            for (QLabel* caption : captions)
                widest = qMax(widest, caption->sizeHint().width());
            for (TDBLabeledEdit* edit : *column)
                edit->label()->setMinimumWidth(widest);
            // The grid's caption column is then exactly as wide as the labelled edits' captions, and its
            // controls start where their edits start.
            for (QLabel* caption : captions)
                caption->setFixedWidth(widest);
            if (!captions.isEmpty())
            {
                for (TDBLabeledEdit* edit : *column)
                    edit->layout()->setSpacing(grid->horizontalSpacing());
            }
            // The control beside a caption then starts where the labelled edits' edits start.
            const int gap = column->first()->layout()->spacing();
            for (QBoxLayout* row : captionRows)
            {
                row->itemAt(0)->widget()->setMinimumWidth(widest);
                row->setSpacing(gap);
            }
        }
    }
}

namespace
{

const char* const kPickKeyProperty = "brenwickPickKey";

// Clicks the pick button when its key is pressed in the field.
class TPickKeyFilter : public QObject
{
public:
    TPickKeyFilter(QWidget* field, QAbstractButton* button) : QObject(field), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool pick = (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
                          (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
        if (!pick || !m_button || !m_button->isVisible() || !m_button->isEnabled())
            return QObject::eventFilter(watched, event);
        // The field keeps the key from the window's shortcuts, then the press clicks the button.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

QString PickKeyHint()
{
    return QStringLiteral("Pick from the list (F4 or Alt+Down)");
}

void AttachPickKey(QWidget* field, QAbstractButton* button)
{
    if (!field || !button)
        return;
    field->installEventFilter(new TPickKeyFilter(field, button));
    button->setProperty(kPickKeyProperty, true);
    button->setToolTip(PickKeyHint());
    if (field->toolTip().isEmpty() && !button->isHidden())
        field->setToolTip(PickKeyHint());
}

bool HasPickKey(const QAbstractButton* button)
{
    return button && button->property(kPickKeyProperty).toBool();
}
