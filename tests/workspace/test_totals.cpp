// Fixed rows made sure to exist and the total rows of the classifier sections.
#include "workspace/core/fixedrows.h"
#include "tests/support/programfolder.h"
#include "workspace/core/totals.h"
#include "tests/workspace/wsfixture.h"

using namespace trelon;
using namespace trelon::ws;

namespace {

class TotalsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override { c = wsfix::openDatabase(pf.path()); }
    void breakdown(int section, int vo, int row, int dic, int col, double v, int org = 1000) {
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR%1) "
                               "VALUES (?1, 18, ?2, ?3, ?4, ?5, ?6)")
                    .arg(col),
                {org, vo, section, row, dic, v});
    }
    QVariant total(int section, int vo, int row, int col, int org = 1000) {
        return c->scalar(QStringLiteral("SELECT GR%1 FROM T_DATA WHERE ID = ?1 AND ID_FORM = 18 AND ID_VO = ?2 AND "
                                        "ID_SECTION = ?3 AND ID_ROW = ?4 AND DIC_VAL = 0")
                             .arg(col),
                         {org, vo, section, row});
    }
    int totalRows(int section, int vo) {
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID = 1000 AND ID_VO = ?1 AND ID_SECTION = ?2 "
                                        "AND DIC_VAL = 0"),
                         {vo, section})
            .toInt();
    }
    std::unique_ptr<db::Connection> c;
};

// The expected counts come from the fixture's T_FORM_ROW: 2 rows for section 5, 7 for section 8
// and 1 for section 44, which is kept in T_POV_KVAL. The result is true when rows were added and
// false when none was missing.
TEST_F(TotalsTest, FixedRowsAreAddedOnce) {
    EXPECT_TRUE(ensureFixedRows(*c, 1000, 18, 0, 5));
    EXPECT_EQ(totalRows(5, 0), 2);
    EXPECT_FALSE(ensureFixedRows(*c, 1000, 18, 0, 5));
    EXPECT_EQ(totalRows(5, 0), 2);
    EXPECT_TRUE(ensureFixedRows(*c, 1000, 18, 1, 8));
    EXPECT_EQ(totalRows(8, 1), 7);
    EXPECT_EQ(total(8, 1, 3, 10).toDouble(), 0) << "added rows hold 0, not NULL";
    EXPECT_TRUE(ensureFixedRows(*c, 1000, 18, 0, 44));
    EXPECT_FALSE(ensureFixedRows(*c, 1000, 18, 0, 44));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_POV_KVAL WHERE DIC_VAL = 0")).toInt(), 1);
}

// Only section 8 gets fixed rows first; for sections 9 and 12 recomputeTotals has to create the
// total rows itself. In GR5 of section 8, row 2 gives 3 + 4 = 7 and row 1 gives 10, so row 4
// becomes 17.
TEST_F(TotalsTest, BreakdownRowsOfAFormOfStudyMakeTheTotalsOfTheirGroup) {
    ensureFixedRows(*c, 1000, 18, 1, 8);
    ensureFixedRows(*c, 1000, 18, 3, 8);
    breakdown(8, 1, 2, 101, 5, 3);
    breakdown(8, 1, 2, 102, 5, 4);
    breakdown(8, 1, 1, 103, 5, 10);
    breakdown(8, 1, 3, 104, 32, 2.5);
    breakdown(8, 1, 3, 104, 33, 9);  // beyond the columns of section 8
    breakdown(9, 1, 1, 101, 24, 6);
    breakdown(12, 1, 5, 8031, 12, 2);
    breakdown(8, 3, 2, 101, 5, 100);  // another form of study
    breakdown(8, 1, 2, 101, 5, 50, 1001);  // another organisation
    c->exec(QStringLiteral("UPDATE T_DATA SET GR5 = 77 WHERE ID_VO = 1 AND ID_SECTION = 8 AND ID_ROW = 5 AND DIC_VAL = 0"));
    recomputeTotals(*c, 1000, 18, 1);

    EXPECT_EQ(total(8, 1, 2, 5).toDouble(), 7);
    EXPECT_EQ(total(8, 1, 1, 5).toDouble(), 10);
    EXPECT_EQ(total(8, 1, 4, 5).toDouble(), 17) << "row 4 sums the breakdown rows of rows 1 to 3";
    EXPECT_EQ(total(8, 1, 3, 32).toDouble(), 2.5);
    EXPECT_EQ(total(8, 1, 3, 33).toDouble(), 0) << "unlisted columns take their default";
    EXPECT_EQ(total(8, 1, 5, 5).toDouble(), 77) << "rows 5 to 7 are never touched";
    EXPECT_EQ(total(9, 1, 1, 24).toDouble(), 6);
    EXPECT_EQ(total(9, 1, 4, 24).toDouble(), 6);
    EXPECT_EQ(total(12, 1, 5, 12).toDouble(), 2);
    EXPECT_FALSE(total(12, 1, 4, 12).isValid()) << "section 12 has no sum row";
    EXPECT_EQ(total(8, 3, 2, 5).toDouble(), 0) << "other forms of study are left alone";
    EXPECT_FALSE(total(8, 1, 2, 5, 1001).isValid()) << "other organisations are left alone";

    // Every breakdown row of row 3 gone: total row 3 goes too, row 4 sums rows 1 and 2.
    c->exec(QStringLiteral("DELETE FROM T_DATA WHERE ID_SECTION = 8 AND ID_ROW = 3 AND DIC_VAL <> 0"));
    // Row 4 had its 2.5 in GR32 from row 3 alone, so that column must fall to 0, while GR5 stays
    // at 10 + 7.
    recomputeTotals(*c, 1000, 18, 1);
    EXPECT_FALSE(total(8, 1, 3, 5).isValid());
    EXPECT_EQ(total(8, 1, 4, 32).toDouble(), 0);
    EXPECT_EQ(total(8, 1, 4, 5).toDouble(), 17);
    // Until the totals page is loaded again and the fixed rows come back.
    EXPECT_TRUE(ensureFixedRows(*c, 1000, 18, 1, 8));
    EXPECT_EQ(total(8, 1, 3, 5).toDouble(), 0);
}

