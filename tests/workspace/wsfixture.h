#pragma once
// A small database for the workspace tests: the tables the workspace reads,
// a few sections of layout, locked cells, organisations and the saved queries.
#include "platform/db.h"
#include "app/dm.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace wsfix {

// Gives a column list for CREATE TABLE: ("INTEGER", 4, 5) makes "GR4 INTEGER DEFAULT 0, GR5
// INTEGER DEFAULT 0". Thanks to the default, rows inserted without naming a GR column hold 0 and
// not NULL.
inline QString figureColumns(const char* type, int first, int last) {
    QStringList cols;
    for (int g = first; g <= last; ++g) cols << QStringLiteral("GR%1 %2 DEFAULT 0").arg(g).arg(QString::fromLatin1(type));
    return cols.join(QStringLiteral(", "));
}

// Holds the tables with a fixed set of columns; T_DATA and T_POV_KVAL are created in makeDatabase
// because their GR columns are generated. The key of T_SAVED_QUERY ignores case, so names that
// differ only in case clash.
inline const char* kLayout = R"SQL(
CREATE TABLE T_TYPE_DB (TYPE_DB INTEGER);
CREATE TABLE T_VERSION (Major_Version INTEGER, Release_Version INTEGER);
CREATE TABLE T_INSTITUTION (ID INTEGER NOT NULL UNIQUE, PARENT_ID INTEGER, NAME TEXT, OKOGU TEXT, TER TEXT, P1 INTEGER);
CREATE TABLE T_SECTION (ID_FORM INTEGER, ID_TYPE INTEGER, ID_SECTION INTEGER, NAME TEXT, NAME_SHORT TEXT,
  CAPTION TEXT, OKEI TEXT, FOOTER TEXT, InRep INTEGER NOT NULL DEFAULT 0);
CREATE TABLE T_SECTION_Appendix (ID_FORM INTEGER, ID_TYPE INTEGER, ID_SECTION INTEGER, CAPTION TEXT, OKEI TEXT);
CREATE TABLE T_FORM_COL (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_FORM INTEGER, ID_SECTION INTEGER,
  ID_COLUMN_NUM INTEGER, ID_Type_Col INTEGER, NAME TEXT, Width INTEGER, Field TEXT, Alignment TEXT,
  FieldDisplayFormat TEXT, FieldEditFormat TEXT);
CREATE TABLE T_Form_Col_Appendix (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_FORM INTEGER, ID_SECTION INTEGER,
  ID_COLUMN_NUM INTEGER, ID_Type_Col INTEGER, NAME TEXT, Width INTEGER, Field TEXT, Alignment TEXT,
  FieldDisplayFormat TEXT, FieldEditFormat TEXT);
CREATE TABLE T_FORM_ROW (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_FORM INTEGER, ID_SECTION INTEGER, ID_ROW_NUM INTEGER,
  ID_ROW_NUM_Display TEXT, NAME_ROW TEXT, NAME_TAB_ROW TEXT, ID_TYPE_ROW INTEGER, SECTION_TYPE INTEGER);
CREATE TABLE T_Cell_ReadOnly (ID_Form INTEGER, ID_Section INTEGER, ID_Row INTEGER, ID_Col INTEGER);
CREATE TABLE T_Cell_ReadOnly_ORD (ID_Form INTEGER, ID_Section INTEGER, ID_Row INTEGER, ID_Col INTEGER, Status_Cell INTEGER);
CREATE TABLE T_DIC_SPEC (ID_DIC INTEGER, KOD TEXT, NAME TEXT, TYPE TEXT, KOD_NAME TEXT, Kod_Classifier INTEGER, KVAL INTEGER);
CREATE TABLE T_DIC_NAUKA (ID_DIC INTEGER, KOD TEXT, NAME TEXT, TYPE TEXT, KOD_NAME TEXT);
CREATE TABLE T_LIST_FIL (REC INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER, Name TEXT, TYPE INTEGER);
CREATE TABLE T_LIST_UCH (REC INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER, Name TEXT);
CREATE TABLE T_VO (VO INTEGER, NAME TEXT, Selected INTEGER);
CREATE TABLE T_SAVED_QUERY (NAME TEXT PRIMARY KEY COLLATE NOCASE, KIND INTEGER, PARAM_COUNT INTEGER, SQL_TEXT TEXT);
)SQL";

