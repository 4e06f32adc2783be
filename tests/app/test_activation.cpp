/*
 * Runs activateDatabase on real database files and checks what it does to them: the figure
 * migrations chosen by Release_Version, the repairs of layout and dictionary tables, the opening
 * of the shared datasets and the state left when a step fails. A test builds a database at a
 * chosen level, plants rows through short-lived connections of its own, activates through the
 * fixture's TDM and reads the result back through new connections. The connection of the TDM is
 * closed before the file is inspected or rebuilt, either by the activate() helper or by the test.
 */
#include "app/activation.h"
#include "tests/app/apptest.h"

using namespace trelon;

namespace {
// A failed activation reports this prefix followed by the reason. The whole text is compared where
// the test fixes the reason itself, otherwise just the prefix.
const QString kPrefix = QStringLiteral("Ошибка подключения к БД - ");
}

class ActivationTest : public AppTest {
protected:
    TDM dm;

    // A figure row of form 18, form of study 0, classifier value 0.
    void figure(int id, int section, int row, const QString& column, const QVariant& value, int dic = 0) {
        // A column name cannot be a bound parameter, so it is put into the text with arg() while
        // the values are bound. Columns not named here get whatever the table gives by default,
        // which is why tests that need a certain GR5 set it with an UPDATE afterwards.
        open()->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, %1) "
                                    "VALUES (?1, 18, 0, ?2, ?3, ?4, ?5)")
                         .arg(column),
                     {id, section, row, dic, value});
    }
    QVariant value(const QString& column, int id, int section, int row, int dic = 0) {
        return open()->scalar(QStringLiteral("SELECT %1 FROM T_DATA WHERE ID = ?1 AND ID_SECTION = ?2 AND ID_ROW = ?3 "
                                             "AND DIC_VAL = ?4")
                                  .arg(column),
                              {id, section, row, dic});
    }
    qint64 level() { return count(QStringLiteral("SELECT Release_Version FROM T_VERSION")); }
    // Leaves out the callback for the windows' own datasets and ends disconnected. A test that
    // wants to look at open datasets therefore calls activateDatabase itself.
    Activation activate() {
        Activation a = activateDatabase(dm);
        dm.disconnect();  // the tests' own connections check the file
        return a;
    }
};

// From level 20 two changes are due. In section 32, row 13, the columns GR3 to GR14 are divided by
// 3, with negative and empty values becoming 0; in section 15, rows 5 and 6, GR4 moves to GR5. The
// rows planted just outside these bounds have to keep their values.
TEST_F(ActivationTest, LevelTwentyTakesBothMigrations) {
    makeDb(fixture::Options{.release = 20});
    // 9 / 3 gives 3, and 7.5 in GR14 below gives 2.5; the -2 is not divided but ends as 0.
    figure(1, 32, 13, QStringLiteral("GR3"), 9.0);
    figure(2, 32, 13, QStringLiteral("GR3"), -2.0);
    figure(3, 32, 13, QStringLiteral("GR3"), QVariant());
    figure(4, 32, 13, QStringLiteral("GR14"), 7.5, 4501);  // any classifier value
    figure(5, 32, 12, QStringLiteral("GR3"), 9.0);         // another row
    figure(6, 32, 13, QStringLiteral("GR15"), 9.0);        // beyond GR14
    figure(1, 15, 6, QStringLiteral("GR4"), 5.0);           // GR5 0 takes GR4
    figure(2, 15, 6, QStringLiteral("GR4"), 5.0);
    // A GR5 that already holds a figure wins: 2 stays, GR4 is still set to 0, and its 5 is not
    // added.
    open()->exec(QStringLiteral("UPDATE T_DATA SET GR5 = 2 WHERE ID = 2 AND ID_SECTION = 15"));
    figure(3, 15, 5, QStringLiteral("GR4"), 4.0);
    open()->exec(QStringLiteral("UPDATE T_DATA SET GR5 = NULL WHERE ID = 3 AND ID_SECTION = 15"));
    figure(4, 15, 8, QStringLiteral("GR4"), 5.0);  // row 8 is not moved

    const Activation a = activate();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.typeDB, 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(level(), 22);
    EXPECT_EQ(value(QStringLiteral("GR3"), 1, 32, 13).toDouble(), 3.0);
    EXPECT_EQ(value(QStringLiteral("GR3"), 2, 32, 13).toDouble(), 0.0);
    EXPECT_EQ(value(QStringLiteral("GR3"), 3, 32, 13).toDouble(), 0.0);
    EXPECT_FALSE(value(QStringLiteral("GR3"), 3, 32, 13).isNull()) << "an empty value becomes 0";
    EXPECT_EQ(value(QStringLiteral("GR14"), 4, 32, 13, 4501).toDouble(), 2.5);
    EXPECT_EQ(value(QStringLiteral("GR3"), 5, 32, 12).toDouble(), 9.0);
    EXPECT_EQ(value(QStringLiteral("GR15"), 6, 32, 13).toDouble(), 9.0);
    EXPECT_EQ(value(QStringLiteral("GR4"), 1, 15, 6).toDouble(), 0.0);
    EXPECT_EQ(value(QStringLiteral("GR5"), 1, 15, 6).toDouble(), 5.0);
    EXPECT_EQ(value(QStringLiteral("GR4"), 2, 15, 6).toDouble(), 0.0);
    EXPECT_EQ(value(QStringLiteral("GR5"), 2, 15, 6).toDouble(), 2.0);
    EXPECT_EQ(value(QStringLiteral("GR5"), 3, 15, 5).toDouble(), 4.0) << "a missing GR5 keeps GR4's value";
    EXPECT_EQ(value(QStringLiteral("GR4"), 4, 15, 8).toDouble(), 5.0);
    // The layout has to follow the figures: this column must point to GR5, or it would go on
    // showing the field that was emptied.
    EXPECT_EQ(open()->scalar(QStringLiteral("SELECT Field FROM T_Form_Col_Appendix WHERE ID_SECTION = 15 "
                                            "AND ID_COLUMN_NUM = 3")),
              QStringLiteral("GR5"));
}

