/*
 * Ends the process at the first broken check, and makes one database on first use that then serves
 * the calls that follow in the process.
 */
#include "tests/fuzz/fuzzsupport.h"

#include "tests/support/fixturedb.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace trelon::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

db::Connection& headDatabase(const QString& setupSql) {
    // Constructed before the connection, so at exit it is destroyed after it, when the database is
    // already closed.
    static QTemporaryDir folder;
    static std::unique_ptr<db::Connection> c;
    if (!c) {
        check(folder.isValid(), "temporary folder");
        db::OpenOptions o;
        o.path = fixture::makeDatabase(folder.path(), fixture::Head);
        c = std::make_unique<db::Connection>(o);
        if (!setupSql.isEmpty()) c->execScript(setupSql);
    }
    return *c;
}

qint64 count(db::Connection& c, const QString& sql, const QVariantList& values) {
    return c.scalar(sql, values).toLongLong();
}

}  // namespace trelon::fuzz
