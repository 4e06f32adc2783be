// Writing the output file for a head organisation with ten fully filled
// branches, against zlib alone compressing the same XML bytes.
#include "db.h"
#include "digest.h"
#include "outputfile.h"
#include "zip.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

using namespace trelon;
using namespace trelon::exchange;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    WorkContext ctx;
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0));
};

// Sections by kind: rows per form of study, forms of study, data columns.
struct SectionShape {
    int section;
    int rows;
    int breakdown;  // breakdown rows under each of the first three rows
    std::vector<int> vos;
    int columns;
};

std::vector<SectionShape> shapes() {
    std::vector<SectionShape> s;
    for (int n = 1; n <= 43; ++n) {
        if (n == 2 || n == 4) continue;  // lists of their own tables
        if (n >= 8 && n <= 12) s.push_back({n, 3, 30, {1, 3, 5}, 16});
        else if ((n >= 15 && n <= 17) || n == 37) s.push_back({n, 3, 30, {0}, 10});
        else s.push_back({n, 15, 0, {0}, 12});
    }
    return s;
}

Fixture& fixture() {
    static Fixture* f = [] {
        auto* f = new Fixture;
        db::OpenOptions o;
        o.path = f->dir.path() + QStringLiteral("/DB1TRL.mdb");
        o.create = true;
        f->conn = std::make_unique<db::Connection>(o);
        db::Connection& c = *f->conn;
        QString gr, grp;
        for (int n = 3; n <= 34; ++n) gr += QStringLiteral(", GR%1 REAL DEFAULT 0").arg(n);
        for (int n = 4; n <= 9; ++n) grp += QStringLiteral(", GR%1 INTEGER DEFAULT 0").arg(n);
        QString flags;
        for (int k = 1; k <= 12; ++k) flags += QStringLiteral(", KOD_EDU_PROG_%1 INTEGER DEFAULT 0").arg(k);
        c.execScript(
            QStringLiteral("CREATE TABLE T_DATA (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER,"
                           " ID_ROW INTEGER, DIC_VAL INTEGER") + gr +
            QStringLiteral(");CREATE INDEX ix_data ON T_DATA (ID, ID_FORM);"
                           "CREATE TABLE T_POV_KVAL (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER,"
                           " ID_ROW INTEGER, DIC_VAL INTEGER, KOD TEXT, NAME TEXT") + grp +
            QStringLiteral(");CREATE TABLE T_INSTITUTION (ID INTEGER UNIQUE, PARENT_ID INTEGER, NAME TEXT,"
                           " NAME_FULL TEXT, OKPO TEXT, OKATO TEXT, OKFS TEXT, OKOPF TEXT, OKOGU TEXT, VID_OU INTEGER,"
                           " KAT_OU INTEGER, STATUS_OU INTEGER, TYPE_OU INTEGER, Vedomst TEXT, TER TEXT, OKIN TEXT,"
                           " POST TEXT, Leader_Fio TEXT, Leader_Position TEXT, Data TEXT, Leader_Tel TEXT,"
                           " Website TEXT, Email TEXT, INN TEXT, ORG_TYPE TEXT, Responsible_Position TEXT,"
                           " Responsible_Fio TEXT, Responsible_Tel TEXT, P1 INTEGER, Reorg INTEGER DEFAULT 0,"
                           " Doc_Reorg TEXT, Year_Reorg TEXT);"
                           "CREATE TABLE T_LIST_FIL (REC INTEGER PRIMARY KEY, ID INTEGER, Name TEXT, TYPE INTEGER,"
                           " OKATO TEXT, OKSM TEXT") + flags +
            QStringLiteral(");CREATE TABLE T_LIST_UCH (REC INTEGER PRIMARY KEY, ID INTEGER, Name TEXT, POST TEXT,"
                           " KOD_TEL TEXT, TEL TEXT, EMAIL TEXT);"
                           "CREATE TABLE T_FORMS (ID INTEGER, OKUD TEXT, YEAR TEXT);"
                           "INSERT INTO T_FORMS VALUES (18, '0609501', '2014');"
                           "CREATE TABLE T_SECTION (ID_FORM INTEGER, ID_SECTION INTEGER);"
                           "CREATE TABLE T_FORM_COL (ID_FORM INTEGER, ID_SECTION INTEGER, ID_COLUMN_NUM INTEGER,"
                           " ID_Type_Col INTEGER, Field TEXT);"
                           "CREATE TABLE T_Form_Col_Appendix (ID_FORM INTEGER, ID_SECTION INTEGER,"
                           " ID_COLUMN_NUM INTEGER, ID_Type_Col INTEGER, Field TEXT);"));
        db::Transaction t(c);
        for (int n = 1; n <= 44; ++n) c.exec(QStringLiteral("INSERT INTO T_SECTION VALUES (18, ?1)"), {n});
        for (const SectionShape& s : shapes()) {
            c.exec(QStringLiteral("INSERT INTO T_FORM_COL VALUES (18, ?1, 1, 1, 'ID_ROW')"), {s.section});
            for (int k = 0; k < s.columns; ++k)
                c.exec(QStringLiteral("INSERT INTO T_FORM_COL VALUES (18, ?1, ?2, 2, ?3)"),
                       {s.section, k + 2, QStringLiteral("GR%1").arg(k + 3)});
        }
        for (int k = 0; k < 6; ++k)
            c.exec(QStringLiteral("INSERT INTO T_FORM_COL VALUES (18, 44, ?1, 2, ?2)"),
                   {k + 1, QStringLiteral("GR%1").arg(k + 4)});

        QString insert = QStringLiteral("INSERT INTO T_DATA VALUES (?1, 18, ?2, ?3, ?4, ?5");
        for (int n = 0; n < 32; ++n) insert += QStringLiteral(", ?%1").arg(n + 6);
        insert += QLatin1Char(')');
        db::Query ins = c.prepare(insert);
        double value = 1.25;
        for (int org = 0; org <= 10; ++org) {
            const qint64 id = 1000 + org;
            c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, NAME_FULL, OKPO, Data, INN,"
                                  " Responsible_Fio) VALUES (?1, 1000, ?2, ?3, '01234567', '2014-09-01', '7701',"
                                  " 'Иванов Иван Иванович')"),
                   {id, QStringLiteral("Организация %1").arg(org),
                    QStringLiteral("Федеральное государственное образовательное учреждение %1").arg(org)});
            if (org > 0)
                c.exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, Name, TYPE, OKATO) VALUES (1000, ?1, 1, '45')"),
                       {QStringLiteral("Филиал %1").arg(org)});
            for (const SectionShape& s : shapes()) {
                for (int vo : s.vos) {
                    for (int row = 1; row <= s.rows; ++row) {
                        for (int dic = 0; dic <= (row <= 3 ? s.breakdown : 0); ++dic) {
                            QVariantList v{id, vo, s.section, row, dic == 0 ? 0 : 4000 + dic};
                            for (int n = 0; n < 32; ++n) {
                                v.push_back(n < s.columns ? QVariant(value) : QVariant(0.0));
                                value = value * 1.37 > 1e6 ? 1.25 : value * 1.37;
                            }
                            ins.bindAll(v);
                            ins.exec();
                            ins.reset();
                        }
                    }
                }
            }
            for (int p = 1; p <= 40; ++p)
                c.exec(QStringLiteral("INSERT INTO T_POV_KVAL VALUES (?1, 18, 0, 44, 1, 1, ?2, ?3, 12, 3, 4, 5, 6, 7)"),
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
    for (auto _ : state) benchmark::DoNotOptimize(CreateOutputXML(f.ctx, f.dir.path(), f.now));
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    state.counters["xml_bytes"] = double(doc.size());
}

