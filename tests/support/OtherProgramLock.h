#pragma once
// A lock on a table file held by another program: a child process (this test program started again) that
// opens the file with SQLite, runs `begin` ("BEGIN EXCLUSIVE", "BEGIN IMMEDIATE" or a read that keeps its
// shared lock) and holds the lock until the object goes.
#include <QProcess>
#include <QString>

class OtherProgramLock
{
public:
    OtherProgramLock(const QString& file, const QString& begin);
    ~OtherProgramLock();
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;

    // Whether the child holds its lock.
    bool Held() const { return m_held; }

private:
    QProcess m_child;
    bool m_held = false;
};
