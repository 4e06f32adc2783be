// Speed of the control run and the output-file gate for a head organisation
// with ten branches, every layout row filled (a benchmark, not a test); and
// the gate as the user waits for it: from the command to the first sheet of
// the protocol drawn in the panel, beside the floor of the same panel drawing
// a one-row protocol.
#include "bench.h"
#include "control.h"
#include "db.h"
#include "fixturedb.h"
#include "messages.h"
#include "paths.h"
#include "protocol.h"
#include "protocolpanel.h"
#include "report_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <random>

using namespace trelon;
using namespace trelon::control;

namespace {

constexpr qint64 Head = 1000;
constexpr int Branches = 10;

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    std::vector<qint64> organisations;

    Database() {
        db::OpenOptions o;
        o.path = fixture::makeDatabase(dir.path());
        o.holdLock = false;
        conn = std::make_unique<db::Connection>(o);
        db::Connection& c = *conn;
        db::Transaction t(c);
        const auto layout = c.prepare(QStringLiteral("SELECT ID_SECTION, ID_ROW_NUM FROM T_FORM_ROW WHERE ID_FORM = 18 "
                                                     "ORDER BY ID_SECTION, ID_ROW_NUM")).all();
        const auto specialities = c.prepare(QStringLiteral("SELECT ID_DIC FROM T_DIC_SPEC ORDER BY ID_DIC LIMIT 8")).all();
        QString cols = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
        QString params = QStringLiteral("?1, 18, ?2, ?3, ?4, ?5");
        for (int col = 3; col <= 34; ++col) {
            cols += QStringLiteral(", GR%1").arg(col);
            params += QStringLiteral(", ?%1").arg(col + 3);
        }
        db::Query insert = c.prepare(QStringLiteral("INSERT INTO T_DATA (%1) VALUES (%2)").arg(cols, params));
        std::mt19937 random(20141231);
        std::uniform_int_distribution<int> value(0, 60);
        auto row = [&](qint64 id, int vo, qint64 section, qint64 r, qint64 dic) {
            insert.bind(1, id).bind(2, vo).bind(3, section).bind(4, r).bind(5, dic);
            for (int col = 3; col <= 34; ++col) insert.bind(col + 3, double(value(random)) / 2);
            insert.exec();
            insert.reset();
        };
        for (int b = 0; b <= Branches; ++b) {
            const qint64 id = Head + b;
            organisations.push_back(id);
            c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)"),
                   {id, Head, b == 0 ? QStringLiteral("Головной университет") : QStringLiteral("Филиал № %1").arg(b)});
            for (const QVariantList& l : layout) {
                const qint64 section = l[0].toLongLong();
                const bool byVo = section >= 8 && section <= 12;
                for (int vo : byVo ? std::vector<int>{1, 3, 5} : std::vector<int>{0}) {
                    row(id, vo, section, l[1].toLongLong(), 0);
                    if (section == 8 && l[1].toLongLong() <= 2)
                        for (const QVariantList& s : specialities) row(id, vo, section, l[1].toLongLong(), s[0].toLongLong());
                }
            }
        }
        t.commit();
    }
};

Database& database() {
    static Database d;
    return d;
}

// Messages are not shown here.
struct Quiet {
    Quiet() { msg::setHandler([](const msg::Message&) { return msg::Answer::Ok; }); }
};

// The whole run for every organisation: T_ERROR emptied and filled, the
// protocol of all organisations read and laid out.
void BM_RunAllOrganisationsAndLayOutProtocol(benchmark::State& state) {
    Quiet quiet;
    Database& d = database();
    for (auto _ : state) {
        const int errors = runRules(*d.conn, d.organisations);
        report::Dataset rows = openProtocol(*d.conn, ProtocolQueryAll, {QStringLiteral("18")});
        std::optional<report::PreparedReport> r = report::protocol::prepare(std::move(rows));
        state.counters["errors"] = errors;
        state.counters["pages"] = r ? double(r->pages.size()) : -1;
    }
}
BENCHMARK(BM_RunAllOrganisationsAndLayOutProtocol)->Unit(benchmark::kMillisecond);

