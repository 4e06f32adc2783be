// The engine on small organisations: rounding and formats, each kind of rule
// passing and failing, missing rows and values, stored fields and order.
#include "tests/validation/figures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace trelon::validation;
using trelon::validation::test::err;
using trelon::validation::test::Org;

TEST(Engine, TenthsAndValueFormats) {
    // x against y under "x <= y" in three rules that write I, F0 and F1:
    // 2.1 (I, as C6 against C5), 7.3 доп. (F0) and 6.1 rule 8 (F1).
    struct Case { double x, y; bool fails; const char *xi = "", *xf0 = "", *xf1 = "", *yi = "", *yf0 = "", *yf1 = ""; };
    const Case cases[] = {
        {0.05, 0, true, "0", "0", "0,1", "0", "0", "0,0"},
        {0.15, 0.1, false},
        {0.25, 0.2, false},
        {0.35, 0.3, false},
        {0.45, 0.4, true, "0", "0", "0,5", "0", "0", "0,4"},
        {0.75, 0.7, true, "1", "1", "0,8", "1", "1", "0,7"},
        {12.04, 12, false},
        {12.05, 12, true, "12", "12", "12,1", "12", "12", "12,0"},
        {2.5, 2, true, "2", "3", "2,5", "2", "2", "2,0"},
        {3.5, 3, true, "4", "4", "3,5", "3", "3", "3,0"},
        {12.5, 12, true, "12", "13", "12,5", "12", "12", "12,0"},
        {-0.25, -0.3, true, "0", "0", "-0,3", "0", "0", "-0,3"},
        {-0.04, -0.05, true, "0", "0", "0,0", "0", "0", "-0,1"},
        {-2.5, -3, true, "-2", "-3", "-2,5", "-3", "-3", "-3,0"},
        {19.94, 19.9, false},
        {19.96, 19.9, true, "20", "20", "20,0", "20", "20", "19,9"},
        {100.01, 100.04, false},
    };
    for (const Case& c : cases) {
        Org i, f0, f1;
        i.set(5, 2, 6, c.x).set(5, 2, 5, c.y);
        f0.set(43, 1, 3, c.x).set(43, 2, 3, c.y);
        f1.set(39, 18, 3, c.x).set(39, 17, 3, c.y);
        const auto ei = i.section(5), ef0 = f0.section(43), ef1 = f1.section(39);
        // The three formats must agree on the verdict, since the format shapes only the text.
        // Passing cases leave their text fields at the empty defaults, so there is nothing more to
        // compare.
        if (!c.fails) {
            EXPECT_TRUE(ei.empty() && ef0.empty() && ef1.empty()) << c.x;
            continue;
        }
        // The sizes are asserted, not just expected, because the lines below index element 0. A
        // failed ASSERT leaves the whole test, so later cases are not run.
        ASSERT_EQ(ei.size(), 1u) << c.x;
        ASSERT_EQ(ef0.size(), 1u) << c.x;
        ASSERT_EQ(ef1.size(), 1u) << c.x;
        EXPECT_EQ(ei[0].err, QString::fromUtf8(c.yi) + " >= " + QString::fromUtf8(c.xi)) << c.x;
        EXPECT_EQ(ef0[0].err, QString::fromUtf8(c.xf0) + " <= " + QString::fromUtf8(c.yf0)) << c.x;
        EXPECT_EQ(ef1[0].err, QString::fromUtf8(c.xf1) + " <= " + QString::fromUtf8(c.yf1)) << c.x;
    }
}

namespace {

// One small organisation with the errors it must give. This is a different type from the local
// Case inside the test above, which hides nothing here because its scope ends with that test.
struct Case {
    const char* what;
    // Receives an empty Org. Rows that it does not create stay absent, which is not the same as
    // rows full of zeros: some rules print the two differently.
    std::function<void(Org&)> setup;
    // 0 selects the rules across sections; other numbers select the rules of one section, such as
    // 5 for 2.1 or 26 for 4.1.
    int section;
    // Compared as a whole vector, so the order of checking and the stored form of study, section
    // and row count as much as the texts do.
    std::vector<ErrorRow> expected;
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new Org for each case keeps the cells of one case from being read in the next.
        Org org;
        c.setup(org);
        // EXPECT lets the remaining cases run after a mismatch, and the label tells which case it
        // was.
        EXPECT_EQ(org.section(c.section), c.expected) << c.what;
    }
}

}  // namespace

