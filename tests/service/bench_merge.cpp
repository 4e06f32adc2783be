// Merging a branch data file of about 1 MB and 50 MB of XML, written by the
// program's own writer for a fully filled branch: the user's waits, "Выбрать
// файл" (read, check, match) and "Загрузить данные филиала" (answered Yes:
// the replacing transaction), beside a floor from the same run (unpacking the
// entry, one bare pass of the XML reader over it, inserting as many rows).
// The peak memory of a whole merge is measured in a child process.
#include "tests/support/bench.h"
#include "exchange/service/branchmerge.h"
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "exchange/outputfile.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace trelon;
using namespace trelon::service;

namespace {

constexpr qint64 Head = 1000, Branch = 1001;

// A head organisation's database with branch 1001, fully filled with
// `breakdown` classifier rows under each parent row.
void fill(db::Connection& c, int breakdown) {
    c.exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = ?1"), {Branch});
    c.exec(QStringLiteral("INSERT OR IGNORE INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?1, 'Головной')"), {Head});
    c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data, INN, Responsible_Fio)"
                          " VALUES (?1, ?2, 'Филиал', 'Филиал федерального университета', '01234567', '2014-09-01',"
                          " '7701', 'Иванов Иван Иванович')"),
           {Branch, Head});
    fixture::fillFigures(c, Branch, breakdown, 40);
}

// A program folder with a head organisation's database, and branch files of
// about the sizes asked for.
struct Setup {
    QTemporaryDir dir;
    std::map<int, QString> files;  // MB asked -> db1trlf.zip
    std::map<int, qint64> xmlBytes;

    QString folder() const { return dir.path(); }

    const QString& file(int mb) {
        auto found = files.find(mb);
        if (found != files.end()) return found->second;
        const QString src = dir.path() + QStringLiteral("/src%1").arg(mb);
        QDir().mkpath(src);
        db::OpenOptions o;
        o.path = fixture::makeDatabase(src, fixture::Head);
        o.holdLock = false;
        db::Connection c(o);
        const exchange::WorkContext ctx{&c, 18, TemplateCode, 0, Branch, Head};
        // The document grows by the same bytes with each breakdown row per parent.
        fill(c, 0);
        const double base = double(exchange::branchDocument(ctx, {}).size());
        fill(c, 10);
        const double per = (double(exchange::branchDocument(ctx, {}).size()) - base) / 10;
        fill(c, std::max(0, int((mb * 1e6 - base) / per + 0.5)));
        exchange::CreateOutputXMLforFIL(ctx, src);
        xmlBytes[mb] = exchange::branchDocument(ctx, {}).size();
        return files[mb] = src + QStringLiteral("/db1trlf.zip");
    }

    Setup() {
        fixture::makeDatabase(dir.path(), fixture::Head);
        paths::setProgramFolderOverride(dir.path());
        db::Connection::openProgramDatabase()->exec(
            QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?1, 'Головной'), (?2, ?1, 'Старый')"),
            {Head, Branch});
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Questions are answered Yes, notices go unseen.
struct AnswerYes {
    Seam<msg::Handler>::Override handler{msg::handler(), [](const msg::Message& m) {
                                             return m.buttons == msg::Buttons::YesNo ? msg::Answer::Yes : msg::Answer::Ok;
                                         }};
};

// In a child process, so that no memory freed by earlier work is reused: one
// whole merge of `zip`; prints the resident memory before it, the peak after
// reading the file and the peak after replacing, in MB.
int measureChild(const QString& folder, const QString& zip) {
    paths::setProgramFolderOverride(folder);
    AnswerYes yes;
    LoadData w(Head);
    w.connectAndReadBranches();
    bench::resetPeakMemory();
    const double before = bench::memoryMb();
    w.chooseFile(zip);
    const double read = bench::peakMemoryMb();
    if (!w.replaceBranchData()) return 1;
    printf("%f %f %f\n", before, read, bench::peakMemoryMb());
    return 0;
}

void peakCounters(benchmark::State& state, int mb) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure-merge"), setup().folder(), setup().file(mb)});
    child.waitForFinished(-1);
    const QList<QByteArray> m = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || m.size() != 3) {
        state.SkipWithError("the measuring child failed");
        return;
    }
    // Growth of the peak over the resident memory before the merge, per byte of XML:
    // after reading (document and rows), and after the replacing transaction
    // (which adds the database's page cache).
    const double xml = double(setup().xmlBytes[mb]);
    state.counters["xml_MB"] = xml / 1e6;
    state.counters["process_peak_MB"] = m[2].toDouble();
    state.counters["read_per_xml_byte"] = (m[1].toDouble() - m[0].toDouble()) * 1048576 / xml;
    state.counters["merge_per_xml_byte"] = (m[2].toDouble() - m[0].toDouble()) * 1048576 / xml;
}

// "Выбрать файл": the archive read, the rows checked, the organisation matched.
void BM_ChooseFile(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString zip = setup().file(mb);
    AnswerYes yes;
    LoadData w(Head);
    w.connectAndReadBranches();
    for (auto _ : state) w.chooseFile(zip);
    state.counters["rows"] = double(w.file().figures.size());
    state.counters["xml_MB"] = double(setup().xmlBytes[mb]) / 1e6;
}

// "Загрузить данные филиала" with the question answered Yes.
void BM_Replace(benchmark::State& state) {
    const int mb = int(state.range(0));
    AnswerYes yes;
    LoadData w(Head);
    w.connectAndReadBranches();
    w.chooseFile(setup().file(mb));
    for (auto _ : state) w.replaceBranchData();
    peakCounters(state, mb);
}

// The floor: the entry unpacked, the reader passing every tag once, and as
// many rows of 38 values inserted in one transaction.
void BM_Floor(benchmark::State& state) {
    const int mb = int(state.range(0));
    const QString zip = setup().file(mb);
    std::unique_ptr<db::Connection> c = db::Connection::openProgramDatabase();
    size_t rows = 0;
    for (auto _ : state) {
        const zip::Reader archive(zip);
        zip::ReadOptions o;
        o.password = settings::archivePassword();
        o.maxSize = 1ll << 30;
        const QByteArray doc = archive.read(0, o);
        xml::StreamReader r(doc, QStringLiteral("db1trlf.xml"));
        rows = 0;
        while (r.next()) rows += r.isStart() && r.depth() == 4;
        db::Transaction t(*c);
        c->exec(QStringLiteral("DELETE FROM T_DATA WHERE ID = 7"));
        QString insert = QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
        QString marks = QStringLiteral("7, 18, 0, 1, ?1, ?2");
        for (int n = 0; n < 32; ++n) {
            insert += QStringLiteral(", GR%1").arg(n + 3);
            marks += QStringLiteral(", ?%1").arg(n + 3);
        }
        db::Query ins = c->prepare(insert + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
        for (size_t i = 0; i < rows; ++i) {
            QVariantList v{qint64(i % 60000), qint64(i / 60000)};
            for (int n = 0; n < 32; ++n) v.push_back(double(n));
            ins.bindAll(v);
            ins.exec();
            ins.reset();
        }
        t.commit();
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_ChooseFile)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replace)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--measure-merge")
        return measureChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
