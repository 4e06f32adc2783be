// The rule table against numbers taken independently from the rule lists.
#include "validation/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace trelon::validation;
using namespace trelon::validation::rules;

namespace {

int ruleCount(const Program& p) {
    std::set<int> numbers;
    for (const Stage& st : p.stages)
        for (const Block& b : st.blocks)
            for (const Rule& r : b.rules) numbers.insert(r.number);
    return int(numbers.size());
}

}  // namespace

TEST(Catalogue, RulesPerSectionAsListed) {
    // Section number -> rules, as the table of rules per section lists them.
    const std::map<int, int> listed = {
        {0, 91},  {5, 1},   {6, 7},   {8, 13},  {9, 10},  {10, 1},  {11, 8},  {12, 7},  {13, 1},
        {14, 4},  {15, 19}, {16, 3},  {17, 7},  {18, 6},  {19, 2},  {20, 3},  {22, 4},  {23, 12},
        {25, 1},  {26, 10}, {27, 9},  {28, 6},  {29, 2},  {30, 5},  {31, 1},  {32, 8},  {33, 11},
        {34, 5},  {36, 4},  {38, 8},  {39, 11}, {40, 3},  {43, 1},
    };
    std::map<int, int> built;
    int total = 0;
    for (int s : sectionsWithRules()) {
        built[s] = ruleCount(*sectionProgram(s));
        total += built[s];
    }
    EXPECT_EQ(built, listed);
    EXPECT_EQ(total, 284);
    EXPECT_EQ(ruleCount(specialityProgram()), 14);
}

TEST(Catalogue, SectionsWithoutRulesHaveNoProgram) {
    for (int s : {1, 2, 3, 4, 7, 21, 24, 35, 37, 41, 42, 44, -1, 45, 100}) EXPECT_EQ(sectionProgram(s), nullptr) << s;
}

TEST(Catalogue, RulesRunInTheirNumberOrder) {
    // Every rule once, numbered 1..n in the order its first check comes.
    std::vector<const Program*> programs;
    for (int s : sectionsWithRules()) programs.push_back(sectionProgram(s));
    programs.push_back(&specialityProgram());
    for (const Program* p : programs) {
        std::vector<int> firstSeen;
        for (const CheckInfo& ci : enumerateChecks(*p))
            if (std::find(firstSeen.begin(), firstSeen.end(), ci.rule) == firstSeen.end()) firstSeen.push_back(ci.rule);
        for (size_t i = 0; i < firstSeen.size(); ++i) EXPECT_EQ(firstSeen[i], int(i + 1)) << "section " << p->section;
    }
}

TEST(Catalogue, ChecksPerSectionAtMost) {
    // Checks for one organisation with every row present.
    const std::map<int, int> listed = {
        {0, 220}, {5, 20},  {6, 63},  {8, 105}, {9, 153}, {10, 9},  {11, 129}, {12, 153}, {13, 12},
        {14, 12}, {15, 88}, {16, 3},  {17, 34}, {18, 32}, {19, 2},  {20, 13},  {22, 48},  {23, 22},
        {25, 1},  {26, 170}, {27, 138}, {28, 32}, {29, 22}, {30, 33}, {31, 2}, {32, 103}, {33, 140},
        {34, 17}, {36, 12}, {38, 11}, {39, 90}, {40, 22}, {43, 1},
    };
    std::map<int, int> built;
    int s5to15 = 0, s16to30 = 0, s31to43 = 0;
    for (int s : sectionsWithRules()) {
        const int n = int(enumerateChecks(*sectionProgram(s)).size());
        built[s] = n;
        (s <= 15 ? s5to15 : s <= 30 ? s16to30 : s31to43) += s ? n : 0;
    }
    EXPECT_EQ(built, listed);
    EXPECT_EQ(s5to15, 744);
    EXPECT_EQ(s16to30, 550);
    EXPECT_EQ(s31to43, 398);
    // 36 checks per speciality row and form of study: rules 1-12 once, 13 and 14 for 12 columns.
    EXPECT_EQ(enumerateChecks(specialityProgram()).size(), size_t(36 * 2 * 3));
}

TEST(Catalogue, EveryCellIsAFigureCell) {
    for (int s : sectionsWithRules()) {
        for (const CheckInfo& ci : enumerateChecks(*sectionProgram(s))) {
            for (const auto& cell : ci.cells) {
                EXPECT_GE(cell.col, kFirstColumn) << ci.name.toStdString();
                EXPECT_LE(cell.col, kLastColumn) << ci.name.toStdString();
                EXPECT_GE(cell.row, 1) << ci.name.toStdString();
                EXPECT_LT(cell.row, 64) << ci.name.toStdString();
                EXPECT_GE(cell.section, 3);
                EXPECT_LE(cell.section, 43);
                EXPECT_TRUE(cell.vo == -1 || cell.vo == 0 || cell.vo == 1 || cell.vo == 3 || cell.vo == 5);
            }
            EXPECT_LE(ci.cells.size(), size_t(kMaxCells));
        }
    }
}