TEST(Engine, RulesAcrossSections) {
    // A zero-iff-zero rule stores the section and row of its second cell, here 5 and 4, unlike the
    // sum rules below, which store 0 and 0. Zero is judged in tenths: 0.04 becomes 0.0 and agrees
    // with 0, while 0.05 becomes 0.1 and fails, although its text is still a whole 0. An absent
    // row counts and prints as 0.
    const char* g1 = "Раздел 1.3 графа 4 строка 09 = 0 тогда и только тогда, когда Раздел 2.1 графа 5 строка 04 = 0";
    // The operands on the right come from form of study 1 only, yet the error is stored with form
    // 0. 10.04 becomes 10.0 and equals 6 + 4; 10.06 becomes 10.1 and fails with the text 10 = 6 +
    // 4. A 10 placed in form 3 does not help this rule and instead breaks the one for row 14,
    // which reads form 3.
    const char* r13 = "Раздел 2.1 графа 7 строка 13 = Раздел 2.4.2 графа 12 строка 01 (очная) + Раздел 2.4.4 графа 12 строка 01 (очная)";
    // In this group an absent row prints as nothing and a present zero as 0, so the same failure
    // reads "5 <= " or "5 <= 0" depending on whether row 9 of 2.1 exists. The same holds on the
    // left side, where " = 5" starts with a blank.
    const char* r8 = "Раздел 2.2 графа 10 строка 03 <=  Раздел 2.1 графа 07 строки 09";
    // This rule is checked separately for each form of study and keeps the form in the stored row,
    // so forms 1 and 5 give two errors with the same Name.
    const char* r22 = "Раздел 2.4.5 Графа 4 строка 01 = Раздел 2.4.1 Графа 5 строка 04";
    // Here each term is rounded to tenths before the addition. 0.25 + 0.25 becomes 0.2 + 0.2 =
    // 0.4, which differs from 0.5, though the raw sum would match. The rules inside sections 2.5.1
    // and 2.5.3 add first and round afterwards, so the two ways must not be merged.
    const char* r44 = "Раздел 2.3 Графа 5 строка 05 = Раздел 2.6 Графа 3 строка 05 + Раздел 2.6 Графа 3 строка 08";
    // In the column loop the partner column lies 7 further on, so column 15 of 4.7 is held against
    // column 22 of 4.2. A loop that stopped at column 14 would lose that error. The last case puts
    // its value in form of study 1, where a rule that names no form must not look.
    runCases({
        {"no rows at all", [](Org&) {}, 0, {}},
        {"zero iff zero, missing second row", [](Org& o) { o.set(3, 9, 4, 3); }, 0,
         {err(0, 5, 4, g1, "Раздел 1.3 графа 4 строка 09 = 3; Раздел 2.1 графа 5 строка 04 = 0")}},
        {"zero iff zero, 0.04 counts 0", [](Org& o) { o.set(3, 9, 4, 0.04).set(5, 4, 5, 0); }, 0, {}},
        {"zero iff zero, 0.05 does not", [](Org& o) { o.set(3, 9, 4, 0.05).set(5, 4, 5, 0); }, 0,
         {err(0, 5, 4, g1, "Раздел 1.3 графа 4 строка 09 = 0; Раздел 2.1 графа 5 строка 04 = 0")}},
        {"fixed forms of study, 10.04 = 6 + 4",
         [](Org& o) { o.set(5, 13, 7, 10.04).set(1, 9, 1, 12, 6).set(1, 11, 1, 12, 4); }, 0, {}},
        {"fixed forms of study, 10.06 = 6 + 4, stored with vo 0",
         [](Org& o) { o.set(5, 13, 7, 10.06).set(1, 9, 1, 12, 6).set(1, 11, 1, 12, 4); }, 0,
         {err(0, 0, 0, r13, "10 = 6 + 4")}},
        {"fixed forms of study read no other form", [](Org& o) { o.set(5, 13, 7, 10).set(3, 9, 1, 12, 10); }, 0,
         {err(0, 0, 0, r13, "10 = 0 + 0"),
          err(0, 0, 0, "Раздел 2.1 графа 7 строка 14 = Раздел 2.4.2 графа 12 строка 01 (вечерняя) + Раздел 2.4.4 графа 12 строка 01 (вечерняя)",
              "0 = 10 + 0")}},
        {"group 2: missing row written empty", [](Org& o) { o.set(6, 3, 10, 5); }, 0, {err(0, 0, 0, r8, "5 <= ")}},
        {"group 2: present zero written 0", [](Org& o) { o.set(6, 3, 10, 5).blank(0, 5, 9); }, 0,
         {err(0, 0, 0, r8, "5 <= 0")}},
        {"group 2: missing left", [](Org& o) { o.set(5, 7, 5, 5); }, 0,
         {err(0, 0, 0, "Раздел 2.2 графа 04 строка 01 =  Раздел 2.1 графа 05 строки 07", " = 5")}},
        {"by form of study: one row per form", [](Org& o) { o.set(1, 12, 1, 4, 3).set(5, 12, 1, 4, 2); }, 0,
         {err(1, 0, 0, r22, "3 = 0"), err(5, 0, 0, r22, "2 = 0")}},
        {">= holds when equal",
         [](Org& o) { o.set(15, 1, 8, 5).set(5, 2, 7, 2).set(5, 3, 7, 3).set(15, 1, 10, 2); }, 0, {}},
        {"sum of tenths: 0.5 against 0.25 + 0.25",
         [](Org& o) { o.set(7, 5, 5, 0.5).set(18, 5, 3, 0.25).set(18, 8, 3, 0.25); }, 0,
         {err(0, 0, 0, r44, "1 = 0 + 0")}},
        {"sum of tenths: 0.7 = 0.1 + 0.6", [](Org& o) { o.set(7, 5, 5, 0.7).set(18, 5, 3, 0.1).set(18, 8, 3, 0.6); },
         0, {}},
        {"column loop reaches column 15 against 22", [](Org& o) { o.set(32, 10, 15, 1); }, 0,
         {err(0, 0, 0, "Раздел 4.7 строка 10 графа 15 = Раздел 4.2 строка 9 графа 22", "1 = 0")}},
        {"rule naming no column reads column 5", [](Org& o) { o.set(15, 5, 5, 4); }, 0,
         {err(0, 0, 0, "Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04", "4 = 0")}},
        {"cells without form of study read form 0 only", [](Org& o) { o.set(1, 15, 5, 5, 4); }, 0, {}},
    });
}

