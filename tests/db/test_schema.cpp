/*
 * Generates databases from the fixture code, opens them and checks by plain SQL what they hold and
 * what they refuse. The first group of tests varies the fixture options and reads the outcome
 * back, so that other tests can rely on a variant being what it claims. The second group works on
 * one database, built and opened anew before each test, and exercises its delete behaviour, unique
 * keys, defaults and constraints. Refusals are recognised by a piece of the error text, which ties
 * these tests to the constraint names in the schema.
 */
#include "tests/db/dbtest.h"

using namespace trelon;

class FixtureTest : public FixtureDbTest {};

TEST_F(FixtureTest, VariantsHoldWhatTheyPromise) {
    struct Case {
        const char* name;
        fixture::Options options;
        // A -1 marks a value that has no row to be read from; the row counts beside it are 0, and
        // the checks below skip it.
        int typeRows, typeDb, versionRows, major, release, nauka;
    };
    // Hands default options to the given lambda by reference, so a case spells out just what
    // differs from the defaults. A lambda taking its argument by value would change a copy and the
    // case would silently test the defaults.
    auto opts = [](auto f) {
        fixture::Options o;
        f(o);
        return o;
    };
    const Case cases[] = {
        {"head", opts([](auto&) {}), 1, 0, 1, 4, 22, 1},
        {"branch", opts([](auto& o) { o.kind = fixture::Branch; }), 1, 1, 1, 4, 22, 1},
        {"release 20", opts([](auto& o) { o.release = 20; }), 1, 0, 1, 4, 20, 1},
        {"release 21", opts([](auto& o) { o.release = 21; }), 1, 0, 1, 4, 21, 1},
        {"template 3", opts([](auto& o) { o.major = 3; }), 1, 0, 1, 3, 22, 1},
        {"no kind", opts([](auto& o) { o.emptyTypeDb = true; }), 0, -1, 1, 4, 22, 1},
        {"no version", opts([](auto& o) { o.emptyVersion = true; }), 1, 0, 0, -1, -1, 1},
        {"nauka twice", opts([](auto& o) { o.naukaDuplicates = 2; }), 1, 0, 1, 4, 22, 2},
        {"nauka three times", opts([](auto& o) { o.naukaDuplicates = 3; }), 1, 0, 1, 4, 22, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = open(pf.withDatabase(k.options));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB")), k.typeRows);
        // With "no kind" the table is empty, so there is nothing to compare with the -1 in the
        // case.
        if (k.typeRows) {
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB")).toInt(), k.typeDb);
        }
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION")), k.versionRows);
        if (k.versionRows) {
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT Major_Version FROM T_VERSION")).toInt(), k.major);
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT Release_Version FROM T_VERSION")).toInt(), k.release);
        }
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")), k.nauka);
        // Before level 22 the layout is the one the migrations and repairs expect.
        const bool old = k.versionRows && k.release < 22;
        // Release 20 or 21 counts as old and expects GR4 here, release 22 expects GR5. "No
        // version" has release -1, which is below 22, but its versionRows of 0 keeps it on the new
        // side.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT Field FROM T_Form_Col_Appendix WHERE ID_SECTION = 15 AND ID_COLUMN_NUM = 3")).toString(),
                  old ? QStringLiteral("GR4") : QStringLiteral("GR5"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_Cell_ReadOnly_ORD WHERE ID_Form = 18 AND ID_Section = 26 "
                                           "AND ID_Row = 17 AND ID_Col = 3")),
                  old ? 1 : 0);
        // The connection goes before the file, since Windows may refuse to delete a file that is
        // still open. Removing it keeps one case's database from lingering into the next.
        c.reset();
        QFile::remove(path(QStringLiteral("DB1TRL.mdb")));
    }
}

TEST_F(FixtureTest, NonDatabaseAndOtherNames) {
    const QString bad = fixture::writeNonDatabase(pf.path());
    EXPECT_THROW(open(bad), db::Error);
    fixture::Options o;
    o.fileName = QStringLiteral("copy.mdb");
    const QString copy = pf.withDatabase(o);
    EXPECT_TRUE(copy.endsWith(QLatin1String("/copy.mdb")));
    // The connection is a temporary that lives to the end of this statement, so the copy is closed
    // again before the next check.
    EXPECT_EQ(count(*open(copy), QStringLiteral("SELECT count(*) FROM T_FORMS WHERE ID = 18")), 1);
    // A missing file stays missing: the layer refuses it without creating it.
    EXPECT_THROW(open(path(QStringLiteral("none.mdb"))), db::Error);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.mdb"))));
}

