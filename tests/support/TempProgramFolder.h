#pragma once
// A program folder and a settings folder of the test's own, so no test touches a real installation.
#include <QTemporaryDir>
#include <QString>

class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();

    // The program folder, ending in '/'.
    QString path() const;
    // database/ under the program folder, ending in '/', created on request.
    QString databasePath(bool create = true) const;
    // Copies a file that the build puts beside the program (Ostrel.rcc, Countries.dat) into the program
    // folder; false when the build has no such file.
    bool installBuiltFile(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};
