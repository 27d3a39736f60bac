#pragma once
// The benchmarks' way into the program's data: the data module on FOLDER/database, with the tables and
// indexes the program makes at its start when they are missing.
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/db/DB.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <utility>

inline std::unique_ptr<TdmlGlobals> OpenData(const QString& folder, bool activate = true)
{
    qputenv("BRENWICK_HOME", QFile::encodeName(folder));
    auto dm = std::make_unique<TdmlGlobals>();
    QDir().mkpath(dm->DatabasePath.Str());
    TDatabaseSession& session = TDatabaseSession::ForFolder(dm->DatabasePath.Str());
    const std::pair<const char*, const QString*> tables[] = {{"Call", &SqlCreateCall},
                                                             {"CallComments", &SqlCreateCallComments},
                                                             {"Customer", &SqlCreateCustomer},
                                                             {"Item", &SqlCreateItem},
                                                             {"Representative", &SqlCreateRepresentative},
                                                             {"ServiceContract", &SqlCreateServiceContract},
                                                             {"StateTimes", &SqlCreateStateTimes},
                                                             {"Worker", &SqlCreateWorker}};
    for (const auto& [name, sql] : tables)
        if (!session.TableExists(QString::fromLatin1(name)))
            session.Exec(*sql);
    for (const auto& [table, sql] : SqlCreateIndexes)
        session.Exec(sql);
    if (activate)
        dm->SetDatabaseActive(true);
    return dm;
}
