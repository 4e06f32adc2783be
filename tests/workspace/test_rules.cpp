// Entry rule, number formats, key filters, locked cells, load and post plans.
#include "workspace/core/keyfilter.h"
#include "workspace/core/lockpolicy.h"
#include "workspace/core/numericentry.h"
#include "workspace/core/plans.h"
#include "tests/support/fixturedb.h"
#include "tests/workspace/wsfixture.h"

#include <gtest/gtest.h>

using namespace trelon;
using namespace trelon::ws;

namespace {

// One typed text and its expected outcome. The stored number counts only for Store; the other
// kinds carry 0 as a filler.
struct EntryCase {
    bool integer;
    const char* format;
    const char* typed;
    EntryOutcome::Kind kind;
    double stored;
};

// The decimal sign is the comma, and a point is refused. Halves round away from zero: "12,5" gives
// 13 and "-12,5" gives -13. "0,15" must give 0.2 although the nearest double lies just below 0.15.
// An empty format keeps every decimal, and an empty text stores 0. Length is checked as well: ten
// digits pass in a decimal field and eleven do not, while an integer field takes "-1234567" but
// not "123456789". Malformed text is a Format error in a decimal field and a ConversionError in an
// integer one.
TEST(NumericEntry, TableOfTypedTexts) {
    using K = EntryOutcome;
    const EntryCase cases[] = {
        {false, "0", "", K::Store, 0},          {false, "0", "12", K::Store, 12},
        {false, "0", "12,5", K::Store, 13},     {false, "0", "12,4", K::Store, 12},
        {false, "0", "-12,5", K::Store, -13},   {false, "0.0", "0,25", K::Store, 0.3},
        {false, "0.0", "0,24", K::Store, 0.2},  {false, "0.0", "0,15", K::Store, 0.2},
        {false, "0.0", "-0,04", K::Store, 0},   {false, "0.#", "2,0", K::Store, 2},
        {false, "0.#", "0,25", K::Store, 0.3},  {false, "", "1,23456", K::Store, 1.23456},
        {false, "0.0", ",5", K::Store, 0.5},    {false, "0.0", "5,", K::Store, 5},
        {false, "0", "9,5", K::Store, 10},      {false, "0.0", "99,96", K::Store, 100},
        {false, "0", "1234567890", K::Store, 1234567890},
        {false, "0", "12345678901", K::Limit, 0}, {false, "0", "1,2,3", K::Format, 0},
        {false, "0", "abc", K::Format, 0},      {false, "0", "1.5", K::Format, 0},
        {false, "0", "1E5", K::Format, 0},      {false, "0", "-", K::Format, 0},
        {false, "0", ",", K::Format, 0},        {false, "0", "1 000", K::Format, 0},
        {false, "0", "INF", K::Format, 0},      {false, "0", "-5", K::Store, -5},
        {true, "", "", K::Store, 0},            {true, "", "+5", K::Store, 5},
        {true, "", "-1234567", K::Store, -1234567}, {true, "", "123456789", K::Limit, 0},
        {true, "", "-", K::ConversionError, 0}, {true, "", "1,5", K::ConversionError, 0},
        {true, "", "abc", K::ConversionError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.format);
        const EntryOutcome out = numericEntry(QString::fromUtf8(c.typed), c.integer, QString::fromLatin1(c.format));
        EXPECT_EQ(out.kind, c.kind);
        switch (c.kind) {
        case K::Store:
            // The comparison is exact, so the rounded value has to be the very double that the
            // literal in the table gives, with no tolerance.
            EXPECT_EQ(out.value.toDouble(), c.stored);
            // -0.0 == 0.0 is true, so the comparison above cannot see a negative zero. "-0,04"
            // rounded to one decimal is the case that could leave one.
            EXPECT_EQ(std::signbit(out.value.toDouble()), c.stored < 0) << "never -0";
            // Integer fields store a 64-bit integer and decimal fields another type, so the
            // variant's type matters as well as its number.
            EXPECT_EQ(out.value.typeId() == QMetaType::LongLong, c.integer);
            EXPECT_TRUE(out.message.isEmpty());
            break;
        case K::Limit:
            EXPECT_EQ(out.message, "Значение превышает предельно допустимое.");
            break;
        case K::Format:
            EXPECT_EQ(out.message, "Неверный формат или значение вне допустимого диапазона");
            break;
        case K::ConversionError:
            // This message quotes the typed text, unlike the two fixed ones above.
            EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.typed))) << out.message.toStdString();
            break;
        }
    }
}

