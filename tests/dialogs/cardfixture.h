#pragma once
// A small program folder whose DB1TRL.mdb holds the organisation tables, the
// card's lists, a few figure rows and Q_INSTITUTION, for the details window
// and the branch dialogs. The data module connects to it.
#include "db.h"
#include "dm.h"
#include "messages.h"
#include "paths.h"
#include "tempdir.h"

#include <memory>

namespace trelon::test {

inline const char* kCardSchema = R"SQL(
CREATE TABLE T_INSTITUTION (
  ID INTEGER NOT NULL UNIQUE, PARENT_ID INTEGER,
  NAME TEXT CHECK (length(NAME) <= 255), NAME_FULL TEXT,
  OKPO TEXT CHECK (length(OKPO) <= 8), OKATO TEXT CHECK (length(OKATO) <= 50),
  OKFS TEXT CHECK (length(OKFS) <= 50), OKOPF TEXT CHECK (length(OKOPF) <= 50),
  OKOGU TEXT CHECK (length(OKOGU) <= 50),
  VID_OU INTEGER, KAT_OU INTEGER, STATUS_OU INTEGER, TYPE_OU INTEGER,
  Vedomst TEXT CHECK (length(Vedomst) <= 255), TER TEXT CHECK (length(TER) <= 5),
  OKIN TEXT CHECK (length(OKIN) <= 2), POST TEXT CHECK (length(POST) <= 255),
  Leader_Fio TEXT CHECK (length(Leader_Fio) <= 100), Leader_Position TEXT CHECK (length(Leader_Position) <= 100),
  Data TEXT, Leader_Tel TEXT CHECK (length(Leader_Tel) <= 100),
  Website TEXT CHECK (length(Website) <= 50), Email TEXT CHECK (length(Email) <= 50),
  INN TEXT CHECK (length(INN) <= 50), ORG_TYPE TEXT CHECK (length(ORG_TYPE) <= 50),
  Responsible_Position TEXT CHECK (length(Responsible_Position) <= 100),
  Responsible_Fio TEXT CHECK (length(Responsible_Fio) <= 100),
  Responsible_Tel TEXT CHECK (length(Responsible_Tel) <= 100),
  P1 INTEGER, Reorg INTEGER NOT NULL DEFAULT 0 CHECK (Reorg IN (0, 1)),
  Doc_Reorg TEXT CHECK (length(Doc_Reorg) <= 255), Year_Reorg TEXT CHECK (length(Year_Reorg) <= 255)
);
CREATE TABLE T_DATA (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER, ID_ROW INTEGER,
  DIC_VAL INTEGER, GR3 REAL DEFAULT 0, GR4 REAL DEFAULT 0);
CREATE TABLE T_POV_KVAL (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER, ID_ROW INTEGER,
  DIC_VAL INTEGER, KOD TEXT, NAME TEXT, GR4 INTEGER DEFAULT 0);
CREATE TRIGGER tr_T_INSTITUTION_delete AFTER DELETE ON T_INSTITUTION
BEGIN
  DELETE FROM T_DATA WHERE ID = OLD.ID;
  DELETE FROM T_POV_KVAL WHERE ID = OLD.ID;
END;
CREATE TABLE T_TYPE_DB (TYPE_DB INTEGER);
CREATE TABLE T_REGION (TER TEXT NOT NULL, Name TEXT);
CREATE TABLE T_TITUL_VID (ID INTEGER NOT NULL, NAME TEXT);
CREATE TABLE T_TITUL_KAT (ID INTEGER NOT NULL, NAME TEXT);
CREATE TABLE T_TITUL_STATUS (ID INTEGER NOT NULL, NAME TEXT);
CREATE TABLE T_TITUL_TYPE (ID INTEGER NOT NULL, NAME TEXT);
CREATE TABLE T_SAVED_QUERY (NAME TEXT PRIMARY KEY COLLATE NOCASE, KIND INTEGER NOT NULL,
  PARAM_COUNT INTEGER NOT NULL, SQL_TEXT TEXT NOT NULL);
INSERT INTO T_SAVED_QUERY VALUES ('Q_INSTITUTION', 1, 0,
  'SELECT ID, PARENT_ID, NAME, OKOGU, P1, CASE WHEN ID = PARENT_ID THEN 0 WHEN PARENT_ID = 0 THEN 2 ELSE 1 END AS iii, TER FROM T_INSTITUTION ORDER BY CASE WHEN ID = PARENT_ID OR PARENT_ID = 0 THEN 0 ELSE 1 END, ID');
INSERT INTO T_REGION VALUES ('45000', 'г. Москва'), ('40000', 'г. Санкт-Петербург'), ('71000', 'Тюменская область');
INSERT INTO T_TITUL_VID VALUES (1, 'вид');
INSERT INTO T_TITUL_KAT VALUES (2, 'университет'), (1, 'академия');
INSERT INTO T_TITUL_STATUS VALUES (1, 'федеральный'), (2, 'национальный');
INSERT INTO T_TITUL_TYPE VALUES (1, 'образовательная организация высшего образования'), (2, 'научная организация');
)SQL";

// Head 1000 with branches 1001 and 1002; figures of 1000 and 1002.
inline const char* kHeadRows = R"SQL(
INSERT INTO T_TYPE_DB VALUES (0);
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, TER, KAT_OU, Data)
  VALUES (1000, 1000, 'Университет', '02068000', '45000', 2, '2015-03-20 00:00:00');
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1000, 'Филиал в Твери');
INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1002, 1000, 'Филиал в Туле');
INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES
  (1000, 18, 0, 1, 1, 0, 5), (1002, 18, 0, 1, 1, 0, 7), (1002, 18, 1, 8, 2, 301, 3);
INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4) VALUES
  (1000, 18, 0, 44, 1, 1, '01', 'Программа', 2), (1002, 18, 0, 44, 1, 1, '02', 'Курс', 4);
)SQL";

inline const char* kBranchRows = "INSERT INTO T_TYPE_DB VALUES (1);";

class CardDbTest : public TempDirTest {
protected:
    // Builds the database, points the program folder at it and starts a data module.
    void makeDatabase(const char* rows) {
        db::OpenOptions o;
        o.path = path(paths::names::Database);
        o.create = true;
        o.holdLock = false;
        {
            db::Connection c(o);
            c.execScript(QString::fromUtf8(kCardSchema));
            c.execScript(QString::fromUtf8(rows));
        }
        paths::setProgramFolderOverride(tmp_.path());
        dm_ = std::make_unique<TDM>();
    }
    void TearDown() override {
        dm_.reset();
        paths::setProgramFolderOverride(QString());
    }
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
