/*
 * Rebuilds total rows from breakdown rows. In T_DATA the two kinds are told apart by DIC_VAL: 0
 * marks a total, any other value a breakdown row. For each step of totalsSteps, recomputeTotals
 * deletes the old totals and then inserts new sums. The sums read only rows with DIC_VAL <> 0, so
 * a total written a moment earlier is not added into the next one.
 */
#include "workspace/core/totals.h"

#include "platform/sections.h"

#include <QStringList>

namespace trelon::ws {

namespace {
QString numberList(const std::vector<int>& v) {
    QStringList s;
    for (int x : v) s << QString::number(x);
    return s.join(QLatin1Char(','));
}
}  // namespace

const std::vector<TotalsStep>& totalsSteps(int vo) {
    static const std::vector<TotalsStep> a = {
        {8, {1, 2, 3}, 4, 4, 3, 32},  {9, {1, 2, 3}, 4, 4, 3, 24}, {10, {1, 2, 3}, 4, 4, 3, 7},
        {11, {1, 2, 3}, 4, 4, 3, 32}, {12, {2, 3, 5, 6}, 0, 0, 3, 12},
    };
    static const std::vector<TotalsStep> b = {
        {15, {2}, 0, 1, 3, 23}, {16, {2}, 0, 1, 3, 12}, {17, {2}, 0, 1, 3, 14}};
    return vo != 0 ? a : b;
}

void recomputeTotals(db::Connection& c, int org, int form, int vo) {
    db::Transaction tx(c);
    const QVariantList scope{org, form, vo};
    for (const TotalsStep& s : totalsSteps(vo)) {
        QStringList cols, sums;
        for (int g = s.firstCol; g <= s.lastCol; ++g) {
            cols << QStringLiteral("GR%1").arg(g);
            // TOTAL gives 0.0 for a column that holds only NULLs, where SUM would give NULL.
            sums << QStringLiteral("TOTAL(GR%1)").arg(g);
        }
        // Total rows of the group go; the rows 1 of 15 to 17 are sums of row 2.
        const QString rows = s.deleteUpTo ? QStringLiteral("ID_ROW <= %1").arg(s.deleteUpTo)
                                          : QStringLiteral("ID_ROW IN (%1)").arg(numberList(s.rows));
        // Section 8 clears ID_ROW <= 4, the three row totals and their sum in row 4. Section 12
        // clears only rows 2, 3, 5 and 6, so its other rows keep their figures.
        c.exec(QStringLiteral("DELETE FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = %1 "
                              "AND DIC_VAL = 0 AND %2")
                   .arg(s.section)
                   .arg(rows),
               scope);
        // The chained arg calls fill %1, then both %2, then %3 to %6. The GROUP BY matters even
        // for ID_SECTION, which the WHERE fixes to one value: it yields one row, or none when
        // there are no breakdown rows, where a bare aggregate would insert a row of zeros.
        const QString insert = QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, %1) "
                                              "SELECT ?1, ?2, ?3, %2, %3, 0, %4 FROM T_DATA "
                                              "WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = %2 "
                                              "AND DIC_VAL <> 0 AND ID_ROW IN (%5) GROUP BY %6");
        if (s.section >= section::S2_5_1) {
            // Row 1 holds the sums of the breakdown rows of row 2.
            c.exec(insert.arg(cols.join(QLatin1Char(',')))
                       .arg(s.section)
                       .arg(QStringLiteral("1"), sums.join(QLatin1Char(',')), numberList(s.rows),
                            QStringLiteral("ID_SECTION")),
                   scope);
            continue;
        }
        c.exec(insert.arg(cols.join(QLatin1Char(',')))
                   .arg(s.section)
                   .arg(QStringLiteral("ID_ROW"), sums.join(QLatin1Char(',')), numberList(s.rows),
                        QStringLiteral("ID_ROW")),
               scope);
        if (s.sumRow) {
            // Row 4 of section 8 adds up the breakdown rows of rows 1 to 3 directly, not the three
            // totals just written.
            c.exec(insert.arg(cols.join(QLatin1Char(',')))
                       .arg(s.section)
                       .arg(QString::number(s.sumRow), sums.join(QLatin1Char(',')), numberList(s.rows),
                            QStringLiteral("ID_SECTION")),
                   scope);
        }
    }
    if (vo == 0) {
        c.exec(QStringLiteral("DELETE FROM T_POV_KVAL WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = 44 "
                              "AND DIC_VAL = 0 AND ID_ROW <= 1"),
               scope);
        // COALESCE does here what TOTAL does above. Grouping by ID_ROW again writes nothing when
        // there are no programme rows.
        c.exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, "
                              "GR4, GR5, GR6, GR7, GR8, GR9) "
                              "SELECT ?1, ?2, ?3, 44, ID_ROW, 0, NULL, NULL, COALESCE(SUM(GR4),0), COALESCE(SUM(GR5),0), "
                              "COALESCE(SUM(GR6),0), COALESCE(SUM(GR7),0), COALESCE(SUM(GR8),0), COALESCE(SUM(GR9),0) "
                              "FROM T_POV_KVAL WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND ID_SECTION = 44 "
                              "AND DIC_VAL <> 0 AND ID_ROW <= 1 GROUP BY ID_ROW"),
               scope);
    }
    tx.commit();
}

}  // namespace trelon::ws
