// What the user of the main window waits for, on the shipped database.
//
// BM_StartUp/<organisations>: process start to the first drawing of the main
//   window (the program's own report of its first paint), with one head
//   organisation and the rest its branches. Each iteration first starts the
//   floor, a bare main window holding a table view from the same build,
//   measured the same way. Counters: medians of both, their ratio, the
//   processor time each used up to the drawing (what of the wall time was
//   work, not the machine's load), peak memory of both; under X also when
//   another X client saw the window mapped.
// BM_SwitchToEveryTab/first and /again: a head organisation with ten branches,
//   every section filled; every section tab and every sub-page in turn, each
//   switch timed to the end of its drawing, on a fresh window and then once
//   more on the same one. Time = the slowest switch; its tab in the label.
// BM_TypedCell: a value typed into a cell of the largest built grid, timed
//   from the key that leaves the row to the committed row drawn again.
//
// Run by hand, offscreen: bench_workspace
// or under Xvfb with a window manager: DISPLAY=:N QT_QPA_PLATFORM=xcb bench_workspace
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "workspace/ui/frmdata.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "workspace/core/sections.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

#ifdef TRELON_BENCH_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

using namespace trelon;
using namespace trelon::ws;

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// ---------------------------------------------------------------------------
// Start-up, measured from outside the started program.

#ifdef TRELON_BENCH_XCB
// Another X client's view: a top-level window mapped (by the window manager
// when one runs, else by the program).
class MapWatch {
public:
    MapWatch() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            c_ = nullptr;
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~MapWatch() {
        if (c_) xcb_disconnect(c_);
    }
    bool active() const { return c_ != nullptr; }
    // True when a window was mapped since the last call.
    bool mapped() {
        bool seen = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect)
                seen = true;
            std::free(e);
        }
        return seen;
    }

private:
    xcb_connection_t* c_ = nullptr;
};
#else
class MapWatch {
public:
    bool active() const { return false; }
    bool mapped() { return false; }
};
#endif

struct Started {
    double paintedMs = 0;
    double mappedMs = -1;
    double peakMB = 0;
    double cpuMs = 0;  // the program's processor time up to the drawing
};

// Starts `exe`, waits for its report of the first drawing, then for its end.
Started startProgram(const QString& exe, MapWatch& watch) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRELON_QUIT_AFTER_PAINT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setWorkingDirectory(QDir::tempPath());
    if (watch.active()) watch.mapped();  // forget earlier windows
    Started r;
    QElapsedTimer t;
    t.start();
    p.start(exe, {});
    QByteArray out;
    while (!out.contains('\n')) {
        if (watch.active() && r.mappedMs < 0 && watch.mapped()) r.mappedMs = msSince(t);
        if (!p.waitForReadyRead(watch.active() ? 1 : 1000)) {
            if (p.state() == QProcess::NotRunning || t.elapsed() > 120000)
                throw std::runtime_error(exe.toStdString() + " ended without drawing its window");
        }
        out += p.readAllStandardOutput();
    }
    r.paintedMs = msSince(t);
    if (watch.active() && r.mappedMs < 0 && watch.mapped()) r.mappedMs = r.paintedMs;
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 3 || words[0] != "painted") throw std::runtime_error("unexpected report: " + out.toStdString());
    r.peakMB = words[1].toDouble() / 1024;
    r.cpuMs = words[2].toDouble() / 1000;
    if (!p.waitForFinished(120000)) p.kill();
    return r;
}

// A program folder with trelon and its database: one head organisation and
// the rest its branches.
struct ProgramFolder {
    QTemporaryDir dir;
    QString exe;
};

