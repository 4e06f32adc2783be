// Speed of the main window on the shipped database with a fully filled head
// organisation and ten branches: start-up to the shown window with every tab
// built, switching to the largest section, one posted cell made durable.
// Run by hand: QT_QPA_PLATFORM=offscreen bench_workspace
#include "fixturedb.h"
#include "frmdata.h"
#include "messages.h"
#include "paths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace trelon;
using namespace trelon::ws;

namespace {

// Shared by the benchmarks: the first setUp makes it, main deletes it after the run.
QTemporaryDir* folder = nullptr;

// Every organisation gets the fixed rows of every section and forms of study,
// with a value in every figure column.
void fill(db::Connection& c) {
    // One transaction around the whole fill spares a commit per inserted row.
    db::Transaction t(c);
    QStringList set;
    // Gives values from 1 to 7, never zero: GR3 gets 4, GR6 gets 7, GR7 gets 1.
    for (int g = 3; g <= 34; ++g) set << QStringLiteral("GR%1 = %2").arg(g).arg(g % 7 + 1);
    for (int org = 0; org <= 10; ++org) {
        const int id = 1000 + org;
        // The head, 1000, is also its own PARENT_ID; 1001 to 1010 are its branches.
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 1000, ?2)"),
               {id, org == 0 ? QStringLiteral("Университет") : QStringLiteral("Филиал %1").arg(org)});
        for (int s = 1; s <= 44; ++s) {
            for (int vo : hasFormOfStudy(s) ? std::vector<int>{1, 3, 5} : std::vector<int>{0}) {
                c.execSavedQuery(s == 44 ? QStringLiteral("Q_Primary_Add_Pov_Kval") : QStringLiteral("Q_Primary_Add"),
                                 {id, 18, vo, s});
            }
        }
    }
    // Has no WHERE and so fills whatever rows T_DATA holds; it must follow the inserts.
    c.exec(QStringLiteral("UPDATE T_DATA SET ") + set.join(QStringLiteral(", ")));
    t.commit();
}

void setUp() {
    // The database is built once per process. Later benchmarks reuse it, including cells that
    // earlier ones have posted.
    if (folder) return;
    folder = new QTemporaryDir;
    fixture::makeDatabase(folder->path(), fixture::Head);
    paths::setProgramFolderOverride(folder->path());
    TDM dm;
    dm.connect();
    fill(dm.DBConn());
}

int largestSection(const Workspace& ws) {
    int best = 1;
    size_t most = 0;
    for (const auto& p : ws.plan()) {
        // The added 1 lets a grid without fixed rows still count by its columns: 10 columns and 5
        // rows give 60, 10 columns and no rows give 10. On a tie the earlier plan entry stays.
        const size_t cells = p.grid.columns.size() * (p.grid.rowNumbers.size() + 1);
        if (cells > most) {
            most = cells;
            best = p.section;
        }
    }
    return best;
}

void BM_StartUpToShownWindow(benchmark::State& state) {
    setUp();
    TDM dm;
    for (auto _ : state) {
        auto* w = new TfrmData();
        w->FormShow();
        w->show();
        // Handles the queued show and paint events inside the timed part, so the time covers a
        // window that is really drawn.
        QApplication::processEvents();
        // Closing and deleting the window are kept out of the measured time.
        state.PauseTiming();
        w->close();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownWindow)->Unit(benchmark::kMillisecond);

void BM_SwitchToLargestSection(benchmark::State& state) {
    setUp();
    TDM dm;
    TfrmData w;
    w.FormShow();
    w.show();
    const int largest = largestSection(w.workspace());
    state.SetLabel("section " + std::to_string(largest));
    for (auto _ : state) {
        // Page indexes start at 0 and sections at 1, hence the minus 1. The way back to the first
        // page is not timed.
        w.pages()->setCurrentIndex(largest - 1);
        QApplication::processEvents();
        state.PauseTiming();
        w.pages()->setCurrentIndex(0);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    w.close();
}
BENCHMARK(BM_SwitchToLargestSection)->Unit(benchmark::kMillisecond);

void BM_OnePostedCell(benchmark::State& state) {
    setUp();
    TDM dm;
    TfrmData w;
    w.FormShow();
    // Page 4 is section 5, the section whose grid is edited below.
    w.pages()->setCurrentIndex(4);
    FigureGrid* g = w.workspace().grid(5, false);
    int col = 2;
    while (col < g->columnCount() && !g->isEditable(1, col)) ++col;
    int v = 0;
    for (auto _ : state) {
        // The number changes with each pass (1, 2, up to 999, then 0), so a pass does not write
        // the value already in the cell.
        g->applyText(1, col, QString::number(++v % 1000));
        if (!w.CheckBrowse()) state.SkipWithError("post refused");
    }
    w.close();
}
BENCHMARK(BM_OnePostedCell)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so the default has to be set before
    // that. A platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    msg::Recorder quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paths::setProgramFolderOverride(QString());
    // Deleting the QTemporaryDir removes the folder with its database, so the override that points
    // there is cleared first.
    delete folder;
    return 0;
}