class SchemaTest : public FixtureDbTest {
protected:
    void SetUp() override { c = makeAndOpen(); }
    std::unique_ptr<db::Connection> c;
    // Adds one figure row of form 18 with ID_VO 0. The GR columns are left out on purpose, so they
    // take their defaults; dic 0 is used where no classifier value matters.
    void addData(qint64 id, int section, int row, qint64 dic = 0) {
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (?1, 18, 0, ?2, ?3, ?4)"),
                {id, section, row, dic});
    }
    // The error text of a refused statement, or empty when it ran.
    QString refusal(const QString& sql, const QVariantList& values = {}) {
        // The statement really runs: one that is accepted leaves its rows behind for the rest of
        // the test. Only db::Error is turned into text, anything else fails the test.
        try {
            c->exec(sql, values);
        } catch (const db::Error& e) {
            return e.text();
        }
        return {};
    }
};

TEST_F(SchemaTest, DeletingAnOrganisationRemovesOnlyItsFigures) {
    // Organisation 100 is its own parent and 200 lies below it, so the delete further down removes
    // a child while its parent stays.
    c->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (100, 100, 'Головная'), (200, 100, 'Филиал')"));
    addData(100, 5, 1);
    addData(100, 8, 1, 101);
    addData(200, 5, 1);
    c->exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD) VALUES "
                           "(200, 18, 0, 44, 1, 1, 'A'), (200, 18, 0, 44, 1, 1, 'B'), (100, 18, 0, 44, 1, 0, NULL)"));
    // Just the organisation row is named here. The checks below expect the rows of 200 to be gone
    // from both figure tables, and the two T_DATA rows and one T_POV_KVAL row of 100 to remain.
    c->exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = 200"));
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 200")), 0);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_POV_KVAL WHERE ID = 200")), 0);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 100")), 2);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_POV_KVAL WHERE ID = 100")), 1);
    // Orphan figure rows are allowed: there are no foreign keys.
    addData(300, 5, 1);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 300")), 1);
}

TEST_F(SchemaTest, TheFigureAddressIsUnique) {
    addData(100, 8, 1, 101);
    addData(100, 8, 1, 102);  // another classifier value
    addData(100, 8, 2, 101);  // another row
    // Differs from the first row in ID_VO alone, 1 instead of 0, and so is a different address.
    // The insert after it repeats the first row in all six columns and must be refused.
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (100, 18, 1, 8, 1, 101)"));
    EXPECT_TRUE(refusal(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (100, 18, 0, 8, 1, 101)"))
                    .contains(QLatin1String("UNIQUE")));
    // Programme rows of section 7.4 (add.) share DIC_VAL 1.
    EXPECT_TRUE(refusal(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES "
                                       "(100, 18, 0, 44, 1, 1), (100, 18, 0, 44, 1, 1)")).isEmpty());
}

