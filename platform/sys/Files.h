#pragma once
// File and folder helpers with the class library's names.
#include <QString>
#include <QStringList>

bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool CreateDir(const QString& path);
bool ForceDirectories(const QString& path);
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
// Finds a file in a folder whatever the letter case of its name; empty when there is none.
QString FindFileNoCase(const QString& folder, const QString& name);
// Files of a folder whose names match a wildcard mask ("*.DB") without regard to letter case.
QStringList FindFilesNoCase(const QString& folder, const QString& mask);
// Makes what was written to a file, or the names in a folder, last through a crash of the system
// (fsync). Throws Exception with the reason, naming the path.
void SyncToDisk(const QString& path);
// Gives the file or folder `from` the name `to` in one step, replacing a file `to` (rename(2): never a
// copy). Throws Exception with the reason, naming both paths.
void MoveInPlace(const QString& from, const QString& to);
