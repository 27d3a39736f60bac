#pragma once
// A resource library: a Qt binary resource bundle beside the program that stands in for a Windows resource
// DLL. The library "Name.dll" is the file "Name.rcc" in the folder given (the program folder), and is
// looked for nowhere else. It stays loaded while the object lives.
#include "platform/sys/Exception.h"

#include <QImage>
#include <QString>

// A resource the library does not hold.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};

class TResourceLibrary
{
public:
    // The system's codes for a library that does not load.
    static constexpr int ErrorAccessDenied = 5;
    static constexpr int ErrorModNotFound = 126;
    static constexpr int ErrorBadExeFormat = 193;

    TResourceLibrary(const QString& folder, const QString& libraryName);
    ~TResourceLibrary();
    TResourceLibrary(const TResourceLibrary&) = delete;
    TResourceLibrary& operator=(const TResourceLibrary&) = delete;

    bool Loaded() const { return !m_root.isEmpty(); }
    // Why the library did not load: ErrorModNotFound, ErrorAccessDenied or ErrorBadExeFormat; 0 when loaded.
    int ErrorCode() const { return m_errorCode; }
    // The bundle's file, whether or not it loaded.
    QString FileName() const { return m_fileName; }

    // String `id` as it fits a buffer of `bufferSize` characters, the end mark included; empty when the
    // library lacks it or is not loaded.
    QString LoadString(int id, int bufferSize) const;
    // Bitmap `name`; raises EResNotFound "Resource <name> not found" when the library lacks it.
    QImage LoadBitmap(const QString& name) const;

private:
    QString m_fileName;
    QString m_root;
    int m_errorCode = 0;
};
