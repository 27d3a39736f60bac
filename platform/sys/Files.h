#pragma once
// File and folder helpers with the class library's names.
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool ForceDirectories(const QString& path);
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
// Finds a file in a folder whatever the letter case of its name; empty when there is none.
QString FindFileNoCase(const QString& folder, const QString& name);
// Files of a folder whose names match a wildcard mask ("*.DB") without regard to letter case.
QStringList FindFilesNoCase(const QString& folder, const QString& mask);

// Reads a whole file of at most `limit` bytes; a larger one is refused before any of it is read (a file
// that grows while it is read is refused too).
enum class TLimitedRead
{
    Read,
    Unreadable, // missing, a folder, or not readable
    TooLarge
};
TLimitedRead ReadLimitedFile(const QString& path, qint64 limit, QByteArray& contents);
// A file size as people read it: "812 bytes", "4.2 KB", "273.0 MB".
QString FileSizeText(qint64 bytes);
// Writes all of `data` to the device, however many writes that takes: a disk that fills takes what still
// fits and refuses only the next write, which gives the reason. False when the device refuses; its
// errorString() then says why.
bool WriteWhole(QIODevice& device, QByteArrayView data);
// Makes what was written to a file, or the names in a folder, last through a crash of the system
// (fsync). Throws Exception with the reason, naming the path.
void SyncToDisk(const QString& path);
// Gives the file or folder `from` the name `to` in one step, replacing a file `to` (rename(2): never a
// copy). Throws Exception with the reason, naming both paths.
void MoveInPlace(const QString& from, const QString& to);