TEST(Catalogue, StoredFieldsByKind) {
    for (int s : sectionsWithRules()) {
        for (const CheckInfo& ci : enumerateChecks(*sectionProgram(s))) {
            const bool byVo = (s >= 8 && s <= 12) || (s == 0 && ci.rule >= 22 && ci.rule <= 36);
            const bool storedVo = byVo ? (ci.voId == 1 || ci.voId == 3 || ci.voId == 5) : ci.voId == 0;
            EXPECT_TRUE(storedVo) << ci.name.toStdString() << ": form of study " << ci.voId;
            if (s == 0 && ci.rule <= 6) continue;
            EXPECT_EQ(ci.sectionId, s == 43 ? 0 : s) << ci.name.toStdString();
            if (s == 0 || s == 43) {
                EXPECT_EQ(ci.strk, 0) << ci.name.toStdString();
            }
        }
    }
}

TEST(Catalogue, SpotChecks) {
    // Rule texts and stored fields copied by hand from the rule lists.
    struct Spot { int section, rule, vo, nth; int sectionId, strk; const char* name; };
    const Spot spots[] = {
        {0, 1, 0, 0, 5, 4, "Раздел 1.3 графа 4 строка 09 = 0 тогда и только тогда, когда Раздел 2.1 графа 5 строка 04 = 0"},
        {0, 6, 0, 0, 7, 5, "Раздел 1.3 графа 4 строка 18 = 0 тогда и только тогда, когда Раздел 2.3 графа 4 строка 05 = 0"},
        {0, 7, 0, 8, 0, 0, "Раздел 2.2 графа 04 строка 09 =  Раздел 2.1 графа 05 строки 15"},
        {0, 8, 0, 2, 0, 0, "Раздел 2.2 графа 10 строка 03 <=  Раздел 2.1 графа 07 строки 09"},
        {0, 15, 0, 0, 0, 0, "Раздел 2.1 графа 7 строка 15 = Раздел 2.4.2 графа 12 строка 01 (заочная) + Раздел 2.4.4 графа 12 строка 01 (заочная)"},
        {0, 22, 5, 0, 0, 0, "Раздел 2.4.5 Графа 4 строка 01 = Раздел 2.4.1 Графа 5 строка 04"},
        {0, 39, 0, 0, 0, 0, "Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04"},
        {0, 49, 0, 7, 0, 0, "Раздел 4.4 Графа 3 строка 09 = Раздел 4.1 Графа 3 строка 10"},
        {0, 90, 0, 11, 0, 0, "Раздел 4.7 строка 10 графа 15 = Раздел 4.2 строка 9 графа 22"},
        {0, 91, 0, 0, 0, 0, "Раздел 7.3 Графа 3 строка 02 <= Раздел 4.1 Графа 3 строка 03"},
        {8, 13, 3, 0, 8, 2, "Графа 13 строка 02 = Графа 14 строка 02"},
        {9, 1, 1, 2, 9, 0, "Строка 01 графа 7 >= Строка 05 графа 7"},
        {12, 1, 1, 0, 12, 0, "Строка 01 графа 4 = Сумме строк (02+03+04) графы 4"},
        {18, 5, 0, 9, 18, 10, "Графа 3 строка 010 >= Графа 4 строка 010"},
        {26, 6, 0, 1, 26, 2, "Графа 3 строка 2 >=  Графа 4 строка 2"},
        {33, 7, 0, 6, 33, 2, "Графа 3 строка 2 >= графа  5 строка 2"},
        {33, 9, 0, 0, 33, 0, "Графа 3 строка 13 >= графа 3 строка 14"},
        {38, 5, 0, 0, 38, 0, "Строка 8 графа 3 >= Сумме строк (09+10+11+12+13) графы 3"},
        {39, 7, 0, 0, 39, 0, "Строка 16  <=  Строка 01 Графа 14"},
        {39, 11, 0, 0, 39, 1, "Графа 3 строка 1 =  Сумме граф (4+5+6+7+8+9+10+11+12+13+14) строки 1"},
        {40, 1, 0, 3, 40, 4, "графа 3 строка 4 = 0 тогда и только тогда, когда графа 5 строка 4 = 0"},
        {43, 1, 0, 0, 0, 0, "Раздел 7.3 Графа 3 строка 01 <= Раздел 7.3 Графа 3 строка 02"},
    };
    for (const Spot& sp : spots) {
        int seen = 0;
        bool found = false;
        for (const CheckInfo& ci : enumerateChecks(*sectionProgram(sp.section))) {
            if (ci.rule != sp.rule || ci.voId != sp.vo) continue;
            if (seen++ != sp.nth) continue;
            EXPECT_EQ(ci.name, QString::fromUtf8(sp.name));
            EXPECT_EQ(ci.sectionId, sp.sectionId) << sp.name;
            EXPECT_EQ(ci.strk, sp.strk) << sp.name;
            found = true;
            break;
        }
        EXPECT_TRUE(found) << sp.name;
    }
}

