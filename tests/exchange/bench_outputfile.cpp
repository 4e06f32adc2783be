// Writing the output file for a head organisation with ten fully filled
// branches, against zlib alone compressing the same XML bytes.
#include "db.h"
#include "fixturedb.h"
#include "digest.h"
#include "outputfile.h"
#include "zip.h"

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

// State shared by the benchmarks. ctx keeps a plain pointer to the connection owned by conn, so
// conn must stay open and in place for as long as ctx is used.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    WorkContext ctx;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0));
};

// Under which fixed rows of a classifier section breakdown rows stand.
std::vector<int> breakdownParents(int section) {
    // Section 12 has four parent rows. With three ID_VO values and 40 entries under each, that is
    // 4 * 3 * 40 = 480 breakdown rows per organisation if the layout holds all four.
    if (section >= 8 && section <= 11) return {1, 2, 3};
    if (section == 12) return {2, 3, 5, 6};
    if (section >= 15 && section <= 17) return {2};
    if (section == 37) return {1};
    return {};
}

constexpr int BreakdownRows = 40;  // classifier entries under each parent row
constexpr int Programmes = 40;     // rows of section 7.4 доп.

// Builds the database on the first call and hands back the same object afterwards. The benchmarks
// call it before their timing loops, so the fill is not measured, and any one of them can be run
// alone.
Fixture& fixture() {
    static Fixture* f = [] {
        auto* f = new Fixture;
        db::OpenOptions o;
        o.path = fixture::makeDatabase(f->dir.path(), fixture::Head);
        f->conn = std::make_unique<db::Connection>(o);
        db::Connection& c = *f->conn;
        db::Transaction t(c);
        std::vector<std::pair<int, int>> rows;  // section, row
        // Section 44 is left out because its rows go into T_POV_KVAL further down. The list is
        // copied out once since it is walked again for each of the eleven organisations.
        db::Query r = c.prepare(QStringLiteral(
            "SELECT ID_SECTION, ID_ROW_NUM FROM T_FORM_ROW WHERE ID_FORM = 18 AND ID_SECTION NOT IN (2, 4, 44)"
            " ORDER BY ID_SECTION, ID_ROW_NUM"));
        while (r.next()) rows.emplace_back(int(r.integerValue(0)), int(r.integerValue(1)));

        QString insert = QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
        QString marks = QStringLiteral("?1, 18, ?2, ?3, ?4, ?5");
        // The five keys take ?1 to ?5, so n = 0 adds GR3 with ?6 and n = 31 adds GR34 with ?37.
        // The add lambda must bind its values in this same order.
        for (int n = 0; n < 32; ++n) {
            insert += QStringLiteral(", GR%1").arg(n + 3);
            marks += QStringLiteral(", ?%1").arg(n + 6);
        }
        db::Query ins = c.prepare(insert + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
        // Runs on from row to row and is not reset, so rows differ in their figures: k = 5 gives
        // 185 + 0.5 = 185.5 and k = 7 gives 371.
        int k = 0;
        auto add = [&](qint64 id, int vo, int section, int row, int dic) {
            QVariantList v{id, vo, section, row, dic};
            // Mostly whole numbers, some with one decimal, as the form's figures are.
            for (int n = 0; n < 32; ++n, ++k) v.push_back(k % 5 == 0 ? (k * 37 % 2000) + 0.5 : double(k * 53 % 9000));
            ins.bindAll(v);
            ins.exec();
            ins.reset();
        };
        for (int org = 0; org <= 10; ++org) {
            // Organisation 0 gets ID 1000 and, with PARENT_ID 1000, is its own parent and so the
            // head; 1 to 10 become the branches 1001 to 1010.
            const qint64 id = 1000 + org;
            c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data, INN,"
                                  " Responsible_Fio) VALUES (?1, 1000, ?2, ?3, '01234567', '2014-09-01', '7701',"
                                  " 'Иванов Иван Иванович')"),
                   {id, QStringLiteral("Организация %1").arg(org),
                    QStringLiteral("Федеральное государственное образовательное учреждение %1").arg(org)});
            if (org > 0)
                c.exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, Name, TYPE, OKATO) VALUES (1000, ?1, 1, '45')"),
                       {QStringLiteral("Филиал %1").arg(org)});
            for (const auto& [section, row] : rows) {
                // Sections 8 to 12 are stored three times, under ID_VO 1, 3 and 5; the others
                // once, under 0.
                const bool byVo = section >= 8 && section <= 12;
                for (const int vo : byVo ? std::vector<int>{1, 3, 5} : std::vector<int>{0}) {
                    add(id, vo, section, row, 0);
                    const auto parents = breakdownParents(section);
                    if (std::find(parents.begin(), parents.end(), row) != parents.end())
                        for (int d = 1; d <= BreakdownRows; ++d) add(id, vo, section, row, 4000 + d);
                }
            }
            // The same forty codes and names recur in every organisation, so a summed group has
            // eleven rows to merge for each programme.
            for (int p = 1; p <= Programmes; ++p)
                c.exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD,"
                                      " NAME, GR4, GR5, GR6, GR7, GR8, GR9)"
                                      " VALUES (?1, 18, 0, 44, 1, 1, ?2, ?3, 12, 3, 4, 5, 6, 7)"),
                       {id, QStringLiteral("П-%1").arg(p), QStringLiteral("Программа повышения квалификации %1").arg(p)});
        }
        t.commit();
        f->ctx.conn = &c;
        f->ctx.selectedId = 1000;
        f->ctx.selectedParentId = 1000;
        return f;
    }();
    return *f;
}

void BM_CreateOutputXML(benchmark::State& state) {
    Fixture& f = fixture();
    QString base;
    for (auto _ : state) benchmark::DoNotOptimize(base = CreateOutputXML(f.ctx, f.dir.path(), f.now));
    // Built again outside the loop, only to measure its size. base still holds the name from the
    // last pass, by which the zip is found.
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
    Fixture& f = fixture();
    for (auto _ : state) {
        // One pass makes twelve digests: the group of head 1000, then IDs 1000 to 1010 one by one.
        benchmark::DoNotOptimize(MD5(GetHash(*f.ctx.conn, 1000, 1)));
        for (qint64 id = 1000; id <= 1010; ++id)
            benchmark::DoNotOptimize(MD5(dataString(readOrganisationRows(*f.ctx.conn, id), 0)));
    }
}

// The archive step alone, from the finished document.
void BM_ArchiveOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    for (auto _ : state) {
        // Truncate starts the archive afresh on each pass, so it does not grow with the number of
        // passes.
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
    std::vector<Bytef> out(compressBound(uLong(doc.size())));
    for (auto _ : state) {
        // compress2 reads the buffer size from len and writes the compressed length back into it,
        // so it must be set again on each pass.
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
// Two runs, one per Arg; state.range(0) hands the level to compress2.
BENCHMARK(BM_ZlibSameBytes)->Arg(zip::CompressionLevel)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