// A command and its protocol laid out: the gate before the output file (the
// run above plus its data and section tests), or "Протокол контроля" for the
// head organisation.
report::Dataset outputGate(db::Connection& c) { return checkOutputXML(c, {Head, Head}).panel.protocol; }
report::Dataset controlCommand(db::Connection& c) { return controlRun(c, {Head, Head}).protocol; }

template <report::Dataset (*Command)(db::Connection&)>
void BM_Command(benchmark::State& state) {
    Quiet quiet;
    Database& d = database();
    for (auto _ : state) benchmark::DoNotOptimize(report::protocol::prepare(Command(*d.conn)));
}
BENCHMARK(BM_Command<outputGate>)->Name("BM_OutputGate")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Command<controlCommand>)->Name("BM_ControlCommand")->Unit(benchmark::kMillisecond);

// The main window's lower part: the tabs above, the protocol panel below.
struct PanelWindow {
    QWidget top;
    QFrame* panel;
    report::ReportView* preview;
    std::unique_ptr<ProtocolPanel> protocol;

    PanelWindow() {
        auto* lay = new QVBoxLayout(&top);
        auto* splitter = new QSplitter(Qt::Vertical, &top);
        splitter->addWidget(new QFrame(splitter));
        panel = new QFrame(splitter);
        auto* pl = new QVBoxLayout(panel);
        auto* toolBar = new QToolBar(panel);
        pl->addWidget(toolBar);
        preview = new report::ReportView(panel);
        pl->addWidget(preview, 1);
        splitter->addWidget(panel);
        lay->addWidget(splitter);
        protocol = std::make_unique<ProtocolPanel>(panel, toolBar, preview, splitter);
        top.resize(1400, 900);
        top.show();
        QApplication::processEvents();
    }

    // Runs `command` and waits until the protocol's first sheet is drawn; ms.
    template <typename Command>
    double untilFirstSheet(Command command) {
        QElapsedTimer clock;
        double ms = -1;
        QEventLoop loop;
        QObject::connect(
            preview->preview(), &report::PageView::pageDrawn, &loop,
            [&](int) {
                ms = clock.nsecsElapsed() / 1e6;
                loop.quit();
            },
            Qt::SingleShotConnection);
        clock.start();
        command();
        if (ms < 0) loop.exec();
        return ms;
    }
};

// "Протокол контроля"-style wait of the output-file gate: the gate run, the
// protocol of every organisation read, laid out and its first sheet drawn.
void BM_OutputGateToFirstSheetDrawn(benchmark::State& state) {
    Quiet quiet;
    Database& d = database();
    PanelWindow w;
    for (auto _ : state) {
        w.protocol->ToolButton4Click();
        QApplication::processEvents();
        bench::resetPeakMemory();
        const double before = bench::memoryMb();
        const double ms = w.untilFirstSheet([&] { w.protocol->CheckOutputXML(*d.conn, {Head, Head}); });
        state.SetIterationTime(ms / 1000.0);
        state.counters["pages"] = w.preview->pageCount();
        state.counters["rows"] = w.protocol->protocol() ? double(w.protocol->protocol()->rows.size()) : 0;
        // The peak over what the process held before the command, and the whole process's peak.
        state.counters["peak_MB"] = bench::peakMemoryMb() - before;
        state.counters["process_peak_MB"] = bench::peakMemoryMb();
    }
}
BENCHMARK(BM_OutputGateToFirstSheetDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the same panel showing a protocol of one row.
void BM_FloorPanelOneRowToFirstSheetDrawn(benchmark::State& state) {
    Quiet quiet;
    PanelWindow w;
    report::Dataset one;
    one.columns = report::protocol::Columns;
    one.rows.append(QVariantList{Head, Head, 18, QStringLiteral("Головной университет"), QStringLiteral("2.1"),
                                 QStringLiteral("Раздел"), 1, QStringLiteral("очное обучение"), 1,
                                 QStringLiteral("Графа 5 строка 3 >= Графа 6 строка 3"), QStringLiteral("5 >= 6")});
    for (auto _ : state) {
        w.protocol->ToolButton4Click();
        QApplication::processEvents();
        const double ms = w.untilFirstSheet([&] { w.protocol->ShowProtocol(one); });
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_FloorPanelOneRowToFirstSheetDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return trelon::bench::windowsMain(argc, argv); }
