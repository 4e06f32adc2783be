#include "fixture.h"

using trelon::db::Connection;
using trelon::db::OpenOptions;

namespace {

QString columns(int first, int last, const char* type) {
    QString s;
    for (int n = first; n <= last; ++n) s += QStringLiteral(", GR%1 %2 DEFAULT 0").arg(n).arg(QLatin1String(type));
    return s;
}

}  // namespace

void ExchangeDbTest::SetUp() {
    OpenOptions o;
    o.path = dbPath();
    o.create = true;
    conn_ = std::make_unique<Connection>(o);
    conn_->execScript(
        QStringLiteral("CREATE TABLE T_DATA (ID INTEGER NOT NULL, ID_FORM INTEGER NOT NULL, ID_VO INTEGER NOT NULL,"
                       " ID_SECTION INTEGER NOT NULL, ID_ROW INTEGER NOT NULL, DIC_VAL INTEGER NOT NULL") +
        columns(3, 34, "REAL") +
        QStringLiteral(");"
                       "CREATE TABLE T_POV_KVAL (ID INTEGER NOT NULL, ID_FORM INTEGER NOT NULL, ID_VO INTEGER NOT NULL,"
                       " ID_SECTION INTEGER NOT NULL, ID_ROW INTEGER NOT NULL, DIC_VAL INTEGER NOT NULL,"
                       " KOD TEXT, NAME TEXT") +
        columns(4, 9, "INTEGER") +
        QStringLiteral(");"
                       "CREATE TABLE T_INSTITUTION (ID INTEGER NOT NULL UNIQUE, PARENT_ID INTEGER, NAME TEXT,"
                       " NAME_FULL TEXT, OKPO TEXT, OKATO TEXT, OKFS TEXT, OKOPF TEXT, OKOGU TEXT, VID_OU INTEGER,"
                       " KAT_OU INTEGER, STATUS_OU INTEGER, TYPE_OU INTEGER, Vedomst TEXT, TER TEXT, OKIN TEXT,"
                       " POST TEXT, Leader_Fio TEXT, Leader_Position TEXT, Data TEXT, Leader_Tel TEXT, Website TEXT,"
                       " Email TEXT, INN TEXT, ORG_TYPE TEXT, Responsible_Position TEXT, Responsible_Fio TEXT,"
                       " Responsible_Tel TEXT, P1 INTEGER, Reorg INTEGER NOT NULL DEFAULT 0, Doc_Reorg TEXT,"
                       " Year_Reorg TEXT);"));
    QString flags;
    for (int k = 1; k <= 12; ++k) flags += QStringLiteral(", KOD_EDU_PROG_%1 INTEGER NOT NULL DEFAULT 0").arg(k);
    conn_->execScript(QStringLiteral("CREATE TABLE T_LIST_FIL (REC INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER,"
                                     " Name TEXT, TYPE INTEGER, OKATO TEXT, OKSM TEXT") +
                      flags +
                      QStringLiteral(
                          ");"
                          "CREATE TABLE T_LIST_UCH (REC INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER, Name TEXT,"
                          " POST TEXT, KOD_TEL TEXT, TEL TEXT, EMAIL TEXT);"
                          "CREATE TABLE T_FORMS (ID INTEGER, OKUD TEXT, YEAR TEXT);"
                          "CREATE TABLE T_TYPE_DB (TYPE_DB INTEGER);"
                          "CREATE TABLE T_SECTION (ID_FORM INTEGER, ID_TYPE INTEGER, ID_SECTION INTEGER, NAME TEXT,"
                          " NAME_SHORT TEXT, CAPTION TEXT, OKEI TEXT, FOOTER TEXT, InRep INTEGER NOT NULL DEFAULT 0);"
                          "CREATE TABLE T_FORM_COL (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_FORM INTEGER,"
                          " ID_SECTION INTEGER, ID_COLUMN_NUM INTEGER, ID_Type_Col INTEGER, NAME TEXT, Width INTEGER,"
                          " Field TEXT, Alignment TEXT, FieldDisplayFormat TEXT, FieldEditFormat TEXT);"
                          "CREATE TABLE T_Form_Col_Appendix (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_FORM INTEGER,"
                          " ID_SECTION INTEGER, ID_COLUMN_NUM INTEGER, ID_Type_Col INTEGER, NAME TEXT, Width INTEGER,"
                          " Field TEXT, Alignment TEXT, FieldDisplayFormat TEXT, FieldEditFormat TEXT);"
                          "INSERT INTO T_FORMS VALUES (18, '0609501', '2014');"
                          "INSERT INTO T_TYPE_DB VALUES (0);"));
}

void ExchangeDbTest::figure(qint64 id, int vo, int section, int row, qint64 dic, const Values& values, int form) {
    QString names = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
    QString marks = QStringLiteral("?1, ?2, ?3, ?4, ?5, ?6");
    QVariantList list{id, form, vo, section, row, dic};
    for (const auto& [n, v] : values) {
        names += QStringLiteral(", GR%1").arg(n);
        list.push_back(v);
        marks += QStringLiteral(", ?%1").arg(list.size());
    }
    c().exec(QStringLiteral("INSERT INTO T_DATA (%1) VALUES (%2)").arg(names, marks), list);
}

void ExchangeDbTest::programme(qint64 id, qint64 dic, const QVariant& kod, const QVariant& name,
                               const Values& values, int form) {
    QString names = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME");
    QString marks = QStringLiteral("?1, ?2, 0, 44, 1, ?3, ?4, ?5");
    QVariantList list{id, form, dic, kod, name};
    for (const auto& [n, v] : values) {
        names += QStringLiteral(", GR%1").arg(n);
        list.push_back(v);
        marks += QStringLiteral(", ?%1").arg(list.size());
    }
    c().exec(QStringLiteral("INSERT INTO T_POV_KVAL (%1) VALUES (%2)").arg(names, marks), list);
}

void ExchangeDbTest::institution(qint64 id, qint64 parent, const QString& name, const QString& okpo) {
    c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO) VALUES (?1, ?2, ?3, ?4)"),
             {id, parent, name, okpo.isNull() ? QVariant() : QVariant(okpo)});
}