TEST_F(TotalsTest, WithoutAFormOfStudyTheScienceSectionsAndProgrammesAreSummed) {
    ensureFixedRows(*c, 1000, 18, 0, 15);
    ensureFixedRows(*c, 1000, 18, 1, 8);
    breakdown(15, 0, 2, 1, 23, 4);
    breakdown(15, 0, 2, 2, 23, 5);
    breakdown(16, 0, 2, 1, 12, 1);
    breakdown(8, 1, 2, 101, 5, 3);
    // Both programmes share ID_ROW 1 and DIC_VAL 1 and differ in KOD. The NULL is written out
    // because an omitted GR9 would store the default 0. The sums are 2 + 3 = 5 for GR4 and 7 for
    // GR9.
    c->exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4, GR9) "
                           "VALUES (1000, 18, 0, 44, 1, 1, 'A', 'Программа А', 2, 7), "
                           "(1000, 18, 0, 44, 1, 1, 'B', 'Программа Б', 3, NULL)"));
    recomputeTotals(*c, 1000, 18, 0);
    EXPECT_EQ(total(15, 0, 1, 23).toDouble(), 9) << "row 1 := the breakdown rows of row 2";
    EXPECT_EQ(total(16, 0, 1, 12).toDouble(), 1);
    EXPECT_FALSE(total(17, 0, 1, 3).isValid()) << "nothing to sum, no row";
    EXPECT_EQ(total(8, 1, 2, 5).toDouble(), 0) << "group A is not touched";
    db::Query q = c->prepare(QStringLiteral(
        "SELECT KOD, NAME, GR4, GR9, typeof(GR4) FROM T_POV_KVAL WHERE DIC_VAL = 0 AND ID_ROW = 1"));
    // One total row stands for both programmes, so its KOD and NAME stay NULL. toInt() converts
    // what it reads, which is why typeof() checks the storage class separately.
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toInt(), 5);
    EXPECT_EQ(q.value(3).toInt(), 7);
    EXPECT_EQ(q.value(4).toString(), "integer");
    EXPECT_FALSE(q.next());
}

