// Writing the output file for a head organisation with ten fully filled
// branches, against zlib alone compressing the same XML bytes.
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "exchange/digest.h"
#include "exchange/outputfile.h"
#include "platform/zip.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

using namespace trelon;
using namespace trelon::exchange;

namespace {

// The benchmarks share one such object. ctx holds a plain pointer to the connection that conn
// owns, so conn must live as long as ctx is used. The fixed time makes repeated runs produce the
// same file name and the same document.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    WorkContext ctx;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0));
};

constexpr int BreakdownRows = 40;  // classifier entries under each parent row
constexpr int Programmes = 40;     // rows of section 7.4 доп.

// Built on the first call and kept until the process ends, so the returned reference stays valid.
// The benchmarks call it before their timed loop, which keeps the cost of filling the database out
// of the results.
Fixture& fixture() {
    static Fixture* f = [] {
        auto* made = new Fixture;
        db::OpenOptions o;
        o.path = fixture::makeDatabase(made->dir.path(), fixture::Head);
        made->conn = std::make_unique<db::Connection>(o);
        db::Connection& c = *made->conn;
        // Eleven organisations, 1000 to 1010, get parent 1000. The first is therefore its own
        // parent, which makes it the head, and the other ten are its branches.
        for (int org = 0; org <= 10; ++org) {
            const qint64 id = 1000 + org;
            c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data, INN,"
                                  " Responsible_Fio) VALUES (?1, 1000, ?2, ?3, '01234567', '2014-09-01', '7701',"
                                  " 'Иванов Иван Иванович')"),
                   {id, QStringLiteral("Организация %1").arg(org),
                    QStringLiteral("Федеральное государственное образовательное учреждение %1").arg(org)});
            // The head itself gets no entry in the list of branches. The ten entries carry the
            // head's ID, 1000, not the branch's own.
            if (org > 0)
                c.exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, Name, TYPE, OKATO) VALUES (1000, ?1, 1, '45')"),
                       {QStringLiteral("Филиал %1").arg(org)});
            fixture::fillFigures(c, id, BreakdownRows, Programmes);
        }
        made->ctx.conn = &c;
        made->ctx.selectedId = 1000;
        made->ctx.selectedParentId = 1000;
        return made;
    }();
    return *f;
}

// The base name is the same in each pass, so from the second pass on the time includes replacing
// the entry in an existing archive. base is kept after the loop to find the archive, and the two
// size counters are worked out there, outside the timing.
void BM_CreateOutputXML(benchmark::State& state) {
    Fixture& f = fixture();
    QString base;
    for (auto _ : state) benchmark::DoNotOptimize(base = CreateOutputXML(f.ctx, f.dir.path(), f.now));
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    state.counters["xml_bytes"] = double(doc.size());
    state.counters["zip_bytes"] = double(QFileInfo(f.dir.path() + QLatin1Char('/') + base + QStringLiteral(".zip")).size());
}

void BM_OutputDocumentOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(outputDocument(f.ctx, QStringLiteral("x"), f.now));
}

// Reading the rows and computing the digests, without the document.
void BM_RowsAndDigests(benchmark::State& state) {
    // Covers the digests a full output file needs: one of kind 1 over the whole group of head
    // 1000, then one of kind 0 for each of the eleven organisations.
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD5(GetHash(*f.ctx.conn, 1000, 1)));
        for (qint64 id = 1000; id <= 1010; ++id)
            benchmark::DoNotOptimize(MD5(dataString(readOrganisationRows(*f.ctx.conn, id), 0)));
    }
}

// The archive step alone, from the finished document.
void BM_ArchiveOnly(benchmark::State& state) {
    Fixture& f = fixture();
    // The document is made once before the loop, so that only adding it to the archive and
    // committing are timed.
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    for (auto _ : state) {
        zip::Writer w(f.dir.path() + QStringLiteral("/a.zip"), zip::OpenMode::Truncate);
        w.add(QStringLiteral("a.xml"), doc, QStringLiteral("pw"));
        w.commit();
    }
}

// The floor: zlib deflating the same XML bytes at the archive's level, and at
// level 9 for comparison.
void BM_ZlibSameBytes(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    // compressBound gives the largest size zlib can need for this input, so compress2 cannot run
    // out of room at either level.
    std::vector<Bytef> out(compressBound(uLong(doc.size())));
    for (auto _ : state) {
        // compress2 takes the buffer's capacity in len and returns the compressed size in it.
        // Without the reset, the second pass would offer only the size of the first result as
        // room.
        uLongf len = uLongf(out.size());
        compress2(out.data(), &len, reinterpret_cast<const Bytef*>(doc.constData()), uLong(doc.size()),
                  int(state.range(0)));
        benchmark::DoNotOptimize(len);
        state.counters["compressed_bytes"] = double(len);
    }
}

BENCHMARK(BM_CreateOutputXML)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_OutputDocumentOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RowsAndDigests)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ArchiveOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
// Two runs are registered, one for each Arg; the level reaches the function as state.range(0).
BENCHMARK(BM_ZlibSameBytes)->Arg(zip::CompressionLevel)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

// Written out instead of using the library's ready-made main, because a QCoreApplication has to
// exist while the Qt code runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