TEST(Engine, RulesAcrossSectionsWorkedByHand) {
    // Worked by hand from the rule lists: every rule that reads a cell set
    // here, in the order of checking.
    const char* r45 = "Раздел 4.1 Графа 3 строка 03 >= Раздел 4.3 Графа 3 строка 01 + Раздел 4.3 Графа 3 строка 03";
    // The names carry the rule's number in the order of checking, which is also the order in which
    // the expected errors must be listed.
    const char* r49 = "Раздел 4.4 Графа 3 строка 02 = Раздел 4.1 Графа 3 строка 03";
    const char* r50 = "Раздел 4.4 Графа 3 строка 10 = Раздел 4.2 Графа 3 строка 02";
    const char* r51 = "Раздел 4.4 Графа 3 строка 11 = Раздел 4.2 Графа 3 строка 09";
    // Tenths decide here too: 6.96 becomes 7.0 and equals 7, while 6.94 becomes 6.9 and fails with
    // the puzzling text 7 = 7.
    const char* r53 = "Раздел 4.5 Графа 4 строка 01 = Раздел 4.1 Графа 5 строка 01";
    const char* r58 = "Раздел 4.5 Графа 3 строка 03 = Раздел 4.1 Графа 3 строка 03";
    const char* r73 = "Раздел 4.6 Графа 3 строка 01 = Раздел 4.1 Графа 3 строка 03 + Раздел 4.1 Графа 3 строка 10";
    // Its two right-hand cells are also read by rules 50, 51, 78 and 84, whose left sides are
    // absent. Those four fail whether this rule holds (3 = 1 + 2) or not (4 against 1 + 2). When
    // it fails, its error must come between 51 and 78.
    const char* r74 = "Раздел 4.6 Графа 4 строка 01 = Раздел 4.2 Графа 3 строка 02 + Раздел 4.2 Графа 3 строка 09";
    const char* r75 = "Раздел 4.7 Графа 3 строка 01 = Раздел 4.1 Графа 3 строка 03";
    const char* r78 = "Раздел 4.7 Графа 3 строка 04 = Раздел 4.2 Графа 3 строка 02";
    const char* r84 = "Раздел 4.7 Графа 3 строка 10 = Раздел 4.2 Графа 3 строка 09";
    // With 4.1 absent the right side counts as 0, so 1 fails. 0.04 becomes 0.0 in tenths and
    // holds. In the cases built on 4.1 this rule reads 0 <= 5 and stays silent.
    const char* r91 = "Раздел 7.3 Графа 3 строка 02 <= Раздел 4.1 Графа 3 строка 03";
    // 4.1 R3 C3 = 5 is read by rules 45, 49 (r = 2), 58, 73, 75 and 91.
    const auto chapterFour = [](double r3) {
        // r3 is captured by value because the returned function runs later, inside runCases, when
        // the parameter of the outer lambda no longer exists.
        return [r3](Org& o) { o.set(26, 3, 3, 5).set(28, 1, 3, 3).set(28, 3, 3, r3); };
    };
    // Both variants of chapterFour set row 3 of 4.1 to 5 and leave 4.4 to 4.7 absent, so these
    // four equalities fail as 0 against 5 in either case. Only rule 45 depends on r3.
    const std::vector<ErrorRow> others = {err(0, 0, 0, r49, "0 = 5"), err(0, 0, 0, r58, "0 = 5"),
                                          err(0, 0, 0, r73, "0 = 5 + 0"), err(0, 0, 0, r75, "0 = 5")};
    std::vector<ErrorRow> with45 = others;
    // Rule 45 is checked before rule 49, so its error goes to the front. 2.06 becomes 2.1 and the
    // right side 5.1, above 5, but the text shows whole numbers and reads 5 >= 3 + 2; 2.04 becomes
    // 2.0 and the rule holds.
    with45.insert(with45.begin(), err(0, 0, 0, r45, "5 >= 3 + 2"));
    // In the column loop, columns are the outer loop and rules the inner one: both rules for
    // column 4 come before the first for column 5. In the 2.4.3 cases the left side must equal
    // three rows of the same form of study: 6 against 1 + 2 + 4 = 7 fails, while 6 = 1 + 0 + 5
    // holds with row 6 absent.
    runCases({
        {">= on tenths: 5 against 3 + 2.04 holds", chapterFour(2.04), 0, others},
        {">= on tenths: 5 against 3 + 2.06 fails, whole numbers hide it", chapterFour(2.06), 0, with45},
        {"4.5 against 4.1: 7 = 6.96 holds", [](Org& o) { o.set(30, 1, 4, 7).set(26, 1, 5, 6.96); }, 0, {}},
        {"4.5 against 4.1: 7 = 6.94 fails", [](Org& o) { o.set(30, 1, 4, 7).set(26, 1, 5, 6.94); }, 0,
         {err(0, 0, 0, r53, "7 = 7")}},
        // 4.2 R2 C3 and R9 C3 are also read by 47, 48 (which hold), 50, 51, 78 and 84.
        {"4.6 against 4.2 holds, 4.4 and 4.7 do not",
         [](Org& o) { o.set(31, 1, 4, 3).set(27, 2, 3, 1).set(27, 9, 3, 2); }, 0,
         {err(0, 0, 0, r50, "0 = 1"), err(0, 0, 0, r51, "0 = 2"), err(0, 0, 0, r78, "0 = 1"),
          err(0, 0, 0, r84, "0 = 2")}},
        {"4.6 against 4.2 fails in its place",
         [](Org& o) { o.set(31, 1, 4, 4).set(27, 2, 3, 1).set(27, 9, 3, 2); }, 0,
         {err(0, 0, 0, r50, "0 = 1"), err(0, 0, 0, r51, "0 = 2"), err(0, 0, 0, r74, "4 = 1 + 2"),
          err(0, 0, 0, r78, "0 = 1"), err(0, 0, 0, r84, "0 = 2")}},
        {"7.3 against 4.1: missing right side counts 0", [](Org& o) { o.set(43, 2, 3, 1); }, 0,
         {err(0, 0, 0, r91, "1 <= 0")}},
        {"7.3 against 4.1: equal holds", [](Org& o) { o.set(43, 2, 3, 0.04); }, 0, {}},
        {"column loop: rules 87 and 88 for c = 4 before c = 5",
         [](Org& o) { o.set(32, 1, 4, 1).set(32, 4, 4, 2).set(32, 1, 5, 3); }, 0,
         {err(0, 0, 0, "Раздел 4.7 строка 01 графа 4 = Раздел 4.1 строка 03 графа 11", "1 = 0"),
          err(0, 0, 0, "Раздел 4.7 строка 04 графа 4 = Раздел 4.2 строка 02 графа 11", "2 = 0"),
          err(0, 0, 0, "Раздел 4.7 строка 01 графа 5 = Раздел 4.1 строка 03 графа 12", "3 = 0")}},
        {"2.4.3 against three rows of 2.4.5 in one form of study",
         [](Org& o) { o.set(3, 10, 4, 4, 6).set(3, 12, 5, 4, 1).set(3, 12, 6, 4, 2).set(3, 12, 7, 4, 4); }, 0,
         {err(3, 0, 0, "Раздел 2.4.3 графа 4 строка 04 = Раздел 2.4.5 графа 4 строка 05 + Раздел 2.4.5 графа 4 "
                       "строка 06 + Раздел 2.4.5 графа 4 строка 07",
              "6 = 1 + 2 + 4")}},
        {"2.4.3 against 2.4.5 holds", [](Org& o) { o.set(1, 10, 4, 4, 6).set(1, 12, 5, 4, 1).set(1, 12, 7, 4, 5); },
         0, {}},
    });
}