TEST(Catalogue, CheckOrderWithSharedLoops) {
    // 3.2.4: rules 1-10 for column 3, then 11 and 12, then 1-10 for column 4.
    std::vector<std::pair<int, int>> order;
    for (const CheckInfo& ci : enumerateChecks(*sectionProgram(23))) order.push_back({ci.rule, ci.cells[0].col});
    ASSERT_EQ(order.size(), 22u);
    EXPECT_EQ(order[9], std::make_pair(10, 3));
    EXPECT_EQ(order[10], std::make_pair(11, 3));
    EXPECT_EQ(order[11], std::make_pair(12, 3));
    EXPECT_EQ(order[12], std::make_pair(1, 4));
    // 2.4.1: per form of study, rules 1-13 per row; 7 only for row 1, 13 only for row 2.
    const auto s8 = enumerateChecks(*sectionProgram(8));
    EXPECT_EQ(s8[0].voId, 1);
    EXPECT_EQ(s8[12].rule, 1);  // row 1 has 12 checks (no rule 13)
    EXPECT_EQ(s8[12].strk, 2);
    EXPECT_EQ(s8[35].voId, 3);
    for (const CheckInfo& ci : s8) {
        if (ci.rule == 7) {
            EXPECT_EQ(ci.strk, 1);
        }
        if (ci.rule == 13) {
            EXPECT_EQ(ci.strk, 2);
        }
    }
    // 5.1 rule 7: rows outside, columns 4-8 inside.
    std::vector<std::pair<int, int>> r7;
    for (const CheckInfo& ci : enumerateChecks(*sectionProgram(33)))
        if (ci.rule == 7) r7.push_back({ci.strk, ci.cells[1].col});
    ASSERT_EQ(r7.size(), 60u);
    EXPECT_EQ(r7[0], std::make_pair(1, 4));
    EXPECT_EQ(r7[4], std::make_pair(1, 8));
    EXPECT_EQ(r7[5], std::make_pair(2, 4));
    // 5.1 rule 1 skips column 8.
    for (const CheckInfo& ci : enumerateChecks(*sectionProgram(33)))
        if (ci.rule == 1) {
            EXPECT_NE(ci.cells[0].col, 8);
        }
    // Across sections: rules 7-12 per row, rules 22-36 per form of study.
    const auto s0 = enumerateChecks(*sectionProgram(0));
    EXPECT_EQ(s0[6].rule, 7);
    EXPECT_EQ(s0[11].rule, 12);
    EXPECT_EQ(s0[12].rule, 7);
    EXPECT_EQ(s0[6 + 54 + 9].rule, 22);
    EXPECT_EQ(s0[6 + 54 + 9].voId, 1);
    EXPECT_EQ(s0[6 + 54 + 9 + 15].rule, 22);
    EXPECT_EQ(s0[6 + 54 + 9 + 15].voId, 3);
}

TEST(Catalogue, SpecialityChecksInOrder) {
    const auto checks = enumerateChecks(specialityProgram());
    ASSERT_EQ(checks.size(), 216u);
    EXPECT_EQ(checks[0].name, QStringLiteral("гр.16 - гр.17 стр.01 = 0 тогда и только тогда, когда гр.23 стр.01 = 0 ()"));
    EXPECT_EQ(checks[12].name, QStringLiteral("гр.23 стр.01 >= 20"));
    EXPECT_EQ(checks[24].name, QStringLiteral("гр.23 стр.01 <= 100"));
    EXPECT_EQ(checks[35].name, QStringLiteral("гр.34 стр.01 <= 100"));
    EXPECT_EQ(checks[36].strk, 2);
    EXPECT_EQ(checks[72].voId, 3);
    for (const CheckInfo& ci : checks) EXPECT_EQ(ci.sectionId, 8);
}
