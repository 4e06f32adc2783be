// The rules' share of the control run and the gates: one fully filled
// organisation's rows in memory to its error rows, a benchmark. The floor
// from the same run locates every cell the rules read and reads its value,
// with no test and no text. The whole command, with the database and the
// protocol drawn, is measured in bench_control.
#include "validation/catalogue.h"
#include "tests/validation/figures.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace trelon::validation;
using trelon::validation::test::Org;

namespace {

// Every row 1..30 of every section (forms of study 1, 3, 5 in 2.4.1 to 2.4.5,
// else 0), 20 speciality rows per row and form of study. Random values break
// many rules, so the texts are built too; zeros break none.
Org filled(bool random) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> d(0, 500);
    Org org;
    for (int s = 1; s <= 43; ++s)
        for (int vo : (s >= 8 && s <= 12) ? std::vector<int>{1, 3, 5} : std::vector<int>{0})
            for (int r = 1; r <= 30; ++r)
                for (int c = kFirstColumn; c <= kLastColumn; ++c) org.set(vo, s, r, c, random ? d(gen) / 10.0 : 0);
    for (int vo : {1, 3, 5})
        for (int r : {1, 2})
            for (int k = 0; k < 20; ++k) {
                FigureRow& f = org.speciality(vo, r, 1000 + k, QStringLiteral("01.03.02 Прикладная математика"));
                for (int c = kFirstColumn; c <= kLastColumn; ++c) f.set(c, random ? d(gen) / 10.0 : 0);
            }
    return org;
}

void rules(benchmark::State& state, bool random) {
    const Org org = filled(random);
    const std::vector<FigureRow> specs = org.specialities();
    const std::vector<FigureRow> rows = org.figures().rows();
    std::size_t errors = 0;
    for (auto _ : state) {
        const Figures fixed(rows);
        evaluate({100, 18}, fixed, specs, [&](const ErrorRow&) { ++errors; });
    }
    state.counters["errors"] = double(errors) / double(state.iterations());
}

void BM_RulesOfOneOrganisationRandom(benchmark::State& s) { rules(s, true); }
void BM_RulesOfOneOrganisationZeros(benchmark::State& s) { rules(s, false); }

// The floor: the same rows indexed, and every cell of every check located and read.
void BM_Floor(benchmark::State& state) {
    const Org org = filled(true);
    const std::vector<FigureRow> specs = org.specialities();
    const std::vector<FigureRow> rows = org.figures().rows();
    std::vector<rules::CheckInfo::Cell> cells;
    for (int s : rules::sectionsWithRules())
        for (const rules::CheckInfo& ci : rules::enumerateChecks(*rules::sectionProgram(s)))
            cells.insert(cells.end(), ci.cells.begin(), ci.cells.end());
    std::vector<int> specialityColumns;
    for (const rules::CheckInfo& ci : rules::enumerateChecks(rules::specialityProgram()))
        if (ci.voId == 1 && ci.strk == 1)
            for (const auto& cell : ci.cells) specialityColumns.push_back(cell.col);
    double sum = 0;
    for (auto _ : state) {
        const Figures fixed(rows);
        for (const auto& cell : cells)
            if (const FigureRow* r = fixed.find(cell.vo, cell.section, cell.row))
                if (cell.col >= kFirstColumn && cell.col <= kLastColumn) sum += r->value(cell.col);
        for (const FigureRow& r : specs)
            for (int col : specialityColumns) sum += r.value(col);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["cells"] = double(cells.size() + specs.size() * specialityColumns.size());
}

}  // namespace

BENCHMARK(BM_RulesOfOneOrganisationRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulesOfOneOrganisationZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
