/*
 * Runs the saved queries of a freshly built database and compares the rows they return with small
 * sets of rows the tests insert themselves. The fixture opens the database and adds three
 * institutions. Each test then adds what it needs, runs queries by name with positional values and
 * checks columns, order and numbers. Some queries only read, while the fixed-row pairs work
 * together: one lists the missing rows and the other inserts them. Expected lists are compared as
 * a whole, so order matters as much as content.
 */
#include "tests/db/dbtest.h"
#include "db/mkdb/generator.h"

#include <QDir>
#include <QSet>

using namespace trelon;

// Googletest builds a new fixture object for every test, so rows inserted or deleted in one test
// do not reach the next.
class SavedQueryTest : public FixtureDbTest {
protected:
    void SetUp() override {
        c = makeAndOpen();
        // The IDs go in as 300, 100, 200 so that a sorted result can't come from insertion order.
        // Institution 100 is its own parent, which marks it as the head; the other two hang below
        // it.
        c->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, TER, OKPO) VALUES "
                               "(300, 100, 'Филиал Б', '45000', '3'), (100, 100, 'Головная', '45000', '1'), (200, 100, 'Филиал А', '46000', '2')"));
    }
    std::unique_ptr<db::Connection> c;
    // Values of one column of every row.
    QStringList column(db::Query q, const QString& name) {
        // Reading moves the query forward to its end, so the result must be gathered in one pass.
        // A query without rows gives an empty list.
        QStringList out;
        while (q.next()) out << q.value(name).toString();
        return out;
    }
    QStringList primary(const QString& count, const QString& add, const QVariantList& key) {
        // The missing row numbers are read completely before anything is inserted, so the returned
        // list describes the state before the addition. A second call with the same key therefore
        // shows whether the first one filled every gap.
        QStringList rows = column(c->savedQuery(count, key), QStringLiteral("ID_ROW_NUM"));
        if (!rows.isEmpty()) c->execSavedQuery(add, key);
        return rows;
    }
};

TEST_F(SavedQueryTest, EveryNameRunsWithItsParametersAndGivesTheColumnsRead) {
    // One contract per query source of the database.
    const QStringList sources = QDir(fixture::sourceFolder() + QStringLiteral("/queries")).entryList({QStringLiteral("*.sql")});
    // A query source added without a contract, or the reverse, makes the sizes differ and stops
    // the test here. Only the numbers are compared, not the names.
    ASSERT_EQ(mkdb::queryContracts().size(), size_t(sources.size()));
    for (const mkdb::QueryContract& k : mkdb::queryContracts()) {
        SCOPED_TRACE(k.name.toStdString());
        // The fixed-row queries take decimal text, the others integers.
        const bool text = k.name.contains(QLatin1String("Primary_Add"));
        QVariantList values;
        // Every parameter gets the same value 18. The rows found don't matter here, only that the
        // query runs and has its columns.
        for (int i = 0; i < k.paramCount; ++i) values << (text ? QVariant(QStringLiteral("18")) : QVariant(qint64(18)));
        // The lower-case name checks that lookup ignores case.
        db::Query q = c->savedQuery(k.name.toLower(), values);
        for (const QString& col : k.columns) EXPECT_GE(q.columnIndex(col), 0) << col.toStdString();
        // One value too many must be refused rather than silently dropped.
        EXPECT_THROW(c->savedQuery(k.name, values + QVariantList{1}), db::Error);
        // Queries without parameters must also be readable by name in plain SQL, like a view, with
        // the same columns.
        if (k.paramCount == 0) {
            db::Query view = c->prepare(QStringLiteral("SELECT * FROM %1").arg(k.name));
            for (const QString& col : k.columns) EXPECT_GE(view.columnIndex(col), 0) << col.toStdString();
        }
    }
    EXPECT_TRUE(c->hasSavedQuery(QStringLiteral("Q_Report_DOP")));
}

