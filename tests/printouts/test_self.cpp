// Self-assessment indicators on a small fixture, values worked out by hand.
#include "tests/exchange/fixture.h"
#include "reports/printouts/selfassessment.h"

#include <gtest/gtest.h>

using namespace trelon;
using printouts::SelfData;

namespace {

// Compares the self-assessment indicators with values worked out by hand. The fixture makes head
// 100 with branches 101 and 102, and fill() adds figures for the first two, so 102 stays empty; a
// test that needs figures must call it. selfInput then gives one dataset, in which a head has a
// row per branch and a branch has a single row, and a variable with the regional salary. Most
// expected numbers rest on several figures at once, so changing one figure can move several
// indicators.
class SelfAssessment : public ExchangeDbTest {
protected:
    void SetUp() override {
        ExchangeDbTest::SetUp();
        institution(100, 100, QStringLiteral("Университет"));
        institution(101, 100, QStringLiteral("Филиал А"));
        institution(102, 100, QStringLiteral("Филиал Б"));
        c().exec(QStringLiteral("UPDATE T_INSTITUTION SET TER = '11200', POST = 'ул. Садовая, 1' WHERE ID = 100"));
    }
    void fill() {
        // This and the next two figures make up the student total 100 + 40 + 10 = 150. Weighted by
        // 1, 0.25 and 0.1 they give 111, which p5_1 divides into the 222 below: 2.
        figure(100, 1, 9, 4, 0, {{12, 100}});
        figure(100, 3, 11, 4, 0, {{12, 40}});
        figure(100, 5, 9, 4, 0, {{12, 10}});
        figure(100, 1, 9, 3, 0, {{12, 30}});
        // The two weightings add up to 3 + 2 = 5, which turns the 7 of section 20 into p2_8 = 1.4.
        figure(100, 0, 32, 1, 0, {{4, 10}, {15, 2}});   // weighting A: 1 + 2
        figure(100, 0, 32, 13, 0, {{3, 10}, {14, 1}});  // weighting B: 1 + 1
        figure(100, 0, 23, 20, 0, {{3, 2}});
        figure(100, 0, 20, 2, 0, {{3, 7}, {4, 3.5}});
        // 120 thousand over 12 months and 2 people is 5000, and 5000 of 26952 is the 18.55 percent
        // in p_zarplata.
        figure(100, 0, 40, 3, 0, {{3, 120}, {5, 2}});
        figure(100, 1, 12, 2, 8031, {{7, 4}, {10, 1}});
        figure(100, 1, 12, 5, 8643, {{7, 100}, {10, 100}});  // counts in neither 3.1 nor 3.2
        figure(100, 1, 12, 2, 8100, {{7, 6}});
        figure(100, 1, 12, 3, 0, {{7, 5}});
        // These 44 and the two ones added in the loop below form the base of 46 for p3_1b and
        // p3_2b.
        figure(100, 1, 9, 1, 101040062, {{12, 44}, {19, 8}});
        // Large on purpose: if it were counted, the base would grow from 46 to 1046 and the shares
        // would collapse visibly.
        figure(100, 1, 9, 1, 356050165, {{12, 1000}, {19, 1000}});  // a closed entry
        figure(100, 1, 8, 1, 101040062, {{17, 8}, {29, 0.125}});
        figure(100, 0, 38, 3, 0, {{3, 4}, {4, 1}});
        figure(100, 0, 33, 2, 0, {{3, 222}});
        figure(100, 0, 15, 1, 0, {{8, 10}, {10, 4}});
        figure(100, 0, 5, 3, 0, {{7, 1}});
        figure(100, 0, 15, 4, 0, {{8, 3}});
        // Two more enlarged groups taught (the closed entry's 56.00.00 is the third, uncovered);
        // only the first has 20 electronic editions.
        const auto entries = c().prepare(QStringLiteral(
                                 "SELECT min(ID_DIC), UGSN_1061 FROM T_DIC_SPEC WHERE Kod_Classifier = 3 AND UGSN_1061 "
                                 "IN (SELECT KOD FROM T_DIC_UGS) GROUP BY UGSN_1061 ORDER BY UGSN_1061 LIMIT 2"))
                                 .all();
        // The loop reads both entries, so the test has to stop here if the dictionary yields
        // fewer.
        ASSERT_EQ(entries.size(), 2u);
        // 19.9 lies just below the threshold of 20, so one group of three is covered and p5_5 is
        // 33.33.
        const double editions[] = {20, 19.9};
        for (int i = 0; i < 2; ++i) {
            figure(100, 1, 11, 2, entries[i].at(0).toLongLong(), {{12, 1}});
            // Figures of section 37 are keyed by the dictionary ID of the group, so its code has
            // to be looked up first.
            const qint64 ugs = c().scalar(QStringLiteral("SELECT ID_DIC FROM T_DIC_UGS WHERE KOD = ?1"),
                                          {entries[i].at(1)}).toLongLong();
            figure(100, 0, 37, 1, ugs, {{4, editions[i]}});
        }
        figure(101, 1, 9, 4, 0, {{12, 7}});
        // Branch 101 gets 10 x 0.1 = 1 out of 20 x 0.1 = 2, which appears in the head's report as
        // p2_17a = 1 and p2_17b = 50.
        figure(101, 0, 32, 2, 0, {{4, 10}});
        figure(101, 0, 32, 1, 0, {{4, 20}});
    }
};

TEST(SelfRegion, SalaryByTerritoryCode) {
    // A code without a salary, including 0, gives 0 rather than an error.
    const std::pair<qint64, double> cases[] = {{10101, 33121.6}, {11200, 26952}, {10909, 74410}, {10203, 0},
                                               {10707, 0},       {0, 0},         {11109, 29282.1}};
    for (const auto& [ter, zp] : cases) EXPECT_EQ(printouts::regionalSalary(ter), zp) << ter;
    EXPECT_EQ(printouts::territoryNumber(QStringLiteral("10203")), 10203);
    // Empty text, trailing letters and a fraction are all refused; only a whole number passes.
    for (const char* bad : {"", "10x", "1.5"})
        EXPECT_THROW(printouts::territoryNumber(QString::fromLatin1(bad)), TextError) << bad;
}

TEST_F(SelfAssessment, HeadOrganisationIndicatorsMatchHandWorkedValues) {
    fill();
    const report::ReportInput in = printouts::selfInput(c(), 100, QStringLiteral("11200"));
    EXPECT_EQ(in.variables.value(QStringLiteral("ZP_REGION"))->toDouble(), 26952);
    const report::Dataset* d = in.dataset(QStringLiteral("frDS_Self"));
    // Stops before the pointer is used, in case the dataset has another name.
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->rows.size(), 2);
    // Shares are percentages rounded to two places. p3_1a is 5 + 6 = 11, and 11 of 46 gives 23.91;
    // p3_2a is 4, and 4 of 46 gives 8.7. p1_10 is 30 of 150, p2_10 is 3.5 of 7, p3_8b is 3 of 10
    // and p5_3 is 1 of 4.
    const std::pair<const char*, double> numbers[] = {
        {"pzk", 1},       {"p1_1", 150},     {"p1_1_1", 100},   {"p1_1_2", 40},    {"p1_1_3", 10},
        {"p1_2", 10},     {"p1_2_1", 4},     {"p1_2_2", 5},     {"p1_2_3", 1},     {"p1_4", 0.12},
        {"p1_10", 20},    {"p2_7", 7},       {"p2_8", 1.4},     {"p2_10", 50},     {"p3_1a", 11},
        {"p3_1b", 23.91}, {"p3_1_1a", 11},   {"p3_1_1b", 23.91}, {"p3_1_2a", 0},   {"p3_2a", 4},
        {"p3_2b", 8.7},   {"p3_2_1a", 4},    {"p3_3a", 0},      {"p3_4a", 1},      {"p3_4b", 12.5},
        {"p3_8a", 3},     {"p3_8b", 30},     {"p4_4", 500000},  {"p5_1", 2},       {"p5_3", 25},
        {"p5_5", 33.33},     {"p2_9", 0},       {"p4_2", 0},       {"p_zarplata", 18.55},
    };
    for (const auto& [field, value] : numbers)
        EXPECT_DOUBLE_EQ(d->value(0, QString::fromLatin1(field)).toDouble(), value) << field;
    // These fields are compared as text, since some of them hold a dash instead of a number in a
    // branch's report.
    const std::pair<const char*, const char*> texts[] = {
        {"p2_1", "40"}, {"p2_2", "0"}, {"p_fil", " "}, {"Name", "Университет"}, {"POST", "ул. Садовая, 1"},
        {"fil_name", "Филиал А"}, {"p1_12", "7"}, {"p2_17a", "1"}, {"p2_17b", "50"}};
    for (const auto& [field, value] : texts)
        EXPECT_EQ(d->value(0, QString::fromLatin1(field)).toString(), QString::fromUtf8(value)) << field;
    EXPECT_FALSE(d->value(0, QStringLiteral("Region")).toString().isEmpty());
    EXPECT_EQ(d->value(1, QStringLiteral("fil_name")).toString(), QStringLiteral("Филиал Б"));
    for (const char* f : {"p1_12", "p2_17a", "p2_17b"})
        EXPECT_EQ(d->value(1, QString::fromLatin1(f)).toString(), QStringLiteral("0")) << f;
    // The head's own indicators are repeated in each row; only the branch fields differ between
    // rows.
    EXPECT_EQ(d->value(1, QStringLiteral("p1_1")), d->value(0, QStringLiteral("p1_1")));
}

