// The designed grids as data: the columns of every grid against the layout
// of the generated database, titles checked where they are easy to get
// wrong, painting and locking by grid, P1, row and column, the footer, and
// the formats read from the layout.
#include "workspace/designed/core/designedgrids.h"
#include "tests/support/fixturedb.h"
#include "workspace/core/numericentry.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>

#include <set>

using namespace trelon;
using namespace trelon::ws;
using namespace trelon::ws::designed;

namespace {

// The generated database, whose layout the designed grids must follow.
class DesignedLayoutTest : public test::ProgramFolderTest {
protected:
    // The file has to exist before it can be opened. Both steps run before each test, so rows
    // inserted by one test are not seen by another.
    void SetUp() override {
        pf.withDatabase(fixture::Head);
        conn = pf.open();
    }
    // The members stand in the order of the SELECT in printedColumns, which fills them by
    // position.
    struct Printed {
        QString field, title, displayFormat, editFormat;
    };
    // The value columns the layout prints for a section, in order.
    std::vector<Printed> printedColumns(int section, bool appendix) {
        // A table name cannot be a bound parameter, so it is put into the text from two fixed
        // names, while the section is bound. The ORDER BY matters: callers compare the result with
        // the grid's columns position by position.
        db::Query q = conn->prepare(
            QStringLiteral("SELECT Field, NAME, FieldDisplayFormat, FieldEditFormat FROM %1 WHERE ID_FORM = 18"
                           " AND ID_SECTION = ?1 AND ID_Type_Col = 2 ORDER BY ID_COLUMN_NUM")
                .arg(appendix ? QStringLiteral("T_Form_Col_Appendix") : QStringLiteral("T_FORM_COL")));
        q.bindAll({section});
        std::vector<Printed> out;
        while (q.next()) {
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        }
        return out;
    }
    // The first row of a query, empty when there is none.
    QVariantList firstRow(const QString& sql, const QVariantList& values) {
        // Fetches the whole result and keeps its front row. Callers check the size before
        // indexing, since a missing layout row comes back as an empty list.
        const auto rows = conn->prepare(sql).bindAll(values).all();
        return rows.empty() ? QVariantList() : rows.front();
    }
    std::unique_ptr<db::Connection> conn;
};

// The levels of a title are separated by "|". "№ строки|2" gives "2", a title ending in "| " gives
// an empty string after trimming, and a title without a separator comes back whole.
QString lastLevel(const QString& title) { return title.section(QLatin1Char('|'), -1).trimmed(); }

// Walks every grid of every tab and compares it with the layout in the generated database. A
// column added, dropped or moved on one side alone fails here.
TEST_F(DesignedLayoutTest, EveryGridHoldsThePrintedColumnsOfItsSectionsLayout) {
    std::set<QString> names;
    int grids = 0;
    for (const DesignedTab& t : classifierTabs()) {
        ASSERT_FALSE(t.subPages.empty());
        for (size_t page = 0; page < t.subPages.size(); ++page) {
            // The position decides: in a tab of five sub-pages, index 4 is the totals page and 0
            // to 3 are breakdown pages.
            const bool totals = page + 1 == t.subPages.size();
            for (const DesignedGrid& g : t.subPages[page].grids) {
                SCOPED_TRACE(g.grid.objectName.toStdString());
                ++grids;
                EXPECT_TRUE(names.insert(g.grid.objectName).second) << "one name, one grid";
                // Compares addresses, not contents: the lookup by name must return the very entry
                // found in the tab list. The loops therefore go by reference, as a copied grid
                // would have another address.
                EXPECT_EQ(designedGrid(g.grid.objectName), &g);
                EXPECT_EQ(g.grid.section, t.section);
                EXPECT_EQ(g.subPage, int(page));
                const bool appendix = g.kind == GridKind::Appendix;
                // The last sub-page holds the totals (and an appendix), the others the breakdown rows.
                EXPECT_EQ(g.kind == GridKind::Breakdown, !totals);
                // On the totals page the first grid holds the totals and any further one must be
                // an appendix; a breakdown page may have none.
                EXPECT_EQ(appendix, totals && &g != &t.subPages[page].grids.front());
                // Label columns first, then every printed value column of the layout.
                const std::vector<QString> labels =
                    totals ? std::vector<QString>{QStringLiteral("ID_ROW_NAME"), QStringLiteral("ID_ROW_NUM_Display")}
                           : std::vector<QString>{QStringLiteral("Dic_Val_Name")};
                // Appendix grids are held against the appendix column table, the others against
                // the section's ordinary columns.
                const auto printed = printedColumns(t.section, appendix);
                ASSERT_FALSE(printed.empty());
                // Stops the test on a mismatch, because the loop below derives its index into the
                // printed columns from the grid's own column count.
                ASSERT_EQ(g.grid.columns.size(), labels.size() + printed.size());
                for (size_t i = 0; i < g.grid.columns.size(); ++i) {
                    const ColumnDef& col = g.grid.columns[i];
                    EXPECT_FALSE(col.title.isEmpty()) << col.field.toStdString();
                    if (i < labels.size()) {
                        EXPECT_EQ(col.field, labels[i]);
                        continue;
                    }
                    // The label columns shift the index: in a totals grid, with two labels, column
                    // 2 is the first printed column; in a breakdown grid, with one label, it is
                    // the second.
                    const Printed& p = printed[i - labels.size()];
                    EXPECT_EQ(col.field, p.field);
                    // Titles end in the printed column number; the appendix grids show none.
                    EXPECT_EQ(lastLevel(col.title), appendix ? QString() : lastLevel(p.title)) << col.title.toStdString();
                    // The breakdown rows take the formats of their section's columns.
                    if (!totals) {
                        // Totals grids are left out here, as they get their formats from the
                        // layout through applyLayoutFormats, which the last test covers.
                        EXPECT_EQ(col.displayFormat, p.displayFormat) << col.field.toStdString();
                        EXPECT_EQ(col.editFormat, p.editFormat) << col.field.toStdString();
                    }
                }
                EXPECT_TRUE(g.grid.columns.front().label);
                // The name stays in view; in the totals the row number too. The
                // few columns of 2.4.3 fit without.
                EXPECT_EQ(g.grid.frozenColumns, totals ? 2 : (t.section == 10 ? 0 : 1));
                // Only the breakdown grids of 2.4.1 to 2.4.5 have a footer.
                EXPECT_EQ(g.footer, !totals && t.section <= 12);
            }
        }
    }
    // Breakdown pages, one totals grid per tab and the two appendices.
    int expected = 2;
    // Counts one grid for each breakdown row plus one totals grid per tab, on top of the two
    // appendices. The parents come from the fixture and not from the tabs, so a forgotten
    // breakdown page shows up as a wrong sum.
    for (const DesignedTab& t : classifierTabs()) expected += int(fixture::breakdownParents(t.section).size()) + 1;
    EXPECT_EQ(grids, expected);
}

// A breakdown page belongs to one fixed row of the layout, and says which.
TEST_F(DesignedLayoutTest, EveryBreakdownPageNamesItsFixedRowAndTheTotalsTheirSection) {
    // A tab for each section with breakdown rows.
    std::vector<int> withBreakdown, tabs;
    // Sections are collected in ascending order and compared as a list, so the tabs must also
    // stand in ascending order of section, without gaps or repeats.
    for (int s = 1; s <= 44; ++s) {
        if (!fixture::breakdownParents(s).empty()) withBreakdown.push_back(s);
    }
    for (const DesignedTab& t : classifierTabs()) tabs.push_back(t.section);
    EXPECT_EQ(tabs, withBreakdown);
    for (const DesignedTab& t : classifierTabs()) {
        SCOPED_TRACE(t.section);
        const std::vector<int> parents = fixture::breakdownParents(t.section);
        // One sub-page per breakdown row and the totals page at the end. The loop below relies on
        // this when it uses the same index for the sub-page and its parent row.
        ASSERT_EQ(t.subPages.size(), parents.size() + 1);
        for (size_t page = 0; page < parents.size(); ++page) {
            const QVariantList row = firstRow(QStringLiteral("SELECT ID_ROW_NUM_Display, NAME_ROW FROM T_FORM_ROW"
                                                             " WHERE ID_FORM = 18 AND ID_SECTION = ?1 AND ID_ROW_NUM = ?2"
                                                             " AND SECTION_TYPE = 1"),
                                              {t.section, parents[page]});
            // No match gives a size of 0, and the test stops here before row[0] and row[1] are
            // read.
            ASSERT_EQ(row.size(), 2) << "row " << parents[page];
            // The form's own spacing of the captions aside.
            EXPECT_EQ(t.subPages[page].rowCaption.simplified().toStdString(),
                      QStringLiteral("Стр.%1. %2").arg(row[0].toString(), row[1].toString()).simplified().toStdString());
        }
        const QVariantList section = firstRow(
            QStringLiteral("SELECT NAME, NAME_SHORT, CAPTION FROM T_SECTION WHERE ID_FORM = 18 AND ID_SECTION = ?1"),
            {t.section});
        ASSERT_EQ(section.size(), 3);
        // The totals page is found from the back, as the number of breakdown pages before it
        // varies by tab.
        EXPECT_EQ(t.subPages.back().caption, kTotalsCaption);
        EXPECT_EQ(t.subPages.back().rowCaption, section[0].toString());
        // "2.4.1 ..." or "5.5. ...": the number, then the section's caption.
        const QString number = section[1].toString();
        QString title = t.title.simplified();
        // Some tab titles have a dot after the section number and some have none. With number
        // "5.5" the character at index 3 is that extra dot, so "5.5. Title" becomes "5.5 Title",
        // while "2.4.1 Title" does not start with "2.4.1." and stays as it is.
        if (title.startsWith(number + QLatin1Char('.'))) title.remove(number.size(), 1);
        EXPECT_EQ(title.toStdString(), (number + QLatin1Char(' ') + section[2].toString()).simplified().toStdString());
    }
}

// Spot checks against literal texts, which need no database. They catch a wrong caption even where
// the layout would contain the same mistake.
TEST(DesignedGridsTest, TabsHaveTheirTitlesSubPagesAndRowCaptions) {
    ASSERT_EQ(classifierTabs().size(), 9u);
    const DesignedTab* t = classifierTab(12);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pageControl, "PC_2_4_5");
    EXPECT_TRUE(t->formOfStudy);
    // The sub-pages are indexed up to 4 below, so their number has to be settled first.
    ASSERT_EQ(t->subPages.size(), 5u);
    EXPECT_EQ(t->subPages[1].caption, "На условиях общего приема (др.иностр.гос)");
    EXPECT_EQ(t->subPages[2].rowCaption,
              "Стр.05. Иностранные граждане из стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии, обучающиеся по "
              "международным договорам");
    EXPECT_EQ(t->subPages[4].caption, "Итоговые строки");
    EXPECT_EQ(t->subPages[4].rowCaption, "Раздел 2.4.5");
    EXPECT_FALSE(classifierTab(15)->formOfStudy);
    EXPECT_EQ(classifierTab(16)->subPages[1].appendixCaption, "Справка 2.");
    EXPECT_EQ(classifierTab(16)->subPages[1].appendixOkei, "Код по ОКЕИ: единица-642");
    EXPECT_EQ(classifierTab(8)->subPages[0].okei,
              "Код по ОКЕИ: человек-792; условная единица - 876 (балл ЕГЭ - с одним десятичным знаком)");
    EXPECT_EQ(classifierTab(8)->subPages[2].okei, "Код по ОКЕИ: человек-792");
    EXPECT_EQ(classifierTab(37)->title, "5.5. Обеспеченность электронными учебными изданиями");
}