TEST_F(SavedQueryTest, InstitutionsListTheHeadOrganisationFirst) {
    db::Query q = c->selectFrom(QStringLiteral("Q_INSTITUTION"));
    QStringList rows;
    while (q.next()) rows << q.value(QStringLiteral("ID")).toString() + QLatin1Char(':') + q.value(QStringLiteral("iii")).toString();
    // The self-parented institution gets 0 and its branches get 1. Names and IDs of the branches
    // sort the same way, so this result doesn't tell which of them decides the order.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("100:0"), QStringLiteral("200:1"), QStringLiteral("300:1")}));
    c->exec(QStringLiteral("DELETE FROM T_INSTITUTION"));
    c->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (77770000, 0, 'Филиал')"));
    // With parent 0 the institution is neither its own parent nor below a head that exists, and it
    // falls into the third group, 2.
    EXPECT_EQ(column(c->selectFrom(QStringLiteral("Q_INSTITUTION")), QStringLiteral("iii")), QStringList{QStringLiteral("2")});
}

TEST_F(SavedQueryTest, FixedRowsAreAddedOnceForEverySectionRow) {
    struct Case {
        QString section, vo;
        int rows;
    };
    for (const Case& k : {Case{QStringLiteral("5"), QStringLiteral("0"), 23}, Case{QStringLiteral("19"), QStringLiteral("0"), 22},
                          Case{QStringLiteral("8"), QStringLiteral("3"), 4}, Case{QStringLiteral("15"), QStringLiteral("0"), 7}}) {
        SCOPED_TRACE(k.section.toStdString());
        // The key order is institution, form, form of study, section, all as decimal text.
        const QVariantList key = {QStringLiteral("100"), QStringLiteral("18"), k.vo, k.section};
        EXPECT_EQ(primary(QStringLiteral("Q_Count_Primary_Add"), QStringLiteral("Q_Primary_Add"), key).size(), k.rows);
        // The zeros are compared explicitly because NULL = 0 is not true in SQL: a fixed row added
        // with empty amounts would not be counted.
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 100 AND ID_FORM = 18 AND ID_VO = ?1 "
                                           "AND ID_SECTION = ?2 AND DIC_VAL = 0 AND GR3 = 0 AND GR34 = 0"),
                        {k.vo.toInt(), k.section.toInt()}),
                  k.rows);
        EXPECT_TRUE(primary(QStringLiteral("Q_Count_Primary_Add"), QStringLiteral("Q_Primary_Add"), key).isEmpty());
    }
    // One missing row among others: only that one comes back.
    c->exec(QStringLiteral("DELETE FROM T_DATA WHERE ID_SECTION = 5 AND ID_ROW = 7"));
    EXPECT_EQ(primary(QStringLiteral("Q_Count_Primary_Add"), QStringLiteral("Q_Primary_Add"),
                      {QStringLiteral("100"), QStringLiteral("18"), QStringLiteral("0"), QStringLiteral("5")}),
              QStringList{QStringLiteral("7")});
    // A breakdown row does not stand for the fixed row.
    const QVariantList pov = {QStringLiteral("100"), QStringLiteral("18"), QStringLiteral("0"), QStringLiteral("44")};
    // This row has the same ID_ROW as the fixed row and differs in DIC_VAL, 1 instead of 0. A
    // check by row number alone would find nothing missing.
    c->exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD) VALUES (100, 18, 0, 44, 1, 1, 'A')"));
    EXPECT_EQ(primary(QStringLiteral("Q_Count_Primary_Add_Pov_Kval"), QStringLiteral("Q_Primary_Add_Pov_Kval"), pov),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(primary(QStringLiteral("Q_Count_Primary_Add_Pov_Kval"), QStringLiteral("Q_Primary_Add_Pov_Kval"), pov).isEmpty());
    // KOD IS NULL leaves out the breakdown row 'A', so the single match is the row just added.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_POV_KVAL WHERE DIC_VAL = 0 AND KOD IS NULL AND GR4 = 0 AND GR9 = 0")), 1);
    // The fixed row of section 44 belongs in T_POV_KVAL; this pair of queries must leave T_DATA
    // alone.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID_SECTION = 44")), 0);
}