// Kind is 1 for queries that select and 2 for those that insert; params is the number of distinct
// ?N in the text. The SQL is bound as a value, so its quotes need no escaping.
inline void addQuery(trelon::db::Connection& c, const char* name, int kind, int params, const QString& sql) {
    c.exec(QStringLiteral("INSERT INTO T_SAVED_QUERY VALUES (?1, ?2, ?3, ?4)"),
           {QString::fromLatin1(name), kind, params, sql});
}

inline void addColumn(trelon::db::Connection& c, int section, int num, int type, const QString& title, const QString& field,
                      const QString& format = QStringLiteral("0"), bool appendix = false, int width = 60) {
    // The format is bound once as ?8 and serves both display and editing. Alignment follows from
    // the type: "1" for type 1, "3" for the others. Main and appendix columns live in two tables
    // of the same shape, so only the table name changes.
    c.exec(QStringLiteral("INSERT INTO %1 (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, NAME, Width, Field, "
                          "Alignment, FieldDisplayFormat, FieldEditFormat) VALUES (18, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)")
               .arg(appendix ? QStringLiteral("T_Form_Col_Appendix") : QStringLiteral("T_FORM_COL")),
           {section, num, type, title, width, field, type == 1 ? QStringLiteral("1") : QStringLiteral("3"), format});
}

// Both ends of the range are included. The display number is padded to two digits, so row 3 shows
// "03" and row 22 "22". Rows have no appendix table of their own; sectionType 2 marks them
// instead.
inline void addRows(trelon::db::Connection& c, int section, int first, int last, int sectionType = 1) {
    for (int r = first; r <= last; ++r) {
        c.exec(QStringLiteral("INSERT INTO T_FORM_ROW (ID_FORM, ID_SECTION, ID_ROW_NUM, ID_ROW_NUM_Display, NAME_ROW, "
                              "NAME_TAB_ROW, SECTION_TYPE) VALUES (18, ?1, ?2, ?3, ?4, ?4, ?5)"),
               {section, r, QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')),
                QStringLiteral("Строка %1 раздела %2").arg(r).arg(section), sectionType});
    }
}

// A label column, the row number and figure columns first..last.
inline void addGrid(trelon::db::Connection& c, int section, int first, int last, const QString& format = QStringLiteral("0"),
                    bool appendix = false) {
    // Columns 1 and 2 are taken by the label and the row number, so figures start at 3. There the
    // column number is also the number of the GR field.
    addColumn(c, section, 1, 1, QStringLiteral("Наименование показателей|1"), QStringLiteral("ID_ROW_NAME"), {}, appendix, 200);
    addColumn(c, section, 2, 1, QStringLiteral("№ строки|2"), QStringLiteral("ID_ROW"), {}, appendix, 40);
    for (int g = first; g <= last; ++g)
        addColumn(c, section, g, 2, QStringLiteral("Всего|в том числе|%1").arg(g), QStringLiteral("GR%1").arg(g), format,
                  appendix);
}

