#pragma once
#include <QString>
#include <QStringList>

namespace UStrings
{

// A text held as a list of lines. Setting the text splits it at CR LF, a lone CR and a lone LF; the
// text form is every line followed by CR LF. Copies never share their lines.
class ListStr
{
public:
    ListStr() = default;
    ListStr(const QString& text) { SetText(text); }
    ListStr(const char* text) { SetText(text); }
    ListStr(const ListStr& other) { SetText(other.Text()); }
    ListStr& operator=(const ListStr& other)
    {
        if (this != &other)
            SetText(other.Text());
        return *this;
    }
    virtual ~ListStr() = default;

    ListStr& SetText(const char* text) { return SetText(QString::fromUtf8(text)); }
    ListStr& SetText(const QString& text);
    QString Text() const;
    void Add(const QString& line) { m_lines.append(line); }

    // The owned lines themselves; valid for the object's lifetime.
    QStringList& Strings() { return m_lines; }
    const QStringList& Strings() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace UStrings
