#include "exchange/outputset.h"

namespace trelon::exchange {
namespace {

const QString& withDataSelect() {
    static const QString sql =
        QStringLiteral("SELECT T_DATA.ID FROM T_INSTITUTION INNER JOIN T_DATA ON T_INSTITUTION.ID = T_DATA.ID"
                       " WHERE T_DATA.ID_FORM = ?1 AND ") +
        rowHasDataSql(QStringLiteral("T_DATA"));
    return sql;
}

}  // namespace

std::vector<qint64> organisationsWithData(db::Connection& c, int formId) {
    db::Query q = c.prepare(withDataSelect() + QStringLiteral(" GROUP BY T_DATA.ID ORDER BY T_DATA.ID"));
    q.bind(1, formId);
    std::vector<qint64> ids;
    while (q.next()) ids.push_back(q.value(0).toLongLong());
    return ids;
}

bool organisationHasData(db::Connection& c, qint64 id, int formId) {
    db::Query q = c.prepare(withDataSelect() + QStringLiteral(" AND T_DATA.ID = ?2 LIMIT 1"));
    q.bind(1, formId);
    q.bind(2, id);
    return q.next();
}

}  // namespace trelon::exchange
