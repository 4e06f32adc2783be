/*
 * Gives database tests a connection to a file they name or to a fixture database made on the spot,
 * and reads a query's single number, with NULL read as 0.
 */
#pragma once
// Shared helpers of the database tests: a fixture database per test.
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "tests/support/programfolder.h"

#include <memory>

inline qint64 count(trelon::db::Connection& c, const QString& sql, const QVariantList& values = {}) {
    return c.scalar(sql, values).toLongLong();
}

class FixtureDbTest : public trelon::test::ProgramFolderTest {
protected:
    std::unique_ptr<trelon::db::Connection> open(const QString& file) { return pf.open(file); }
    std::unique_ptr<trelon::db::Connection> makeAndOpen(trelon::fixture::Kind kind = trelon::fixture::Head) {
        return pf.open(pf.withDatabase(kind));
    }
};
