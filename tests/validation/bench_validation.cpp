// Speed of the rules for fully filled organisations.
#include "figures.h"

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

void runAll(benchmark::State& state, bool random, int organisations) {
    const Org org = filled(random);
    const std::vector<FigureRow> specs = org.specialities();
    const std::vector<FigureRow> rows = org.figures().rows();
    std::size_t errors = 0;
    for (auto _ : state) {
        for (int i = 0; i < organisations; ++i) {
            const Figures fixed(rows);
            evaluate({100 + i, 18}, fixed, specs, [&](const ErrorRow&) { ++errors; });
        }
    }
    state.counters["errors/org"] = double(errors) / double(state.iterations()) / organisations;
}

void OneOrganisationRandom(benchmark::State& s) { runAll(s, true, 1); }
void OneOrganisationZeros(benchmark::State& s) { runAll(s, false, 1); }
void HundredOrganisationsRandom(benchmark::State& s) { runAll(s, true, 100); }

}  // namespace

BENCHMARK(OneOrganisationRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(OneOrganisationZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredOrganisationsRandom)->Unit(benchmark::kMillisecond);
