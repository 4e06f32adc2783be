#pragma once
// Filling report datasets from the database layer.
#include "reports/report.h"

namespace trelon::db {
class Query;
}

namespace trelon::report {

// Copies every remaining row of `query` into a dataset named `name`, with the
// query's column names; the statement is reset at once, so no read lock
// outlives the report.
Dataset readDataset(const QString& name, db::Query& query);

}  // namespace trelon::report
