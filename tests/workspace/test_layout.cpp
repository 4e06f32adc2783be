// Grid plan from the layout tables and the multi-level header spans.
#include "workspace/core/gridplan.h"
#include "workspace/core/headerlayout.h"
#include "tests/support/programfolder.h"
#include "tests/workspace/wsfixture.h"

#include <algorithm>

using namespace trelon;
using namespace trelon::ws;

namespace {

// Each test gets its own fixture object. The connection is a member of this derived class, so it
// is destroyed before whatever the base class holds, and the base outlives it.
class GridPlanTest : public test::ProgramFolderTest {
protected:
    void SetUp() override { c = wsfix::openDatabase(pf.path()); }
    // Finds a plan by section number, because a section's place in the vector is not its number.
    // The result is a reference into the caller's vector, so that vector has to stay alive and
    // unchanged while the reference is in use.
    const SectionPlan& section(const std::vector<SectionPlan>& plan, int s) {
        for (const auto& p : plan) {
            if (p.section == s) return p;
        }
        // A reference cannot stand for "not found", so a missing section throws, and GoogleTest
        // reports that as a failure of the running test.
        throw std::runtime_error("no section");
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(GridPlanTest, BuildsTheSectionsOfTheLayout) {
    const auto plan = buildGridPlan(*c, 18);
    ASSERT_EQ(plan.size(), 32u) << "29 own tabs and the grids of 41 to 43";
    const SectionPlan& p5 = section(plan, 5);
    EXPECT_TRUE(p5.ownTab);
    EXPECT_EQ(p5.tabName, "cxTab5");
    EXPECT_EQ(p5.tabCaption, "Раздел 5");
    EXPECT_EQ(p5.title, "5. Заголовок раздела 5");
    EXPECT_EQ(p5.footer, "* сноска раздела 5");
    EXPECT_EQ(p5.grid.objectName, "DBGrid_5");
    ASSERT_EQ(p5.grid.columns.size(), 8u);
    // Columns are indexed from 0 while the field names count from 1: with two frozen columns,
    // index 2 is the first scrolling one and carries GR3.
    EXPECT_EQ(p5.grid.frozenColumns, 2);
    EXPECT_EQ(p5.grid.columns[2].field, "GR3");
    EXPECT_EQ(p5.grid.columns[0].align, Align::Left);
    EXPECT_EQ(p5.grid.columns[2].align, Align::Right);
    EXPECT_EQ(p5.grid.rowNumbers.at(1), "01");
    EXPECT_FALSE(p5.appendix);

    EXPECT_EQ(section(plan, 6).title, "") << "an empty CAPTION gives an empty title";

    const SectionPlan& p19 = section(plan, 19);
    // The ASSERT has to come first, since the lines below dereference the appendix.
    ASSERT_TRUE(p19.appendix);
    EXPECT_EQ(p19.appendix->grid.objectName, "DBGrid_19_Appendix");
    EXPECT_EQ(p19.appendix->caption, "Справка раздела 19");
    EXPECT_EQ(p19.appendix->grid.columns[2].editFormat, "0.#");
    EXPECT_EQ(p19.appendix->grid.rowNumbers.count(22), 1u) << "appendix numbers from SECTION_TYPE 2";
    // Row 22 is numbered in the appendix grid only. Looking it up with count() in both maps shows
    // that the two sets of numbers are kept apart, where at() would throw on the absent key.
    EXPECT_EQ(p19.grid.rowNumbers.count(22), 0u);

    const SectionPlan& p41 = section(plan, 41);
    EXPECT_FALSE(p41.ownTab) << "41 to 43 go onto their designed sheets";
    EXPECT_EQ(p41.grid.objectName, "DBGrid_41");
}

TEST_F(GridPlanTest, AGapInTheColumnNumbersIsAClearError) {
    // Only number 2 is taken out, so the columns after it keep their numbers and the sequence has
    // a hole in it instead of just being shorter.
    c->exec(QStringLiteral("DELETE FROM T_FORM_COL WHERE ID_SECTION = 7 AND ID_COLUMN_NUM = 2"));
    try {
        buildGridPlan(*c, 18);
        FAIL() << "no error";
    } catch (const db::Error& e) {
        // The message has to name the section, so that a broken layout table can be traced to its
        // rows. An exception of another type is not caught here and fails the test too.
        EXPECT_TRUE(e.text().contains(QStringLiteral("раздел 7"))) << e.text().toStdString();
    }
}

// An expected header cell. Columns and rows count from 0 and both ends are inclusive, so a cell
// with top 0 and bottom 1 covers two rows.
struct Span {
    const char* text;
    int first, last, top, bottom;
};

void expectCells(const QStringList& titles, int rows, const std::vector<Span>& want) {
    HeaderLayout h = layoutHeader(titles);
    // Sorting by top row and then by first column lets the tables below be written row by row,
    // whatever order layoutHeader returns its cells in.
    std::stable_sort(h.cells.begin(), h.cells.end(), [](const HeaderCell& a, const HeaderCell& b) {
        return std::pair(a.top, a.firstCol) < std::pair(b.top, b.firstCol);
    });
    EXPECT_EQ(h.rows, rows);
    // The loop indexes both lists with one counter, so unequal sizes must end the helper here.
    ASSERT_EQ(h.cells.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const HeaderCell& c = h.cells[i];
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(c.text, QString::fromUtf8(want[i].text));
        EXPECT_EQ(c.firstCol, want[i].first);
        EXPECT_EQ(c.lastCol, want[i].last);
        EXPECT_EQ(c.top, want[i].top);
        EXPECT_EQ(c.bottom, want[i].bottom);
    }
}

TEST(HeaderLayout, MergesEqualLevelsAndStretchesShortTitles) {
    // The deepest title has three levels, so the header has three rows. "Наименование|1" has only
    // two: its last level stays on the bottom row, and the level above stretches over rows 0 and
    // 1. The two neighbouring "Принято" become one cell over columns 2 and 3.
    expectCells({"Наименование|1", "№|2", "Принято|всего|3", "Принято|из них|4", "Выпуск|5"}, 3,
                {{"Наименование", 0, 0, 0, 1},
                 {"№", 1, 1, 0, 1},
                 {"Принято", 2, 3, 0, 0},
                 {"Выпуск", 4, 4, 0, 1},
                 {"всего", 2, 2, 1, 1},
                 {"из них", 3, 3, 1, 1},
                 {"1", 0, 0, 2, 2},
                 {"2", 1, 1, 2, 2},
                 {"3", 2, 2, 2, 2},
                 {"4", 3, 3, 2, 2},
                 {"5", 4, 4, 2, 2}});
}

TEST(HeaderLayout, LeavesNeverMergeAndDifferentParentsSplit) {
    // Both "x" are equal neighbours on the same level, yet they stay two cells because their
    // parents A and B differ. The lone "5" has a single level and fills all three rows.
    expectCells({"A|x|5", "B|x|6", "5"}, 3,
                {{"A", 0, 0, 0, 0}, {"B", 1, 1, 0, 0}, {"5", 2, 2, 0, 2}, {"x", 0, 0, 1, 1}, {"x", 1, 1, 1, 1},
                 {"5", 0, 0, 2, 2}, {"6", 1, 1, 2, 2}});
    // A level holding just a space still makes a cell, and equal ones merge like any other text.
    expectCells({" |1", " |2"}, 2, {{" ", 0, 1, 0, 0}, {"1", 0, 0, 1, 1}, {"2", 1, 1, 1, 1}});
}

}  // namespace

TEST(HeaderLayout, TheFormsLineBreakHyphensAreJoinedOnScreen) {
    const std::pair<const char*, const char*> cases[] = {
        {"поступив- ших в рамках целевого приема", "поступивших в рамках целевого приема"},
        {"Класси- фикатор", "Классификатор"},
        {"по резуль- татам ЕГЭ и дополни- тельных испытаний***", "по результатам ЕГЭ и дополнительных испытаний***"},
        {"ассистентура- стажировка", "ассистентура-стажировка"},
        {"Энерго- и теплотехника", "Энерго- и теплотехника"},
        {"из гр.8 - выпуск докторантов", "из гр.8 - выпуск докторантов"},
        {"(сумма гр. 5-11, сумма гр. 13-16)", "(сумма гр. 5-11, сумма гр. 13-16)"},
        {"Код по ОКЕИ: единица - 642, человек-792", "Код по ОКЕИ: единица - 642, человек-792"},
    };
    // The first three titles lose both hyphen and space. "ассистентура- стажировка" loses only the
    // space, as the hyphen belongs to the word. A hyphen before "и", one with a space in front of
    // it, and those between numbers stay as they are.
    for (const auto& [title, shown] : cases) EXPECT_EQ(screenTitle(QString::fromUtf8(title)), QString::fromUtf8(shown)) << title;
    // The cells of a header carry the joined text.
    const HeaderLayout h = layoutHeader({"Средний балл ЕГЭ|поступив- ших в рамках целевого приема|31"});
    ASSERT_EQ(h.cells.size(), 3u);
    EXPECT_EQ(h.cells[1].text, "поступивших в рамках целевого приема");
}

// A text of n characters is n·10 wide and wraps by whole widths.
int fakeLines(const QString& text, int width) { return (int(text.size()) * 10 + width - 1) / width; }

TEST(HeaderLayout, RowsAreAsTallAsTheirCellsNeedAndCutAlikeUnderALimit) {
    struct Case {
        const char* what;
        QStringList titles;
        int maxHeight;
        std::vector<int> rows;
        int cutAt;
    };
    // The first title is 31 characters, 310 wide, so at width 50 it takes 7 lines: 7·10 + 4 = 74.
    // The upper row keeps the 14 that "Принято" needs and the lower one gets the other 60. Under a
    // limit of 60, two lines a row give this cell 4 lines, 44 high, split 14 and 30; the total is
    // 58. Three lines a row would make 78.
    const QStringList spanned = {"Очень длинный заголовок столбца|5", "Принято|всего|6"};
    const Case cases[] = {
        {"each row as its tallest cell", {"Принято|всего|3", "Принято|из них всего|4"}, 0, {14, 24, 14}, 0},
        {"a cell over two rows gives its excess to the lower one", spanned, 0, {14, 60, 14}, 0},
        {"room enough: nothing cut", spanned, 88, {14, 60, 14}, 0},
        {"the most lines a row that fit", spanned, 60, {14, 30, 14}, 2},
        {"one line a row at the least", spanned, 10, {14, 14, 14}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 10 is the height of a line and the 4 is added once to each cell. A limit of 0 means
        // none, and a limit too small for one line a row is exceeded: 10 still gives 42. fakeLines
        // divides by the width, so a hidden column must not reach it.
        const HeaderHeights h = headerHeights(layoutHeader(c.titles), {50, 80}, fakeLines, 10, 4, c.maxHeight);
        EXPECT_EQ(h.rows, c.rows);
        EXPECT_EQ(h.cutAt, c.cutAt);
    }
    // A hidden column (width 0) asks for nothing.
    EXPECT_EQ(headerHeights(layoutHeader(spanned), {0, 80}, fakeLines, 10, 4).rows, (std::vector<int>{14, 14, 14}));
}
