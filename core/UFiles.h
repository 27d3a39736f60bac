#pragma once
#include <QString>

namespace UFiles
{

// The program's folder, always ending in '/'. BRENWICK_HOME, when set, replaces the folder of the
// running program (a read-only install keeps its data elsewhere; tests use a folder of their own).
QString AppPath();

// The folder that holds the shop's data (database/ and backups/), always ending in '/': the user's data
// folder ($XDG_DATA_HOME/Brenwick, by default ~/.local/share/Brenwick), so cleaning or replacing the
// program's folder never takes the database with it. BRENWICK_HOME, when set, is this folder too.
QString DataPath();

// The folder the backups go to and the restore starts from: backups/ in the data folder, ending in '/'.
QString BackupPath();

// A path held as text.
class PathStr
{
public:
    PathStr() = default;
    PathStr(const QString& path) : m_path(path) {}
    virtual ~PathStr() = default;

    QString Str() const { return m_path; }

private:
    QString m_path;
};

} // namespace UFiles