TEST_F(ActivationTest, EachLevelTakesOnlyItsPendingMigrations) {
    // At 21 just the move from GR4 to GR5 is pending, so GR3 stays 9 and GR4 becomes 0. At 22
    // nothing is pending and both keep their values. The same keys are inserted in both rounds, so
    // each round needs the new database that makeDb builds.
    for (const int release : {21, 22}) {
        SCOPED_TRACE(release);
        makeDb(fixture::Options{.release = release});
        figure(1, 32, 13, QStringLiteral("GR3"), 9.0);
        figure(1, 15, 6, QStringLiteral("GR4"), 5.0);
        EXPECT_TRUE(activate().ok);
        EXPECT_EQ(level(), 22);
        EXPECT_EQ(value(QStringLiteral("GR3"), 1, 32, 13).toDouble(), 9.0);
        EXPECT_EQ(value(QStringLiteral("GR4"), 1, 15, 6).toDouble(), release == 21 ? 0.0 : 5.0);
    }
    // Two rows at level 20: neither migration.
    makeDb(fixture::Options{.release = 20});
    // With the row makeDb wrote there are now two. Activation still succeeds, both rows stay at 20
    // and the 9 is not divided.
    open()->exec(QStringLiteral("INSERT INTO T_VERSION VALUES (4, 20)"));
    figure(1, 32, 13, QStringLiteral("GR3"), 9.0);
    EXPECT_TRUE(activate().ok);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_VERSION WHERE Release_Version = 20")), 2);
    EXPECT_EQ(value(QStringLiteral("GR3"), 1, 32, 13).toDouble(), 9.0);
}

