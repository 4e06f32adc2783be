#include "fixturedb.h"

#include "db.h"
#include "generator.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace trelon::fixture {

namespace {

// The sources are parsed once per test program.
const mkdb::Sources& sources() {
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

QString makeDatabase(const QString& folder, Kind kind, int release, int major) {
    Options o;
    o.kind = kind;
    o.release = release;
    o.major = major;
    return makeDatabase(folder, o);
}

QString writeNonDatabase(const QString& folder, const QString& fileName) {
    const QString path = QDir(folder).filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw db::Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    }
    f.write(QByteArray("Standard Jet DB\0 this is no database, only bytes that look a little like one", 77));
    return path;
}

void damage(const QString& path, qint64 offsetFromEnd, int length) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < offsetFromEnd || !f.seek(f.size() - offsetFromEnd)) {
        throw db::Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    }
    QByteArray bytes = f.read(length);
    for (char& b : bytes) b = char(~b);
    f.seek(f.pos() - bytes.size());
    f.write(bytes);
}

QString makeDamagedDatabase(const QString& folder, qint64 organisation) {
    const QString path = makeDatabase(folder);
    {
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
    db::Query tables = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (tables.next()) names << tables.value(0).toString();
    QString out;
    for (const QString& t : names) {
        out += QStringLiteral("# %1\n").arg(t);
        db::Query q = c.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                out += (v.isNull() ? QStringLiteral("NULL") : v.toString()) + QLatin1Char('|');
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace trelon::fixture
