/*
 * Builds the complete input of the two form printouts: datasets, one text variable per table cell,
 * title variables and barcodes. formInput() and dopInput() follow the same path: the report query
 * fills a dataset, breakdown datasets follow, addCellVariables() spreads the report query's
 * records over the grid given by the layout tables, and addCommon() adds the title data and
 * barcodes last. The connection is the only thing the steps share, and each step runs its own
 * queries, so the report query is executed once for the dataset and again for the cells.
 */
#include "reports/printouts/printouts.h"

#include "platform/db.h"
#include "exchange/digest.h"
#include "platform/numbers.h"
#include "platform/sections.h"
#include "reports/report_db.h"

#include <QHash>

#include <array>

namespace trelon::printouts {

namespace {

// Rows and last data column of each section with fixed rows between `first`
// and `last`, as the layout tables give them (main and appendix grid together).
std::vector<SectionLayout> layoutOf(db::Connection& c, int form, int first, int last) {
    // The last column is read from the field name: substr(Field, 3) drops two characters, so GR12
    // counts as 12. The outer two-argument max takes the larger of the main and appendix grids.
    // SQLite's scalar max gives NULL if either argument is NULL, hence IFNULL: a section without
    // an appendix keeps the main grid's number.
    db::Query q = c.prepare(QStringLiteral(
        "SELECT r.ID_SECTION, max(r.ID_ROW_NUM), max("
        "(SELECT IFNULL(max(CAST(substr(Field, 3) AS INTEGER)), 0) FROM T_FORM_COL m "
        "WHERE m.ID_FORM = r.ID_FORM AND m.ID_SECTION = r.ID_SECTION AND m.ID_Type_Col = 2), "
        "(SELECT IFNULL(max(CAST(substr(Field, 3) AS INTEGER)), 0) FROM T_Form_Col_Appendix a "
        "WHERE a.ID_FORM = r.ID_FORM AND a.ID_SECTION = r.ID_SECTION AND a.ID_Type_Col = 2)) "
        "FROM T_FORM_ROW r WHERE r.ID_FORM = :ID_FORM AND r.ID_SECTION BETWEEN :FIRST AND :LAST "
        "GROUP BY r.ID_SECTION ORDER BY r.ID_SECTION"));
    q.bind(QStringLiteral(":ID_FORM"), form).bind(QStringLiteral(":FIRST"), first).bind(QStringLiteral(":LAST"), last);
    std::vector<SectionLayout> out;
    while (q.next())
        out.push_back({int(q.integerValue(0)), int(q.integerValue(2)), int(q.integerValue(1))});
    return out;
}

// Breakdown datasets of the form printout, in the order they are opened.
constexpr std::array<int, 11> kFormSpec{section::S1_2,   section::S1_4,   section::S2_4_1, section::S2_4_2,
                                        section::S2_4_3, section::S2_4_4, section::S2_4_5, section::S2_5_1,
                                        section::S2_5_2, section::S2_5_3, section::S5_5};

// Each numbered barcode carries the same digest: with `barcodes` = 3, Barcode1 to Barcode3 are set
// to one MD5 text. BarCode_ID differs and identifies the form and organisation. Q_Titul is run
// twice, for the dataset here and for the variables in addTitleVariables(); the inner block ends
// the first query before the second starts.
void addCommon(db::Connection& c, report::ReportInput& in, qint64 org, int form, int barcodes) {
    in.variables.set(QStringLiteral("Report_Type"), QString());
    {
        db::Query t = c.savedQuery(QStringLiteral("Q_Titul"), {org});
        report::Dataset titul = report::readDataset(QStringLiteral("frDS_Titul"), t);
        in.datasets.append(std::move(titul));
    }
    addTitleVariables(c, org, in.variables);
    const QString digest = exchange::MD5(exchange::GetHash(c, org, 0, form));
    for (int i = 1; i <= barcodes; ++i) in.barcodes.set(QStringLiteral("Barcode%1").arg(i), digest);
    in.barcodes.set(QStringLiteral("BarCode_ID"), barcodeIdText(form, org));
}

void addSpec(db::Connection& c, report::ReportInput& in, qint64 org, int form, int i) {
    db::Query q = c.savedQuery(QStringLiteral("Q_R%1_SPEC").arg(i), {org, form, 1});
    in.datasets.append(report::readDataset(QStringLiteral("frDS_R%1").arg(i), q));
}

void addReport(db::Connection& c, report::ReportInput& in, const QString& query, qint64 org, int form) {
    db::Query q = c.savedQuery(query, {org, form});
    in.datasets.append(report::readDataset(QStringLiteral("frDS_R"), q));
}

}  // namespace


// BETWEEN includes both ends, so stopping at FirstDop - 1 keeps this range from overlapping
// dopSections(), which starts at FirstDop.
std::vector<SectionLayout> formSections(db::Connection& c, int form) {
    return layoutOf(c, form, section::S1_1, section::FirstDop - 1);
}
std::vector<SectionLayout> dopSections(db::Connection& c, int form) {
    return layoutOf(c, form, section::FirstDop, section::Count);
}

QString cellVariableName(int section, int row, int column) {
    return QStringLiteral("R%1_S%2_C%3").arg(section).arg(row).arg(column);
}

// Only positive numbers are printed as such. Null, zero, negative values and text that is not a
// number all become "0", so -5 prints as "0".
QString cellText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("0");
    bool ok = false;
    const double x = value.toDouble(&ok);
    return ok && x > 0 ? num::numberText(x) : QStringLiteral("0");
}

