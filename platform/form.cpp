#include "platform/form.h"

#include "platform/db.h"

namespace trelon {

db::Query formQuery(db::Connection& c, const QString& sql, const QVariantList& values) {
    db::Query q = c.prepare(sql);
    const QString name = QStringLiteral(":ID_FORM");
    const int at = q.parameterIndex(name);
    if (at > 0 && at <= values.size())
        throw db::Error(QStringLiteral("Параметр %1 стоит на месте позиционного ?%2").arg(name).arg(at));
    q.bindAll(values);
    if (at > 0) q.bind(name, CurFormID);
    return q;
}

QVariant formScalar(db::Connection& c, const QString& sql, const QVariantList& values) {
    db::Query q = formQuery(c, sql, values);
    QVariant v;
    if (q.next()) v = q.value(0);
    q.reset();
    return v;
}

}  // namespace trelon