// Runs one section at a time. A rule that compares columns within a row stores that row's number,
// and a rule that compares rows within a column, or two fixed cells, stores row 0. Row rules run
// only over rows that exist. An absent cell standing alone usually prints as nothing (" >= 3" in
// 2.4.2), but an absent term of a sum prints 0 (4+0+5 in 2.4.5). The (z) rules and the fixed cells
// of 5.1 print 0 for a lone absent cell as well.
TEST(Engine, RulesOfSections) {
    // Sums inside a section are added raw and rounded once: in 2.5.1, 2.54 + 2.54 = 5.08 becomes
    // 5.1 and exceeds 5.04, which becomes 5.0, though the text reads 5 >= 3+3. With F1 an absent
    // term is a bare 0 while a present zero is 0,0, so the text shows which rows exist. The order
    // is part of the contract too: 3.2.4 finishes rule 12 for column 3 before it starts column 4,
    // and 2.4.4 goes through its column rules before its rows.
    runCases({
        {"2.1: fails on tenths, values look equal", [](Org& o) { o.set(5, 3, 5, 4.6).set(5, 3, 6, 5.4); }, 5,
         {err(0, 5, 3, "Графа 5 строка 3 >= Графа 6 строка 3", "5 >= 5")}},
        {"2.1: equal tenths pass", [](Org& o) { o.set(5, 3, 5, 5.44).set(5, 3, 6, 5.35); }, 5, {}},
        {"2.2: rows in order, missing rows skipped",
         [](Org& o) { o.set(6, 1, 5, 1).set(6, 2, 7, 2).set(6, 1, 13, 1); }, 6,
         {err(0, 6, 1, "Графа 4 строка 1 >= Графа 5 строка 1", "0 >= 1"),
          err(0, 6, 1, "Графа 12 строка 1 >= Графа 13 строка 1", "0 >= 1"),
          err(0, 6, 2, "Графа 4 строка 2 >= Графа 7 строка 2", "0 >= 2")}},
        {"2.4.1: rule 13 on row 2 only, with the form of study",
         [](Org& o) { o.set(3, 8, 2, 13, 7).set(3, 8, 2, 14, 6); }, 8,
         {err(3, 8, 2, "Графа 5 строка 02 >= Графа 13 строка 02", "0 >= 7"),
          err(3, 8, 2, "Графа 13 строка 02 = Графа 14 строка 02", "7 = 6")}},
        {"2.4.1: rule 7 on row 1 only", [](Org& o) { o.set(1, 8, 1, 13, 5).set(1, 8, 1, 5, 5).set(1, 8, 1, 4, 5)
                                                         .set(1, 8, 1, 6, 5); }, 8,
         {err(1, 8, 1, "Графа 13 строка 01 = Сумме граф (14+15) строки 01", "5 = 0+0")}},
        {"2.4.1: rows of form of study 0 are not read", [](Org& o) { o.set(8, 1, 5, 5); }, 8, {}},
        {"2.4.2: lone missing cell empty, sums in I", [](Org& o) { o.set(1, 9, 5, 7, 3); }, 9,
         {err(1, 9, 0, "Строка 01 графа 7 >= Строка 05 графа 7", " >= 3"),
          err(1, 9, 5, "Графа 12 строка 05 = Сумме граф (5+6+7+8+9+10+11) строки 05", "0 = 0+0+3+0+0+0+0")}},
        {"2.4.4: columns, then rows 1-4, then rows 5-7",
         [](Org& o) { o.set(5, 11, 3, 12, 2).set(5, 11, 7, 12, 5); }, 11,
         {err(5, 11, 0, "Строка 03 графа 12 >= Строка 07 графа 12", "2 >= 5"),
          err(5, 11, 3, "Графа 12 строка 03 = Сумме граф (5+6+7+8+9+10+11) строки 03", "2 = 0+0+0+0+0+0+0"),
          err(5, 11, 3, "Графа 12 строка 03 = Сумме граф (13+14+15) строки 03", "2 = 0+0+0"),
          err(5, 11, 7, "Графа 12 строка 07 = Сумме граф (5+6+7+8+9+10+11) строки 07", "5 = 0+0+0+0+0+0+0")}},
        {"2.4.5: missing term written 0",
         [](Org& o) { o.set(1, 12, 1, 4, 10).set(1, 12, 2, 4, 4).set(1, 12, 4, 4, 5); }, 12,
         {err(1, 12, 0, "Строка 01 графа 4 = Сумме строк (02+03+04) графы 4", "10 = 4+0+5")}},
        {"2.4.6: empty rows pass", [](Org& o) { o.blank(0, 13, 1).blank(0, 13, 2).blank(0, 13, 3).blank(0, 13, 4); },
         13, {}},
        {"2.4.6: reads form of study 0 only", [](Org& o) { o.set(1, 13, 4, 3, 5); }, 13, {}},
        {"2.4.6: F0 half away from zero", [](Org& o) { o.set(13, 4, 3, 1.5); }, 13,
         {err(0, 13, 0, "Строка 04 графа 3 = Сумме строк (01+02+03) графы 3", "2 = 0+0+0")}},
        {"2.4.7: I half to even", [](Org& o) { o.set(14, 2, 3, 1).set(14, 2, 5, 2.5); }, 14,
         {err(0, 14, 2, "Графа 3 строка 02 >= Графа 5 строка 02", "1 >= 2")}},
        {"2.5.1: raw sum rounded once", [](Org& o) { o.set(15, 1, 5, 5.04).set(15, 3, 5, 2.54).set(15, 4, 5, 2.54); },
         15, {err(0, 15, 0, "Строка 01 графа 5 >= Сумме строк (03+04) графы 5", "5 >= 3+3")}},
        {"2.5.2: missing left cell written empty", [](Org& o) { o.set(16, 4, 4, 2); }, 16,
         {err(0, 16, 0, "Строка 03 графа 4 >= Строка 04 графа 4", " >= 2")}},
        {"2.5.3: raw sum of rows", [](Org& o) { o.set(17, 1, 5, 1).set(17, 3, 5, 0.6).set(17, 4, 5, 0.6); }, 17,
         {err(0, 17, 0, "Строка 01 графа 5 >= Сумме строк (03+04) графы 5", "1 >= 1+1")}},
        {"2.6: column rules before row rules; строка 010",
         [](Org& o) { o.set(18, 10, 4, 1); }, 18,
         {err(0, 18, 0, "Строка 08 графа 4 = Сумме строк (09+10) графы 4", " = 0+1"),
          err(0, 18, 10, "Графа 3 строка 010 >= Графа 4 строка 010", "0 >= 1")}},
        {"3.1: rule 2", [](Org& o) { o.set(19, 18, 3, 1).set(19, 20, 3, 2); }, 19,
         {err(0, 19, 0, "Строка 18 графа 3 >= Строка 20 графа 3", "1 >= 2")}},
        {"3.2.1: F1 with a missing term",
         [](Org& o) { o.set(20, 1, 3, 10).set(20, 2, 3, 4).set(20, 7, 3, 3).set(20, 9, 3, 2.5); }, 20,
         {err(0, 20, 0, "Строка 01 графа 3 = Сумме строк (02+07+08+09) графы 3", "10,0 = 4,0+3,0+0+2,5"),
          err(0, 20, 0, "Строка 02 графа 3 = Сумме строк (03+04+05+06) графы 3", "4,0 = 0+0+0+0")}},
        {"3.2.3: F1 terms of a present row", [](Org& o) { o.set(22, 18, 3, 1.25).set(22, 18, 12, 1); }, 22,
         {err(0, 22, 18, "Графа 3 строка 18 = Сумме граф (4+5+6+7+8+9+10+11+12) строки 18",
              "1,3 = 0,0+0,0+0,0+0,0+0,0+0,0+0,0+0,0+1,0")}},
        {"3.2.4: rules 11-12 inside the pass for column 3",
         [](Org& o) { o.set(23, 1, 3, 1).set(23, 2, 3, 5).set(23, 1, 4, 1).set(23, 2, 4, 5).set(23, 12, 3, 1); }, 23,
         {err(0, 23, 0, "Строка 01 графа 3 >= Строка 02 графа 3", "1 >= 5"),
          err(0, 23, 0, "Строка 12 графа 3 = Сумме строк (13+14+15+16) графы 3", "1 = 0+0+0+0"),
          err(0, 23, 0, "Строка 01 графа 4 >= Строка 02 графа 4", "1 >= 5")}},
        {"3.2.6: one column", [](Org& o) { o.set(25, 1, 3, 3).set(25, 2, 3, 1); }, 25,
         {err(0, 25, 0, "Строка 01 графа 3 = Сумме строк (02+03+04+05) графы 3", "3 = 1+0+0+0")}},
        {"4.1: F0 in rule 6, I in rule 5", [](Org& o) { o.set(26, 2, 3, 9.4).set(26, 2, 4, 9.6); }, 26,
         {err(0, 26, 0, "Строка 01 графа 3 = Сумме строк (02+03+10+11+12+13) графы 3", " = 9+0+0+0+0+0"),
          err(0, 26, 0, "Строка 01 графа 4 = Сумме строк (02+03+10+11+12+13) графы 4", " = 10+0+0+0+0+0"),
          err(0, 26, 2, "Графа 3 строка 2 = Сумме граф (11+12+13+14+15+16+17+18+19+20+21+22) строки 2",
              "9 = 0+0+0+0+0+0+0+0+0+0+0+0"),
          err(0, 26, 2, "Графа 3 строка 2 >=  Графа 4 строка 2", "9 >= 10")}},
        {"4.2: column rules, then rows", [](Org& o) { o.set(27, 13, 3, 2); }, 27,
         {err(0, 27, 0, "Строка 02 графа 3 >= Строка 13 графа 3", " >= 2"),
          err(0, 27, 13, "Графа 3 строка 13 = Сумме граф (11+12+13+14+15+16+17+18+19+20+21+22) строки 13",
              "2 = 0+0+0+0+0+0+0+0+0+0+0+0")}},
        {"4.3: double blank", [](Org& o) { o.set(28, 3, 5, 1).set(28, 3, 6, 2); }, 28,
         {err(0, 28, 3, "Графа 5 строка 03 >=  Графа 6 строка 03", "1 >= 2")}},
        {"4.4: column then row", [](Org& o) { o.set(29, 2, 3, 5); }, 29,
         {err(0, 29, 0, "Строка 02 графа 3 = Сумме строк (03+04+05+06+07+08) графы 3", "5 = 0+0+0+0+0+0"),
          err(0, 29, 2, "Графа 3 строка 2 = Сумме граф (4+5+6+7+8+9+10+11+12+13) строки 2", "5 = 0+0+0+0+0+0+0+0+0+0")}},
        {"4.5: rows in turn",
         [](Org& o) { o.set(30, 1, 3, 2).set(30, 2, 3, 2).set(30, 1, 4, 3).set(30, 2, 4, 3); }, 30,
         {err(0, 30, 1, "Графа 3 строка 01 >=  Графа 4 строка 01", "2 >= 3"),
          err(0, 30, 2, "Графа 3 строка 02 >=  Графа 4 строка 02", "2 >= 3")}},
        {"4.6: missing left empty, missing term 0", [](Org& o) { o.set(31, 2, 3, 5).set(31, 4, 3, 2); }, 31,
         {err(0, 31, 0, "Строка 01 графа 3 >= Сумме строк (02+03+04) графы 3", " >= 5+0+2")}},
        {"4.7: appendix rows checked by columns only", [](Org& o) { o.set(32, 14, 3, 2); }, 32,
         {err(0, 32, 0, "Строка 13 графа 3 >= Сумме строк (14+15) графы 3", " >= 2+0")}},
        {"5.1: raw test fails below a tenth",
         [](Org& o) {
             // Rounded to tenths both sides would be 100.0 and pass, so an error in every row
             // proves that this rule compares the raw values. Column 9 repeats column 3, so that
             // only the comparison with column 5 is in question.
             for (int r = 1; r <= 3; ++r) o.set(33, r, 3, 100.01).set(33, r, 5, 100.04).set(33, r, 9, 100.01);
         },
         33,
         {err(0, 33, 1, "Графа 3 строка 1 >= графа  5 строка 1", "100 >= 100"),
          err(0, 33, 2, "Графа 3 строка 2 >= графа  5 строка 2", "100 >= 100"),
          err(0, 33, 3, "Графа 3 строка 3 >= графа  5 строка 3", "100 >= 100")}},
        {"5.1: raw test holds when equal",
         [](Org& o) {
             // The counterpart to the case above: with identical raw values the >= holds, so the
             // raw test is not a strict one.
             for (int r = 1; r <= 3; ++r) o.set(33, r, 3, 100.04).set(33, r, 5, 100.04).set(33, r, 9, 100.04);
         },
         33, {}},
        {"5.1: fixed cells write a missing cell 0", [](Org& o) { o.set(33, 14, 3, 2); }, 33,
         {err(0, 33, 0, "Графа 3 строка 13 >= графа 3 строка 14", "0 >= 2")}},
        {"5.2: (z) writes a missing lone cell 0", [](Org& o) { o.set(34, 2, 4, 3); }, 34,
         {err(0, 34, 0, "Строка 01 графа 4 >= Строка 02 графа 4", "0 >= 3"),
          err(0, 34, 2, "Графа 3 строка 2 >= Графа 4 строка 2", "0 >= 3")}},
        {"5.4: (z) before a sum, and a fixed column text", [](Org& o) { o.set(36, 2, 3, 1).set(36, 3, 3, 2); }, 36,
         {err(0, 36, 0, "Строка 01 графа 3 >= Сумме строк (02+04+06+07) графы 3", "0 >= 1+0+0+0"),
          err(0, 36, 0, "Графа 3 строка 02 >= графа 3 строка 03", "1 >= 2")}},
        {"5.6: (z) in F1", [](Org& o) { o.set(38, 2, 3, 4); }, 38,
         {err(0, 38, 0, "Строка 01 графа 3 = Сумме строк (02+03+07+08+14) графы 3", "0,0 = 4,0+0+0+0+0")}},
        {"5.6: Строка 8", [](Org& o) { o.set(38, 9, 3, 1.25); }, 38,
         {err(0, 38, 0, "Строка 8 графа 3 >= Сумме строк (09+10+11+12+13) графы 3", "0,0 >= 1,3+0+0+0+0")}},
        {"6.1: 0.25 against 0.2 is equal",
         [](Org& o) {
             // 0.25 is exactly half way and goes to the even tenth, 0.2, so row 16 does not exceed
             // column 14 of row 1. In the next case 0.35 becomes 0.3 and does.
             o.set(39, 16, 3, 0.25);
             // These values keep the other rules quiet: in each row column 3 equals the sum of
             // columns 4 to 14, where only 14 is filled, and in column 14 row 1 equals row 2 plus
             // the absent row 8.
             for (int r = 1; r <= 3; ++r) o.set(39, r, 3, 0.2).set(39, r, 14, 0.2);
         },
         39, {}},
        {"6.1: column rules, fixed cells, then rows",
         [](Org& o) { o.set(39, 16, 3, 0.35).set(39, 1, 14, 0.2); }, 39,
         {err(0, 39, 0, "Строка 01 графа 14 = Сумме строк (02+08) графы 14", "0,2 = 0+0"),
          err(0, 39, 0, "Строка 16  <=  Строка 01 Графа 14", "0,3 <= 0,2"),
          err(0, 39, 1, "Графа 3 строка 1 =  Сумме граф (4+5+6+7+8+9+10+11+12+13+14) строки 1",
              "0,0 = 0,0+0,0+0,0+0,0+0,0+0,0+0,0+0,0+0,0+0,0+0,2")}},
        {"6.2: zero iff zero in F1, then the column rule",
         [](Org& o) { o.set(40, 4, 3, 12.5).set(40, 4, 5, 0); }, 40,
         {err(0, 40, 4, "графа 3 строка 4 = 0 тогда и только тогда, когда графа 5 строка 4 = 0",
              "графа 3 строка 4 = 12,5; графа 5 строка 4 = 0,0"),
          err(0, 40, 0, "Строка 01 графа 3 = Сумме строк (02+03+04+05+06+07+08+09) графы 3",
              "0,0 = 0+0+12,5+0+0+0+0+0")}},
        {"6.2: 0.04 counts 0", [](Org& o) { o.set(40, 4, 3, 0.04).set(40, 4, 5, 0); }, 40, {}},
        {"7.3 доп.: stored 0, 0", [](Org& o) { o.set(43, 1, 3, 5).set(43, 2, 3, 3); }, 43,
         {err(0, 0, 0, "Раздел 7.3 Графа 3 строка 01 <= Раздел 7.3 Графа 3 строка 02", "5 <= 3")}},
        {"7.3 доп.: missing row counts 0", [](Org& o) { o.set(43, 1, 3, 5); }, 43,
         {err(0, 0, 0, "Раздел 7.3 Графа 3 строка 01 <= Раздел 7.3 Графа 3 строка 02", "5 <= 0")}},
        {"7.3 доп.: reads form of study 0 only", [](Org& o) { o.set(1, 43, 1, 3, 5); }, 43, {}},
    });
}