TEST(DesignedGridsTest, TitlesAreTheFormsOwn) {
    // Titles are compared in full, so each space counts, including the lone one before "|1" and
    // the one after "3-4". The comparison with the layout above trims and looks at the last level
    // only.
    struct Case {
        const char* grid;
        const char* field;
        const char* title;
    } cases[] = {
        {"DBGridEh42", "Dic_Val_Name", "Код специальности, направления подготовки*| "},
        {"DBGridEh42", "GR21",
         "из гр. 14|из них (из графы 20)|победители и призеры заключительного этапа всероссийской олимпиады "
         "школьников, члены сборных команд Российской Федерации, участвовавших в международных олимпиадах по "
         "общеобразовательным предметам****|21"},
        {"DBGridEh42", "GR22", "из гр. 14|из них (из графы 20)|победители и призеры олимпиад школьников  ***** |22"},
        {"DBGridEh46", "ID_ROW_NAME", "Наименование показателей|1"},
        {"DBGridEh46", "ID_ROW_NUM_Display", "№ строки|2"},
        {"DBGridEh14", "ID_ROW_NAME", " |1"},
        {"DBGridEh22", "Dic_Val_Name", "Код классификатора*; Код специальности, направления подготовки**|3-4 "},
        {"DBGridEh7", "Dic_Val_Name", "Наименование государства|1"},
        {"DBGridEh3", "GR11",
         "Из гр.8 - выпуск докторантов, обучавшихся по прямым договорам с физическими и юридическими лицами|из них "
         "(из гр.10) с защитой диссертации|11"},
        {"DBGridEh21", "GR4", "Количество изданий по основным областям знаний|4"},
        {"DBGridEh36", "GR5", " "},
    };
    for (const auto& c : cases) {
        const DesignedGrid* g = designedGrid(QString::fromLatin1(c.grid));
        // Unknown names must end the test here, as the pointer is used right after.
        ASSERT_NE(g, nullptr) << c.grid;
        const int i = g->grid.columnOfField(QString::fromLatin1(c.field));
        // A field that is not found would give a negative index, which the cast to size_t would
        // turn into a huge one. The check has to come before the cast.
        ASSERT_GE(i, 0) << c.grid << " " << c.field;
        EXPECT_EQ(g->grid.columns[size_t(i)].title, QString::fromUtf8(c.title)) << c.grid << " " << c.field;
    }
}

