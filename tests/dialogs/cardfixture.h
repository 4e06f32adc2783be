#pragma once
// A program folder whose DB1TRL.mdb is the generated database with a few
// organisations and figure rows, for the details window and the branch
// dialogs. The data module connects to it.
#include "platform/db.h"
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <memory>

namespace trelon::test {

// Head 1000 with branches 1001 and 1002; figures of 1000 and 1002.
inline const char* kHeadRows = R"SQL(
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, TER, KAT_OU, Data)
  VALUES (1000, 1000, 'Университет', '02068000', '45000', 2, '2015-03-20 00:00:00');
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1000, 'Филиал в Твери');
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1002, 1000, 'Филиал в Туле');
INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES
  (1000, 18, 0, 1, 1, 0, 5), (1002, 18, 0, 1, 1, 0, 7), (1002, 18, 1, 8, 2, 301, 3);
INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4) VALUES
  (1000, 18, 0, 44, 1, 1, '01', 'Программа', 2), (1002, 18, 0, 44, 1, 1, '02', 'Курс', 4);
)SQL";

class CardDbTest : public ProgramFolderTest {
protected:
    // Builds the database of the program folder and starts a data module.
    void makeDatabase(fixture::Kind kind, const char* rows = "") {
        pf.withDatabase(kind);
        if (*rows) pf.open()->execScript(QString::fromUtf8(rows));
        dm_ = std::make_unique<TDM>();
    }
    void TearDown() override { dm_.reset(); }
    db::Connection& conn() {
        if (!dm_->isConnected()) dm_->connect();
        return dm_->DBConn();
    }
    QVariant scalar(const char* sql, const QVariantList& values = {}) {
        return conn().scalar(QString::fromUtf8(sql), values);
    }
    qint64 count(const char* sql, const QVariantList& values = {}) { return scalar(sql, values).toLongLong(); }

    std::unique_ptr<TDM> dm_;
    msg::Recorder messages_;
};

}  // namespace trelon::test