TEST_F(SelfAssessment, BranchGetsDashesAndOneRow) {
    fill();
    const report::ReportInput in = printouts::selfInput(c(), 101, QStringLiteral("10203"));
    EXPECT_EQ(in.variables.value(QStringLiteral("ZP_REGION"))->toDouble(), 0);
    const report::Dataset* d = in.dataset(QStringLiteral("frDS_Self"));
    ASSERT_EQ(d->rows.size(), 1);
    EXPECT_EQ(d->value(0, QStringLiteral("pzk")).toInt(), 0);
    // Fields that make sense only for a head organisation hold a dash, so that they cannot be
    // mistaken for a zero.
    for (const char* f : {"p2_1", "p2_2", "p2_3", "p2_4", "p2_5", "p2_6", "fil_name", "p1_12", "p2_17a", "p2_17b",
                          "p_fil", "p_zarplata"})
        EXPECT_EQ(d->value(0, QString::fromLatin1(f)).toString(), QStringLiteral("-")) << f;
    // The branch's own figure of 7, without the 150 of its head.
    EXPECT_EQ(d->value(0, QStringLiteral("p1_1")).toDouble(), 7);
    EXPECT_EQ(d->value(0, QStringLiteral("p1_1_1")).toDouble(), 7);
}

TEST_F(SelfAssessment, OrganisationWithoutFiguresGivesZeroEverywhere) {
    const report::ReportInput in = printouts::selfInput(c(), 102, QStringLiteral("11200"));
    const report::Dataset* d = in.dataset(QStringLiteral("frDS_Self"));
    ASSERT_EQ(d->rows.size(), 1);
    for (int i = 0; i < d->columns.size(); ++i) {
        const QString& f = d->columns[i];
        // Only indicator columns are checked. The flag pzk and the text p_fil start with the same
        // letter but are no figures.
        if (!f.startsWith(QLatin1String("p")) || f == QLatin1String("pzk") || f == QLatin1String("p_fil")) continue;
        const QString v = d->rows[0][i].toString();
        EXPECT_TRUE(v == QLatin1String("0") || v == QLatin1String("-")) << f.toStdString() << " " << v.toStdString();
    }
}

TEST_F(SelfAssessment, TerritoryThatIsNoWholeNumberFails) {
    // A missing territory fails like a malformed one, instead of giving a report with a regional
    // salary of 0.
    EXPECT_THROW(printouts::selfInput(c(), 100, QString()), TextError);
    EXPECT_THROW(printouts::selfInput(c(), 100, QStringLiteral("1a")), TextError);
}

}  // namespace
