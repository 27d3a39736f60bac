#pragma once
// Data-aware line edits: the plain edit and the edit with a caption label, both with typing filters,
// a typing limit and an optional edit mask; the labelled one may carry a "..." button inside its edit.
#include "platform/ui/DataLink.h"

#include <QLineEdit>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QBoxLayout;
class QToolButton;

// A stored value fitted to an edit mask whose optional places come first ("!990:00:99;1;_"): each section
// between the mask's separators right-aligned with the mask's blank, so "01:30:00" shows as "_01:30:00".
// A value that does not fit the mask's sections is returned as it is.
QString FitToEditMask(const QString& editMask, const QString& value);

// Ordinary text, or text typed in capitals (the keys whose edits force upper case).
enum class TTextCase
{
    Mixed,
    Capitals
};

// The width that a value of that many characters of ordinary text takes.
int TextWidthFor(const QFontMetrics& metrics, int characters, TTextCase textCase = TTextCase::Mixed);

class TDBEdit : public QLineEdit, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)
    Q_PROPERTY(InputMode inputMode READ inputMode WRITE setInputMode)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString editMask READ editMask WRITE setEditMask)
    Q_PROPERTY(QString text READ text WRITE setText USER true)

public:
    // What typing may put into the edit. Loaded values and texts set by the program are never filtered.
    enum InputMode
    {
        imNormal,
        imUpperCase,   // letters typed or pasted become capitals
        imDigits,      // only 0-9
        imAlphaNumeric // only A-Z, a-z and 0-9
    };
    Q_ENUM(InputMode)

    explicit TDBEdit(QWidget* parent = nullptr);

    // Sets the text as a change by the program: it is written to the field later and fires Change,
    // unless the text is the one shown already. Never cut by the typing limit.
    void setText(const QString& text);

    InputMode inputMode() const { return m_inputMode; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    // The most characters typing may produce; 0 takes the size of a text field (no limit otherwise).
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength)
    {
        m_maxLength = qMax(0, maxLength);
        updateGeometry();
    }
    int typingLimit() const;

    // Read-only edits show a grey background.
    void setReadOnly(bool readOnly);

    // An edit mask in the class library's notation ("!990:00:99;1;_"); empty: no mask.
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString& mask);

    // True when the edit has a mask and nothing was entered into it, only its separators stand.
    bool IsMaskEmpty() const;

    // Text that may pass unfiltered: loading, or a set by the program.
    bool PassesUnfiltered() const { return m_unfiltered > 0; }
    QString ShownText() const { return m_shownText; }

    // Never so narrow that the prompt shown in an empty edit is cut; asks for room for a value as long as
    // the field's column holds.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The text changed through typing or the program; never when a record is shown.
    void Change();
    void Enter();
    void Exit();

private:
    int TextSides() const;
    void TextChanged(const QString& text);
    void SetTextQuietly(const QString& text);

    InputMode m_inputMode = imNormal;
    int m_maxLength = 0;
    QString m_editMask;
    QString m_emptyMaskText;
    QString m_shownText;
    int m_unfiltered = 0;
    int m_quiet = 0;
    int m_hintedLength = 0;
};

// A data-aware edit with its caption label at its left or above it, and an optional "..." button over the
// edit's right end. The button belongs to this widget rather than to the edit, so that a click on it
// leaves the focus where it is.
class TDBLabeledEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)
    Q_PROPERTY(QString labelCaption READ labelCaption WRITE setLabelCaption)
    Q_PROPERTY(LabelPosition labelPosition READ labelPosition WRITE setLabelPosition)
    Q_PROPERTY(QString text READ text WRITE setText USER true)
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(TDBEdit::InputMode inputMode READ inputMode WRITE setInputMode)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString editMask READ editMask WRITE setEditMask)
    Q_PROPERTY(int buttonWidth READ buttonWidth WRITE setButtonWidth)
    Q_PROPERTY(QString buttonCaption READ buttonCaption WRITE setButtonCaption)