// Makes <folder>/DB1TRL.mdb. typeDb 0: head organisation 1000 with branch 1001
// and organisation 2000 with carried-over data; 1: the branch database's one organisation.
inline QString makeDatabase(const QString& folder, int typeDb = 0) {
    using trelon::db::Connection;
    const QString path = QDir(folder).filePath(QStringLiteral("DB1TRL.mdb"));
    trelon::db::OpenOptions o;
    o.path = path;
    o.create = true;
    o.holdLock = false;
    Connection c(o);
    c.execScript(QString::fromUtf8(kLayout));
    c.execScript(QStringLiteral("CREATE TABLE T_DATA (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER, "
                                "ID_ROW INTEGER, DIC_VAL INTEGER, %1);")
                     .arg(figureColumns("REAL", 3, 34)));
    c.execScript(QStringLiteral("CREATE TABLE T_POV_KVAL (ID INTEGER, ID_FORM INTEGER, ID_VO INTEGER, ID_SECTION INTEGER, "
                                "ID_ROW INTEGER, DIC_VAL INTEGER, KOD TEXT, NAME TEXT, %1);")
                     .arg(figureColumns("INTEGER", 4, 9)));
    c.exec(QStringLiteral("INSERT INTO T_TYPE_DB VALUES (?1)"), {typeDb});
    c.exec(QStringLiteral("INSERT INTO T_VERSION VALUES (4, 22)"));
    if (typeDb == 0) {
        // A head organisation is its own parent, and a branch names its head there. In the branch
        // database the parent is 0, since the head has no record.
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION VALUES (1000, 1000, 'Университет', '1', '01', NULL)"));
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION VALUES (1001, 1000, 'Филиал', '1', '01', NULL)"));
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION VALUES (2000, 2000, 'Академия', '1', '02', 1)"));
    } else {
        c.exec(QStringLiteral("INSERT INTO T_INSTITUTION VALUES (77770000, 0, 'Филиал', '1', '01', NULL)"));
    }
    for (int s = 1; s <= 44; ++s) {
        // Sections in this list get ID_TYPE 2 and a column grid, here or after the loop. The
        // others get ID_TYPE 1 and no columns; sections 2 and 4 get no rows either and stay with
        // their T_SECTION record alone.
        const bool built = s == 1 || s == 3 || s == 5 || s == 6 || s == 7 || s == 13 || s == 14 ||
                           (s >= 18 && s <= 36) || (s >= 38 && s <= 43);
        c.exec(QStringLiteral("INSERT INTO T_SECTION (ID_FORM, ID_TYPE, ID_SECTION, NAME, NAME_SHORT, CAPTION, OKEI, "
                              "FOOTER) VALUES (18, ?1, ?2, ?3, ?4, ?5, 'Код по ОКЕИ: человек-792', ?6)"),
               {built ? 2 : 1, s, QStringLiteral("Раздел %1").arg(s), QStringLiteral("%1").arg(s),
                s == 6 ? QString() : QStringLiteral("Заголовок раздела %1").arg(s),
                s == 5 ? QStringLiteral("* сноска раздела 5") : QString()});
        // Sections 19 and 23 also need an appendix with its own columns and rows, so they are
        // built separately after the loop.
        if (built && s != 19 && s != 23) {
            addGrid(c, s, 3, s == 5 ? 8 : 4);
            addRows(c, s, 1, s == 3 ? 3 : 2);
        }
    }
    // Section 19: decimals only on row 22 (the appendix); section 23: only on row 25.
    addGrid(c, 19, 3, 4);
    addRows(c, 19, 1, 3);
    addGrid(c, 19, 3, 3, QStringLiteral("0.#"), true);
    // Appendix rows belong to the same section as the main ones, so their numbers must not repeat:
    // 22 and 23 here against 1 to 3.
    addRows(c, 19, 22, 23, 2);
    addGrid(c, 23, 3, 4, QStringLiteral("0.#"));
    addRows(c, 23, 24, 25);
    addGrid(c, 23, 3, 5, QStringLiteral("0"), true);
    addRows(c, 23, 26, 26, 2);
    for (int s : {19, 23})
        c.exec(QStringLiteral("INSERT INTO T_SECTION_Appendix VALUES (18, 2, ?1, ?2, 'Код по ОКЕИ: единица-642')"),
               {s, QStringLiteral("Справка раздела %1").arg(s)});
    // Classifier sections: their fixed rows.
    for (int s : {8, 9, 10, 11, 12}) addRows(c, s, 1, 7);
    for (int s : {15, 16, 17, 37}) addRows(c, s, 1, 2);
    addRows(c, 44, 1, 1);
    // Locks of section 5: row 2 column 3 for everyone; for carried-over data
    // row 2 column 3 shows "X" and row 1 column 4 its value.
    c.exec(QStringLiteral("INSERT INTO T_Cell_ReadOnly VALUES (18, 5, 2, 3), (18, 5, 1, 1)"));
    c.exec(QStringLiteral("INSERT INTO T_Cell_ReadOnly_ORD VALUES (18, 5, 2, 3, 1), (18, 5, 1, 4, 0)"));
    c.exec(QStringLiteral("INSERT INTO T_DIC_SPEC VALUES (101, '01.03.01', 'Математика', '1061', '01.03.01 Математика', 3, 62),"
                          "(102, '01.05.01', 'Механика', '1061', '01.05.01 Механика', 3, 65)"));

    // Puts each head before its own branches: 1000 and 1001 both sort under 1000, with 0 and 1 as
    // the second key, and 2000 follows. An organisation whose parent is 0 sorts under its own ID.
    addQuery(c, "Q_INSTITUTION", 1, 0,
             QStringLiteral("SELECT ID, PARENT_ID, NAME, OKOGU, P1, CASE WHEN ID = PARENT_ID THEN 0 ELSE 1 END AS iii, TER "
                            "FROM T_INSTITUTION ORDER BY CASE WHEN ID = PARENT_ID OR PARENT_ID = 0 THEN ID ELSE PARENT_ID END, "
                            "CASE WHEN ID = PARENT_ID THEN 0 ELSE 1 END, ID"));
    // The fixed rows of (?1 organisation, ?2 form, ?3 form of study, ?4 section) missing from a table.
    auto missing = [](const char* table) {
        // Shared by the listing and the inserting query, so both agree on what is missing. With
        // rows 1, 2 and 4 to 7 of section 8 present it finds row 3 alone. Breakdown rows do not
        // count as present, since their DIC_VAL is not 0.
        return QStringLiteral("FROM T_FORM_ROW r WHERE r.ID_FORM = ?2 AND r.ID_SECTION = ?4 AND NOT EXISTS (SELECT 1 "
                              "FROM %1 d WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND d.ID_VO = ?3 AND d.ID_SECTION = ?4 "
                              "AND d.ID_ROW = r.ID_ROW_NUM AND d.DIC_VAL = 0)")
            .arg(QString::fromLatin1(table));
    };
    for (const char* table : {"T_DATA", "T_POV_KVAL"}) {
        const bool pov = QByteArray(table) == "T_POV_KVAL";
        // Returns one row per missing row number, not a count, so an empty result means nothing is
        // missing.
        addQuery(c, pov ? "Q_Count_Primary_Add_Pov_Kval" : "Q_Count_Primary_Add", 1, 4,
                 QStringLiteral("SELECT r.ID_ROW_NUM ") + missing(table));
        // No GR column is named, so new rows take the default 0, and in T_POV_KVAL KOD and NAME
        // stay NULL. Running it again inserts nothing.
        addQuery(c, pov ? "Q_Primary_Add_Pov_Kval" : "Q_Primary_Add", 2, 4,
                 QStringLiteral("INSERT INTO %1 (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) "
                                "SELECT ?1, ?2, ?3, ?4, r.ID_ROW_NUM, 0 ").arg(QString::fromLatin1(table)) +
                     missing(table));
    }
    addQuery(c, "Q_DIC_NPS", 1, 3,
             QStringLiteral("SELECT ID_DIC, KOD, NAME, TYPE, KOD_NAME FROM T_DIC_SPEC "
                            "WHERE Kod_Classifier BETWEEN ?1 AND ?2 AND KVAL = ?3"));
    // WHERE 0 offers the five columns but never a row, so these lookups can be run by name and
    // come back empty.
    for (const char* q : {"Q_Republic_Str_2", "Q_Republic_Str_3", "Q_Republic_Str_5", "Q_Republic_Str_6", "Q_DIC_NAUKA",
                          "Q_DIC_NAUKA_1", "Q_DIC_UGS"})
        addQuery(c, q, 1, 0, QStringLiteral("SELECT ID_DIC, KOD, NAME, TYPE, KOD_NAME FROM T_DIC_SPEC WHERE 0"));
    return path;
}

// A connection of its own to a fresh fixture database in `folder`.
inline std::unique_ptr<trelon::db::Connection> openDatabase(const QString& folder) {
    trelon::db::OpenOptions o;
    o.path = makeDatabase(folder);
    o.holdLock = false;
    return std::make_unique<trelon::db::Connection>(o);
}

// The data module on a fixture database in a program folder of its own.
struct Module {
    explicit Module(int typeDb = 0) { makeDatabase(folder.path(), typeDb); }
    trelon::test::ProgramFolder folder;
    trelon::TDM dm;
};

}  // namespace wsfix
