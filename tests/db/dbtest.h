#pragma once
// Shared helpers of the database tests: a fixture database per test.
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "tests/support/tempdir.h"

#include <memory>

inline qint64 count(trelon::db::Connection& c, const QString& sql, const QVariantList& values = {}) {
    return c.scalar(sql, values).toLongLong();
}

class FixtureDbTest : public TempDirTest {
protected:
    std::unique_ptr<trelon::db::Connection> open(const QString& file) {
        trelon::db::OpenOptions o;
        o.path = file;
        o.holdLock = false;
        return std::make_unique<trelon::db::Connection>(o);
    }
    std::unique_ptr<trelon::db::Connection> makeAndOpen(trelon::fixture::Kind kind = trelon::fixture::Head) {
        return open(trelon::fixture::makeDatabase(tmp_.path(), kind));
    }
};