void BM_OutputDocumentOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(outputDocument(f.ctx, QStringLiteral("x"), f.now));
}

// Reading the rows and computing the digests, without the document.
void BM_RowsAndDigests(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD5(GetHash(*f.ctx.conn, 1000, 1)));
        for (qint64 id = 1000; id <= 1010; ++id)
            benchmark::DoNotOptimize(MD5(dataString(readOrganisationRows(*f.ctx.conn, id), 0)));
    }
}

// The archive step alone.
void BM_ArchiveOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    for (auto _ : state) {
        zip::Writer w(f.dir.path() + QStringLiteral("/a.zip"), zip::OpenMode::Truncate);
        w.add(QStringLiteral("a.xml"), doc, QStringLiteral("pw"));
        w.commit();
    }
}

// The floor: zlib deflating the same XML bytes.
void BM_ZlibSameBytes(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray doc = outputDocument(f.ctx, outputBaseName(f.ctx, f.now.date()), f.now);
    std::vector<Bytef> out(compressBound(uLong(doc.size())));
    for (auto _ : state) {
        uLongf len = uLongf(out.size());
        compress2(out.data(), &len, reinterpret_cast<const Bytef*>(doc.constData()), uLong(doc.size()),
                  int(state.range(0)));
        benchmark::DoNotOptimize(len);
    }
}

BENCHMARK(BM_CreateOutputXML)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_OutputDocumentOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RowsAndDigests)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ArchiveOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZlibSameBytes)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