TEST_F(SavedQueryTest, ClassifiersOfferTheEntriesOfTheirSubPage) {
    auto entries = [&](const QString& name, const QVariantList& values = {}) {
        db::Query q = c->savedQuery(name, values);
        QStringList out;
        while (q.next()) {
            EXPECT_FALSE(q.value(QStringLiteral("KOD_NAME")).toString().isEmpty());
            out << q.value(QStringLiteral("ID_DIC")).toString();
        }
        // A set drops repeats, so equal sizes mean that no entry is offered twice.
        EXPECT_EQ(QSet<QString>(out.begin(), out.end()).size(), out.size()) << name.toStdString();
        return out;
    };
    const QStringList lists2013 = entries(QStringLiteral("Q_DIC_NPS"), {3, 3, 65});
    EXPECT_FALSE(lists2013.isEmpty());
    for (const QString& id : lists2013) {
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DIC_SPEC WHERE ID_DIC = ?1 AND Kod_Classifier = 3 AND KVAL = 65"),
                        {id.toLongLong()}), 1);
    }
    // With 1 as the first value the list covers every entry of KVAL 62, whatever its classifier.
    // With 3 in its place, as the next check shows, the list is shorter.
    EXPECT_EQ(entries(QStringLiteral("Q_DIC_NPS"), {1, 3, 62}).size(),
              count(*c, QStringLiteral("SELECT count(*) FROM T_DIC_SPEC WHERE KVAL = 62")));
    EXPECT_GT(entries(QStringLiteral("Q_DIC_NPS"), {1, 3, 62}).size(), entries(QStringLiteral("Q_DIC_NPS"), {3, 3, 62}).size());
    const QStringList sng = entries(QStringLiteral("Q_Republic_Str_2"));
    EXPECT_EQ(sng, entries(QStringLiteral("Q_Republic_Str_5")));
    EXPECT_TRUE(sng.contains(QStringLiteral("8643")) && sng.contains(QStringLiteral("8804")) && sng.contains(QStringLiteral("8896")));
    const QStringList other = entries(QStringLiteral("Q_Republic_Str_3"));
    EXPECT_EQ(other, entries(QStringLiteral("Q_Republic_Str_6")));
    EXPECT_TRUE(other.contains(QStringLiteral("8156")) && !other.contains(QStringLiteral("8643")));
    EXPECT_TRUE(entries(QStringLiteral("Q_DIC_NAUKA")).contains(QStringLiteral("9440701")));
    EXPECT_FALSE(entries(QStringLiteral("Q_DIC_NAUKA_1")).contains(QStringLiteral("9440701")));
    EXPECT_FALSE(entries(QStringLiteral("Q_DIC_UGS")).isEmpty());
    // While the duplicate entry waits for its repair, the list still holds it once.
    auto dup = open(pf.withDatabase(fixture::Options{fixture::Head, 22, 4, false, false, 2,
                                                                                    QStringLiteral("dup.mdb")}));
    // The query is used as a table here, on a separate database opened with its own options, not
    // on the fixture's connection.
    EXPECT_EQ(count(*dup, QStringLiteral("SELECT count(*) FROM Q_DIC_NAUKA WHERE ID_DIC = 9440701")), 1);
}