TEST_F(TotalsTest, EveryGroupWritesItsRowsAndColumnsOnly) {
    // Every fixed row starts at 77 in every column; every stored row of the
    // layout gets one breakdown row holding 1 in every column.
    const struct {
        int section, vo;
        std::vector<int> rows;  // rows that become sums of their own breakdown rows
        int sumRow;             // row summing the breakdown rows of `rows`
        int source;             // 15 to 17: row 1 sums this row's breakdown rows
        int first, last;
    } groups[] = {
        {8, 1, {1, 2, 3}, 4, 0, 3, 32},  {9, 1, {1, 2, 3}, 4, 0, 3, 24},  {10, 1, {1, 2, 3}, 4, 0, 3, 7},
        {11, 1, {1, 2, 3}, 4, 0, 3, 32}, {12, 1, {2, 3, 5, 6}, 0, 0, 3, 12}, {15, 0, {1}, 0, 2, 3, 23},
        {16, 0, {1}, 0, 2, 3, 12},       {17, 0, {1}, 0, 2, 3, 14},
    };
    QStringList cols, ones;
    for (int g = 3; g <= 34; ++g) {
        cols << QStringLiteral("GR%1").arg(g);
        ones << QStringLiteral("1");
    }
    for (const auto& g : groups) {
        ensureFixedRows(*c, 1000, 18, g.vo, g.section);
        // The join separator carries the assignment, giving "GR3 = 77, GR4 = 77, ... GR34"; the
        // last column gets its own " = 77" afterwards.
        c->exec(QStringLiteral("UPDATE T_DATA SET %1 WHERE ID_SECTION = ?1 AND DIC_VAL = 0")
                    .arg(cols.join(QStringLiteral(" = 77, ")) + QStringLiteral(" = 77")),
                {g.section});
        // DIC_VAL is 100 + ID_ROW, so row 3 gets breakdown row 103. It is never 0 and cannot pass
        // for a total.
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, %1) "
                               "SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, 100 + ID_ROW, %2 FROM T_DATA "
                               "WHERE ID_SECTION = ?1 AND DIC_VAL = 0")
                    .arg(cols.join(QLatin1Char(',')), ones.join(QLatin1Char(','))),
                {g.section});
    }
    recomputeTotals(*c, 1000, 18, 1);
    recomputeTotals(*c, 1000, 18, 0);
    for (const auto& g : groups) {
        db::Query q = c->prepare(QStringLiteral("SELECT DISTINCT ID_ROW FROM T_DATA WHERE ID_SECTION = ?1 ORDER BY 1"));
        q.bind(1, g.section);
        std::vector<int> stored;
        while (q.next()) stored.push_back(q.value(0).toInt());
        // Without stored rows the loop below would check nothing and the test would still pass.
        ASSERT_GE(stored.size(), 2u) << g.section;
        for (int row : stored) {
            const bool summed = std::find(g.rows.begin(), g.rows.end(), row) != g.rows.end();
            const bool sumRow = row == g.sumRow;
            for (int col = 3; col <= 34; ++col) {
                SCOPED_TRACE(testing::Message() << "section " << g.section << " row " << row << " GR" << col);
                const bool listed = col >= g.first && col <= g.last;
                double want = 77;
                // In section 8, row 2 has 1 in GR5, sum row 4 has 3, both have 0 in GR33, and row
                // 5 keeps 77. In section 15, row 1 takes the 1 found under row 2, and row 2 keeps
                // 77. A sumRow of 0 matches no stored row.
                if (summed || sumRow) want = !listed ? 0 : sumRow ? double(g.rows.size()) : 1;
                EXPECT_EQ(total(g.section, g.vo, row, col).toDouble(), want);
            }
        }
    }
}

TEST_F(TotalsTest, AFailureLeavesEveryTotalAsItWas) {
    ensureFixedRows(*c, 1000, 18, 1, 8);
    breakdown(8, 1, 2, 101, 5, 3);
    breakdown(12, 1, 2, 8031, 4, 1);
    c->exec(QStringLiteral("UPDATE T_DATA SET GR5 = 42 WHERE ID_SECTION = 8 AND ID_ROW = 2 AND DIC_VAL = 0"));
    // The trigger refuses only total rows of section 12, so section 8 can be written without
    // error. Had that write survived, GR5 would read 3, the breakdown sum, and not 42. The
    // breakdown row in section 12 gives recomputeTotals something to insert there.
    c->execScript(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON T_DATA WHEN NEW.ID_SECTION = 12 AND NEW.DIC_VAL = 0 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_THROW(recomputeTotals(*c, 1000, 18, 1), db::Error);
    EXPECT_EQ(total(8, 1, 2, 5).toDouble(), 42) << "section 8 rolled back with the rest";
    EXPECT_EQ(totalRows(8, 1), 7);
    EXPECT_FALSE(c->inTransaction());
}

}  // namespace