TEST_F(ActivationTest, FailedMigrationLeavesDataAndLevelAsTheyWere) {
    makeDb(fixture::Options{.release = 20});
    figure(1, 32, 13, QStringLiteral("GR3"), 9.0);
    // The level update fails after the values were divided.
    open()->execScript(QStringLiteral(
        "CREATE TRIGGER test_abort BEFORE UPDATE ON T_VERSION BEGIN SELECT RAISE(ABORT, 'level refused'); END;"));
    // Taken with the trigger already in place, so an equal dump afterwards means that figures and
    // level were both rolled back.
    const QString before = dump();
    const Activation a = activate();
    EXPECT_FALSE(a.ok);
    // The kind was read before the migration failed, so it is reported although ok is false.
    EXPECT_EQ(a.typeDB, 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    const msg::Message& m = messages.messages().front();
    // The trigger's own text comes through in brackets, which lets the user see what refused the
    // change.
    EXPECT_EQ(m.text, kPrefix + QStringLiteral("Изменение отклонено базой данных (level refused)"));
    EXPECT_EQ(m.caption, msg::caption::Error);
    EXPECT_EQ(m.icon, msg::Icon::Warning);
    EXPECT_EQ(dump(), before);

    open()->execScript(QStringLiteral("DROP TRIGGER test_abort;"));
    // With the trigger gone the same migration runs from the start. Had the first attempt left its
    // division behind, 9 would have become 3 and then 1.
    EXPECT_TRUE(activate().ok);
    EXPECT_EQ(value(QStringLiteral("GR3"), 1, 32, 13).toDouble(), 3.0) << "divided once";
}

TEST_F(ActivationTest, RepairsApplyOnceAndRepeatingChangesNothing) {
    // Level 21 with a doubled dictionary entry gives the first activation both a migration and a
    // repair to do; the second must find nothing left.
    makeDb(fixture::Options{.release = 21, .naukaDuplicates = 2});
    EXPECT_TRUE(activate().ok);
    const QString once = dump();
    EXPECT_TRUE(activate().ok);
    EXPECT_EQ(dump(), once);
    EXPECT_TRUE(messages.messages().empty());

    // The state equals a database shipped repaired (level 22).
    pf.withDatabase(fixture::Options{.release = 22, .fileName = QStringLiteral("shipped.mdb")});
    db::OpenOptions o;
    o.path = path(QStringLiteral("shipped.mdb"));
    db::Connection shipped(o);
    auto c = open();
    // The first four queries sort by column position, so the order in which rows were stored does
    // not matter. The last compares the number of rows per ID_DIC, which shows that the doubled
    // entry went down to the single one of the shipped database.
    for (const char* sql :
         {"SELECT ID_SECTION, ID_COLUMN_NUM, NAME, Field, FieldDisplayFormat, FieldEditFormat FROM T_FORM_COL ORDER BY 1, 2",
          "SELECT ID_SECTION, ID_COLUMN_NUM, NAME, Field, FieldDisplayFormat, FieldEditFormat FROM T_Form_Col_Appendix "
          "ORDER BY 1, 2",
          "SELECT ID_SECTION, ID_ROW_NUM, NAME_TAB_ROW FROM T_FORM_ROW ORDER BY 1, 2",
          "SELECT * FROM T_Cell_ReadOnly_ORD ORDER BY 1, 2, 3, 4",
          "SELECT ID_DIC, count(*) FROM T_DIC_NAUKA GROUP BY ID_DIC"}) {
        EXPECT_EQ(c->prepare(QString::fromUtf8(sql)).all(), shipped.prepare(QString::fromUtf8(sql)).all()) << sql;
    }
    // The leading blanks are part of the stored row title, so the check takes three blanks and the
    // letter together.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT NAME_TAB_ROW FROM T_FORM_ROW WHERE ID_SECTION = 39 AND ID_ROW_NUM = 2"))
                  .toString()
                  .left(4),
              QStringLiteral("   в"));
}

TEST_F(ActivationTest, DuplicateScienceEntryIsRemovedOnlyWhenExactlyTwo) {
    // Pairs of copies before and after. One copy stays, two become one, and three are left alone,
    // because the repair acts on exactly two.
    for (const auto& [copies, left] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 3}}) {
        SCOPED_TRACE(copies);
        makeDb(fixture::Options{.naukaDuplicates = copies});
        // Counting the other entries before and after catches a delete that reaches beyond this
        // ID_DIC.
        const QString others = QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC <> 9440701");
        const qint64 otherRows = count(others);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")), copies);
        EXPECT_TRUE(activate().ok);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")), left);
        EXPECT_EQ(count(others), otherRows);
    }
}

// Repairs are kept one by one, unlike a migration, whose figures and level are undone together.
// The checks below look at the results of repairs that ran before the failing ones.
TEST_F(ActivationTest, FailingRepairKeepsTheRepairsBeforeIt) {
    makeDb(fixture::Options{.release = 21, .naukaDuplicates = 2});
    open()->execScript(QStringLiteral("DROP TABLE T_FORM_ROW;"));  // the last two repairs fail
    const QString title = QStringLiteral("SELECT NAME FROM T_FORM_COL WHERE ID_FORM = 18 AND ID_SECTION = 7 "
                                         "AND ID_COLUMN_NUM = 3");
    EXPECT_FALSE(activate().ok);
    // The migration from 21 stands even though activation as a whole reports failure.
    EXPECT_EQ(level(), 22);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_Cell_ReadOnly_ORD WHERE ID_Form = 18 AND ID_Section = 26 "
                                   "AND ID_Row = 17 AND ID_Col = 3")),
              0);
    EXPECT_EQ(open()->scalar(title).toString(), QStringLiteral("Число программ, реализуемых организацией*|4"));
    EXPECT_EQ(open()->scalar(QStringLiteral("SELECT FieldEditFormat FROM T_Form_Col_Appendix WHERE ID_FORM = 18 "
                                            "AND ID_SECTION = 19 AND ID_COLUMN_NUM = 3"))
                  .toString(),
              QStringLiteral("0.#"));
}

