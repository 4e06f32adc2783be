// What the user waits for in the output-file command and "Протокол контроля"
// on a head organisation with ten fully filled branches, a benchmark:
// - figures that break the rules widely: from the command to the first sheet
//   of the protocol of all organisations drawn in the panel, with the peak
//   memory of the command and of its gate alone;
// - figures that pass: from the command to the folder chooser, the gate and
//   the orientation check on the rows the gate read; the gate per organisation;
// - "Протокол контроля" for the head organisation, to its first sheet drawn;
// beside floors from the same run: the same panel drawing a protocol of one
// row, and every figure row of the form read once with as many error rows
// written bare, in one transaction.
#include "tests/support/bench.h"
#include "validation/control/control.h"
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "exchange/operations.h"
#include "platform/paths.h"
#include "reports/protocol.h"
#include "exchange/service/specific.h"
#include "validation/store.h"
#include "tests/control/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace trelon;
using namespace trelon::control;

namespace {

constexpr qint64 Head = 1000;
constexpr int Branches = 10;
constexpr int Organisations = Branches + 1;

enum class Figures { Failing, Passing };

// Every layout row of every organisation (forms of study 1, 3, 5 in 2.4.1 to
// 2.4.5), eight specialities under rows 1 and 2 of 2.4.1, eight grouped
// specialities under rows 1 to 3 of 2.4.2 with first-year enrolment, and 40
// other breakdown rows under each row that has them: about 28,000 rows.
// Failing: random values, which break about 18,400 rules. Passing: zeros but
// for one cell in each required section, and the enrolment.
struct Database {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    int rows = 0;

    explicit Database(Figures kind) {
        db::OpenOptions o;
        o.path = fixture::makeDatabase(dir.path());
        o.holdLock = false;
        conn = std::make_unique<db::Connection>(o);
        db::Connection& c = *conn;
        db::Transaction t(c);
        const auto layout = c.prepare(QStringLiteral("SELECT ID_SECTION, ID_ROW_NUM FROM T_FORM_ROW WHERE ID_FORM = 18 "
                                                     "ORDER BY ID_SECTION, ID_ROW_NUM")).all();
        const auto specialities = c.prepare(QStringLiteral("SELECT ID_DIC FROM T_DIC_SPEC ORDER BY ID_DIC LIMIT 8")).all();
        const auto grouped = c.prepare(QStringLiteral("SELECT DISTINCT l.ID_DIC FROM T_DIC_SPEC_SPECIFIC l JOIN T_DIC_SPEC s"
                                                      " ON s.ID_DIC = l.ID_DIC ORDER BY l.ID_DIC LIMIT 8")).all();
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
            for (int col = 3; col <= 34; ++col) {
                double v = kind == Figures::Failing ? double(value(random)) / 2 : 0;
                if (kind == Figures::Passing && dic == 0 && r == 1 && col == 3 && (section == 1 || section == 3 || section == 5))
                    v = 1;
                if (section == 9 && dic != 0 && col == 5) v = double(value(random));
                insert.bind(col + 3, v);
            }
            insert.exec();
            insert.reset();
            ++rows;
        };
        for (int b = 0; b <= Branches; ++b) {
            const qint64 id = Head + b;
            c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)"),
                   {id, Head, b == 0 ? QStringLiteral("Головной университет") : QStringLiteral("Филиал № %1").arg(b)});
            for (const QVariantList& l : layout) {
                const qint64 section = l[0].toLongLong(), r = l[1].toLongLong();
                const bool byVo = section >= 8 && section <= 12;
                for (int vo : byVo ? std::vector<int>{1, 3, 5} : std::vector<int>{0}) {
                    row(id, vo, section, r, 0);
                    if (section == 8 && r <= 2)
                        for (const QVariantList& s : specialities) row(id, vo, section, r, s[0].toLongLong());
                    if (section == 9 && r <= 3)
                        for (const QVariantList& s : grouped) row(id, vo, section, r, s[0].toLongLong());
                    const std::vector<int> parents = fixture::breakdownParents(int(section));
                    if (std::find(parents.begin(), parents.end(), int(r)) != parents.end())
                        for (int k = 1; k <= 40; ++k) row(id, vo, section, r, 4000 + k);
                }
            }
        }
        t.commit();
    }
};

