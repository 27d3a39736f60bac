#pragma once
// A data-aware memo: several lines of text in one field, stored with CR LF line breaks.
#include "platform/ui/DataLink.h"

#include <QPlainTextEdit>

class TDBMemo : public QPlainTextEdit, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString text READ text WRITE setText USER true)

public:
    explicit TDBMemo(QWidget* parent = nullptr);

    // The text as the field stores it, lines joined with CR LF.
    QString text() const;
    // A change by the program (any line breaks); an equal text changes nothing.
    void setText(const QString& text);
    void setPlainText(const QString& text) { setText(text); }

    // The most characters typing may produce, CR LF counted as two; 0 takes the size of a text field.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = qMax(0, maxLength); }
    int typingLimit() const;

    void setReadOnly(bool readOnly);

    // A few lines' height: a form opens compact, and the memo takes the room a larger form gives it.
    QSize sizeHint() const override;

signals:
    void Change();
    void Enter();
    void Exit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void TextChanged();
    void SetTextQuietly(const QString& text);
    // How many characters of `typed` fit in place of the selection without growing past the limit.
    int Room(const QString& typed) const;

    int m_maxLength = 0;
    int m_quiet = 0;
    QString m_shownText;
};

// Line breaks as the field stores them (CR LF) and as the memo shows them (LF).
QString StoredLineBreaks(const QString& text);
QString ShownLineBreaks(const QString& text);
