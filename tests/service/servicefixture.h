/*
 * Gives service tests an open database that the code under test can close and reopen through
 * callbacks. Each callback notes its name in calls_, so a test can check the order of the steps.
 * Between disconnect and reconnect main_ is null, and c() and count() must not be used.
 */
#pragma once
// A program folder with a head organisation's database and
// a stand-in for the main window's connection.
#include "exchange/service/backup.h"
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <memory>

class ServiceTest : public trelon::test::ProgramFolderTest {
protected:
    std::unique_ptr<trelon::db::Connection> main_;  // DBConn
    QStringList calls_;

    void SetUp() override {
        pf.withDatabase(trelon::fixture::Head);
        connectMain();
    }
    void TearDown() override { main_.reset(); }
    QString dbPath() const { return path(QStringLiteral("DB1TRL.mdb")); }
    void connectMain() { main_ = trelon::db::Connection::openProgramDatabase(); }
    trelon::db::Connection& c() { return *main_; }

    trelon::service::DatabaseHooks hooks() {
        trelon::service::DatabaseHooks h;
        h.checkBrowse = [this] { calls_ << QStringLiteral("CheckBrowse"); };
        // A reconnect creates a new Connection, so a reference taken from c() earlier must not be
        // kept across it.
        h.disconnect = [this] {
            calls_ << QStringLiteral("disconnect");
            main_.reset();
        };
        h.reconnect = [this] {
            calls_ << QStringLiteral("DbActivate");
            connectMain();
        };
        return h;
    }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return c().scalar(sql, values).toLongLong(); }
};