Database& database(Figures kind) {
    static Database failing(Figures::Failing);
    static Database passing(Figures::Passing);
    return kind == Figures::Failing ? failing : passing;
}

// Messages are not shown; the orientation question is answered OK.
struct Quiet {
    Seam<msg::Handler>::Override handler{msg::handler(), [](const msg::Message&) { return msg::Answer::Ok; }};
};

struct Outcome {
    bool chooser = false;  // the command reached the folder chooser
};

// The output-file command (Tag 2) as the main window wires it.
Outcome outputFileCommand(Window& w, db::Connection& c) {
    Outcome out;
    const Context ctx{Head, Head};
    service::EnrolmentReading enrolment;
    const RowsRead read = [&](qint64 id, const QString& name, const validation::OrganisationRows& rows) {
        enrolment.add(id, name, rows);
    };
    exchange::OperationHooks h;
    h.checkBrowse = [] {};
    h.checkOutputXML = [&] { return w.protocol->CheckOutputXML(c, ctx, read); };
    h.specificFind = [&] { return service::SpecificFind(c, &enrolment); };
    h.showChooser = [&] { out.chooser = true; };
    exchange::runExchangeOperation(exchange::OutputFile, h);
    return out;
}

qint64 errorRows(db::Connection& c) { return c.scalar(QStringLiteral("SELECT count(*) FROM T_ERROR")).toLongLong(); }

// Runs `command` and waits until the protocol's first sheet is drawn; ms.
template <typename Command>
double untilFirstSheet(Window& w, Command command) {
    QElapsedTimer clock;
    double ms = -1;
    QEventLoop loop;
    QObject::connect(
        w.preview->preview(), &report::PageView::pageDrawn, &loop,
        [&](int) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        },
        Qt::SingleShotConnection);
    clock.start();
    command();
    if (ms < 0) loop.exec();
    return ms;
}

// The wait from `command` to the first sheet drawn, the panel closed before
// each; the peak memory over what the process held before, and the whole
// process's peak.
template <typename Command>
void timeToFirstSheet(benchmark::State& state, Window& w, Command command) {
    for (auto _ : state) {
        w.protocol->closeProtocol();
        QApplication::processEvents();
        bench::resetPeakMemory();
        const double before = bench::memoryMb();
        state.SetIterationTime(untilFirstSheet(w, command) / 1000.0);
        state.counters["peak_MB"] = bench::peakMemoryMb() - before;
        state.counters["process_peak_MB"] = bench::peakMemoryMb();
    }
    state.counters["pages"] = w.preview->pageCount();
}