TEST(DesignedGridsTest, BreakdownFiguresAreWholeSaveTheScoresOfSection241) {
    // Every value column of every breakdown grid: "0", except GR23 to GR34 of 2.4.1 ("0.0").
    int checked = 0;
    for (const auto& t : classifierTabs()) {
        for (const auto& p : t.subPages) {
            for (const auto& g : p.grids) {
                if (g.kind != GridKind::Breakdown) continue;
                for (const auto& col : g.grid.columns) {
                    // Label columns have no printed number and yield 0, so they are skipped; GR23
                    // yields 23.
                    const int n = printedColumn(col.field);
                    if (!n) continue;
                    // Section 8 is the one printed as 2.4.1. There GR22 still expects "0" and GR23
                    // is the first to expect "0.0"; in the other sections GR23 is a whole number
                    // like the rest.
                    const char* want = (t.section == 8 && n >= 23) ? "0.0" : "0";
                    SCOPED_TRACE(g.grid.objectName.toStdString() + " " + col.field.toStdString());
                    EXPECT_EQ(col.editFormat, want);
                    EXPECT_EQ(col.displayFormat, want);
                    ++checked;
                }
            }
        }
    }
    // If the loops found no breakdown columns, every check above would pass without having run.
    // This keeps an empty walk from counting as success.
    EXPECT_GT(checked, 100);
    // What a typed decimal becomes in those columns.
    const struct {
        const char* grid;
        const char* field;
        const char* typed;
        double stored;
    } typed[] = {
        {"DBGridEh42", "GR5", "3,6", 4},    {"DBGridEh42", "GR22", "2,5", 3}, {"DBGridEh42", "GR23", "71,25", 71.3},
        {"DBGridEh22", "GR5", "1,4", 1},    {"DBGridEh22", "GR24", "7,5", 8}, {"DBGridEh7", "GR4", "-2,5", -3},
        {"DBGridEh12", "GR23", "0,5", 1},   {"DBGridEh21", "GR4", "9,49", 9},
    };
    // Halves are rounded away from zero: "2,5" is stored as 3 and "-2,5" as -3, where rounding to
    // even would give 2 and -2. The format sets the precision, so "71,25" keeps one decimal and
    // becomes 71.3, while "0,5" in a GR23 of another section becomes 1.
    for (const auto& c : typed) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.field + " " + c.typed);
        const DesignedGrid* g = designedGrid(QString::fromLatin1(c.grid));
        ASSERT_NE(g, nullptr);
        const int i = g->grid.columnOfField(QString::fromLatin1(c.field));
        ASSERT_GE(i, 0);
        // The rounding depends on the column's edit format, so this ties the format strings
        // checked above to what is finally stored.
        const EntryOutcome out = numericEntry(QString::fromUtf8(c.typed), false, g->grid.columns[size_t(i)].editFormat);
        ASSERT_EQ(out.kind, EntryOutcome::Store);
        // 71.3 has no exact binary form, hence the comparison that tolerates the last few bits.
        EXPECT_DOUBLE_EQ(out.value.toDouble(), c.stored);
    }
}

