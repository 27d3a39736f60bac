/*
 * Points the program and settings environment variables at a fresh temporary folder for the
 * object's lifetime. The old values are saved in the initializer list so the destructor can put
 * them back.
 */
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>

TempProgramFolder::TempProgramFolder()
    : m_oldHome(qgetenv("BRENWICK_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    qputenv("BRENWICK_HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
}

TempProgramFolder::~TempProgramFolder()
{
    qputenv("BRENWICK_HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TempProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempProgramFolder::databasePath(bool create) const
{
    const QString db = path() + QStringLiteral("database/");
    if (create)
        QDir().mkpath(db);
    return db;
}

bool TempProgramFolder::installBuiltFile(const QString& name) const
{
    const QString built = qEnvironmentVariable("BRENWICK_RESOURCES") + QLatin1Char('/') + name;
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(path() + name);
    return QFile::copy(built, path() + name);
}
