// Whole organisations: a consistent one passes every rule; chosen breaks give
// exactly the expected error rows, in order.
#include "validation/catalogue.h"
#include "tests/validation/figures.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace trelon::validation;
using namespace trelon::validation::rules;
using trelon::validation::test::Org;

namespace {

using Key = std::tuple<int, int, int, int>;  // section, vo, row, col

Key keyOf(const CheckInfo::Cell& c) { return {c.section, c.vo < 0 ? 0 : c.vo, c.row, c.col}; }

// Whole numbers for every cell a rule reads, then repaired rule by rule until
// every check holds: totals take the sum of their parts, a part above its
// bound is lowered to it.
constexpr int kMaxPasses = 20000;

std::map<Key, double> consistentCells(int* passes) {
    std::vector<CheckInfo> checks;
    for (int s : sectionsWithRules())
        for (CheckInfo& ci : enumerateChecks(*sectionProgram(s))) checks.push_back(std::move(ci));
    std::map<Key, double> x;
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> d(1, 9);
    for (const CheckInfo& ci : checks)
        for (const auto& c : ci.cells) x.emplace(keyOf(c), d(gen));
    std::uniform_int_distribution<int> coin(0, 1);
    for (*passes = 0; *passes < kMaxPasses; ++*passes) {
        bool changed = false;
        for (const CheckInfo& ci : checks) {
            auto at = [&](size_t i) -> double& { return x[keyOf(ci.cells[i])]; };
            double right = 0;
            for (size_t i = 1; i < ci.cells.size(); ++i) right += at(i);
            double& left = at(0);
            const size_t n = ci.cells.size();
            // Moves a side by the difference: either the left cell, or one
            // term of the right side picked at random (kept at 1 or more).
            auto settle = [&](double diff) {
                std::uniform_int_distribution<size_t> pick(1, n - 1);
                double& term = at(pick(gen));
                if (coin(gen) && term + diff >= 1)
                    term += diff;
                else
                    left -= diff;
                changed = true;
            };
            switch (ci.test) {
            case Test::Eq: if (left != right) settle(left - right); break;
            case Test::Ge:
            case Test::GeRaw: if (left < right) settle(left - right); break;
            case Test::Le: if (left > right) settle(left - right); break;
            case Test::ZeroIffZero:
                if ((left == 0) != (right == 0)) {
                    (left == 0 ? left : at(1)) = 1;
                    changed = true;
                }
                break;
            default: break;
            }
        }
        if (!changed) break;
    }
    return x;
}

// The consistent organisation: every cell a rule reads holds a whole number
// (times `scale`), plus speciality rows that pass their rules.
Org consistentOrganisation(double scale = 1) {
    int passes = 0;
    const auto cells = consistentCells(&passes);
    EXPECT_LT(passes, kMaxPasses) << "the rules could not all be satisfied";
    Org org;
    for (const auto& [k, v] : cells) {
        EXPECT_GE(v, 1);
        org.set(std::get<1>(k), std::get<0>(k), std::get<2>(k), std::get<3>(k), v * scale);
    }
    qint64 dic = 500;
    for (int vo : {1, 3, 5}) {
        for (int r : {1, 2}) {
            FigureRow& f = org.speciality(vo, r, ++dic, QStringLiteral("01.03.02 Прикладная математика"));
            for (int c = kFirstColumn; c <= kLastColumn; ++c) f.set(c, 50);
            f.set(16, 60);  // differences not 0, as their partners
            f.set(18, 70);
            f.set(23, 20);  // the edges of 20 and 100 pass
            f.set(24, 100);
        }
    }
    return org;
}

}  // namespace

TEST(Fixtures, ConsistentOrganisationPassesEveryRule) {
    for (double scale : {1.0, 0.1}) {
        const Org org = consistentOrganisation(scale);
        const auto errors = org.all();
        for (const auto& e : errors) ADD_FAILURE() << scale << ": " << e.sectionId << " " << e.name.toStdString();
        EXPECT_TRUE(errors.empty());
    }
}

TEST(Fixtures, ChosenBreaksGiveExactlyTheirRows) {
    using trelon::num::formatF0;
    using trelon::num::formatI;
    Org org = consistentOrganisation();
    auto v = [&](int vo, int s, int row, int col) { return org.row(vo, s, row).value(col); };

    // 2.2 row 4 gone: its row rules are skipped, the rules across sections count it 0.
    auto& fixed = org.fixedRows();
    fixed.erase(std::remove_if(fixed.begin(), fixed.end(),
                               [](const FigureRow& f) { return f.section == 6 && f.row == 4; }),
                fixed.end());
    // 7.3 row 2 above 4.1 row 3, column 3 (its own rule still holds: row 1 <= row 2).
    org.set(43, 2, 3, v(0, 26, 3, 3) + 1000);
    // 2.1 row 3: column 6 above column 5.
    org.set(5, 3, 6, v(0, 5, 3, 5) + 1);
    // 2.4.3, evening form, row 2: the total no longer matches its parts.
    org.set(3, 10, 2, 5, v(3, 10, 2, 5) + 1);
    // A speciality row whose difference is not 0 while column 23 is.
    FigureRow& spec = org.speciality(3, 2, 999, QStringLiteral("44.03.01 Педагогическое образование"));
    for (int col = kFirstColumn; col <= kLastColumn; ++col) spec.set(col, 50);
    spec.set(16, 60);
    spec.set(18, 70);
    spec.set(23, 0);

    const std::vector<ErrorRow> expected = {
        {100, 18, 0, 0, 0, 0, QStringLiteral("Раздел 2.2 графа 04 строка 04 =  Раздел 2.1 графа 05 строки 10"),
         QStringLiteral(" = ") + formatF0(v(0, 5, 10, 5))},
        {100, 18, 0, 0, 0, 0, QStringLiteral("Раздел 7.3 Графа 3 строка 02 <= Раздел 4.1 Графа 3 строка 03"),
         formatF0(v(0, 43, 2, 3)) + QStringLiteral(" <= ") + formatF0(v(0, 26, 3, 3))},
        {100, 18, 0, 5, 3, 0, QStringLiteral("Графа 5 строка 3 >= Графа 6 строка 3"),
         formatI(v(0, 5, 3, 5)) + QStringLiteral(" >= ") + formatI(v(0, 5, 3, 6))},
        {100, 18, 3, 10, 2, 0, QStringLiteral("Графа 4 строка 2 = Сумме граф (5+6+7) строки 2"),
         QStringLiteral("%1 = %2+%3+%4").arg(formatI(v(3, 10, 2, 4)), formatI(v(3, 10, 2, 5)), formatI(v(3, 10, 2, 6)),
                                             formatI(v(3, 10, 2, 7)))},
        {100, 18, 3, 8, 2, 999,
         QStringLiteral("гр.16 - гр.17 стр.02 = 0 тогда и только тогда, когда гр.23 стр.02 = 0 (44.03.01 Педагогическое образование)"),
         QStringLiteral("гр.16 - гр.17 стр.02 = 60 - 50; гр.23 стр.02 = 0,0")},
    };
    EXPECT_EQ(org.all(), expected);
}
