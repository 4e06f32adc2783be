// Loading an organisation's rows from a real database file and writing T_ERROR.
#include "validation/catalogue.h"
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "validation/store.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace trelon;
using namespace trelon::validation;

namespace {

// Runs the rule checks against a real database file. SetUp opens the file and adds two classifier
// entries, 900001 and 900002, which the speciality rows of the tests refer to through DIC_VAL. The
// tests insert figures with data(), let loadFigures or checkOrganisation read them over the same
// connection c_, and read T_ERROR back with errorTable(). The last test needs no figures: it
// compares the cells the rules name with the rows and columns of the stored form layout.
class Store : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        path_ = pf.withDatabase();
        c_ = pf.open();
        c_->exec("INSERT INTO T_DIC_SPEC (ID_DIC, KOD, NAME, KOD_NAME) VALUES (?1, ?2, ?3, ?4)",
                 {900001, "01.03.02", "Прикладная математика", "01.03.02 Прикладная математика"});
        c_->exec("INSERT INTO T_DIC_SPEC (ID_DIC, KOD, NAME, KOD_NAME) VALUES (?1, ?2, ?3, ?4)",
                 {900002, "44.03.01", "Педагогическое образование", "44.03.01 Педагогическое образование"});
    }
    // One T_DATA row with the given values (others take their default 0).
    void data(qint64 id, int vo, int section, int row, qint64 dic, std::initializer_list<std::pair<int, QVariant>> v,
              int form = 18) {
        // The six key columns take ?1 to ?6, and the GR columns are numbered on from there.
        QString cols = "ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL";
        QString params = "?1, ?2, ?3, ?4, ?5, ?6";
        QVariantList values{id, form, vo, section, row, dic};
        for (const auto& [col, value] : v) {
            cols += QStringLiteral(", GR%1").arg(col);
            // Append before building the placeholder: values.size() is then its 1-based number, so
            // the first GR column gets ?7.
            values << value;
            params += QStringLiteral(", ?%1").arg(values.size());
        }
        c_->exec(QStringLiteral("INSERT INTO T_DATA (%1) VALUES (%2)").arg(cols, params), values);
    }
    // Sorted by REC, which is not returned, so rows come in writing order. In a result row, index
    // 6 is Name and index 7 is ERR.
    std::vector<QVariantList> errorTable() {
        return c_->prepare("SELECT ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR FROM T_ERROR ORDER BY REC")
            .all();
    }
    QString path_;
    std::unique_ptr<db::Connection> c_;
};

}  // namespace

// The twelve inserts are deliberately out of order. Four must come back as fixed rows and three as
// speciality rows; the other five differ in organisation, form, row, classifier entry or section
// and must be left out.
TEST_F(Store, LoadsTheOrganisationsRowsInLocateOrder) {
    data(100, 0, 5, 3, 0, {{5, 4.6}, {6, 5.4}});
    data(100, 1, 5, 3, 0, {{5, 1.0}});
    data(100, 0, 5, 2, 0, {{5, 7}});                  // stored as an integer
    data(100, 0, 6, 1, 0, {{4, QVariant()}});        // NULL
    data(101, 0, 5, 3, 0, {{5, 9}});                  // another organisation
    data(100, 0, 5, 4, 0, {{5, 9}}, 17);              // another form
    data(100, 3, 8, 1, 900002, {{23, 50}});
    data(100, 3, 8, 1, 900001, {{23, 40}});
    data(100, 1, 8, 2, 900001, {{23, 30}});
    data(100, 1, 8, 3, 900001, {{23, 20}});           // rows under 3 are no speciality rows of the rules
    data(100, 1, 8, 1, 777777, {{23, 10}});           // no classifier entry
    data(100, 1, 9, 1, 900001, {{23, 10}});           // another section

    const OrganisationRows rows = loadFigures(*c_, 100, 18);
    std::vector<std::tuple<int, int, int>> fixed;
    for (const FigureRow& f : rows.fixed) fixed.emplace_back(f.vo, f.section, f.row);
    // Sorted by form of study, then section, then row: {1, 5, 3} comes after {0, 6, 1} although
    // its section is lower.
    const std::vector<std::tuple<int, int, int>> expectedFixed = {{0, 5, 2}, {0, 5, 3}, {0, 6, 1}, {1, 5, 3}};
    EXPECT_EQ(fixed, expectedFixed);
    EXPECT_EQ(rows.fixed[0].value(5), 7.0);
    EXPECT_TRUE(rows.fixed[0].hasNumber(5));
    EXPECT_EQ(rows.fixed[1].value(6), 5.4);
    // GR4 was stored as NULL and counts as no number. GR5 of the same row was not given, so it
    // holds the default 0, which is a number.
    EXPECT_FALSE(rows.fixed[2].hasNumber(4));
    EXPECT_TRUE(rows.fixed[2].hasNumber(5));

    ASSERT_EQ(rows.specialities.size(), 3u);
    // The same order with the classifier ID as last key: form 1 row 2 precedes form 3 row 1, and
    // 900001 precedes 900002 although it was inserted later.
    EXPECT_EQ(rows.specialities[0].vo, 1);
    EXPECT_EQ(rows.specialities[0].row, 2);
    EXPECT_EQ(rows.specialities[1].dicVal, 900001);
    EXPECT_EQ(rows.specialities[1].kodName, QStringLiteral("01.03.02 Прикладная математика"));
    EXPECT_EQ(rows.specialities[2].dicVal, 900002);
    EXPECT_EQ(rows.specialities[2].value(23), 50.0);
}

