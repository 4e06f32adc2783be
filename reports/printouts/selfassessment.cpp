/*
 * Works out one organisation's self-assessment indicators in two stages: SQL first reduces its
 * stored figures to named base sums, then plain arithmetic turns those sums into ratios and
 * percentages. readSelfData runs the SQL and fills a SelfData, and selfRows reads only that struct
 * and the salary passed in, so it needs no connection. The two stages are tied together by the sum
 * names, which must be spelled the same in the SQL tables and in the formulas. selfInput drives
 * the run: territory text to salary, salary and sums to rows, rows and salary to the report input.
 */
#include "reports/printouts/selfassessment.h"

#include "platform/db.h"
#include "platform/form.h"
#include "platform/numbers.h"

#include <array>
#include <utility>

namespace trelon::printouts {

namespace {

struct TerSalary {
    int ter;
    double salary;
};

// Searched from the front, so the order of entries is free. The size is part of the type: an entry
// added without raising 83 does not compile, and one removed without lowering it leaves a {0, 0}
// element at the end. Codes may have gaps; 10203 is not listed, so its salary comes out as 0.
constexpr std::array<TerSalary, 83> kSalary{{
    {10101, 33121.6}, {10102, 26745.4}, {10103, 29249.8}, {10104, 39738.5}, {10105, 42914.4}, {10106, 66565.6},
    {10201, 40660.2}, {10202, 32105},   {10204, 25220.2}, {10205, 20879.3},
    {10301, 61240.6}, {10302, 39032.1}, {10303, 20732.4}, {10304, 22387.7}, {10305, 20552.8}, {10306, 24699.5},
    {10307, 27979.8}, {10308, 20855.3}, {10309, 20803},   {10310, 23792.6}, {10311, 21972},   {10312, 25747.1},
    {10313, 25139.3},
    {10401, 25941.2}, {10402, 20925.6}, {10403, 20414.6}, {10404, 20150.3}, {10405, 20862},
    {10501, 23994.1}, {10502, 24127.1}, {10503, 23094.5}, {10504, 23480.6}, {10505, 20752.3},
    {10601, 24468.7}, {10602, 23929},   {10603, 25930.1}, {10604, 22411.2}, {10605, 22019.5}, {10606, 21081},
    {10607, 19386.6}, {10608, 28352.2},
    {10701, 25950.9}, {10702, 22642.7}, {10703, 23620.9}, {10704, 19359.2}, {10705, 19757.5}, {10706, 20269},
    {10708, 21895.1}, {10709, 21348.1}, {10710, 19812},   {10711, 20917.8},
    {10801, 21119.9}, {10802, 23518.5}, {10803, 27197.5}, {10804, 29743.6}, {10805, 27982.7}, {10806, 24710.9},
    {10807, 23680.6},
    {10901, 19451.7}, {10902, 26732.3}, {10903, 27267.1}, {10904, 26313.3}, {10905, 32502.5}, {10906, 34221.2},
    {10907, 22305.1}, {10908, 57899.1}, {10909, 74410},
    {11001, 34223.9}, {11002, 31371},   {11003, 29156.7}, {11004, 27820.3}, {11005, 27760.2}, {11006, 28893.5},
    {11101, 32441.5}, {11102, 36242.8}, {11103, 32250.6}, {11104, 53040.2}, {11105, 61626.7}, {11106, 54575.3},
    {11107, 50715.5}, {11108, 76296.3}, {11109, 29282.1},
    {11200, 26952},
}};

// Staff weighted by the share of a post: factors on GR4..GR15 (A) or GR3..GR14 (B).
#define WEIGHT_A                                                                                           \
    "(0.1 * GR4 + 0.2 * GR5 + 0.25 * GR6 + 0.3 * GR7 + 0.4 * GR8 + 0.5 * GR9 + 0.6 * GR10 + 0.7 * GR11 " \
    "+ 0.75 * GR12 + 0.8 * GR13 + 0.9 * GR14 + GR15)"
// The same twelve factors as WEIGHT_A, applied one column further left. With GR3 = 2, GR14 = 3 and
// zeros between, a row gives 0.1 * 2 + 3 = 3.2. One NULL among the twelve columns makes the whole
// expression NULL, so that row adds nothing.
#define WEIGHT_B                                                                                          \
    "(0.1 * GR3 + 0.2 * GR4 + 0.25 * GR5 + 0.3 * GR6 + 0.4 * GR7 + 0.5 * GR8 + 0.6 * GR9 + 0.7 * GR10 " \
    "+ 0.75 * GR11 + 0.8 * GR12 + 0.9 * GR13 + GR14)"
// Appended directly to a condition by literal concatenation, hence the leading blank. AND binds
// tighter than OR, so a condition containing OR needs its own outer parentheses before this is
// added, as "НПР_г" has.
#define FIX0 " AND DIC_VAL = 0 AND ID_VO = 0"
// Refers to T_DATA through the alias d, so it works only inside a statement that declares that
// alias, as sumsSql does.
#define NOT_CLOSED " AND NOT EXISTS (SELECT 1 FROM T_DIC_SPEC_CLOSED c WHERE c.ID_Dic = d.DIC_VAL)"
// Shared by the sums "S*" and "V*" and their variants, which are the denominators of the 3.1 to
// 3.4 percentages.
#define SPEC_ROWS "ID_SECTION IN (9, 11) AND ID_ROW BETWEEN 1 AND 3 AND DIC_VAL <> 0" NOT_CLOSED
// Ten codes that decide between two groups of sums: STATES_31 leaves them out and STATES_32 takes
// only them, so no row counts in both. Adding a code here moves its rows from 3-1 and 3-3 to 3-2
// and 3-4. Code 8643 is excluded from the first without being in the second, so its rows 2 and 5
// count in neither.
#define L1 "8031, 8051, 8112, 8398, 8417, 8498, 8762, 8795, 8860, 8804"
// The outer parentheses around the OR keep a suffix such as " AND ID_VO = 1" applying to both
// alternatives, not just to the last one.
#define STATES_31 \
    "ID_SECTION = 12 AND ((DIC_VAL = 0 AND ID_ROW IN (3, 4, 6, 7)) OR (DIC_VAL <> 0 AND ID_ROW IN (2, 5) AND DIC_VAL NOT IN (" L1 ", 8643)))"
#define STATES_32 "ID_SECTION = 12 AND DIC_VAL IN (" L1 ") AND ID_ROW IN (2, 5)"
// The argument is a string literal that brings its own parentheses, for example "(1, 4, 7)",
// because it becomes the list after IN.
#define S32(rows) "ID_SECTION = 32 AND ID_ROW IN " rows FIX0

// One base sum: the rows it takes and the value it adds up.
struct SumDef {
    // Key of the sum in the hash that readSums returns. It has to be unique within its table,
    // since a later insert under the same name replaces the earlier value.
    const char* name;
    // Placed after CASE WHEN, not in the statement's WHERE, so sums with different or overlapping
    // conditions share one query.
    const char* where;
    // May be any SQL expression over the row. A NULL result drops the row from the sum: "S" has no
    // ELSE, so a level other than 1, 3 or 5 adds nothing.
    const char* value;
};

// Names ending in _1 and _2 are mostly numerator and denominator of one ratio. For "1-4", rows
// with GR17 = 10 and GR29 = 60, and GR17 = 30 and GR29 = 80, add up to 3000 and 40, which selfRows
// divides into a weighted mean of 75. In "5-3" the factor 1.0 forces real division, as SQLite
// would cut 3 / 4 to 0. The weighted staff sums switch from WEIGHT_A to WEIGHT_B by row number, so
// the row list and the limit in the CASE must be changed together.
constexpr SumDef kSums[] = {
    {"1-1", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0", "GR12"},
    {"1-1-1", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0 AND ID_VO = 1", "GR12"},
    {"1-1-2", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0 AND ID_VO = 3", "GR12"},
    {"1-1-3", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0 AND ID_VO = 5", "GR12"},
    {"1-2", "ID_SECTION = 15 AND ID_ROW = 1" FIX0, "GR8"},
    {"1-2-1", "ID_SECTION = 15 AND ID_ROW = 1" FIX0, "GR10"},
    {"1-2-2a", "ID_SECTION = 15 AND ID_ROW = 1" FIX0, "GR8 - GR10"},
    {"1-2-3", "ID_SECTION = 5 AND ID_ROW = 3" FIX0, "GR7"},
    {"1-3", "ID_SECTION = 5 AND ID_ROW BETWEEN 16 AND 21" FIX0, "GR7"},
    {"1-3-1", "ID_SECTION = 5 AND ID_ROW IN (16, 19)" FIX0, "GR7"},
    {"1-3-2", "ID_SECTION = 5 AND ID_ROW IN (17, 20)" FIX0, "GR7"},
    {"1-3-3", "ID_SECTION = 5 AND ID_ROW IN (18, 21)" FIX0, "GR7"},
    {"1-4_1", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1", "GR29 * GR17"},
    {"1-4_2", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1", "GR17"},
    {"1-5_1", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1", "GR34 * GR19"},
    {"1-5_2", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1", "GR19"},
    {"1-6_1", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1",
     "GR27 * (GR16 - GR17) + GR28 * (GR18 - GR19) + 100 * GR20"},
    {"1-6_2", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL <> 0 AND ID_VO = 1", "GR16 - GR17 + GR18 - GR19 + GR20"},
    {"1-7", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL = 0 AND ID_VO = 1", "GR21"},
    {"1-8", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL = 0 AND ID_VO = 1", "GR22"},
    {"1-9", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL = 0 AND ID_VO = 1", "GR10"},
    {"1-9_2", "ID_SECTION = 8 AND ID_ROW IN (1, 2) AND DIC_VAL = 0 AND ID_VO = 1", "GR5"},
    {"1-10", "ID_SECTION IN (9, 11) AND ID_ROW = 3 AND DIC_VAL = 0", "GR12"},
    {"1-11_1", "ID_SECTION = 8 AND ID_ROW = 3 AND DIC_VAL = 0 AND ID_VO = 1", "GR5 - GR12"},
    {"1-11_2", "ID_SECTION = 8 AND ID_ROW = 3 AND DIC_VAL = 0 AND ID_VO = 1", "GR5"},
    {"2-1", "ID_SECTION = 23 AND ID_ROW = 20" FIX0, "GR3"},
    {"2-2", "ID_SECTION = 23 AND ID_ROW = 21" FIX0, "GR3"},
    {"2-3", "ID_SECTION = 23 AND ID_ROW = 23" FIX0, "GR3"},
    {"2-4", "ID_SECTION = 23 AND ID_ROW = 2" FIX0, "GR3"},
    {"2-5", "ID_SECTION = 23 AND ID_ROW = 3" FIX0, "GR3"},
    {"2-6", "ID_SECTION = 23 AND ID_ROW = 4" FIX0, "GR3"},
    {"НИОКР", "ID_SECTION = 20 AND ID_ROW = 2" FIX0, "GR3"},
    {"2-10_1", "ID_SECTION = 20 AND ID_ROW = 2" FIX0, "GR4"},
    {"2-10_2", "ID_SECTION = 20 AND ID_ROW = 2" FIX0, "GR3"},
    {"2-11", "ID_SECTION = 22 AND ID_ROW BETWEEN 11 AND 17" FIX0, "GR3"},
    {"2-12", "ID_SECTION = 25 AND ID_ROW = 6" FIX0, "GR3"},
    {"6-1_01_3", "ID_SECTION = 39 AND ID_ROW = 1" FIX0, "GR3"},
    {"6-1_01_5", "ID_SECTION = 39 AND ID_ROW = 1" FIX0, "GR5"},
    {"6-1_01_7", "ID_SECTION = 39 AND ID_ROW = 1" FIX0, "GR7"},
    {"6-1_08_3", "ID_SECTION = 39 AND ID_ROW = 8" FIX0, "GR3"},
    {"3-10", "ID_SECTION = 39 AND ID_ROW = 12" FIX0, "GR5"},
    {"3-11", "ID_SECTION = 39 AND ID_ROW = 12" FIX0, "GR4"},
    {"2-14-1", "ID_SECTION = 31 AND ID_ROW BETWEEN 2 AND 4" FIX0, "GR3 + GR4"},
    {"2-14_2", "ID_SECTION = 31 AND ID_ROW = 1" FIX0, "GR3 + GR4"},
    {"НПР", S32("(1, 4, 7, 10, 13, 16)"), "CASE WHEN ID_ROW <= 10 THEN " WEIGHT_A " ELSE " WEIGHT_B " END"},
    {"2-15-1", S32("(3, 6, 9, 12, 15, 18)"), "CASE WHEN ID_ROW <= 12 THEN " WEIGHT_A " ELSE " WEIGHT_B " END"},
    {"2-16-1", S32("(2, 5, 8, 11, 14, 17)"), "CASE WHEN ID_ROW <= 11 THEN " WEIGHT_A " ELSE " WEIGHT_B " END"},
    {"2-18", "ID_SECTION = 23 AND ID_ROW = 26" FIX0, "GR3"},
    {"2-19", "ID_SECTION = 23 AND ID_ROW = 17" FIX0, "GR3"},
    {"3-1", STATES_31, "GR7"},
    {"3-1-1", STATES_31 " AND ID_VO = 1", "GR7"},
    {"3-1-2", STATES_31 " AND ID_VO = 3", "GR7"},
    {"3-1-3", STATES_31 " AND ID_VO = 5", "GR7"},
    {"3-2", STATES_32, "GR7"},
    {"3-2-1", STATES_32 " AND ID_VO = 1", "GR7"},
    {"3-2-2", STATES_32 " AND ID_VO = 3", "GR7"},
    {"3-2-3", STATES_32 " AND ID_VO = 5", "GR7"},
    {"3-3", STATES_31, "GR10"},
    {"3-4", STATES_32, "GR10"},
    {"3-5", "ID_SECTION = 13 AND ID_ROW = 4" FIX0, "GR4 + GR5"},
    {"3-6", "ID_SECTION = 13 AND ID_ROW = 4" FIX0, "GR10 + GR11"},
    {"3-7", "ID_SECTION = 28 AND ID_ROW IN (1, 3, 5, 7)" FIX0, "GR3 + GR5"},
    {"НПР_г", "((ID_SECTION = 26 AND ID_ROW IN (3, 10)) OR (ID_SECTION = 27 AND ID_ROW IN (2, 9)))" FIX0, "GR3"},
    {"3-8", "ID_SECTION = 15 AND ID_ROW = 4" FIX0, "GR8"},
    {"3-9", "ID_SECTION = 15 AND ID_ROW = 3" FIX0, "GR8"},
    {"p431", "ID_SECTION = 40 AND ID_ROW IN (3, 4)" FIX0, "GR3 + GR4"},
    {"p432", "ID_SECTION = 40 AND ID_ROW IN (3, 4)" FIX0, "GR5 + GR6"},
    {"5-1", "ID_SECTION = 33 AND ID_ROW = 2" FIX0, "GR3"},
    {"5-1-1", "ID_SECTION = 33 AND ID_ROW = 2" FIX0, "GR9"},
    {"5-1-2", "ID_SECTION = 33 AND ID_ROW = 2" FIX0, "GR10"},
    {"5-1-3", "ID_SECTION = 33 AND ID_ROW = 2" FIX0, "GR11 + GR12"},
    {"5-6_1", "ID_SECTION = 33 AND ID_ROW = 14" FIX0, "GR3"},
    {"5-6_2", "ID_SECTION = 33 AND ID_ROW = 13" FIX0, "GR3"},
    {"5-2", "ID_SECTION = 34 AND ID_ROW = 1" FIX0, "GR3"},
    {"5-3", "ID_SECTION = 38 AND ID_ROW = 3" FIX0, "CASE WHEN GR3 = 0 THEN 0 ELSE GR4 * 1.0 / GR3 END"},
    {"5-4", "ID_SECTION = 36 AND ID_ROW = 8" FIX0, "GR5"},
    {"S", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0",
     "CASE ID_VO WHEN 1 THEN GR12 WHEN 3 THEN 0.25 * GR12 WHEN 5 THEN 0.1 * GR12 END"},
    {"S*", SPEC_ROWS, "GR12"},
    {"S1*", SPEC_ROWS " AND ID_VO = 1", "GR12"},
    {"S3*", SPEC_ROWS " AND ID_VO = 3", "GR12"},
    {"S5*", SPEC_ROWS " AND ID_VO = 5", "GR12"},
    {"V*", SPEC_ROWS, "CASE ID_SECTION WHEN 9 THEN GR19 ELSE GR16 END"},
};

// Per-branch sums over each branch's own rows.
constexpr SumDef kBranchSums[] = {
    {"1-1f", "ID_SECTION IN (9, 11) AND ID_ROW = 4 AND DIC_VAL = 0", "GR12"},
    {"2-17-1f", "ID_SECTION = 32 AND ID_ROW IN (2, 3, 8, 9) AND DIC_VAL = 0", WEIGHT_A},
    {"2-17-2f", "ID_SECTION = 32 AND ID_ROW IN (1, 7) AND DIC_VAL = 0", WEIGHT_A},
};

// TOTAL gives a real 0.0 over no rows and leaves rows with a missing value out.
template <std::size_t N>
QString sumsSql(const SumDef (&defs)[N]) {
    // Builds one SELECT with a column per definition, in table order; readSums relies on column i
    // belonging to defs[i].
    QString sql = QStringLiteral("SELECT ");
    // The three-argument arg() fills all markers in one pass, so the inserted SQL is not itself
    // searched for markers.
    for (std::size_t i = 0; i < N; ++i)
        sql += QStringLiteral("%1TOTAL(CASE WHEN %2 THEN %3 END)")
                   .arg(i ? QStringLiteral(", ") : QString(), QString::fromUtf8(defs[i].where),
                        QString::fromUtf8(defs[i].value));
    // An aggregate without GROUP BY returns exactly one row even when the organisation has no
    // data, and every sum is then 0.0.
    return sql + QStringLiteral(" FROM T_DATA d WHERE ID = ?1 AND ID_FORM = :ID_FORM");
}

// Runs the sums for a single organisation ID and keys them by name. The array size is deduced, so
// a definition added to the table is selected and read without further changes here.
template <std::size_t N>
QHash<QString, double> readSums(db::Connection& c, const SumDef (&defs)[N], qint64 org) {
    // This local q hides the division helper q() for the rest of the function.
    db::Query q = formQuery(c, sumsSql(defs), {org});
    QHash<QString, double> out;
    if (q.next())
        for (std::size_t i = 0; i < N; ++i) out.insert(QString::fromUtf8(defs[i].name), q.doubleValue(int(i)));
    q.reset();
    return out;
}

// Returns two counts: the distinct UGSN_1061 codes among the specialities with a non-zero GR12,
// and how many of those have a section 37 row with GR4 of at least 20. DISTINCT counts a code once
// however many specialities share it, and EXISTS counts it once however many rows qualify. Both
// codes are cast to text because a number and a text holding the same digits could otherwise
// compare as unequal.
const char* const kGroupsSql =
    "SELECT COUNT(*), TOTAL(CASE WHEN EXISTS (SELECT 1 FROM T_DATA d2 JOIN T_DIC_UGS u ON u.ID_DIC = d2.DIC_VAL "
    "WHERE d2.ID = ?1 AND d2.ID_FORM = :ID_FORM AND d2.ID_SECTION = 37 AND d2.DIC_VAL <> 0 "
    "AND CAST(u.KOD AS TEXT) = CAST(g.UGSN AS TEXT) AND d2.GR4 >= 20) THEN 1 ELSE 0 END) "
    "FROM (SELECT DISTINCT s.UGSN_1061 AS UGSN FROM T_DATA d JOIN T_DIC_SPEC s ON s.ID_DIC = d.DIC_VAL "
    "WHERE d.ID = ?1 AND d.ID_FORM = :ID_FORM AND d.ID_SECTION IN (9, 11) AND d.ID_ROW BETWEEN 1 AND 3 "
    "AND d.DIC_VAL <> 0 AND d.GR12 <> 0 AND s.Kod_Classifier = 3 AND s.UGSN_1061 IS NOT NULL) g";

// A zero denominator gives 0 instead of infinity or NaN, so an indicator without data prints as 0
// and looks the same as a true zero.
double q(double a, double b) { return b == 0 ? 0 : a / b; }
// Applied last, after any multiplication by 100: 1 of 3 becomes 33.33, whereas rounding the
// quotient first would leave 33.
double r(double x) { return num::roundEven(x, 2); }

}  // namespace

// The table's int is widened for the comparison, so an oversized code cannot wrap round and match
// an entry.
double regionalSalary(qint64 territory) {
    for (const TerSalary& t : kSalary)
        if (t.ter == territory) return t.salary;
    return 0;
}

// Blanks around the number are accepted; the error message quotes the text as it was passed in,
// blanks included.
qint64 territoryNumber(const QString& ter) {
    const auto n = num::parseInteger(ter.trimmed());
    if (!n) throw TextError(QStringLiteral("'%1' не является допустимым целым числом").arg(ter));
    return *n;
}

// Collects raw figures only and leaves every ratio to selfRows. The organisation's sums do not
// include its branches, which are read one by one under their own IDs.
SelfData readSelfData(db::Connection& c, qint64 organisation) {
    SelfData d;
    {
        // An institution that is its own parent is a head organisation. The LEFT JOIN keeps the
        // name and the other fields when the territory has no region entry. If the institution
        // itself is not found, head stays false and the texts stay empty.
        db::Query h = c.prepare(QStringLiteral(
            "SELECT i.ID = i.PARENT_ID, i.NAME, r.Name, i.POST, i.Vedomst FROM T_INSTITUTION i "
            "LEFT JOIN T_REGION r ON r.TER = i.TER WHERE i.ID = ?1"));
        h.bind(1, organisation);
        if (h.next()) {
            d.head = h.integerValue(0) != 0;
            d.name = h.value(1).toString();
            d.region = h.value(2).toString();
            d.post = h.value(3).toString();
            d.vedomst = h.value(4).toString();
        }
        h.reset();
    }
    d.sums = readSums(c, kSums, organisation);
    {
        db::Query g = formQuery(c, QString::fromUtf8(kGroupsSql), {organisation});
        if (g.next()) {
            d.groups = g.doubleValue(0);
            d.coveredGroups = g.doubleValue(1);
        }
        g.reset();
    }
    // A head organisation is its own parent, so ID <> ?1 keeps it out of its own list of branches.
    // ORDER BY fixes the order of the report rows.
    db::Query b = c.prepare(QStringLiteral(
        "SELECT ID, NAME FROM T_INSTITUTION WHERE PARENT_ID = ?1 AND ID <> ?1 ORDER BY ID"));
    b.bind(1, organisation);
    // One further query runs for each branch.
    for (const QVariantList& row : b.all()) {
        const QHash<QString, double> s = readSums(c, kBranchSums, row.at(0).toLongLong());
        // The values are matched to SelfBranch by position, so they must follow the order of its
        // fields.
        d.branches.append({row.at(1).toString(), s.value(QStringLiteral("1-1f")), s.value(QStringLiteral("2-17-1f")),
                           s.value(QStringLiteral("2-17-2f"))});
    }
    return d;
}

// Computes the shared indicators once in f, then repeats them on every row; only the branch
// columns differ between rows. For p4_4, sums p431 = 36 and p432 = 10 give 3.6, then 0.3 after
// dividing by 12, then 30000 after the two multiplications.
report::Dataset selfRows(const SelfData& d, double zpRegion) {
    // Looks a base sum up by name and throws if it is absent, so a misspelled name stops the
    // report instead of passing as 0.
    const auto s = [&](const char* name) {
        const auto it = d.sums.constFind(QString::fromUtf8(name));
        if (it == d.sums.constEnd()) throw TextError(QStringLiteral("Нет суммы %1").arg(QString::fromUtf8(name)));
        return *it;
    };
    const QString dash = QStringLiteral("-");
    // Indicators 2.1 to 2.6 are shown for a head organisation only, so they are text, either the
    // formatted number or "-", while the other values in f are plain numbers.
    const auto headOnly = [&](double x) { return d.head ? QVariant(num::numberText(x)) : QVariant(dash); };

    // Indicators common to every row, in the order of the template's fields.
    QList<std::pair<const char*, QVariant>> f = {
        {"p1_1", s("1-1")}, {"p1_1_1", s("1-1-1")}, {"p1_1_2", s("1-1-2")}, {"p1_1_3", s("1-1-3")},
        {"p1_2", s("1-2")}, {"p1_2_1", s("1-2-1")}, {"p1_2_2", s("1-2-2a") - s("1-2-3")}, {"p1_2_3", s("1-2-3")},
        {"p1_3", s("1-3")}, {"p1_3_1", s("1-3-1")}, {"p1_3_2", s("1-3-2")}, {"p1_3_3", s("1-3-3")},
        {"p1_4", r(q(s("1-4_1"), s("1-4_2")))}, {"p1_5", r(q(s("1-5_1"), s("1-5_2")))},
        {"p1_6", r(q(s("1-6_1"), s("1-6_2")))},
        {"p1_7", s("1-7")}, {"p1_8", s("1-8")},
        {"p1_9a", s("1-9")}, {"p1_9b", r(q(s("1-9"), s("1-9_2")) * 100)},
        {"p1_10", r(q(s("1-10"), s("1-1")) * 100)},
        {"p1_11a", s("1-11_1")}, {"p1_11b", r(q(s("1-11_1"), s("1-11_2")) * 100)},
        {"p2_1", headOnly(r(q(s("2-1"), s("НПР")) * 100))}, {"p2_2", headOnly(r(q(s("2-2"), s("НПР")) * 100))},
        {"p2_3", headOnly(r(q(s("2-3"), s("НПР")) * 100))}, {"p2_4", headOnly(r(q(s("2-4"), s("НПР")) * 100))},
        {"p2_5", headOnly(r(q(s("2-5"), s("НПР")) * 100))}, {"p2_6", headOnly(r(q(s("2-6"), s("НПР")) * 100))},
        {"p2_7", s("НИОКР")}, {"p2_8", r(q(s("НИОКР"), s("НПР")))},
        {"p2_9", r(q(s("6-1_01_5"), s("6-1_01_3")) * 100)}, {"p2_10", r(q(s("2-10_1"), s("2-10_2")) * 100)},
        {"p2_11", r(q(s("2-11"), s("НПР")))}, {"p2_12", s("2-12")},
        {"p2_13", r(q(s("6-1_01_7"), s("6-1_01_3")) * 100)},
        {"p2_14a", s("2-14-1")}, {"p2_14b", r(q(s("2-14-1"), s("2-14_2")) * 100)},
        {"p2_15a", s("2-15-1")}, {"p2_15b", r(q(s("2-15-1"), s("НПР")) * 100)},
        {"p2_16a", s("2-16-1")}, {"p2_16b", r(q(s("2-16-1"), s("НПР")) * 100)},
        {"p2_18", s("2-18")}, {"p2_19", r(q(s("2-19"), s("НПР")) * 100)},
        {"p3_1a", s("3-1")}, {"p3_1b", r(q(s("3-1"), s("S*")) * 100)},
        {"p3_1_1a", s("3-1-1")}, {"p3_1_1b", r(q(s("3-1-1"), s("S1*")) * 100)},
        {"p3_1_2a", s("3-1-2")}, {"p3_1_2b", r(q(s("3-1-2"), s("S3*")) * 100)},
        {"p3_1_3a", s("3-1-3")}, {"p3_1_3b", r(q(s("3-1-3"), s("S5*")) * 100)},
        {"p3_2a", s("3-2")}, {"p3_2b", r(q(s("3-2"), s("S*")) * 100)},
        {"p3_2_1a", s("3-2-1")}, {"p3_2_1b", r(q(s("3-2-1"), s("S1*")) * 100)},
        {"p3_2_2a", s("3-2-2")}, {"p3_2_2b", r(q(s("3-2-2"), s("S3*")) * 100)},
        {"p3_2_3a", s("3-2-3")}, {"p3_2_3b", r(q(s("3-2-3"), s("S5*")) * 100)},
        {"p3_3a", s("3-3")}, {"p3_3b", r(q(s("3-3"), s("V*")) * 100)},
        {"p3_4a", s("3-4")}, {"p3_4b", r(q(s("3-4"), s("V*")) * 100)},
        {"p3_5a", s("3-5")}, {"p3_5b", r(q(s("3-5"), s("1-1-1")) * 100)},
        {"p3_6a", s("3-6")},
        {"p3_7a", s("3-7")}, {"p3_7b", r(q(s("3-7"), s("НПР_г")) * 100)},
        {"p3_8a", s("3-8")}, {"p3_8b", r(q(s("3-8"), s("1-2")) * 100)},
        {"p3_9a", s("3-9")}, {"p3_9b", r(q(s("3-9"), s("1-2")) * 100)},
        {"p3_10", s("3-10")}, {"p3_11", s("3-11")},
        {"p4_1", s("6-1_01_3")}, {"p4_2", r(q(s("6-1_01_3"), s("НПР")))}, {"p4_3", r(q(s("6-1_08_3"), s("НПР")))},
        {"p4_4", r(q(s("p431"), s("p432")) / 12 * 100 * 1000)},
        {"p5_1", r(q(s("5-1"), s("S")))}, {"p5_1_1", r(q(s("5-1-1"), s("S")))},
        {"p5_1_2", r(q(s("5-1-2"), s("S")))}, {"p5_1_3", r(q(s("5-1-3"), s("S")))},
        {"p5_2", r(q(s("5-2"), s("S")))}, {"p5_3", r(s("5-3") * 100)}, {"p5_4", r(q(s("5-4"), s("S")))},
        {"p5_5", r(q(d.coveredGroups, d.groups) * 100)},
        {"p5_6a", s("5-6_1")}, {"p5_6b", r(q(s("5-6_1"), s("5-6_2")) * 100)},
    };
    // Taken from the finished list, so p_zarplata is based on the same rounded value that the
    // report prints. The search goes by field name: if the field were renamed, p4_4 would stay 0.
    double p4_4 = 0;
    for (const auto& [name, value] : f)
        if (qstrcmp(name, "p4_4") == 0) p4_4 = value.toDouble();
    // A zero salary means the territory has no entry, so a dash replaces the division. Otherwise
    // the ratio is kept to whole percents: 30000 against 26952 is 111.3 percent, rounded to 111
    // and stored as 1.11.
    const QVariant zarplata = zpRegion == 0 ? QVariant(dash) : QVariant(num::roundEven(p4_4 / zpRegion * 100, 0) / 100);

    report::Dataset out;
    out.name = SelfDataset;
    // These eleven columns must stay in the same order as the values at the start of the row in
    // addRow, because rows hold values by position only.
    out.columns << QStringLiteral("pzk") << QStringLiteral("Name") << QStringLiteral("Region") << QStringLiteral("POST")
                << QStringLiteral("Vedomst") << QStringLiteral("fil_name") << QStringLiteral("p1_12")
                << QStringLiteral("p2_17a") << QStringLiteral("p2_17b") << QStringLiteral("p_zarplata")
                << QStringLiteral("p_fil");
    // Names and, in addRow, values come from the same list, so a new indicator needs adding only
    // there.
    for (const auto& [name, value] : f) out.columns << QString::fromUtf8(name);

    const auto addRow = [&](const QVariant& fil, const QVariant& p1_12, const QVariant& a, const QVariant& b) {
        QVariantList row{d.head ? 1 : 0, d.name, d.region, d.post, d.vedomst, fil, p1_12, a, b, zarplata,
                         d.head ? QStringLiteral(" ") : dash};
        for (const auto& [name, value] : f) row << value;
        out.rows.append(std::move(row));
    };
    // Without branches the loop below adds nothing, so this row is what carries the organisation's
    // own indicators into the report.
    if (d.branches.isEmpty()) addRow(dash, dash, dash, dash);
    // Each branch's percentage uses its own two weighted sums: 3 against 8 gives 37.5, and a
    // branch with no staff in the denominator gives 0.
    for (const SelfBranch& b : d.branches)
        addRow(b.name, num::numberText(b.f1_1), num::numberText(b.f2_17_1),
               num::numberText(r(q(b.f2_17_1, b.f2_17_2) * 100)));
    return out;
}

// The territory is parsed first, so bad text throws before any query runs.
report::ReportInput selfInput(db::Connection& c, qint64 organisation, const QString& ter) {
    const double zp = regionalSalary(territoryNumber(ter));
    report::ReportInput in;
    // Set to 0 for an unlisted territory, while p_zarplata shows a dash in that case.
    in.variables.set(QStringLiteral("ZP_REGION"), zp);
    in.datasets.append(selfRows(readSelfData(c, organisation), zp));
    return in;
}

}  // namespace trelon::printouts