TEST(Engine, SectionsWithoutRulesWriteNothing) {
    Org org;
    // Values grow with both row and column, so a rule wanting an earlier cell to be at least a
    // later one fails, as 105 against 106 in row 1.
    for (int s = 0; s <= 44; ++s)
        for (int r = 1; r <= 30; ++r)
            for (int c = 3; c <= 34; ++c) org.set(s, r, c, r * 100 + c);  // breaks rules wherever there are any
    // Sections that exist but have no rules, and numbers outside the range, must both give an
    // empty result rather than an error.
    for (int s : {1, 2, 3, 4, 7, 21, 24, 35, 37, 41, 42, 44, -1, 45, 1000}) EXPECT_TRUE(org.section(s).empty()) << s;
    // The control: the same filling does break rules in a section that has them, so the empty
    // results above mean something.
    EXPECT_FALSE(org.section(5).empty());
}

TEST(Engine, ErrorRowsCarryTheOrganisation) {
    Org org;
    // Column 5 stays 0 against 1 in column 6, which breaks one rule and gives the single row
    // examined below.
    org.set(5, 3, 6, 1);
    const auto rows = org.section(5, 123456);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 123456);
    EXPECT_EQ(rows[0].formId, 18);
    // 0 marks a row that does not belong to a speciality; speciality errors carry the identifier
    // of their row here.
    EXPECT_EQ(rows[0].dicVal, 0);
}