ProgramFolder& programFolder(int organisations) {
    static std::map<int, std::unique_ptr<ProgramFolder>> folders;
    auto& f = folders[organisations];
    if (f) return *f;
    f = std::make_unique<ProgramFolder>();
    f->exe = f->dir.filePath(QStringLiteral("trelon"));
    if (!QFile::copy(QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/trelon"), f->exe))
        throw std::runtime_error("cannot copy trelon");
    QFile::setPermissions(f->exe, QFile::permissions(f->exe) | QFileDevice::ExeOwner);
    db::OpenOptions o;
    o.path = fixture::makeDatabase(f->dir.path(), fixture::Head);
    o.holdLock = false;
    db::Connection c(o);
    db::Transaction t(c);
    db::Query q = c.prepare(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, 1000, ?2)"));
    for (int i = 0; i < organisations; ++i) {
        q.bind(1, 1000 + i).bind(2, i == 0 ? QStringLiteral("Университет") : QStringLiteral("Филиал %1").arg(i));
        q.exec();
        q.reset();
    }
    t.commit();
    return *f;
}

void BM_StartUp(benchmark::State& state) {
    const int organisations = int(state.range(0));
    const ProgramFolder& folder = programFolder(organisations);
    const QString bare = QStringLiteral(TRELON_BENCH_BARE_WINDOW);
    MapWatch watch;
    // The first start adds the fixed rows of the first section; the files get cached.
    startProgram(folder.exe, watch);
    startProgram(bare, watch);
    std::vector<double> ms, floorMs, mapped, floorMapped, cpu, floorCpu;
    double peak = 0, floorPeak = 0;
    for (auto _ : state) {
        const Started f = startProgram(bare, watch);
        const Started s = startProgram(folder.exe, watch);
        state.SetIterationTime(s.paintedMs / 1000);
        ms.push_back(s.paintedMs);
        floorMs.push_back(f.paintedMs);
        mapped.push_back(s.mappedMs);
        floorMapped.push_back(f.mappedMs);
        cpu.push_back(s.cpuMs);
        floorCpu.push_back(f.cpuMs);
        peak = std::max(peak, s.peakMB);
        floorPeak = std::max(floorPeak, f.peakMB);
    }
    state.counters["median_ms"] = median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["floor_ms"] = median(floorMs);
    state.counters["ratio"] = median(ms) / median(floorMs);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["floor_cpu_ms"] = median(floorCpu);
    state.counters["peak_MB"] = peak;
    state.counters["floor_peak_MB"] = floorPeak;
    if (watch.active()) {
        state.counters["mapped_ms"] = median(mapped);
        state.counters["floor_mapped_ms"] = median(floorMapped);
    }
}
BENCHMARK(BM_StartUp)->Arg(2)->Arg(500)->Arg(5000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The window in this process, on a filled database.

QTemporaryDir* filled = nullptr;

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

void useFilledDatabase() {
    if (!filled) {
        filled = new QTemporaryDir;
        fixture::makeDatabase(filled->path(), fixture::Head);
        paths::setProgramFolderOverride(filled->path());
        TDM dm;
        dm.connect();
        fill(dm.DBConn());
    }
    paths::setProgramFolderOverride(filled->path());
}

// Counts the paint events of one window's widgets.
class Paints : public QObject {
public:
    explicit Paints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~Paints() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_) ++count;
        return false;
    }

private:
    QWidget* window_;
};

// Runs `act`, then the event loop until the window has been drawn and draws
// no more; returns the milliseconds from the start of `act` to the last drawing.
struct Wait {
    double ms = 0;     // wall clock
    double cpuMs = 0;  // this thread's processor time in the same span
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <class F>
Wait untilDrawn(Paints& paints, F act) {
    QElapsedTimer t;
    const double cpu0 = threadCpuMs();
    t.start();
    const int before = paints.count;
    act();
    while (paints.count == before && t.elapsed() < 5000) QApplication::processEvents();
    Wait w{msSince(t), threadCpuMs() - cpu0};
    for (int settled = paints.count, i = 0; i < 10; ++i) {
        QApplication::processEvents();
        if (paints.count == settled) break;
        settled = paints.count;
        w = {msSince(t), threadCpuMs() - cpu0};
    }
    return w;
}

struct Window {
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmData> w;
    std::unique_ptr<Paints> paints;
    Window() {
        useFilledDatabase();
        dm = std::make_unique<TDM>();
        w = std::make_unique<TfrmData>();
        w->activateAndBuildTabs();
        w->resize(1400, 900);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) throw std::runtime_error("window not shown");
        QApplication::processEvents();
        paints = std::make_unique<Paints>(w.get());
    }
    ~Window() {
        paints.reset();
        w->close();
    }
};

struct Switch {
    QString tab;
    Wait wait;
};

// Every section tab in turn and, on a tab with sub-pages, each of its sub-pages.
std::vector<Switch> visitEveryTab(Window& win) {
    std::vector<Switch> out;
    QTabWidget* pages = win.w->pages();
    for (int s = 1; s <= kSectionCount; ++s) {
        if (!pages->isTabEnabled(s - 1)) continue;
        const int from = pages->currentIndex();
        const Wait w = untilDrawn(*win.paints, [&] { pages->setCurrentIndex(s - 1); });
        if (from != s - 1) out.push_back({QString::number(s), w});
        auto* sub = pages->widget(s - 1)->findChild<QTabWidget*>(subPageControlName(s));
        if (!sub || subPageControlName(s).isEmpty()) continue;
        for (int i = 0; i < sub->count(); ++i) {
            if (sub->currentIndex() == i) continue;
            out.push_back({QStringLiteral("%1/%2").arg(s).arg(i),
                           untilDrawn(*win.paints, [&] { sub->setCurrentIndex(i); })});
        }
    }
    return out;
}

Switch slowestOf(const std::vector<Switch>& v) {
    return *std::max_element(v.begin(), v.end(),
                             [](const Switch& a, const Switch& b) { return a.wait.ms < b.wait.ms; });
}

// One pass over every tab per iteration, timed by its slowest switch. The
// processor time of the switches shows what of a wall time the machine's
// load added.
template <class Pass>
void timePasses(benchmark::State& state, Pass pass) {
    std::vector<double> ms, cpu;
    Switch slowest{QString(), {-1, 0}};
    double slowestCpu = 0;
    QString slowestCpuTab;
    for (auto _ : state) {
        const std::vector<Switch> v = pass();
        const Switch s = slowestOf(v);
        state.SetIterationTime(s.wait.ms / 1000);
        if (s.wait.ms > slowest.wait.ms) slowest = s;
        for (const auto& x : v) {
            ms.push_back(x.wait.ms);
            cpu.push_back(x.wait.cpuMs);
            if (x.wait.cpuMs > slowestCpu) {
                slowestCpu = x.wait.cpuMs;
                slowestCpuTab = x.tab;
            }
        }
    }
    state.counters["median_ms"] = median(ms);
    state.counters["median_cpu_ms"] = median(cpu);
    state.counters["slowest_cpu_ms"] = slowestCpu;
    state.counters["switches"] = double(ms.size()) / double(state.iterations());
    state.SetLabel("slowest: tab " + slowest.tab.toStdString() + ", by processor time: tab " +
                   slowestCpuTab.toStdString());
}

void BM_SwitchToEveryTabFirst(benchmark::State& state) {
    timePasses(state, [] {
        Window win;
        return visitEveryTab(win);
    });
}
BENCHMARK(BM_SwitchToEveryTabFirst)->Name("BM_SwitchToEveryTab/first")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SwitchToEveryTabAgain(benchmark::State& state) {
    Window win;
    visitEveryTab(win);
    timePasses(state, [&] { return visitEveryTab(win); });
}
BENCHMARK(BM_SwitchToEveryTabAgain)->Name("BM_SwitchToEveryTab/again")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int largestBuiltSection(const Workspace& ws) {
    int best = 1;
    size_t most = 0;
    for (const auto& p : ws.plan()) {
        const size_t cells = p.grid.columns.size() * (p.grid.rowNumbers.size() + 1);
        if (p.ownTab && cells > most) {
            most = cells;
            best = p.section;
        }
    }
    return best;
}

void BM_TypedCell(benchmark::State& state) {
    Window win;
    const int s = largestBuiltSection(win.w->workspace());
    win.w->pages()->setCurrentIndex(s - 1);
    QApplication::processEvents();
    FigureTableView* view = win.w->gridView(s);
    FigureGrid* g = view->figureModel()->grid();
    int col = 0;
    while (col < g->columnCount() && !g->isEditable(0, col)) ++col;
    if (col == g->columnCount() || g->rowCount() < 3) {
        state.SkipWithError("no editable cell");
        return;
    }
    db::RecordSet* rs = win.w->workspace().dataset(Dataset::Data);
    std::vector<double> ms, cpu;
    int v = 0, row = 0;
    for (auto _ : state) {
        // Typing opens the editor; the key that leaves the row is timed.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, col));
        QApplication::processEvents();
        QTest::keyClicks(view, QString::number(++v % 1000 + 1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {
            state.SkipWithError("typing opened no editor");
            return;
        }
        const Wait t = untilDrawn(*win.paints, [&] { QTest::keyClick(editor, Qt::Key_Down); });
        if (rs->isEditing()) {
            state.SkipWithError("the row was not committed");
            return;
        }
        state.SetIterationTime(t.ms / 1000);
        ms.push_back(t.ms);
        cpu.push_back(t.cpuMs);
        row = (row + 1) % 2;
    }
    state.counters["median_ms"] = median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["median_cpu_ms"] = median(cpu);
    state.counters["max_cpu_ms"] = *std::max_element(cpu.begin(), cpu.end());
    state.SetLabel("section " + std::to_string(s));
}
BENCHMARK(BM_TypedCell)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    msg::Recorder quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paths::setProgramFolderOverride(QString());
    delete filled;
    return 0;
}