// Display rounds halves away from zero as entry does: 0.25 shows "0,3" and -2.5 shows "-3". "0.0"
// keeps a zero decimal ("7,0") while "0.#" drops it ("2"). -0.04 loses its sign along with its
// digits. With no format, 0.1 + 0.2 shows "0,3" and not the binary remainder.
TEST(NumberFormat, ShowsValuesInTheirFormat) {
    const struct {
        double v;
        const char* format;
        const char* shown;
    } cases[] = {
        {2, "0.#", "2"},        {0.3, "0.#", "0,3"},   {0.25, "0.0", "0,3"}, {12.5, "0", "13"},
        {7, "0.0", "7,0"},      {-0.04, "0.0", "0,0"}, {1.23456, "", "1,23456"}, {1234567, "0", "1234567"},
        {0.1 + 0.2, "", "0,3"}, {-2.5, "0", "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(formatNumber(c.v, QString::fromLatin1(c.format)), QString::fromUtf8(c.shown));
    }
    // A null value shows as an empty text, which keeps it apart from a stored 0.
    EXPECT_EQ(formatValue(QVariant(), QStringLiteral("0")), "");
    EXPECT_EQ(formatValue(QVariant(qint64(-7)), QString()), "-7");
}

// The rule depends on the row as well as the section. Section 23 takes a comma in row 25 but not
// in row 24, and section 19 in row 22 but not in row 21. Section 3 row 1 takes "1" and "101" but
// neither "2" nor "1,0".
TEST(KeyFilter, BuiltGridsRefuseSignsAndFollowTheirSection) {
    const struct {
        int section, row;
        const char* text;
        bool accepted;
    } cases[] = {
        {5, 1, "123", true},  {5, 1, "-5", false},  {5, 1, "+5", false}, {5, 1, "12,5", true},
        {5, 1, "1a", false},  {5, 1, "1.5", false}, {3, 1, "1", true},   {3, 1, "2", false},
        {3, 1, "101", true},  {21, 4, "0", true},   {35, 2, "7", false}, {39, 15, "2", false},
        {39, 14, "2", true},  {23, 25, "1,5", true}, {23, 24, "1,5", false}, {19, 22, "0,5", true},
        {19, 21, "0,5", false}, {3, 1, "1,0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.row) + " " + c.text);
        EXPECT_EQ(acceptsText(builtGridRule(c.section, c.row), QString::fromLatin1(c.text)), c.accepted);
    }
    // The cells that post on each change are here the ones that refused "2" above: 3/1 and 39/15
    // do both, and 39/14 does neither.
    EXPECT_TRUE(builtGridRule(3, 1).postEachChange);
    EXPECT_TRUE(builtGridRule(39, 15).postEachChange);
    EXPECT_FALSE(builtGridRule(39, 14).postEachChange);
    // Designed grids take signs; integer fields no separator.
    EXPECT_TRUE(acceptsText(designedGridRule(false), QStringLiteral("-5,5")));
    EXPECT_FALSE(acceptsText(designedGridRule(true), QStringLiteral("5,5")));
    EXPECT_TRUE(acceptsText(designedGridRule(true), QStringLiteral("-1234567")));
}

class LockTest : public test::ProgramFolderTest {};

// The last argument of loadReadOnlyCells picks the table, so one section yields two different
// lists. Section 6 has no entries in the first, and that gives an empty list, not an error.
TEST_F(LockTest, ListComesFromTheTableOfTheOrganisationsKind) {
    auto conn = wsfix::openDatabase(pf.path());
    db::Connection& c = *conn;
    const ReadOnlyCells plain = loadReadOnlyCells(c, 18, 5, false);
    EXPECT_EQ(plain, (ReadOnlyCells{{2, 3, 0}, {1, 1, 0}}));
    const ReadOnlyCells ord = loadReadOnlyCells(c, 18, 5, true);
    EXPECT_EQ(ord, (ReadOnlyCells{{2, 3, 1}, {1, 4, 0}}));
    EXPECT_TRUE(loadReadOnlyCells(c, 18, 6, false).empty());

    // The third number of an entry is read differently for the two kinds. With p1 false, {2,3,0}
    // paints GreyX. With p1 true a 1 paints GreyX, as {2,3,1} does, and a 0 paints GreyValue, as
    // {1,4,0} does. A cell without an entry stays Plain and open.
    const struct {
        bool p1;
        int row, col;
        const char* field;
        CellLook look;
        bool locked;
    } cases[] = {
        {false, 2, 3, "GR3", CellLook::GreyX, true},   {false, 2, 4, "GR4", CellLook::Plain, false},
        {false, 1, 1, "ID_ROW_NAME", CellLook::GreyX, false},  // painted, never locked
        {true, 2, 3, "GR3", CellLook::GreyX, true},    {true, 1, 4, "GR4", CellLook::GreyValue, true},
        {true, 1, 1, "ID_ROW_NAME", CellLook::Plain, false},
    };
    for (const auto& k : cases) {
        // The list and the flag must come from the same kind: a list read under the other flag
        // would turn its zeros into another look.
        const ReadOnlyCells& cells = k.p1 ? ord : plain;
        SCOPED_TRACE(std::to_string(k.row) + "/" + std::to_string(k.col));
        EXPECT_EQ(cellLook(cells, k.p1, k.row, k.col), k.look);
        // The lock test takes the field name because an entry alone does not decide it: the entry
        // at 1/1 paints ID_ROW_NAME but leaves it unlocked.
        EXPECT_EQ(isLockedCell(cells, k.row, k.col, QString::fromLatin1(k.field)), k.locked);
    }
    // The last matching entry paints.
    EXPECT_EQ(cellLook({{1, 3, 1}, {1, 3, 0}}, true, 1, 3), CellLook::GreyValue);
    // The same two entries in reverse order give the other look, so the order of the list has to
    // survive loading and any later handling.
    EXPECT_EQ(cellLook({{1, 3, 0}, {1, 3, 1}}, true, 1, 3), CellLook::GreyX);
}

TEST(Plans, PostPlanOfEverySectionAndSubPage) {
    using D = Dataset;
    // The loop starts one below and ends one above the sections 1 to 44, so that numbers outside
    // the range are shown to post nothing. All five page numbers are tried on every section,
    // including pages a section may not have.
    for (int s = 0; s <= 45; ++s) {
        for (int page = 0; page <= 4; ++page) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(page));
            const PostPlan p = postPlan(s, page);
            // Only the programmes' own page and a classifier section's breakdown pages recompute totals.
            const bool recomputes = s == 44 ? page == 0 : isClassifierSection(s) && page != totalsSubPage(s);
            EXPECT_EQ(p.recomputeTotals, recomputes);
            // The order of these branches matters. Sections 2, 4 and 44 have datasets of their own
            // and are settled before the general classifier and appendix cases.
            if (s == 2) {
                EXPECT_EQ(p.posts, std::vector<D>{D::ListFil});
            } else if (s == 4) {
                EXPECT_EQ(p.posts, std::vector<D>{D::ListUch});
            } else if (s == 44) {
                EXPECT_EQ(p.posts, std::vector<D>{page == 0 ? D::PovKval : D::DataPovKval});
            } else if (isClassifierSection(s)) {
                // Only the exact totals page counts as totals. A higher page number is expected to
                // act like a breakdown page, with DataR posted and the totals recomputed.
                const bool totals = page == totalsSubPage(s);
                if (!totals) {
                    EXPECT_EQ(p.posts, std::vector<D>{D::DataR});
                } else if (s == 15 || s == 16) {
                    // Vectors compare in order, so Data must be posted before DataAppendix.
                    EXPECT_EQ(p.posts, (std::vector<D>{D::Data, D::DataAppendix}));
                } else {
                    EXPECT_EQ(p.posts, std::vector<D>{D::Data});
                }
            } else if (s < 1 || s > 44) {
                EXPECT_TRUE(p.posts.empty());
            } else if (hasAppendixGrid(s)) {
                EXPECT_EQ(p.posts, (std::vector<D>{D::Data, D::DataAppendix}));
            } else {
                EXPECT_EQ(p.posts, std::vector<D>{D::Data});
            }
        }
    }
}

