/*
 * Finds organisations where one group of specialities holds at least 60 percent of the weighted
 * first-year enrolment, and asks the user whether to go on. totals gives the denominator for each
 * organisation, fillSpecific compares the largest group with it and stores the hits in
 * T_OU_SPECIFIC, and ask turns the rows read back into one question. The two SQL fragments are
 * shared by both queries, so numerator and denominator use the same rows and weights.
 */
#include "specific.h"

#include "messages.h"

namespace trelon::service {
namespace {

// Input: first-year enrolment (GR5) of rows 1 to 3 of section 2.4.2, breakdown rows only.
const QString InputRows = QStringLiteral(
    "d.ID_FORM = ?1 AND d.ID_SECTION = 9 AND d.ID_ROW IN (1, 2, 3) AND d.DIC_VAL <> 0");
// Weight by form of study: full-time 1, part-time evening 0.25, extramural 0.1.
const QString Weighted = QStringLiteral(
    "(CASE d.ID_VO WHEN 1 THEN 1.0 WHEN 3 THEN 0.25 WHEN 5 THEN 0.1 ELSE 0.0 END * d.GR5)");

struct Total {
    qint64 id;
    QString name;
    double total;
};

// Ten full-time, 20 evening and 30 extramural students give 10 + 5 + 3 = 18. The CASE has no ELSE,
// so rows outside T_DIC_SPEC add nothing, yet their organisation still gets a result row.
// InputRows takes the form as ?1, which leaves ?2 for the organisation.
std::vector<Total> totals(db::Connection& c, std::optional<qint64> only, int formId) {
    QString sql = QStringLiteral("SELECT d.ID, i.NAME, SUM(CASE WHEN d.DIC_VAL IN (SELECT ID_DIC FROM T_DIC_SPEC) THEN ") +
                  Weighted + QStringLiteral(" END) AS Pr_kont_1_kurs_all FROM T_DATA d JOIN T_INSTITUTION i ON i.ID = d.ID WHERE ") +
                  InputRows;
    if (only) sql += QStringLiteral(" AND d.ID = ?2");
    sql += QStringLiteral(" GROUP BY d.ID, i.NAME ORDER BY d.ID, i.NAME");
    db::Query q = c.prepare(sql);
    q.bind(1, formId);
    if (only) q.bind(2, *only);
    std::vector<Total> out;
    while (q.next()) out.push_back({q.integerValue(0), q.value(1).toString(), q.doubleValue(2)});
    return out;
}

}  // namespace

std::vector<SpecificRow> fillSpecific(db::Connection& c, std::optional<qint64> only, int formId) {
    db::Transaction tx(c);
    // Rows of earlier runs go even when `only` is given, so afterwards the table holds the result
    // of this call alone. The delete and the inserts are committed together after the loop.
    c.exec(QStringLiteral("DELETE FROM T_OU_SPECIFIC"));
    // The group with the largest sum of weighted values each rounded to tenths
    // (half to even); ties go to the lower code. Its share uses the unrounded sum.
    db::Query top = c.prepare(
        QStringLiteral("SELECT s.KOD, s.NAME, SUM(") + Weighted +
        QStringLiteral(") AS Pr_kont_1_kurs_specific, SUM(ROUND_EVEN(") + Weighted +
        QStringLiteral(", 1)) AS ranked FROM T_DATA d"
                       " JOIN T_DIC_SPEC_SPECIFIC l ON l.ID_DIC = d.DIC_VAL"
                       " JOIN T_DIC_SPECIFIC s ON s.ID_DIC = l.Specific WHERE ") +
        InputRows +
        QStringLiteral(" AND d.ID = ?2 GROUP BY s.KOD, s.NAME ORDER BY ranked DESC, s.KOD, s.NAME LIMIT 1"));
    db::Query insert = c.prepare(
        QStringLiteral("INSERT INTO T_OU_SPECIFIC (ID_OU, NAME_OU, KOD_SPECIFIC, NAME_SPECIFIC) VALUES (?1, ?2, ?3, ?4)"));
    for (const Total& t : totals(c, only, formId)) {
        // Needed although the statement is also reset further down: a pass that found no group
        // leaves through continue before reaching that reset.
        top.reset();
        top.bind(1, formId).bind(2, t.id);
        if (!top.next()) continue;
        // A group sum of 12 out of 18 gives 66.7 and is listed, 10 out of 18 gives 55.6 and is
        // not; exactly 60 passes. A total of zero gives share 0 instead of a division by zero.
        // Ranking can differ from the plain sums: two rows of 0.25 rank as 0.4, behind a single
        // row of 0.5.
        const double share = t.total > 0 ? top.doubleValue(2) / t.total * 100 : 0;
        const QVariant kod = top.value(0), name = top.value(1);
        top.reset();
        if (share < 60) continue;
        insert.reset();
        insert.bindAll({t.id, t.name, kod, name});
        insert.exec();
    }
    tx.commit();

    std::vector<SpecificRow> rows;
    db::Query q = c.prepare(
        QStringLiteral("SELECT ID_OU, NAME_OU, KOD_SPECIFIC, NAME_SPECIFIC FROM T_OU_SPECIFIC ORDER BY rowid"));
    while (q.next())
        rows.push_back({q.integerValue(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return rows;
}

QString specificQuestion(const std::vector<SpecificRow>& rows, bool forHead) {
    const QString lineBreak = QStringLiteral("\n\r");
    QString text;
    for (const SpecificRow& r : rows)
        text += QStringLiteral("ОО \"") + r.nameOu + QStringLiteral("\" имеет ") + r.nameSpecific + QLatin1Char(';') +
                lineBreak;
    text += lineBreak;
    if (forHead) {
        text += QStringLiteral("Проверьте заполнение соответствующих показателей, определяющих специфику филиала, "
                               "перед формированием выходного файла для головного вуза.") +
                lineBreak +
                QStringLiteral("Для продолжения формирования выходного файла для головного вуза нажмите \"ОК\". "
                               "Для отмены нажмите \"Отмена\"");
    } else {
        text += QStringLiteral("Проверьте заполнение соответствующих показателей, определяющих специфику вуза/филиала, "
                               "перед формированием выходного файла для Ордвест России.") +
                lineBreak +
                QStringLiteral("Для продолжения формирования выходного файла нажмите \"ОК\". Для отмены нажмите \"Отмена\"");
    }
    return text;
}

namespace {
bool ask(const std::vector<SpecificRow>& rows, bool forHead) {
    // Nothing found means going on without a question. T_OU_SPECIFIC is already committed by now,
    // so Cancel does not undo it.
    if (rows.empty()) return true;
    return msg::askOkCancel(msg::caption::Orientation, specificQuestion(rows, forHead), msg::Icon::Information);
}
}  // namespace

bool SpecificFind(db::Connection& c, int formId) { return ask(fillSpecific(c, std::nullopt, formId), false); }

bool SpecificFindFil(db::Connection& c, qint64 selectedId, int formId) {
    return ask(fillSpecific(c, selectedId, formId), true);
}

}  // namespace trelon::service