// One cell and what is expected of it. The look and the lock are separate members because they can
// differ: DBGridEh31 at row 3, column 5 looks plain and is still read-only.
struct LookCase {
    const char* grid;
    bool p1;
    int row;
    int col;
    CellLook look;
    bool readOnly;
};

TEST(DesignedGridsTest, CellsArePaintedAndLockedByGridP1RowAndColumn) {
    using L = CellLook;
    // Many cases come in pairs on both sides of a border. In DBGridEh44, row 7 is plain at column
    // 7 and shows "X" from column 8; in DBGridEh33, row 3 changes between 9 and 10. Others repeat
    // a cell with p1 switched on, as DBGridEh44 row 5 column 12, which turns from plain to grey
    // and locked. When a rule moves, both sides need a look.
    const LookCase cases[] = {
        // Breakdown grids: read-only exactly when painted.
        {"DBGridEh42", false, 1, 12, L::GreyX, true},
        {"DBGridEh42", false, 1, 4, L::Plain, false},
        {"DBGridEh42", true, 1, 4, L::GreyValue, true},
        {"DBGridEh42", true, 1, 12, L::GreyX, true},  // grey and "X": "X"
        {"DBGridEh42", true, 1, 13, L::Plain, false},
        {"DBGridEh6", false, 3, 13, L::GreyX, true},
        {"DBGridEh6", false, 3, 12, L::Plain, false},
        {"DBGridEh23", true, 2, 13, L::GreyValue, true},
        {"DBGridEh23", true, 2, 14, L::Plain, false},
        {"DBGridEh9", false, 1, 4, L::Plain, false},
        {"DBGridEh9", true, 1, 7, L::GreyValue, true},
        {"DBGridEh13", false, 5, 9, L::GreyX, true},
        {"DBGridEh13", true, 5, 10, L::GreyValue, true},
        {"DBGridEh13", false, 5, 10, L::Plain, false},
        {"DBGridEh12", true, 2, 5, L::Plain, false},  // 2.5.1 to 5.5 lock nothing
        {"DBGridEh21", true, 1, 4, L::Plain, false},
        // Total grids.
        {"DBGridEh44", false, 1, 18, L::GreyX, true},
        {"DBGridEh44", false, 1, 17, L::GreyValue, true},
        {"DBGridEh44", false, 5, 13, L::GreyX, true},
        {"DBGridEh44", false, 5, 12, L::Plain, false},
        {"DBGridEh44", true, 5, 12, L::GreyValue, true},
        {"DBGridEh44", false, 7, 7, L::Plain, false},
        {"DBGridEh44", false, 7, 8, L::GreyX, true},
        {"DBGridEh20", false, 6, 12, L::Plain, false},
        {"DBGridEh20", false, 6, 13, L::GreyX, true},
        {"DBGridEh14", false, 1, 4, L::Plain, false},
        {"DBGridEh14", false, 4, 12, L::Plain, false},
        {"DBGridEh14", false, 2, 4, L::GreyValue, true},
        {"DBGridEh14", false, 5, 6, L::GreyX, true},
        {"DBGridEh14", false, 5, 7, L::GreyValue, true},
        {"DBGridEh14", false, 7, 9, L::GreyX, true},
        {"DBGridEh14", false, 7, 10, L::Plain, false},
        {"DBGridEh14", true, 1, 4, L::GreyValue, true},
        {"DBGridEh14", true, 7, 10, L::GreyValue, true},
        {"DBGridEh46", false, 4, 11, L::GreyValue, true},
        {"DBGridEh46", false, 4, 12, L::GreyX, true},
        {"DBGridEh29", false, 2, 5, L::GreyX, true},
        {"DBGridEh29", false, 3, 5, L::Plain, false},
        {"DBGridEh31", false, 1, 4, L::GreyX, true},
        {"DBGridEh31", false, 1, 5, L::GreyValue, true},
        {"DBGridEh31", false, 3, 5, L::Plain, true},
        {"DBGridEh33", false, 3, 10, L::GreyX, true},
        {"DBGridEh33", false, 3, 9, L::Plain, false},
        {"DBGridEh27", true, 1, 4, L::Plain, false},
        {"DBGridEh5", false, 1, 4, L::GreyX, true},
        {"DBGridEh5", false, 1, 6, L::GreyValue, true},
        {"DBGridEh36", true, 5, 5, L::Plain, false},
        // The name and number columns are never painted.
        {"DBGridEh46", false, 1, 0, L::Plain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " p1=" << c.p1 << " row " << c.row << " col " << c.col);
        // Look and lock are asked of two separate functions with the same arguments, so a change
        // to one that forgets the other is noticed.
        EXPECT_EQ(designedLook(QString::fromLatin1(c.grid), c.p1, c.row, c.col), c.look);
        EXPECT_EQ(designedReadOnly(QString::fromLatin1(c.grid), c.p1, c.row, c.col), c.readOnly);
    }
}

