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
// Makes a new folder whose name is `pathTemplate` with its last six characters ("XXXXXX") made unique
// (mkdtemp(3)), readable by its owner only; returns its path. Throws Exception with the reason.
QString MakeUniqueFolder(const QString& pathTemplate);
// Makes the folder `path` (its parent must exist). Throws Exception with the reason, naming the path.
void MakeNewFolder(const QString& path);
// Writes `data` into a new file `path` (one of that name is replaced) and makes it last through a crash
// of the system before returning. Throws Exception with the reason, naming the path.
void WriteFileToDisk(const QString& path, QByteArrayView data);

// A disk that fills up at a chosen moment, for tests of what a full disk does to the writers above and to
// the others that ask SimulatedWriteError first. From the `write`-th write on (counted from this call),
// every write that takes room fails with ENOSPC, as on a full disk; a rename or a sync, which takes none,
// fails only when it is that very write. 0 turns it off.
void FillDiskAtWrite(int write);
// The error a write is to fail with on the disk filled above (ENOSPC), or 0: the write is to go ahead.
// Counts the write.
int SimulatedWriteError(bool takesRoom);
