// Laying out and exporting a protocol of a few thousand rows (not a test).
#include "tests/reports/protocol_fixture.h"
#include "reports/report.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace trelon::report;

namespace {

// The macro must expand to a string literal, since it is joined to the file name at compile time.
const QString Template = QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/RezultProverka.fr3");

// 11 organisations x 3 sections x 100 errors = 3,300 rows.
const ReportInput& input() {
    // Built on the first call and then shared, so later passes of the layout loop do not pay for
    // making the rows.
    static const ReportInput in = fixture::protocolInput(11, 100);
    return in;
}

void BM_LoadTemplate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadTemplate(Template));
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMicrosecond);

void BM_LayoutProtocol(benchmark::State& state) {
    TemplatePtr t = loadTemplate(Template);
    for (auto _ : state) {
        PreparedReport r = layoutReport(*t, input());
        // Assigned, not added up, so the counter shows the pages of one layout however many passes
        // run.
        state.counters["pages"] = double(r.pages.size());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LayoutProtocol)->Unit(benchmark::kMillisecond);

template <QByteArray (*Export)(const PreparedReport&)>
void BM_Export(benchmark::State& state) {
    // Laid out once before the timed loop, so the figures cover the export alone.
    const PreparedReport r = layoutReport(*loadTemplate(Template), input());
    for (auto _ : state) {
        QByteArray bytes = Export(r);
        state.counters["bytes"] = double(bytes.size());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Export<exportText>)->Name("BM_ExportText")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<exportRtf>)->Name("BM_ExportRtf")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<exportPdf>)->Name("BM_ExportPdf")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QGuiApplication is constructed, so the variable must be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