TEST(Plans, LoadPlanOfEverySectionAndSubPage) {
    // The totals follow the breakdown pages, one per fixed row with breakdown rows.
    for (int s = 1; s <= 44; ++s) {
        if (isClassifierSection(s)) {
            // Pages count from 0, so n breakdown pages take 0 to n - 1 and the totals page is
            // number n, equal to the count of parent rows.
            EXPECT_EQ(totalsSubPage(s), int(fixture::breakdownParents(s).size())) << s;
        }
    }
    for (int s = 1; s <= 44; ++s) {
        for (int page = 0; page <= 4; ++page) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(page));
            const LoadPlan p = loadPlan(s, page, 1);
            if (isBuiltSection(s)) {
                EXPECT_EQ(p.loader, Loader::Built);
                EXPECT_TRUE(p.fixedRows && p.data);
            } else if (s == 2 || s == 4) {
                EXPECT_EQ(p.loader, Loader::Nothing);
            } else if (s == 44) {
                EXPECT_EQ(p.loader, page == 0 ? Loader::PovProgrammes : Loader::PovTotal);
                // In section 44 page 0 loads the programmes without fixed rows, and the other
                // pages load the totals on top of them.
                EXPECT_EQ(p.fixedRows, page != 0);
            } else if (page == totalsSubPage(s)) {
                EXPECT_EQ(p.loader, Loader::ClassifierTotals);
                EXPECT_TRUE(p.fixedRows && p.data);
            } else if (page < totalsSubPage(s)) {
                EXPECT_EQ(p.loader, Loader::ClassifierBreakdown);
                // A breakdown page loads neither the fixed rows nor the data of the section; what
                // it shows is described by p.breakdown.
                EXPECT_FALSE(p.fixedRows || p.data);
                // The page's classifier, as the picker of the page offers it.
                const BreakdownPage b = breakdownPage(s, page);
                EXPECT_EQ(p.breakdown.section, s);
                EXPECT_EQ(p.breakdown.subPage, page);
                EXPECT_EQ(p.breakdown.query, b.query);
                EXPECT_EQ(p.breakdown.queryValues, b.queryValues);
                EXPECT_EQ(p.breakdown.fixedRow, fixture::breakdownParents(s)[size_t(page)]);
                // The plan for 1 was checked above. With 0 and 5 the value must be carried into
                // the plan, while the classifier query, its values and the fixed row stay the
                // same.
                for (const int vo : {0, 5}) {
                    const LoadPlan other = loadPlan(s, page, vo);
                    EXPECT_EQ(other.vo, vo);
                    EXPECT_EQ(other.breakdown.query, b.query);
                    EXPECT_EQ(other.breakdown.queryValues, b.queryValues);
                    EXPECT_EQ(other.breakdown.fixedRow, b.fixedRow);
                }
            }
        }
    }
}

