/*
 * Turns a query's result into an in-memory dataset: column names first, then the rows, moved in
 * rather than duplicated.
 */
#include "reports/report_db.h"

#include "platform/db.h"

namespace trelon::report {

Dataset readDataset(const QString& name, db::Query& query) {
    Dataset d;
    d.name = name;
    for (int i = 0; i < query.columnCount(); ++i) d.columns << query.columnName(i);
    for (QVariantList& row : query.all()) d.rows.append(std::move(row));
    query.reset();
    return d;
}

}  // namespace trelon::report