void BM_OutputFileCommandToFirstSheetDrawn(benchmark::State& state) {
    Quiet quiet;
    Database& d = database(Figures::Failing);
    Window w;
    timeToFirstSheet(state, w, [&] { outputFileCommand(w, *d.conn); });
    state.counters["figure_rows"] = d.rows;
    state.counters["errors"] = double(errorRows(*d.conn));
    state.counters["protocol_rows"] = w.protocol->protocol() ? double(w.protocol->protocol()->rows.size()) : 0;
    // The gate alone, up to the protocol's rows read.
    bench::resetPeakMemory();
    const double before = bench::memoryMb();
    benchmark::DoNotOptimize(checkOutputXML(*d.conn, {Head, Head}));
    state.counters["gate_peak_MB"] = bench::peakMemoryMb() - before;
}
BENCHMARK(BM_OutputFileCommandToFirstSheetDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The floor of the drawing: the same panel showing a protocol of one row.
void BM_FloorPanelOneRowToFirstSheetDrawn(benchmark::State& state) {
    Quiet quiet;
    Window w;
    report::Dataset one;
    one.columns = report::protocol::Columns;
    one.rows.append(QVariantList{Head, Head, 18, QStringLiteral("Головной университет"), QStringLiteral("2.1"),
                                 QStringLiteral("Раздел"), 1, QStringLiteral("очное обучение"), 1,
                                 QStringLiteral("Графа 5 строка 3 >= Графа 6 строка 3"), QStringLiteral("5 >= 6")});
    timeToFirstSheet(state, w, [&] { w.protocol->ShowProtocol(one); });
}
BENCHMARK(BM_FloorPanelOneRowToFirstSheetDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The gate (with the orientation check after it when the figures pass), per
// organisation: what the command costs before anything is drawn.
void BM_GatePerOrganisation(benchmark::State& state) {
    Quiet quiet;
    const Figures kind = state.range(0) ? Figures::Passing : Figures::Failing;
    Database& d = database(kind);
    GateResult g;
    QElapsedTimer all;
    all.start();
    for (auto _ : state) {
        service::EnrolmentReading enrolment;
        g = checkOutputXML(*d.conn, {Head, Head},
                           [&](qint64 id, const QString& name, const validation::OrganisationRows& rows) {
                               enrolment.add(id, name, rows);
                           });
        if (g.pass) service::SpecificFind(*d.conn, &enrolment);
    }
    state.SetLabel(kind == Figures::Passing ? "passing, with the orientation check" : "failing, with its protocol rows");
    state.counters["ms_per_org"] = double(all.nsecsElapsed()) / 1e6 / double(state.iterations()) / Organisations;
    state.counters["errors"] = double(errorRows(*d.conn));
    state.counters["pass"] = g.pass;
}
BENCHMARK(BM_GatePerOrganisation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

// The output-file command on figures that pass, to the folder chooser.
void BM_OutputFileCommandPassing(benchmark::State& state) {
    Quiet quiet;
    Database& d = database(Figures::Passing);
    Window w;
    Outcome out;
    for (auto _ : state) out = outputFileCommand(w, *d.conn);
    state.counters["chooser"] = out.chooser;
    state.counters["orientation_rows"] = double(d.conn->scalar(QStringLiteral("SELECT count(*) FROM T_OU_SPECIFIC")).toLongLong());
}
BENCHMARK(BM_OutputFileCommandPassing)->Unit(benchmark::kMillisecond)->MinTime(3);

// "Протокол контроля" for the head organisation, to its first sheet drawn.
void BM_ControlCommandToFirstSheetDrawn(benchmark::State& state) {
    Quiet quiet;
    Database& d = database(Figures::Failing);
    Window w;
    timeToFirstSheet(state, w, [&] { w.protocol->runControl(*d.conn, {Head, Head}); });
    state.counters["errors"] = double(errorRows(*d.conn));
}
BENCHMARK(BM_ControlCommandToFirstSheetDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The floor: every figure row of the form read once, typed, and as many
// error rows as the failing command writes, inserted bare in one transaction.
void BM_Floor(benchmark::State& state) {
    Database& d = database(Figures::Failing);
    db::Connection& c = *d.conn;
    const qint64 errors = 18600;
    QString cols;
    for (int col = 3; col <= 34; ++col) cols += QStringLiteral(", GR%1").arg(col);
    double sum = 0;
    for (auto _ : state) {
        db::Query q = c.prepare(QStringLiteral("SELECT ID, ID_VO, ID_SECTION, ID_ROW, DIC_VAL%1 FROM T_DATA WHERE ID_FORM = 18"
                                               " ORDER BY ID, ID_VO, ID_SECTION, ID_ROW, DIC_VAL").arg(cols));
        while (q.next())
            for (int i = 0; i < 37; ++i) sum += q.doubleValue(i);
        db::Transaction t(c);
        c.exec(QStringLiteral("DELETE FROM T_ERROR"));
        db::Query ins = c.prepare(QStringLiteral("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR)"
                                                 " VALUES (?1, 18, 0, 5, ?2, 0, ?3, ?4)"));
        const QString name = QStringLiteral("Графа 5 строка 3 >= Графа 6 строка 3");
        for (qint64 i = 0; i < errors; ++i) {
            ins.bind(1, Head + i % Organisations).bind(2, i).bind(3, name).bind(4, QStringLiteral("5 >= 5"));
            ins.exec();
            ins.reset();
        }
        t.commit();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["error_rows"] = double(errors);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return trelon::bench::windowsMain(argc, argv); }