// The calls sit on both sides of each boundary. In section 8 DataR goes from "0" at 22 to "0.0" at
// 23 and still has it at 34, while in section 9 number 23 stays "0". For Data in section 5 the
// default ends after 32, and for the appendix of section 19 it is "0.0" at 22 and empty at 23. An
// empty result means that no default format applies.
TEST(Plans, FormatsOfFieldsTheLayoutDoesNotName) {
    EXPECT_EQ(defaultFieldFormat(Dataset::DataR, 8, 22), "0");
    EXPECT_EQ(defaultFieldFormat(Dataset::DataR, 8, 23), "0.0");
    EXPECT_EQ(defaultFieldFormat(Dataset::DataR, 8, 34), "0.0");
    EXPECT_EQ(defaultFieldFormat(Dataset::DataR, 9, 23), "0");
    EXPECT_EQ(defaultFieldFormat(Dataset::Data, 5, 32), "0");
    EXPECT_EQ(defaultFieldFormat(Dataset::Data, 5, 33), "");
    EXPECT_EQ(defaultFieldFormat(Dataset::DataAppendix, 19, 22), "0.0");
    EXPECT_EQ(defaultFieldFormat(Dataset::DataAppendix, 19, 23), "");
    EXPECT_EQ(defaultFieldFormat(Dataset::PovKval, 44, 4), "");
}

// With 0 the line is the bare tab caption, with no form of study added. The values 1, 3 and 5 are
// not consecutive, so an item's position cannot be passed on as it is: formOfStudyOfItem turns
// item 2 into 5.
TEST(Plans, InformationLineByFormOfStudy) {
    const QString tab = QStringLiteral("Раздел 2.4.2");
    EXPECT_EQ(infoLine(tab, 0).text, tab);
    EXPECT_EQ(infoLine(tab, 0).color, "maroon");
    EXPECT_EQ(infoLine(tab, 1).text, tab + ". Очная форма обучения");
    EXPECT_EQ(infoLine(tab, 1).color, "blue");
    EXPECT_EQ(infoLine(tab, 3).text, tab + ". Очно-заочная (вечерняя) форма обучения");
    EXPECT_EQ(infoLine(tab, 3).color, "teal");
    EXPECT_EQ(infoLine(tab, 5).text, tab + ". Заочная форма обучения");
    EXPECT_EQ(infoLine(tab, 5).color, "purple");
    EXPECT_EQ(formOfStudyOfItem(2), 5);
}

}  // namespace