TEST_F(Store, WritesErrorRowsInOrderAndClears) {
    data(100, 0, 5, 3, 0, {{5, 4.6}, {6, 5.4}});
    data(100, 0, 15, 5, 0, {{5, 4}});
    data(100, 3, 8, 1, 900001, {{16, 12}, {17, 12}, {23, 65.5}});
    // A leftover row of another organisation (ID 1). It has to be gone as well for the table to
    // hold exactly five rows below.
    c_->exec("INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
             "VALUES (1, 18, 0, 0, 0, 0, 'old', 'old')");
    clearErrors(*c_);
    EXPECT_EQ(checkOrganisation(*c_, {100, 18}), 5);
    const auto rows = errorTable();
    ASSERT_EQ(rows.size(), 5u);
    // Section 5 has no row 4 here, so the right side counts as 0 and 4 = 0 fails.
    EXPECT_EQ(rows[0], (QVariantList{100, 18, 0, 0, 0, 0, "Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04", "4 = 0"}));
    // The comparison uses the stored 4.6 and 5.4 and fails, while the text shows both rounded to
    // 5. An error row can therefore read as if the rule held.
    EXPECT_EQ(rows[1], (QVariantList{100, 18, 0, 5, 3, 0, "Графа 5 строка 3 >= Графа 6 строка 3", "5 >= 5"}));
    // Then the speciality row: rule 1, then columns 25 and 29 left 0 while 17 is not.
    EXPECT_EQ(rows[2], (QVariantList{100, 18, 3, 8, 1, 900001,
                                     "гр.16 - гр.17 стр.01 = 0 тогда и только тогда, когда гр.23 стр.01 = 0 (01.03.02 Прикладная математика)",
                                     "гр.16 - гр.17 стр.01 = 12 - 12; гр.23 стр.01 = 65,5"}));
    EXPECT_EQ(rows[3][7], QVariant("гр.25 стр.01 = 0,0; гр.17 стр.01 = 12"));
    EXPECT_EQ(rows[4][7], QVariant("гр.29 стр.01 = 0,0; гр.17 стр.01 = 12"));
    clearErrors(*c_);
    EXPECT_TRUE(errorTable().empty());
}

// The rule across sections writes its row before the rules of section 5 meet the NULL and throw.
// That row must survive the exception, so a rollback of the whole run would break this test.
TEST_F(Store, ValueThatIsNoNumberKeepsTheRowsMadeSoFar) {
    data(100, 0, 15, 5, 0, {{5, 4}});            // fails across sections, first
    data(100, 0, 5, 3, 0, {{5, QVariant()}});    // 2.1 reads GR5
    EXPECT_THROW(checkOrganisation(*c_, {100, 18}), DataError);
    const auto rows = errorTable();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][7], QVariant("4 = 0"));
    // The exception must not leave a transaction open on the caller's connection.
    EXPECT_FALSE(c_->inTransaction());
}