TEST_F(SchemaTest, ValuesDefaultToZeroAndMayBeMissing) {
    addData(100, 5, 1);
    auto q = c->prepare(QStringLiteral("SELECT * FROM T_DATA"));
    ASSERT_TRUE(q.next());
    // GR3 to GR34 were not named in the insert, so this reads 32 defaults. The type is checked as
    // well as the value: an integer 0 would compare equal to 0.0 but fail the first check.
    for (int n = 3; n <= 34; ++n) {
        const QVariant v = q.value(QStringLiteral("GR%1").arg(n));
        EXPECT_EQ(v.typeId(), QMetaType::Double) << n;
        EXPECT_EQ(v.toDouble(), 0.0) << n;
    }
    // Ends the read on T_DATA before the same table is updated over the same connection.
    q.reset();
    // GR7 becomes NULL, which reads back as an invalid QVariant and not as 0. GR8 and GR9 get a
    // double and an integer, and 12.5 + 3 gives 15.5.
    c->exec(QStringLiteral("UPDATE T_DATA SET GR7 = NULL, GR8 = ?1, GR9 = ?2"), {12.5, qint64(3)});
    EXPECT_FALSE(c->scalar(QStringLiteral("SELECT GR7 FROM T_DATA")).isValid());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR8 + GR9 FROM T_DATA")).toDouble(), 15.5);
    c->exec(QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (100, 18, 0, 44, 1, 0)"));
    // In this table the defaults are integers: a sum of two of them stays an integer, while one
    // NULL would make the whole sum NULL.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR4 + GR9 FROM T_POV_KVAL")).typeId(), QMetaType::LongLong);
}

TEST_F(SchemaTest, ConstraintsRefuseWhatTheColumnsCannotHold) {
    // Takes ID 100, which the UNIQUE case below then tries to insert a second time.
    c->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID) VALUES (100, 100)"));
    struct Case {
        QString sql;
        QVariantList values;
        QString constraint;
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1, 18, 0, 5, 1, 0, ?1)"),
         {QStringLiteral("12,5")}, QStringLiteral("ck_T_DATA_GR3")},
        {QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (1, 18, 0, 70000, 1, 0)"), {},
         QStringLiteral("ck_T_DATA_ID_SECTION")},
        {QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES (NULL, 18, 0, 5, 1, 0)"), {},
         QStringLiteral("NOT NULL")},
        {QStringLiteral("INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4) VALUES (1, 18, 0, 44, 1, 1, 1.5)"), {},
         QStringLiteral("ck_T_POV_KVAL_GR4")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID, OKPO) VALUES (101, ?1)"), {QStringLiteral("123456789")},
         QStringLiteral("ck_T_INSTITUTION_OKPO")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID) VALUES (NULL)"), {}, QStringLiteral("NOT NULL")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID) VALUES (100)"), {}, QStringLiteral("UNIQUE")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID, Reorg) VALUES (102, 2)"), {}, QStringLiteral("ck_T_INSTITUTION_Reorg")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID, Data) VALUES (103, '31.12.2014')"), {}, QStringLiteral("ck_T_INSTITUTION_Data")},
        {QStringLiteral("INSERT INTO T_INSTITUTION (ID, NAME) VALUES (104, ?1)"), {QString(256, QChar(0x0416))},
         QStringLiteral("ck_T_INSTITUTION_NAME")},
        {QStringLiteral("INSERT INTO T_LIST_FIL (ID, KOD_EDU_PROG_3) VALUES (100, NULL)"), {}, QStringLiteral("NOT NULL")},
        {QStringLiteral("INSERT INTO T_TYPE_DB VALUES (2)"), {}, QStringLiteral("ck_T_TYPE_DB_TYPE_DB")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        // The statement is run a second time for the message only when the check fails.
        EXPECT_TRUE(refusal(k.sql, k.values).contains(k.constraint)) << refusal(k.sql, k.values).toStdString();
    }
    // What the columns can hold passes: 255 characters, dates with or without a time, counters.
    EXPECT_EQ(refusal(QStringLiteral("INSERT INTO T_INSTITUTION (ID, NAME, Data) VALUES (105, ?1, '2014-12-31')"),
                      {QString(255, QChar(0x0416))}), QString());
    EXPECT_EQ(refusal(QStringLiteral("UPDATE T_INSTITUTION SET Data = '2014-12-31 10:15:00' WHERE ID = 105")), QString());
    // Two rows may share ID 100 here, because REC tells them apart. The refused insert above used
    // up no number, so they get 1 and 2.
    c->exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, TYPE) VALUES (100, 1)"));
    c->exec(QStringLiteral("INSERT INTO T_LIST_FIL (ID, TYPE) VALUES (100, 2)"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(REC) FROM T_LIST_FIL")).toString(), QStringLiteral("1,2"));
    // The table is asked for in lower case, yet the column names must come back in the case they
    // were declared in, and in order.
    EXPECT_EQ(c->columnNames(QStringLiteral("t_list_fil")).mid(0, 7),
              (QStringList{QStringLiteral("REC"), QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("TYPE"),
                           QStringLiteral("OKATO"), QStringLiteral("OKSM"), QStringLiteral("KOD_EDU_PROG_1")}));
}