TEST(Engine, FirstRowOfAnAddressWins) {
    // Any form of study: the first row as loaded (the lowest form of study).
    Org org;
    // The rule wants column 5 >= column 6. Row 3 of form 0 gives 1 against 0 and holds; the row of
    // form 1 would give 0 against 5.
    org.set(0, 5, 3, 5, 1);
    org.set(1, 5, 3, 6, 5);  // would fail if it were read
    EXPECT_TRUE(org.section(5).empty());

    FigureRow a, b;
    a.section = b.section = 5;
    a.row = b.row = 3;
    a.vo = 2;
    b.vo = 0;
    // Form 2 is deliberately placed ahead of form 0, to show that Figures keeps the order it is
    // given and does not look for the lowest form itself.
    const Figures f({a, b});
    // -1 asks for any form of study and takes the first row at that address. A form of 0 or more
    // must match exactly, and a lookup that finds nothing yields a null pointer, also for a
    // section number as high as 99 or an empty Figures.
    EXPECT_EQ(f.find(-1, 5, 3)->vo, 2);
    EXPECT_EQ(f.find(0, 5, 3)->vo, 0);
    EXPECT_EQ(f.find(1, 5, 3), nullptr);
    EXPECT_EQ(f.find(-1, 5, 4), nullptr);
    EXPECT_EQ(f.find(0, 99, 3), nullptr);
    EXPECT_EQ(Figures().find(-1, 5, 3), nullptr);
}

