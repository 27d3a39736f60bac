#pragma once
// The benchmarks' way into the program's data: the data module on FOLDER/database, with the tables and
// indexes the program makes at its start when they are missing.
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/db/DB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <utility>

// Every table the program keeps, made where it is missing.
inline void CreateMissingTables(TDatabaseSession& session)
{
    for (const auto& [table, createSql] : SqlTables)
        if (!session.TableExists(table))
            session.Exec(createSql);
}

inline std::unique_ptr<TdmlGlobals> OpenData(const QString& folder, bool activate = true)
{
    qputenv("BRENWICK_HOME", QFile::encodeName(folder));
    auto dm = std::make_unique<TdmlGlobals>();
    QDir().mkpath(dm->DatabasePath.Str());
    TDatabaseSession& session = TDatabaseSession::ForFolder(dm->DatabasePath.Str());
    CreateMissingTables(session);
    for (const auto& [table, sql] : SqlCreateIndexes)
        session.Exec(sql);
    if (activate)
        dm->SetDatabaseActive(true);
    return dm;
}

// FOLDER/database/, where the benchmarks keep the table files.
inline QString DatabaseFolder(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("database")) + QLatin1Char('/');
}

inline QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// FOLDER/sqlite3/NAME.sql: the same answer for the sqlite3 command, every table file attached as the program
// attaches it, timed from the first statement after the attachments.
inline void WriteScript(const QString& folder, const QString& name, const QString& sql)
{
    QString text;
    const QDir database(DatabaseFolder(folder));
    for (const QString& file : database.entryList({QStringLiteral("*.db")}, QDir::Files))
        text += QStringLiteral("ATTACH %1 AS %2;\n")
                    .arg(Quoted(database.absoluteFilePath(file)),
                         QStringLiteral("t_") + QFileInfo(file).baseName().toLower());
    text += QStringLiteral(".timer on\n") + sql + QStringLiteral(";\n");
    QDir().mkpath(folder + QStringLiteral("/sqlite3"));
    QFile script(folder + QStringLiteral("/sqlite3/") + name + QStringLiteral(".sql"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) || script.write(text.toUtf8()) < 0)
        throw EDatabaseError(QStringLiteral("Cannot write ") + script.fileName());
}
