#pragma once
// A lock on a table file held by another program: a child process (this test program started again) that
// opens the file with SQLite, runs `begin` ("BEGIN EXCLUSIVE", "BEGIN IMMEDIATE" or a read that keeps its
// shared lock) and holds the lock until the object goes or Release is called, or for `holdMs` only.
#include <QProcess>
#include <QString>

class OtherProgramLock
{
public:
    OtherProgramLock(const QString& file, const QString& begin, int holdMs = -1);
    ~OtherProgramLock();
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;

    // Whether the child holds its lock.
    bool Held() const { return m_held; }
    // Ends the child, and with it the lock.
    void Release();

private:
    QProcess m_child;
    bool m_held = false;
};
