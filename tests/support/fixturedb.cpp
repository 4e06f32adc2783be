/*
 * Turns the tests' options into the generator's own and builds the database from one shared,
 * cached set of parsed sources. The short overload only fills an Options and forwards it, so both
 * forms go through the same mkdb::build call. A separate writer makes a file that merely resembles
 * a database.
 */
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
    // If loading throws, the flag stays unset and the next call tries again.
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
    // The length is given because a NUL follows the first 15 bytes and would end a plain C string
    // there; 77 also counts the closing NUL.
    f.write(QByteArray("Standard Jet DB\0 this is no database, only bytes that look a little like one", 77));
    return path;
}

}  // namespace trelon::fixture
