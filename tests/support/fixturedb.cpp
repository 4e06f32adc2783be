/*
 * Builds databases and broken files for tests and benchmarks, and fills or reads them through
 * db::Connection. The generator's sources are loaded once and shared by each makeDatabase call,
 * while the options decide what is written. makeDamagedDatabase goes through makeDatabase, adds
 * rows in one transaction, closes its connection and only then lets damage invert bytes in the
 * file. fillFigures needs a database that already holds the form's layout rows, because it reads
 * them to know what to insert.
 */
#include "tests/support/fixturedb.h"

#include "platform/db.h"
#include "db/mkdb/generator.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>
#include <vector>

namespace trelon::fixture {

namespace {

// The sources are parsed once per test program.
const mkdb::Sources& sources() {
    // Concurrent first callers wait here until the load is done. If loadSources throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    static mkdb::Sources s;
    std::call_once(once, [] { s = mkdb::loadSources(sourceFolder()); });
    return s;
}

}  // namespace

QString sourceFolder() { return QStringLiteral(TRELON_DB_SOURCE_DIR); }

QString makeDatabase(const QString& folder, const Options& options) {
    mkdb::Options o;
    o.kind = options.kind == Branch ? mkdb::Kind::Branch : mkdb::Kind::Head;
    o.release = options.release;
    o.major = options.major;
    o.emptyTypeDb = options.emptyTypeDb;
    o.emptyVersion = options.emptyVersion;
    o.naukaDuplicateCopies = options.naukaDuplicates;
    const QString path = QDir(folder).filePath(options.fileName);
    mkdb::build(sources(), o, path);
    return path;
}

// The options not passed here keep their defaults, so two calls for one folder write to the same
// path.
QString makeDatabase(const QString& folder, Kind kind, int release, int major) {
    Options o;
    o.kind = kind;
    o.release = release;
    o.major = major;
    return makeDatabase(folder, o);
}

// The numbers are ID_ROW_NUM values; an empty result means that the section has no breakdown.
// Section 10 gives rows 1, 2 and 3.
std::vector<int> breakdownParents(int section) {
    if (section >= 8 && section <= 11) return {1, 2, 3};
    if (section == 12) return {2, 3, 5, 6};
    if (section >= 15 && section <= 17) return {2};
    if (section == 37) return {1};
    return {};
}

void fillFigures(db::Connection& c, qint64 id, int breakdown, int programmes) {
    db::Transaction t(c);
    std::vector<std::pair<int, int>> rows;  // section, row
    db::Query r = c.prepare(QStringLiteral(
        "SELECT ID_SECTION, ID_ROW_NUM FROM T_FORM_ROW WHERE ID_FORM = 18 AND ID_SECTION NOT IN (2, 4, 44)"
        " ORDER BY ID_SECTION, ID_ROW_NUM"));
    while (r.next()) rows.emplace_back(int(r.integerValue(0)), int(r.integerValue(1)));

    // The 32 figure columns are GR3 to GR34, bound as ?6 to ?37, since ?1 to ?5 are taken by the
    // key. The form number 18 is a literal and takes no parameter.
    QString insert = QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
    QString marks = QStringLiteral("?1, 18, ?2, ?3, ?4, ?5");
    for (int n = 0; n < 32; ++n) {
        insert += QStringLiteral(", GR%1").arg(n + 3);
        marks += QStringLiteral(", ?%1").arg(n + 6);
    }
    db::Query ins = c.prepare(insert + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
    // k runs on through all the rows and never restarts, so equal arguments give equal figures.
    // For id 1 it starts at 7919: GR3 is 7919 * 53 % 9000 = 5707. The next k, 7920, divides by 5,
    // so GR4 is 7920 * 37 % 2000 + 0.5 = 1040.5.
    qint64 k = id * 7919;  // each organisation its own figures
    auto add = [&](int vo, int section, int row, int dic) {
        // The order must match ?1 to ?5; the figures follow from ?6.
        QVariantList v{id, vo, section, row, dic};
        for (int n = 0; n < 32; ++n, ++k) v.push_back(k % 5 == 0 ? double(k * 37 % 2000) + 0.5 : double(k * 53 % 9000));
        ins.bindAll(v);
        ins.exec();
        ins.reset();
    };
    for (const auto& [section, row] : rows) {
        const bool byVo = section >= 8 && section <= 12;
        // With a breakdown of 2, row 1 of section 8 gives nine records: for each of the values 1,
        // 3 and 5 the row itself with DIC_VAL 0, then 4001 and 4002.
        for (const int vo : byVo ? std::vector<int>{1, 3, 5} : std::vector<int>{0}) {
            add(vo, section, row, 0);
            const auto parents = breakdownParents(section);
            if (std::find(parents.begin(), parents.end(), row) != parents.end())
                for (int d = 1; d <= breakdown; ++d) add(vo, section, row, 4000 + d);
        }
    }
    // All programmes share row 1 and the same figures; only KOD and NAME tell them apart.
    for (int p = 1; p <= programmes; ++p)
        c.exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD,"
                              " NAME, GR4, GR5, GR6, GR7, GR8, GR9)"
                              " VALUES (?1, 18, 0, 44, 1, 1, ?2, ?3, 12, 3, 4, 5, 6, 7)"),
               {id, QStringLiteral("П-%1").arg(p), QStringLiteral("Программа повышения квалификации %1").arg(p)});
    t.commit();
}