TEST(Engine, ValueThatIsNoNumberStopsTheRun) {
    Org org;
    org.set(15, 5, 5, 4);             // an error across sections, written first
    org.row(0, 5, 2).setNotNumber(5);  // 2.1 row 2, GR5: read by the rules of 2.1
    // The run stops at row 2, so this bad value is not really put to the test here; the
    // organisation named quiet below holds it alone.
    org.row(0, 5, 3).setNotNumber(20); // no rule reads 2.1 GR20
    std::vector<ErrorRow> rows;
    try {
        // Errors go to the callback as they are found, so what was reported before the exception
        // stays in rows.
        evaluate({100, 18}, org.figures(), {}, [&](const ErrorRow& e) { rows.push_back(e); });
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Значение не является числом: организация 100, форма обучения 0, раздел 5, "
                                           "строка 2, графа 5 (GR5), DIC_VAL 0."));
    }
    // Exactly one row shows the order: the rules across sections were finished and reported before
    // the rules of 2.1 met the bad value.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04"));
    // One catch of the layers' errors reads the same text.
    try {
        evaluate({100, 18}, org.figures(), {}, [](const ErrorRow&) {});
        FAIL() << "no error";
    } catch (const trelon::TextError& e) {
        // DataError is caught here through its base TextError, so a caller can handle it together
        // with other errors of that kind and still get the full text.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Значение не является числом: организация 100"))) << e.what();
    }

    Org quiet;
    quiet.row(0, 5, 3).setNotNumber(20);
    quiet.row(0, 9, 1).setNotNumber(5);  // only rows of forms 1, 3, 5 are read in 2.4.2
    // A bad value matters only when a rule reads it. An unread column, or a row in a form of study
    // that the section skips, must not stop the run.
    EXPECT_TRUE(quiet.all().empty());

    Org spec;
    // Column 31 is read by the speciality rules, so the same exception is due from their separate
    // path.
    spec.speciality(1, 1, 7, QStringLiteral("K")).setNotNumber(31);
    EXPECT_THROW(spec.specialityErrors(), DataError);
}

namespace {

// A speciality row that passes every rule: differences and their partners not 0.
FigureRow& passingSpeciality(Org& o, int vo, int r, qint64 dic, const char* kod = "K") {
    FigureRow& f = o.speciality(vo, r, dic, QString::fromUtf8(kod));
    // 50 is non-zero and lies between the limits of 20 and 100, so it satisfies the limit rules
    // and can serve as a non-zero partner of a difference.
    for (int c = kFirstColumn; c <= kLastColumn; ++c) f.set(c, 50);
    // With column 17 at 50 the difference 16 - 17 is 10, which agrees with the non-zero columns 23
    // and 27. Column 18 does the same against 19, with a difference of 20 and the partners 24, 28
    // and 33. Left at 50, both differences would be 0 and break those rules.
    f.set(16, 60);
    f.set(18, 70);
    return f;
}

}  // namespace