// Pads the organisation to ten digits with zeros: form 3 and organisation 42 give "3-0000000042".
// A longer number is not cut.
QString barcodeIdText(int form, qint64 organisation) {
    return QStringLiteral("%1-%2").arg(form).arg(organisation, 10, 10, QLatin1Char('0'));
}

void addCellVariables(db::Connection& c, const QString& reportQuery, qint64 organisation, int form,
                      std::span<const SectionLayout> layout, report::Variables& out) {
    db::Query q = c.savedQuery(reportQuery, {organisation, form});
    const int sectionCol = q.columnIndex(QStringLiteral("RAZDEL_ID"));
    const int rowCol = q.columnIndex(QStringLiteral("STRK"));
    if (sectionCol < 0 || rowCol < 0)
        throw db::Error(QStringLiteral("%1: нет поля RAZDEL_ID или STRK").arg(reportQuery));
    int lastColumn = 3;
    for (const SectionLayout& s : layout) lastColumn = std::max(lastColumn, s.lastColumn);
    // Indexed by the column number itself, so slots 0 to 2 stay unused. Every GR column up to the
    // widest section must exist in the query; a missing one throws before any record is read or
    // variable set.
    std::vector<int> grCol(lastColumn + 1, -1);
    for (int k = 3; k <= lastColumn; ++k) {
        grCol[k] = q.columnIndex(QStringLiteral("GR%1").arg(k));
        if (grCol[k] < 0) throw db::Error(QStringLiteral("%1: нет поля GR%2").arg(reportQuery).arg(k));
    }
    // The first record of each section and row, as the filter would find it.
    QHash<QPair<qint64, qint64>, QVariantList> first;
    while (q.next()) {
        const QPair<qint64, qint64> key{q.integerValue(sectionCol), q.integerValue(rowCol)};
        // Later records with the same section and row are ignored.
        if (first.contains(key)) continue;
        QVariantList values(lastColumn + 1);
        for (int k = 3; k <= lastColumn; ++k) values[k] = q.value(grCol[k]);
        first.insert(key, std::move(values));
    }
    q.reset();
    // The layout, not the query, decides which variables exist. A section with 2 rows and last
    // column 4 gets four of them, C3 and C4 for rows 1 and 2, and a row without a record is filled
    // with "0". Records outside the layout are dropped, and a section whose last column is below 3
    // gets none.
    for (const SectionLayout& s : layout)
        for (int j = 1; j <= s.rows; ++j) {
            const auto it = first.constFind({s.section, j});
            for (int k = 3; k <= s.lastColumn; ++k)
                out.set(cellVariableName(s.section, j, k),
                        it == first.constEnd() ? QStringLiteral("0") : cellText(it->at(k)));
        }
}

void addTitleVariables(db::Connection& c, qint64 organisation, report::Variables& out) {
    db::Query t = c.savedQuery(QStringLiteral("Q_Titul"), {organisation});
    const bool row = t.next();
    // Without a row, each column name is still set, to an invalid QVariant.
    for (int i = 0; i < t.columnCount(); ++i) out.set(t.columnName(i), row ? t.value(i) : QVariant());
    t.reset();
}

report::ReportInput formInput(db::Connection& c, qint64 organisation, int form) {
    report::ReportInput in;
    addReport(c, in, QStringLiteral("Q_Report"), organisation, form);
    for (int i : kFormSpec) addSpec(c, in, organisation, form, i);
    addCellVariables(c, QStringLiteral("Q_Report"), organisation, form, formSections(c, form), in.variables);
    addCommon(c, in, organisation, form, FormBarcodes);
    return in;
}

report::ReportInput dopInput(db::Connection& c, qint64 organisation, int form) {
    report::ReportInput in;
    addReport(c, in, QStringLiteral("Q_Report_Dop"), organisation, form);
    addSpec(c, in, organisation, form, section::S7_4_DOP);
    addCellVariables(c, QStringLiteral("Q_Report_DOP"), organisation, form, dopSections(c, form), in.variables);
    addCommon(c, in, organisation, form, DopBarcodes);
    return in;
}

}  // namespace trelon::printouts
