/*
 * Keeps a memo's text in two forms: the editor holds LF line breaks, while text(), the field and
 * the length limit see CR LF. The link's OnLoad puts a field's text in through SetTextQuietly, so
 * the textChanged that follows only updates m_shownText and never counts as a change. OnWrite
 * writes text() through WriteFieldText. Typing and pasting both ask Room, which counts in stored
 * form, so each line break uses two characters of typingLimit.
 */
#include "platform/ui/DBMemo.h"

#include "platform/db/DB.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QTextCursor>
#include <QtMath>

QString ShownLineBreaks(const QString& text)
{
    QString shown = text;
    // CR LF goes first, because turning lone CRs into LF first would make each CR LF two breaks;
    // for example "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString StoredLineBreaks(const QString& text)
{
    // Normalizing first keeps an existing CR LF from becoming CR CR LF, so "a\r\nb\nc" becomes
    // "a\r\nb\r\nc".
    QString stored = ShownLineBreaks(text);
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return stored;
}

QSize TDBMemo::sizeHint() const
{
    constexpr int kLinesShown = 5;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int margins = 2 * qCeil(document()->documentMargin());
    return {QPlainTextEdit::sizeHint().width(),
            kLinesShown * fontMetrics().lineSpacing() + margins + 2 * frame};
}

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), TDataControl(this)
{
    setTabChangesFocus(true);
    m_link->OnLoad = [this](TField* field) { SetTextQuietly(field ? field->AsString() : QString()); };
    m_link->OnWrite = [this](TField* field) { WriteFieldText(field, text()); };
    ForwardFocusEvents(this);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::TextChanged);
}

QString TDBMemo::text() const
{
    return StoredLineBreaks(toPlainText());
}

void TDBMemo::setText(const QString& text)
{
    // Compared in shown form, so a text that differs only in CR LF against LF leaves the document,
    // its cursor and its undo history alone.
    const QString shown = ShownLineBreaks(text);
    if (shown == toPlainText())
        return;
    QPlainTextEdit::setPlainText(shown);
}

int TDBMemo::typingLimit() const
{
    return TypingLimit(m_maxLength);
}

void TDBMemo::setReadOnly(bool readOnly)
{
    QPlainTextEdit::setReadOnly(readOnly);
    ShowReadOnly(this, readOnly);
}

int TDBMemo::Room(const QString& typed) const
{
    const int limit = typingLimit();
    const QString stored = StoredLineBreaks(typed);
    if (limit <= 0)
        return int(stored.size());
    const int current = int(text().size());
    // selectedText separates lines with U+2029; mapped to LF and then to stored form, each
    // selected break counts two, as it does in text().
    const int selected = int(
        StoredLineBreaks(textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')))
            .size());
    const int untouched = current - selected;
    // Example: limit 10, text 8, selection 2, so 6 are untouched; typing "\n" (2 stored) fits
    // whole, while pasting 5 characters gets 10 - 6 = 4. qMax lets a text already over the limit
    // be retyped within its own length.
    if (untouched + stored.size() <= qMax(limit, current))
        return int(stored.size());
    return qMax(0, qMax(limit, current) - untouched);
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter put in a line break, which is two characters in stored form.
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = newLine ? QStringLiteral("\n") : event->text();
    const bool inserts = !isReadOnly() && !typed.isEmpty() && (newLine || typed.at(0).isPrint());
    // A key whose text holds characters a field may not take (one an input method composed) puts in the
    // rest only.
    if (inserts && !newLine && TypeableText(typed, true) != typed)
    {
        event->accept();
        const QString kept = TypeableText(typed, true);
        // The kept characters go in whole or not at all.
        if (!kept.isEmpty() && Room(kept) >= StoredLineBreaks(kept).size())
            textCursor().insertText(kept);
        return;
    }
    if (inserts && Room(typed) < StoredLineBreaks(typed).size())
    {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return QPlainTextEdit::insertFromMimeData(source);
    const QString pasted = TypeableText(source->text(), true);
    QString stored = StoredLineBreaks(pasted);
    stored.truncate(Room(pasted));
    // A line break cut in half would leave a lone CR.
    if (stored.endsWith(QLatin1Char('\r')))
        stored.chop(1);
    if (stored.isEmpty())
        return;
    textCursor().insertText(ShownLineBreaks(stored));
    ensureCursorVisible();
}

void TDBMemo::SetTextQuietly(const QString& text)
{
    ++m_quiet;
    const QString shown = ShownLineBreaks(text);
    if (shown != toPlainText())
        QPlainTextEdit::setPlainText(shown);
    m_shownText = toPlainText();
    --m_quiet;
}

void TDBMemo::TextChanged()
{
    const QString shown = toPlainText();
    if (shown == m_shownText)
        return;
    m_shownText = shown;
    if (m_quiet == 0 && NoteChange())
        emit Change();
}
