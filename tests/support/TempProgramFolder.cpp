#include "TempProgramFolder.h"

#include <QDir>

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

QString TempProgramFolder::path() const { return m_dir.path() + QLatin1Char('/'); }

QString TempProgramFolder::databasePath(bool create) const
{
    const QString db = path() + QStringLiteral("database/");
    if (create)
        QDir().mkpath(db);
    return db;
}