TEST_F(SavedQueryTest, ProtocolListsEveryErrorRow) {
    c->exec(QStringLiteral("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) VALUES "
                           "(200, 18, 0, 0, 0, 0, 'между разделами', '1 = 2'),"
                           "(100, 18, 1, 8, 1, 0, 'строка 01', '3 >= 4'),"
                           "(100, 18, 0, 5, 2, 0, 'графа 5', '5 >= 6'),"
                           "(999, 18, 7, 99, 0, 0, 'без организации', '')"));
    db::Query one = c->savedQuery(QStringLiteral("Q_Err_Rep"), {qint64(100), QStringLiteral("18")});
    QStringList rows;
    while (one.next()) {
        rows << one.value(QStringLiteral("Section")).toString() + QLatin1Char('/') + one.value(QStringLiteral("VO_NAME")).toString() +
                    QLatin1Char('/') + one.value(QStringLiteral("INSTITUTION")).toString();
    }
    // Sections 8 and 5 appear under their printed numbers, 2.4.1 and 2.1. Form of study 0 has no
    // name, hence the two slashes in a row, and the space after the first name is part of the
    // expected text.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2.4.1/Очная /Головная"), QStringLiteral("2.1//Головная")}));
    // Institution 999 is not among those inserted, yet its error must still be listed, and first.
    EXPECT_EQ(column(c->savedQuery(QStringLiteral("Q_Err_Rep_All_OU"), {QStringLiteral("18")}), QStringLiteral("ID")),
              (QStringList{QStringLiteral("999"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("200")}));
    // Section 0 stands for checks between sections and gets a caption of its own.
    EXPECT_EQ(column(c->savedQuery(QStringLiteral("Q_Err_Rep"), {qint64(200), QStringLiteral("18")}), QStringLiteral("Section_name")),
              QStringList{QStringLiteral("Контроль между разделами")});
}

TEST_F(SavedQueryTest, PrintoutsReadTheFixedRowsBreakdownAndTitle) {
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR34) VALUES "
                           "(100, 18, 0, 5, 12, 0, 7, 1.5), (100, 18, 0, 41, 1, 0, 3, 0), (100, 18, 3, 8, 1, 0, 2, 0),"
                           "(100, 18, 1, 8, 1, 0, 1, 0), (200, 18, 0, 5, 12, 0, 99, 0)"));
    // A breakdown row of the bachelor direction 01.03.01, whatever its number.
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR34) SELECT 100, 18, 1, 8, 1, "
                           "ID_DIC, 4, 9.5 FROM T_DIC_SPEC WHERE KOD = '01.03.01' AND KVAL = 62"));
    c->exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4, GR9) VALUES "
                           "(100, 18, 0, 44, 1, 0, NULL, NULL, 5, 6), (100, 18, 0, 44, 1, 1, 'П1', 'Программа', 5, 6)"));
    // Of the rows above, institution 200, section 41 and the breakdown row with 4 and 9.5 must
    // stay out. The two rows of section 8 were inserted with form of study 3 before 1, so their
    // order has to come from the query.
    db::Query r = c->savedQuery(QStringLiteral("Q_Report"), {100, 18});
    QStringList rows;
    while (r.next()) {
        rows << QStringLiteral("%1/%2/%3/%4").arg(r.value(QStringLiteral("RAZDEL_ID")).toInt()).arg(r.value(QStringLiteral("STRK")).toInt())
                    .arg(r.value(QStringLiteral("GR3")).toDouble()).arg(r.value(QStringLiteral("GR34")).toDouble());
    }
    // Fixed rows only, the earliest form of study first; no additional sections.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("5/12/7/1.5"), QStringLiteral("8/1/1/0"), QStringLiteral("8/1/2/0")}));
    db::Query d = c->savedQuery(QStringLiteral("Q_Report_DOP"), {100, 18});
    rows.clear();
    while (d.next()) {
        rows << QStringLiteral("%1/%2/%3/%4").arg(d.value(QStringLiteral("RAZDEL_ID")).toInt()).arg(d.value(QStringLiteral("STRK")).toInt())
                    .arg(d.value(QStringLiteral("GR3")).toDouble()).arg(d.value(QStringLiteral("GR9")).toDouble());
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("41/1/3/0"), QStringLiteral("44/1/0/6")}));
    db::Query s = c->savedQuery(QStringLiteral("Q_R8_SPEC"), {100, 18, 1});
    // The reads below need a current row, so the test stops if there is none.
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(QStringLiteral("SPEC_R8")).toString(), QStringLiteral("01.03.01"));
    EXPECT_EQ(s.value(QStringLiteral("Sum_GR34_R8")).toDouble(), 9.5);
    EXPECT_EQ(s.value(QStringLiteral("VO")).toInt(), 1);
    EXPECT_FALSE(s.next());
    // The fixed row and the breakdown row hold the same amounts, 5 and 6. Only the code tells them
    // apart, and the fixed row with its null code must not be listed.
    EXPECT_EQ(column(c->savedQuery(QStringLiteral("Q_R44_SPEC"), {100, 18, 1}), QStringLiteral("SPEC_R44")), QStringList{QStringLiteral("П1")});
    db::Query t = c->savedQuery(QStringLiteral("Q_Titul"), {200});
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.value(QStringLiteral("institution_name")).toString(), QStringLiteral("Филиал А"));
    EXPECT_EQ(t.value(QStringLiteral("Type")).toInt(), 1);
    EXPECT_EQ(t.value(QStringLiteral("OKUD")).toString(), QStringLiteral("9999903"));
}