TEST_F(ActivationTest, OpensSharedDatasetsWithBranchesOnly) {
    makeDb();
    // Both T_LIST_FIL rows share ID 1 and differ in TYPE; the dataset must show the one with TYPE
    // 1.
    open()->execScript(QStringLiteral(
        "INSERT INTO T_LIST_FIL (ID, Name, TYPE) VALUES (1, 'Филиал', 1), (1, 'Представительство', 2);"
        "INSERT INTO T_LIST_UCH (ID, Name) VALUES (1, 'Учредитель');"));
    bool windowSets = false;
    // Called directly because the activate() helper would disconnect and close the datasets
    // examined below.
    const Activation a = activateDatabase(dm, [&](db::Connection&) { windowSets = true; });
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(windowSets);
    ASSERT_TRUE(dm.T_LIST_FIL && dm.T_LIST_FIL->isOpen());
    EXPECT_EQ(dm.T_LIST_FIL->rowCount(), 1);
    EXPECT_EQ(dm.T_LIST_FIL->value(0, QStringLiteral("Name")), QStringLiteral("Филиал"));
    EXPECT_EQ(dm.T_LIST_UCH->rowCount(), 1);
    EXPECT_TRUE(dm.T_VO->isOpen() && dm.T_VO_1->isOpen() && dm.T_DIC->isOpen());
    EXPECT_EQ(dm.T_VO->rowCount(), count(QStringLiteral("SELECT count(*) FROM T_VO")));
    EXPECT_GT(dm.T_VO->rowCount(), 0);
    // The section loader's sets exist, closed, with their parameters.
    ASSERT_TRUE(dm.T_Data_R && dm.T_POV_KVAL);
    EXPECT_FALSE(dm.T_Data_R->isOpen());
    // Two rows that differ just in DIC_VAL. The dataset has no parameter for it and must still
    // return a single row, so its own query has to tell them apart.
    open()->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) "
                                "VALUES (7, 18, 1, 8, 1, 4501), (7, 18, 1, 8, 1, 0)"));
    // All five parameters are set before open(), as the query runs with the values it has at that
    // moment.
    dm.T_Data_R->param(QStringLiteral("ID"), 7)
        .param(QStringLiteral("ID_FORM"), 18)
        .param(QStringLiteral("ID_VO"), 1)
        .param(QStringLiteral("ID_SECTION"), 8)
        .param(QStringLiteral("ID_Row"), 1);
    dm.T_Data_R->open();
    EXPECT_EQ(dm.T_Data_R->rowCount(), 1);
    // A reconnect closes them.
    dm.connect();
    // connect() leaves this member null, so code that uses the dataset after a reconnect has to
    // have it opened again first.
    EXPECT_FALSE(dm.T_LIST_FIL);
}

TEST_F(ActivationTest, FailureStopsAtItsStepAndKeepsTheKindRead) {
    struct Case {
        const char* what;
        fixture::Options options;
        const char* sql;  // run before activating
        // Empty when activation failed before the kind could be read.
        std::optional<int> typeDB;
    };
    // The cases fail at successively later steps. An empty T_TYPE_DB gives no kind at all; a
    // missing layout table fails after the branch kind 1 was read; a missing dataset table fails
    // after the head kind 0 was read.
    const std::vector<Case> cases = {
        {"empty T_TYPE_DB", fixture::Options{.emptyTypeDb = true}, "", std::nullopt},
        {"layout table missing", fixture::Options{.kind = fixture::Branch}, "DROP TABLE T_FORM_ROW;", 1},
        {"dataset table missing", fixture::Options{}, "DROP TABLE T_LIST_UCH;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDb(c.options);
        if (*c.sql) open()->execScript(QString::fromUtf8(c.sql));
        messages.clear();
        bool windowSets = false;
        const Activation a = activateDatabase(dm, [&](db::Connection&) { windowSets = true; });
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.typeDB, c.typeDB);
        // The callback comes after the shared datasets, so a failure at any of these steps must
        // leave it uncalled.
        EXPECT_FALSE(windowSets);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_TRUE(messages.messages().front().text.startsWith(kPrefix));
        EXPECT_EQ(messages.messages().front().icon, msg::Icon::Warning);
        // The next round replaces the database file, so this connection has to be closed first.
        dm.disconnect();
    }
    // A missing database file.
    QFile::remove(path(paths::names::Database));
    messages.clear();
    EXPECT_FALSE(activateDatabase(dm).ok);
    EXPECT_EQ(messages.messages().size(), 1u);
    // Connecting must not create an empty database in place of the missing one.
    EXPECT_FALSE(QFile::exists(path(paths::names::Database)));
}
