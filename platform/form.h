#pragma once
// The one form this program fills in.
#include <QString>
#include <QVariantList>

namespace trelon {

namespace db {
class Connection;
class Query;
}  // namespace db

inline constexpr int CurFormID = 18;
inline const QString TemplateCode = QStringLiteral("9999903_2015_P");

// The SQL test of a row with data: its 32 values, added left to right as the
// database adds them, come to more than zero (a NULL value makes the sum NULL
// and leaves the row without data). `table` names the T_DATA row in the query.
inline QString rowHasDataSql(const QString& table) {
    QString sum = table + QStringLiteral(".GR3");
    for (int n = 4; n <= 34; ++n) sum += QStringLiteral(" + %1.GR%2").arg(table).arg(n);
    return QLatin1Char('(') + sum + QStringLiteral(") > 0");
}

// A statement over the form's rows: `values` bind ?1..?n, and the form number
// binds ":ID_FORM" where the text has it. The engine numbers a named parameter
// after the positional ones before it, so ":ID_FORM" must follow every "?n";
// a text that shares a position throws db::Error.
db::Query formQuery(db::Connection& c, const QString& sql, const QVariantList& values = {});
// Its first column of the first row, or NULL when there is none.
QVariant formScalar(db::Connection& c, const QString& sql, const QVariantList& values = {});

}  // namespace trelon