TEST_F(DesignedLayoutTest, FooterSumsTheRowsAndShowsXWhereTheFormHasNone) {
    db::Connection& c = *conn;
    // Two rows belong to row 5 and one to row 6. The 100 in the last one makes it obvious if the
    // footer ever sums beyond the filtered rows: GR4 would then come to 105.5 instead of 5.5.
    c.exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR4, GR6) VALUES "
                          "(1, 18, 1, 12, 5, 10, 2, 1), (1, 18, 1, 12, 5, 11, 3.5, 1), (1, 18, 1, 12, 6, 12, 100, 1)"));
    db::RecordSet rs(c, QStringLiteral("T_DATA"), QStringLiteral("ID_ROW = :ID_Row AND DIC_VAL <> 0"));
    // The parameter is set before the record set is opened, since the filter needs its value to
    // choose the rows.
    rs.param(QStringLiteral(":ID_Row"), 5).open();
    const DesignedGrid* g = designedGrid(QStringLiteral("DBGridEh13"));
    const auto t = footerValues(*g, &rs);
    // The footer has one text per grid column, so index 0 is the name column and GR4, GR5 and GR6
    // follow at 1, 2 and 3.
    ASSERT_EQ(t.size(), g->grid.columns.size());
    EXPECT_EQ(t[0], "Итого");
    EXPECT_EQ(t[1], "6");  // GR4: 5,5 in the field's format "0"
    // The rows do hold figures in GR6, adding up to 2, but the footer must show the mark instead
    // of the sum. GR5 was never inserted and sums its default zeros.
    EXPECT_EQ(t[3], "X");    // GR6
    EXPECT_EQ(t[2], "0");
    // Without a record set the footer still has its texts, with "0" for a summed column.
    EXPECT_EQ(footerValues(*g, nullptr)[1], "0");

    // Total grids take the number formats of the section's layout.
    GridDef def = designedGrid(QStringLiteral("DBGridEh46"))->grid;
    // Works on a copy of the grid definition, so the shared table that other tests read keeps its
    // own formats.
    applyLayoutFormats(c, 18, 8, def);
    const QVariant fmt = c.scalar(QStringLiteral("SELECT FieldEditFormat FROM T_FORM_COL WHERE ID_FORM = 18 AND "
                                                 "ID_SECTION = 8 AND Field = 'GR9'"));
    // A missing layout row would read as an empty string and could match a column without a
    // format, so the value must exist before it is compared.
    ASSERT_TRUE(fmt.isValid());
    EXPECT_EQ(def.columns[size_t(def.columnOfField("GR9"))].editFormat, fmt.toString());
}

}  // namespace
