/*
 * Opens a head organisation's database for the exchange tests and writes rows into it through one
 * shared connection. SetUp must run before the row helpers, since they use the connection it
 * opens. The helpers build their INSERT from the values given, so a test names just the columns it
 * cares about.
 */
#include "tests/exchange/fixture.h"

#include "tests/support/fixturedb.h"

using trelon::db::Connection;
using trelon::db::OpenOptions;

void ExchangeDbTest::SetUp() {
    OpenOptions o;
    o.path = pf.withDatabase(trelon::fixture::Head);
    conn_ = std::make_unique<Connection>(o);
    // Tests lay out the few sections they need; the shipped layout stays on request.
    if (!shippedLayout_)
        conn_->execScript(QStringLiteral("DELETE FROM T_SECTION; DELETE FROM T_FORM_COL; DELETE FROM T_Form_Col_Appendix;"));
    // Fixed values, because form code and year become parts of the output file's name, as in
    // 01234567_0609501_20261221_2014.
    conn_->execScript(QStringLiteral("UPDATE T_FORMS SET OKUD = '0609501', YEAR = 2014 WHERE ID = 18;"));
}

void ExchangeDbTest::figure(qint64 id, int vo, int section, int row, qint64 dic, const Values& values, int form) {
    QString names = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL");
    QString marks = QStringLiteral("?1, ?2, ?3, ?4, ?5, ?6");
    // The list must hold the six fixed values in the order of their marks. A value's mark is the
    // list's size after it is appended, so {{3, 12.5}, {4, 3}} gives GR3 as ?7 and GR4 as ?8.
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
    // Form of study, section and row are literals in the SQL, so five values are bound here and
    // the first figure gets ?6.
    QVariantList list{id, form, dic, kod, name};
    for (const auto& [n, v] : values) {
        names += QStringLiteral(", GR%1").arg(n);
        list.push_back(v);
        marks += QStringLiteral(", ?%1").arg(list.size());
    }
    c().exec(QStringLiteral("INSERT INTO T_POV_KVAL (%1) VALUES (%2)").arg(names, marks), list);
}

// A null okpo, the default, is stored as NULL, while an empty but non-null string is stored as
// empty text.
void ExchangeDbTest::institution(qint64 id, qint64 parent, const QString& name, const QString& okpo) {
    c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO) VALUES (?1, ?2, ?3, ?4)"),
             {id, parent, name, okpo.isNull() ? QVariant() : QVariant(okpo)});
}
