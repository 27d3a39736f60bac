#pragma once
// The class library's exception: every failure the program raises carries a readable message.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}
    ~Exception() override = default;

    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the database layer: a failing statement, a key violation, a missing table or field.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};
