#pragma once
// The CREATE TABLE statement of every table, their indexes, the base SELECT of the calls list and the
// query of the highest call number.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Queries
{
extern const QString SqlCallsList;
extern const QString SqlCreateCall;
extern const QString SqlCreateCallComments;
extern const QString SqlCreateCustomer;
extern const QString SqlCreateItem;
extern const QString SqlCreateRepresentative;
extern const QString SqlCreateServiceContract;
extern const QString SqlCreateStateTimes;
extern const QString SqlCreateWorker;
// Every table with the statement that makes it, in the order they are made; each lives in "<table>.db".
extern const QList<QPair<QString, QString>> SqlTables;
// The text columns whose values run over several lines (the ones the editors show as memos).
extern const QStringList MultiLineColumns;
// The indexes of each table, as "CREATE INDEX IF NOT EXISTS" statements, by table name.
extern const QList<QPair<QString, QString>> SqlCreateIndexes;
// The highest call number made only of digits, as "Highest" (NULL when there is none).
extern const QString SqlHighestCallNumber;
// Indexes of earlier copies of the program that the ones above replace, as (table, index name).
extern const QList<QPair<QString, QString>> SqlRetiredIndexes;
} // namespace Queries

using Queries::MultiLineColumns;
using Queries::SqlCallsList;
using Queries::SqlCreateCall;
using Queries::SqlCreateCallComments;
using Queries::SqlCreateCustomer;
using Queries::SqlCreateIndexes;
using Queries::SqlCreateItem;
using Queries::SqlCreateRepresentative;
using Queries::SqlCreateServiceContract;
using Queries::SqlCreateStateTimes;
using Queries::SqlCreateWorker;
using Queries::SqlHighestCallNumber;
using Queries::SqlRetiredIndexes;
using Queries::SqlTables;
