#pragma once
// The CREATE TABLE statement of every table and the base SELECT of the calls list.
#include <QString>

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
} // namespace Queries

using Queries::SqlCallsList;
using Queries::SqlCreateCall;
using Queries::SqlCreateCallComments;
using Queries::SqlCreateCustomer;
using Queries::SqlCreateItem;
using Queries::SqlCreateRepresentative;
using Queries::SqlCreateServiceContract;
using Queries::SqlCreateStateTimes;
using Queries::SqlCreateWorker;