public:
    enum LabelPosition
    {
        lpLeft,
        lpAbove
    };
    Q_ENUM(LabelPosition)

    explicit TDBLabeledEdit(QWidget* parent = nullptr);
    ~TDBLabeledEdit() override;

    TDBEdit* edit() const { return m_edit; }
    QLabel* label() const { return m_label; }
    QToolButton* button() const { return m_button; }

    QString dataField() const { return m_edit->dataField(); }
    void setDataField(const QString& fieldName) { m_edit->setDataField(fieldName); }
    QString dataSourceName() const { return m_edit->dataSourceName(); }
    void setDataSource(const QString& name) { m_edit->setDataSource(name); }
    void setDataSource(TDataSource* source) { m_edit->setDataSource(source); }
    TField* field() const { return m_edit->field(); }

    QString labelCaption() const;
    void setLabelCaption(const QString& caption);
    LabelPosition labelPosition() const { return m_labelPosition; }
    void setLabelPosition(LabelPosition position);

    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    QString placeholderText() const { return m_edit->placeholderText(); }
    void setPlaceholderText(const QString& text) { m_edit->setPlaceholderText(text); }
    TDBEdit::InputMode inputMode() const { return m_edit->inputMode(); }
    void setInputMode(TDBEdit::InputMode mode) { m_edit->setInputMode(mode); }
    int maxLength() const { return m_edit->maxLength(); }
    void setMaxLength(int maxLength) { m_edit->setMaxLength(maxLength); }
    bool isReadOnly() const { return m_edit->isReadOnly(); }
    void setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }
    QString editMask() const { return m_edit->editMask(); }
    void setEditMask(const QString& mask) { m_edit->setEditMask(mask); }
    // The button's width; 0 hides it.
    int buttonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);
    QString buttonCaption() const;
    void setButtonCaption(const QString& caption);

signals:
    void Change();
    void Enter();
    void Exit();
    void ClickBtn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceButton();

    // Made in this order, so the edit comes last of the three in the focus chain: a tab order set on
    // labelled edits then moves each one whole.
    QLabel* m_label;
    QToolButton* m_button;
    TDBEdit* m_edit;
    QBoxLayout* m_layout;
    LabelPosition m_labelPosition = lpLeft;
    int m_buttonWidth = 0;
};

// Lets the keyboard reach a pick button that stands beside or inside `field` without being a Tab stop of
// its own: F4 or Alt+Down in the field clicks it (while it is shown and enabled), and the button's and the
// field's tooltips say so. The filter is owned by the field.
void AttachPickKey(QWidget* field, QAbstractButton* button);
// The tooltip that names the keys.
QString PickKeyHint();
// True when `button` can be clicked from its field by AttachPickKey's keys.
bool HasPickKey(const QAbstractButton* button);

struct TTypedText
{
    QString text;
    int cursor = 0;
};

// The text an edit keeps after typing turned `before` into `after` with the cursor at `cursor`: only the
// characters just typed or pasted are filtered by `mode`, and they are cut so that the text grows no
// longer than `limit` (0: no limit). A text already longer than the limit may shrink, never grow.
TTypedText FilterTypedText(const QString& before, const QString& after, int cursor, TDBEdit::InputMode mode,
                           int limit);

// The Qt input mask for an edit mask in the class library's notation: "0" required digit, "9" optional
// digit, "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any character, ">" "<" "<>" case, "\" literal,
// "!" (ignored), then ";<keep literals>;<blank character>".
QString TranslateEditMask(const QString& editMask);

// Gives the captions of the labelled edits that stand one under another (a column of a grid layout, or a
// vertical box) one width, so their edits start at one left edge. A caption and the control it names (its
// buddy, right beside it: in a row of a vertical box, or in the next column of a grid) join them: that
// control starts at the same edge.
void AlignLabelledEdits(QWidget* form);