QString writeNonDatabase(const QString& folder, const QString& fileName) {
    const QString path = QDir(folder).filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw db::Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    }
    // The length is explicit because the text has a zero byte after its first 15 characters, where
    // a plain C string would end. 77 also counts the closing zero.
    f.write(QByteArray("Standard Jet DB\0 this is no database, only bytes that look a little like one", 77));
    return path;
}

void damage(const QString& path, qint64 offsetFromEnd, int length) {
    QFile f(path);
    // An offset equal to the file size is accepted and starts at the first byte; a larger one
    // throws.
    if (!f.open(QIODevice::ReadWrite) || f.size() < offsetFromEnd || !f.seek(f.size() - offsetFromEnd)) {
        throw db::Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    }
    QByteArray bytes = f.read(length);
    // Inverting changes every byte whatever it held, and a second run over the same range restores
    // it.
    for (char& b : bytes) b = char(~b);
    // Steps back by what was really read, which is less than length near the end: offset 5 with
    // length 8 reads and rewrites 5 bytes.
    f.seek(f.pos() - bytes.size());
    f.write(bytes);
}

QString makeDamagedDatabase(const QString& folder, qint64 organisation, const QString& alsoRun) {
    const QString path = makeDatabase(folder);
    {
        // This block ends the transaction and the connection before the file is changed from
        // outside.
        db::OpenOptions o;
        o.path = path;
        o.holdLock = false;
        db::Connection c(o);
        db::Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?1, 'Вуз')"), {organisation});
        for (int row = 1; row <= 2000; ++row) {
            c.exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                                  "VALUES (?1, 18, 0, 5, ?2, 0, 7)"),
                   {organisation, row});
        }
        // Runs after the figure rows and in their transaction, so both are committed together.
        if (!alsoRun.isEmpty()) c.execScript(alsoRun);
        t.commit();
    }
    damage(path, 20000);
    return path;
}

QString dump(const QString& path) {
    db::OpenOptions o;
    o.path = path;
    o.holdLock = false;
    db::Connection c(o);
    QStringList names;
    // Sorting by name here and by rowid below keeps the text comparable between two dumps. A table
    // without rows still leaves its heading.
    db::Query tables = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (tables.next()) names << tables.value(0).toString();
    QString out;
    for (const QString& t : names) {
        out += QStringLiteral("# %1\n").arg(t);
        db::Query q = c.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // A null differs from empty text: the values 1, null and '' print as 1|NULL||.
                out += (v.isNull() ? QStringLiteral("NULL") : v.toString()) + QLatin1Char('|');
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace trelon::fixture