TEST(Engine, SpecialityRows) {
    struct SpecCase {
        const char* what;
        // Changes a row that passes everything, so the expected errors come from the changed
        // columns alone.
        std::function<void(FigureRow&)> change;
        std::vector<std::pair<const char*, const char*>> expected;  // Name, ERR
    };
    // A value of 0 is exempt from the lower limit of 20, which is why a row of zeros passes while
    // -5 fails. The rule for columns 31 and 10 works one way only: 10 at zero demands 31 at zero,
    // but not the reverse, whereas 32 and 15 are bound both ways. Limits are judged in tenths:
    // 19.94 becomes 19.9 and fails though it prints as 20, and 100.05, just under the half in
    // binary, becomes 100.0 and passes. The lower limit is checked over all its columns before the
    // upper one.
    const std::vector<SpecCase> cases = {
        {"passing row", [](FigureRow&) {}, {}},
        {"every value 0", [](FigureRow& f) { for (int c = 3; c <= 34; ++c) f.set(c, 0); }, {}},
        {"difference 0 and column 23 0",
         [](FigureRow& f) { f.set(16, 12); f.set(17, 12); f.set(23, 0); f.set(27, 0); }, {}},
        {"difference 0, column 23 not",
         [](FigureRow& f) { f.set(16, 12); f.set(17, 12); f.set(23, 65.5); f.set(27, 0); },
         {{"гр.16 - гр.17 стр.01 = 0 тогда и только тогда, когда гр.23 стр.01 = 0 (K)",
           "гр.16 - гр.17 стр.01 = 12 - 12; гр.23 стр.01 = 65,5"}}},
        {"difference taken raw, then to tenths", [](FigureRow& f) { f.set(18, 10.04); f.set(19, 10); },
         {{"гр.18 - гр.19 стр.01 = 0 тогда и только тогда, когда гр.24 стр.01 = 0 (K)",
           "гр.18 - гр.19 стр.01 = 10 - 10; гр.24 стр.01 = 50,0"},
          {"гр.18 - гр.19 стр.01 = 0 тогда и только тогда, когда гр.28 стр.01 = 0 (K)",
           "гр.18 - гр.19 стр.01 = 10 - 10; гр.28 стр.01 = 50,0"},
          {"гр.18 - гр.19 стр.01 = 0 тогда и только тогда, когда гр.33 стр.01 = 0 (K)",
           "гр.18 - гр.19 стр.01 = 10 - 10; гр.33 стр.01 = 50,0"}}},
        {"column 10 zero, 31 not", [](FigureRow& f) { f.set(10, 0); f.set(31, 70); },
         {{"гр.31 стр.01 = 0 тогда, когда гр.10 стр.01 = 0 (K)", "гр.31 стр.01 = 70,0; гр.10 стр.01 = 0"}}},
        {"column 10 not zero, 31 zero", [](FigureRow& f) { f.set(10, 5); f.set(31, 0); }, {}},
        {"column 15 zero, 32 not", [](FigureRow& f) { f.set(15, 0); f.set(32, 70); },
         {{"гр.32 стр.01 = 0 тогда и только тогда, когда гр.15 стр.01 = 0 (K)", "гр.32 стр.01 = 70,0; гр.15 стр.01 = 0"}}},
        {"column 15 not zero, 32 zero", [](FigureRow& f) { f.set(15, 5); f.set(32, 0); },
         {{"гр.32 стр.01 = 0 тогда и только тогда, когда гр.15 стр.01 = 0 (K)", "гр.32 стр.01 = 0,0; гр.15 стр.01 = 5"}}},
        {"19.96 rounds to 20", [](FigureRow& f) { f.set(25, 19.96); }, {}},
        {"19.94 is below 20", [](FigureRow& f) { f.set(25, 19.94); },
         {{"гр.25 стр.01 >= 20", "гр.25 стр.01 = 20 (K)"}}},
        {"negative is below 20", [](FigureRow& f) { f.set(25, -5); }, {{"гр.25 стр.01 >= 20", "гр.25 стр.01 = -5 (K)"}}},
        {"100.04 and 100.05 round to 100", [](FigureRow& f) { f.set(30, 100.04); f.set(31, 100.05); }, {}},
        {"100.06 is above 100", [](FigureRow& f) { f.set(30, 100.06); },
         {{"гр.30 стр.01 <= 100", "гр.30 стр.01 = 100 (K)"}}},
        {"rule 13 over its columns before rule 14", [](FigureRow& f) { f.set(23, 150); f.set(24, 10); },
         {{"гр.24 стр.01 >= 20", "гр.24 стр.01 = 10 (K)"}, {"гр.23 стр.01 <= 100", "гр.23 стр.01 = 150 (K)"}}},
    };
    for (const SpecCase& c : cases) {
        Org org;
        c.change(passingSpeciality(org, 3, 1, 4242));
        std::vector<ErrorRow> expected;
        // Speciality errors are stored under section 8, with the form of study, row and dictionary
        // value of the row that failed.
        for (const auto& [name, value] : c.expected) expected.push_back(err(3, 8, 1, name, value, 4242));
        EXPECT_EQ(org.specialityErrors(), expected) << c.what;
    }
}

TEST(Engine, SpecialityOrderAndFilter) {
    Org org;
    // Column 25 below 20 gives each row one error if it is checked at all, and the distinct
    // identifiers 11 to 16 show which rows were checked and when.
    passingSpeciality(org, 3, 1, 11).set(25, 1);
    passingSpeciality(org, 1, 2, 12).set(25, 2);
    passingSpeciality(org, 1, 1, 13).set(25, 3);
    passingSpeciality(org, 2, 1, 14).set(25, 4);   // form of study 2 is never checked
    passingSpeciality(org, 1, 3, 15).set(25, 5);   // rows below 2 are never checked
    passingSpeciality(org, 0, 1, 16).set(25, 6);
    std::vector<std::tuple<int, int, qint64>> got;
    for (const ErrorRow& e : org.specialityErrors()) got.emplace_back(e.voId, e.strk, e.dicVal);
    // The result is ordered by form of study and then by row, whatever the order of insertion.
    const std::vector<std::tuple<int, int, qint64>> expected = {{1, 1, 13}, {1, 2, 12}, {3, 1, 11}};
    EXPECT_EQ(got, expected);

    std::vector<ErrorRow> none;
    checkSpecialities({100, 18}, org.specialities(), 5, [&](const ErrorRow& e) { none.push_back(e); });
    EXPECT_TRUE(none.empty());
}

TEST(Engine, TextsAreCutAtACharacter) {
    // The limit counts characters, not bytes: each of these takes two bytes in UTF-8, and 255 of
    // them remain.
    EXPECT_EQ(capText(QString(300, QChar(0x0416))).size(), 255);
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    QString s = QString(254, QLatin1Char('a')) + smile + smile;
    const QString cut = capText(s);
    // The result holds 255 characters but 256 UTF-16 units. A plain cut at 255 units would leave
    // half of the surrogate pair at the end.
    EXPECT_EQ(cut, QString(254, QLatin1Char('a')) + smile);
    EXPECT_EQ(capText(QStringLiteral("short")), QStringLiteral("short"));

    // A long speciality name: Name is cut to 255 characters and stays valid text.
    Org org;
    // Kept in a named variable because constData() points into it and must stay valid through the
    // call below.
    const QByteArray kod = QString(300, QChar(0x0416)).toUtf8();
    // Column 23 at 0 against a difference of 10 breaks exactly one rule, and as 0 is exempt from
    // the lower limit no second error appears. That rule puts the speciality name at the end of
    // Name, so the cut falls within it.
    passingSpeciality(org, 1, 1, 9, kod.constData()).set(23, 0);
    const auto rows = org.specialityErrors();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name.size(), 255);
    // Half a surrogate pair would not survive the way through UTF-8 and back, so equality shows
    // that the text is still valid.
    EXPECT_EQ(QString::fromUtf8(rows[0].name.toUtf8()), rows[0].name);
    EXPECT_TRUE(rows[0].name.startsWith(QStringLiteral("гр.16 - гр.17 стр.01 = 0 тогда и только тогда")));
}