TEST_F(Store, LongSpecialityNameFitsTheTable) {
    const QString longName(300, QChar(0x0416));
    // The classifier name alone fills 255 characters, so the rule text with the name in brackets
    // has to be cut.
    c_->exec("UPDATE T_DIC_SPEC SET KOD_NAME = ?1 WHERE ID_DIC = 900001", {longName.left(255)});
    data(100, 1, 8, 1, 900001, {{16, 12}, {17, 12}, {23, 65.5}});
    writeErrors(*c_, {ErrorRow{100, 18, 1, 8, 1, 900001, capText(QString(400, QChar(0x0416))), QStringLiteral("x")}});
    EXPECT_GT(checkOrganisation(*c_, {100, 18}), 0);
    const auto rows = errorTable();
    // Row 0 was written directly through capText, row 1 by the check that followed; nothing is
    // cleared in between.
    EXPECT_EQ(rows[0][6].toString().size(), 255);
    EXPECT_EQ(rows[1][6].toString().size(), 255);
}

TEST_F(Store, EveryCellTheRulesReadIsInTheLayout) {
    // Rows of the layout (main grid 1, appendix 2) and data columns of each grid.
    std::map<std::pair<int, int>, int> rowGrid;
    for (const auto& r : c_->prepare("SELECT ID_SECTION, ID_ROW_NUM, SECTION_TYPE FROM T_FORM_ROW WHERE ID_FORM = 18").all())
        rowGrid[{r[0].toInt(), r[1].toInt()}] = r[2].toInt();
    std::set<std::tuple<int, int, QString>> fields;  // grid, section, field
    for (int grid : {1, 2}) {
        // The grid number in the key keeps the two column tables apart: a column present only in
        // the appendix does not satisfy a rule on a main grid row.
        const QString table = grid == 1 ? "T_FORM_COL" : "T_Form_Col_Appendix";
        for (const auto& r : c_->prepare("SELECT ID_SECTION, Field FROM " + table +
                                         " WHERE ID_FORM = 18 AND ID_Type_Col = 2").all())
            fields.insert({grid, r[0].toInt(), r[1].toString().toUpper()});
    }
    // Cells read by rules without a data column in the layout: column 4 in rows 26 and 27 of
    // section 23, column 15 in rows 13 to 19 of section 32. Their rows must still exist, as that
    // is asserted before this exemption applies.
    auto allowed = [](int s, int row, int col) {
        return (s == 23 && (row == 26 || row == 27) && col == 4) || (s == 32 && row >= 13 && row <= 19 && col == 15);
    };
    std::vector<int> programs = rules::sectionsWithRules();
    for (int s : programs) {
        for (const rules::CheckInfo& ci : rules::enumerateChecks(*rules::sectionProgram(s))) {
            for (const auto& cell : ci.cells) {
                const auto it = rowGrid.find({cell.section, cell.row});
                // Must stay fatal: the lines below dereference the iterator.
                ASSERT_NE(it, rowGrid.end()) << cell.section << " row " << cell.row << ": " << ci.name.toStdString();
                if (allowed(cell.section, cell.row, cell.col)) continue;
                EXPECT_TRUE(fields.count({it->second, cell.section, QStringLiteral("GR%1").arg(cell.col)}))
                    << cell.section << " row " << cell.row << " GR" << cell.col << ": " << ci.name.toStdString();
            }
        }
    }
    // Speciality cells are looked up by column alone, in the main grid of section 8; their rows
    // are not tested here.
    for (const rules::CheckInfo& ci : rules::enumerateChecks(rules::specialityProgram()))
        for (const auto& cell : ci.cells)
            EXPECT_TRUE(fields.count({1, 8, QStringLiteral("GR%1").arg(cell.col)})) << cell.col;
}
