// What each picker lists and what it appends, without a window.
#include "platform/messages.h"
#include "workspace/pickers/core/picker.h"
#include "workspace/pickers/core/pickerdef.h"
#include "tests/pickers/pickerfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace trelon;
using namespace trelon::pickers;

namespace {

const QString kDirections = QStringLiteral("Справочник по направлениям подготовки");
const QString kSpecialities = QStringLiteral("Справочник по специальностям");
const QString kDirectionTitle =
    QStringLiteral("Наименование направления подготовки по перечню направлений подготовки (специальностей)");
const QString kSpecialityTitle =
    QStringLiteral("Наименование специальности по перечню направлений подготовки (специальностей)");

// The windows' captions and name-column titles, the form's own texts: by
// section, and in 2.4.1 to 2.4.4 by the kind of programme of the fixed row.
TEST(PickerDefTest, WindowTextsAreTheFormsOwn) {
    const std::pair<const char*, const char*> directions = {
        "Справочник по направлениям подготовки",
        "Наименование направления подготовки по перечню направлений подготовки (специальностей)"};
    const std::pair<const char*, const char*> specialities = {
        "Справочник по специальностям", "Наименование специальности по перечню направлений подготовки (специальностей)"};
    const std::map<int, std::pair<const char*, const char*>> bySection = {
        {12, {"Справочник по государствам", "Наименование государства"}},
        {15, {"Справочник по направлениям подготовки, специальностям", "Наименование направления подготовки, специальности"}},
        {16, {"Справочник по отраслям науки", "Наименование отрасли науки"}},
        {17, {"Справочник по отраслям науки и специальностям", "Наименование отрасли науки, специальности"}},
        {37, {"Справочник по укрупненным группам направлений подготовки/специальностей",
              "Наименование укрупненной группы направлений подготовки/специальностей"}},
    };
    int checked = 0;
    // Both ranges reach past the pages that exist, so the empty definitions are skipped here and
    // the number of pages is compared after the loops.
    for (int s = 1; s <= 44; ++s) {
        for (int page = 0; page < 5; ++page) {
            const auto d = pickerDef(s, page);
            if (!d) continue;
            SCOPED_TRACE(QStringLiteral("section %1 sub-page %2").arg(s).arg(page).toStdString());
            const bool byProgramme = s >= 8 && s <= 11;
            // Stops the test with the section and sub-page in the message when a picker turns up
            // in a section the table does not know; otherwise bySection.at below would throw.
            ASSERT_TRUE(byProgramme || bySection.count(s));
            // In sections 8 to 11 the fixed row decides: row 2 takes the speciality texts, rows 1
            // and 3 the direction texts. Elsewhere the section alone decides.
            const auto& [caption, nameTitle] = byProgramme ? (d->fixedRow == 2 ? specialities : directions) : bySection.at(s);
            EXPECT_EQ(d->caption, QString::fromUtf8(caption));
            // The name is the last column in both layouts, whether the list has two columns or
            // three, so back() finds it in each.
            EXPECT_EQ(d->columns.back().title, QString::fromUtf8(nameTitle));
            ++checked;
        }
    }
    // Adds up the breakdown pages the fixture knows. A page whose picker is missing was silently
    // skipped above and shows only here, as a count that is too small.
    size_t pages = 0;
    for (int s = 1; s <= 44; ++s) pages += fixture::breakdownParents(s).size();
    EXPECT_EQ(size_t(checked), pages);
}

// Against the generated database with its full classifiers.
class ShippedPickerTest : public test::ProgramFolderTest {
protected:
    // Keeps the shipped classifiers, where PickerFixture puts small sets in their place. Tests on
    // this class therefore compare tables with definitions and name no single entries or list
    // sizes, which change when the lists are extended.
    void SetUp() override {
        pf.withDatabase();
        conn = pf.open();
    }
    qint64 count(const QString& sql, const QVariantList& values) { return conn->scalar(sql, values).toLongLong(); }
    std::unique_ptr<db::Connection> conn;
};

TEST_F(ShippedPickerTest, EveryBreakdownPageHasAPickerWhoseQueryListsTheKindsItOffers) {
    int pickers = 0;
    std::set<QString> used;
    // Sections 0 and 45 lie just outside the range of the form's sections used above, and must
    // give no picker at any page asked.
    for (int s = 0; s <= 45; ++s) {
        const std::vector<int> parents = fixture::breakdownParents(s);
        // Runs from one page before the first to two past the last. A section with three parents
        // is asked for pages -1 to 4, and only 0, 1 and 2 may answer; a section with none is asked
        // for -1 to 1, and none may.
        for (int page = -1; page <= int(parents.size()) + 1; ++page) {
            SCOPED_TRACE(QStringLiteral("section %1 sub-page %2").arg(s).arg(page).toStdString());
            const auto d = pickerDef(s, page);
            // One per breakdown page; none on the totals page or in other sections.
            const bool breakdownPage = page >= 0 && page < int(parents.size());
            ASSERT_EQ(d.has_value(), breakdownPage);
            if (!d) continue;
            ++pickers;
            used.insert(d->query);
            EXPECT_EQ(d->section, s);
            EXPECT_EQ(d->subPage, page);
            EXPECT_EQ(d->kind, pickerKind(s));
            // The order of breakdownParents is the order of the sub-pages, so the page number is
            // the index of its fixed row. Reordering either one alone would file figures under the
            // wrong row.
            EXPECT_EQ(d->fixedRow, parents[size_t(page)]);
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_FORM_ROW WHERE ID_FORM = 18 AND ID_SECTION = ?1"
                                           " AND ID_ROW_NUM = ?2 AND SECTION_TYPE = 1"),
                            {s, d->fixedRow}),
                      1);
            // The saved query is shipped, takes the values given and lists entries.
            EXPECT_EQ(count(QStringLiteral("SELECT PARAM_COUNT FROM T_SAVED_QUERY WHERE NAME = ?1"), {d->query}),
                      d->values.size())
                << d->query.toStdString();
            db::Query q = conn->savedQuery(d->query, d->values);
            std::set<qint64> ids;
            std::set<QString> kinds;
            int rows = 0;
            while (q.next()) {
                ++rows;
                ids.insert(q.value(q.columnIndex(QStringLiteral("ID_DIC"))).toLongLong());
                kinds.insert(q.value(q.columnIndex(QStringLiteral("TYPE"))).toString());
            }
            EXPECT_GT(rows, 0);
            // The set drops repeated ids, so a join that lists an entry twice makes it smaller
            // than the number of rows read.
            EXPECT_EQ(int(ids.size()), rows) << "an entry once";
            // A filter offers exactly the kinds of classifier the list holds.
            std::set<QString> offered;
            // The item that shows all has an empty type and stands for no stored kind, so it is
            // left out of the comparison with the kinds read from the list.
            for (const TypeFilter& f : d->filters) {
                if (!f.type.isEmpty()) offered.insert(f.type);
            }
            QStringList titles;
            for (const PickerColumn& col : d->columns) titles << col.title;
            EXPECT_FALSE(d->caption.isEmpty());
            // Plain classifiers have a code and a name, and neither filter nor memo. The other two
            // kinds put the classifier's column in front and must have both.
            if (d->kind == PickerKind::Classifier) {
                EXPECT_TRUE(d->filters.empty());
                EXPECT_TRUE(d->memo.isEmpty());
                EXPECT_EQ(titles.mid(0, 1), QStringList{QStringLiteral("Код")});
                EXPECT_EQ(titles.size(), 2);
            } else {
                // Equality works both ways: an item that would show an empty list fails, and so
                // does a stored kind that no item can reach.
                EXPECT_EQ(offered, kinds);
                EXPECT_TRUE(d->filters.front().type.isEmpty()) << "the first item shows all";
                EXPECT_FALSE(d->memo.isEmpty());
                EXPECT_EQ(titles.mid(0, 2), (QStringList{QStringLiteral("Класси- фикатор"), QStringLiteral("Код")}));
                EXPECT_EQ(titles.size(), 3);
                EXPECT_EQ(d->columns[0].field, SortField::Type);
            }
            EXPECT_FALSE(titles.back().isEmpty());
        }
    }
    EXPECT_GT(pickers, 0);
    // Each classifier query the database ships serves a page; the state lists
    // are named after their fixed row.
    std::set<QString> shipped;
    // GLOB takes the underscore literally, where LIKE would let it stand for any one character.
    db::Query q = conn->prepare(QStringLiteral(
        "SELECT NAME FROM T_SAVED_QUERY WHERE NAME GLOB 'Q_DIC_*' OR NAME GLOB 'Q_Republic_Str_*'"));
    while (q.next()) shipped.insert(q.value(0).toString());
    // A shipped list that no page uses fails here, and so does a picker whose query is named
    // outside the two patterns.
    EXPECT_EQ(used, shipped);
    for (int page = 0; page < 4; ++page) {
        const auto d = pickerDef(12, page);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->query, QStringLiteral("Q_Republic_Str_%1").arg(d->fixedRow));
    }
}

TEST(PickerDefTest, PagesWithoutBreakdownRowsHaveNoPicker) {
    // Mostly the first page past the end: sections 8 to 11 have pages 0 to 2, section 12 has 0 to
    // 3, and 15, 16, 17 and 37 have page 0 alone. Sections 1, 2 and 44 have no breakdown at all,
    // and -1 lies before the first page.
    for (auto [s, p] : std::vector<std::pair<int, int>>{{8, 3}, {11, 3}, {12, 4}, {15, 1}, {16, 1}, {17, 1}, {37, 1},
                                                        {1, 0}, {2, 0}, {44, 0}, {9, -1}}) {
        EXPECT_FALSE(pickerDef(s, p)) << s << " " << p;
    }
}

TEST(PickerDefTest, WindowsAndFilterItems) {
    EXPECT_EQ(windowName(PickerKind::Classifier), QStringLiteral("TfrmClassifier"));
    EXPECT_EQ(windowName(PickerKind::Spec), QStringLiteral("TfrmClassifier_spec"));
    EXPECT_EQ(windowName(PickerKind::Nauka), QStringLiteral("TfrmClassifier_nauka"));
    const auto spec = pickerDef(9, 0)->filters;
    // The item for all counts too: it and three kinds make 4 here, and it and two kinds make 3 for
    // section 15. The assertion comes first because the lines below index into the list.
    ASSERT_EQ(spec.size(), 4u);
    EXPECT_EQ(spec[0].caption, QStringLiteral("Все НП(С)"));
    EXPECT_TRUE(spec[0].type.isEmpty());
    EXPECT_EQ(spec[3].caption, QStringLiteral("3 - по приказу 1061"));
    const auto nauka = pickerDef(15, 0)->filters;
    ASSERT_EQ(nauka.size(), 3u);
    EXPECT_EQ(nauka[1].caption, QStringLiteral("1 - Номенклатура по приказу № 59"));
    // The type is the text stored in the classifier and is compared whole, while the caption is a
    // shorter label. Rewording a type without the stored rows would empty its filter.
    EXPECT_EQ(nauka[2].type, QStringLiteral("Перечень по приказу Ордвест России № 1061 от 12.09.2013"));
}

// ---------------------------------------------------------------------------
// On the shipped database.

using PickerTest = PickerFixture;

// Reads the rows as the list shows them now, filtered and sorted, so comparing the result checks
// the order as well as the entries.
std::vector<qint64> ids(const ClassifierList& l) {
    std::vector<qint64> v;
    for (int i = 0; i < l.rowCount(); ++i) v.push_back(l.at(i).idDic);
    return v;
}

TEST_F(PickerTest, EachSubPageListsTheEntriesItsSectionAdmits) {
    const FigureKey key{1000, 18, 1};
    // One record set of section 8 serves the pickers of every section here, because they only load
    // and nothing is appended to it.
    auto target = breakdown(key, 8, 1);
    // The first two values bound the classifier code, the third the level.
    const std::map<std::pair<int, int>, std::vector<qint64>> expected = {
        {{8, 0}, {105, 106, 107, 108, 109, 110}},
        {{8, 1}, {204, 203, 205}},
        {{10, 2}, {303, 304, 305, 306, 307}},
        {{9, 0}, {104, 103, 101, 102, 105, 106, 107, 108, 109, 110}},
        {{11, 1}, {202, 201, 204, 203, 205}},
    };
    for (const auto& [page, want] : expected) {
        Picker p(*conn, *pickerDef(page.first, page.second), key, *target);
        p.load();
        // Order counts: sub-page 1 of section 8 must list 204 before 203. Section 9 shows the same
        // six directions as section 8, after four entries from the other lists.
        EXPECT_EQ(ids(p.list()), want) << page.first << " " << page.second;
    }
    // Every page of 2.4.1 to 2.4.4 by the same rule, from the entries the test
    // gave the classifier: row 01 lists the bachelor's directions (level 62),
    // 02 the specialities (65), 03 the master's directions (68); 2.4.1 and
    // 2.4.3 only the current list (classifier 3), 2.4.2 and 2.4.4 all three.
    const auto csv = mkdb::readCsv(QStringLiteral(TRELON_SOURCE_DIR "/tests/pickers/classifiers/specialities.csv"));
    const qsizetype idCol = csv.header.indexOf(QStringLiteral("ID_DIC"));
    const qsizetype classifierCol = csv.header.indexOf(QStringLiteral("Kod_Classifier"));
    const qsizetype levelCol = csv.header.indexOf(QStringLiteral("KVAL"));
    // indexOf gives -1 for a missing column, so the smallest of the three tells whether any is
    // missing before they are used as indexes.
    ASSERT_GE(std::min({idCol, classifierCol, levelCol}), 0);
    const int levels[] = {62, 65, 68};
    for (int s = 8; s <= 11; ++s) {
        for (int page = 0; page < 3; ++page) {
            // Sections 8 and 10 start at classifier 3 and so take that list alone; 9 and 11 start
            // at 1 and take all three.
            const int lowest = (s == 8 || s == 10) ? 3 : 1;
            std::set<qint64> want;
            for (const auto& row : csv.rows) {
                if (row.fields[classifierCol].toInt() >= lowest && row.fields[levelCol].toInt() == levels[page])
                    want.insert(row.fields[idCol].toLongLong());
            }
            Picker p(*conn, *pickerDef(s, page), key, *target);
            p.load();
            const std::vector<qint64> listed = ids(p.list());
            EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()), want) << s << " " << page;
            // The comparison of sets above would hide an entry listed twice; the sizes show it.
            EXPECT_EQ(listed.size(), want.size()) << s << " " << page;
        }
    }
    // Sizes of the other lists follow the classifier tables.
    const std::map<std::pair<int, int>, int> sizes = {{{12, 0}, 17}, {{12, 1}, 18}, {{12, 2}, 17}, {{12, 3}, 18},
                                                      {{15, 0}, 8},  {{16, 0}, 4},  {{17, 0}, 8},  {{37, 0}, 10}};
    // These numbers belong to the fixture's CSV files and must be updated along with them.
    for (const auto& [page, n] : sizes) {
        Picker p(*conn, *pickerDef(page.first, page.second), key, *target);
        p.load();
        EXPECT_EQ(p.list().rowCount(), n) << page.first << " " << page.second;
        std::set<qint64> unique;
        for (qint64 id : ids(p.list())) unique.insert(id);
        EXPECT_EQ(int(unique.size()), n);
    }
}

TEST_F(PickerTest, EveryFilterItemMatchesStoredKinds) {
    const FigureKey key{1000, 18, 0};
    auto target = breakdown(key, 15, 2);
    for (auto [s, page] : std::vector<std::pair<int, int>>{{9, 0}, {9, 1}, {11, 2}, {15, 0}}) {
        Picker p(*conn, *pickerDef(s, page), key, *target);
        p.load();
        const int all = p.list().rowCount();
        int sum = 0;
        // Item 0 shows all, so counting it would double the sum.
        for (int item = 1; item < int(p.def().filters.size()); ++item) {
            p.chooseFilter(item);
            const QString type = p.def().filters[size_t(item)].type;
            EXPECT_GT(p.list().rowCount(), 0) << s << " " << page << " " << type.toStdString();
            for (int r = 0; r < p.list().rowCount(); ++r) EXPECT_EQ(p.list().at(r).type, type);
            sum += p.list().rowCount();
        }
        // Each row shown was just found to have its item's type, so a sum below the total means an
        // entry whose kind no item offers. For section 9, sub-page 0, the items must add up to its
        // 10 entries.
        EXPECT_EQ(sum, all) << "every entry belongs to one filter item";
        // Going back to item 0 must bring every row back without another load: a filter hides
        // entries and does not drop them.
        p.chooseFilter(0);
        EXPECT_EQ(p.list().rowCount(), all);
    }
}

TEST_F(PickerTest, AMissingSavedQueryFailsTheLoad) {
    // Removed before the picker is built, yet only load() may throw: building it stands outside
    // EXPECT_THROW, so the query has to be looked up on loading.
    conn->exec(QStringLiteral("DELETE FROM T_SAVED_QUERY WHERE NAME = 'Q_DIC_UGS'"));
    const FigureKey key{1000, 18, 0};
    auto target = breakdown(key, 37, 1);
    Picker p(*conn, *pickerDef(37, 0), key, *target);
    EXPECT_THROW(p.load(), db::Error);
    EXPECT_EQ(p.list().rowCount(), 0);
}

// ---------------------------------------------------------------------------
// Sorting.

TEST(SortMarkersTest, ClickTurnsDownToUpAndAnythingElseToDown) {
    SortMarkers m(3);
    // The markers start up although nothing has been sorted yet, which is why the first click on
    // any column sorts descending.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.marker(c), SortMarkers::Up);
    // click() returns true for ascending, the same flag that sortText and sortBy take.
    EXPECT_FALSE(m.click(1));  // up -> down, descending
    EXPECT_EQ(m.marker(1), SortMarkers::Down);
    EXPECT_TRUE(m.click(1));  // down -> up, ascending
    EXPECT_FALSE(m.click(2));
    // Other columns keep their markers.
    EXPECT_EQ(m.marker(0), SortMarkers::Up);
    EXPECT_EQ(m.marker(1), SortMarkers::Up);
    EXPECT_EQ(m.marker(2), SortMarkers::Down);
    EXPECT_EQ(sortText(SortField::Kod, false), QStringLiteral("[KOD] DESC"));
    EXPECT_EQ(sortText(SortField::Type, true), QStringLiteral("[TYPE] ASC"));
}

// Fills the last field with code, space and name, so code "02" and name "яблоко" give "02 яблоко".
ClassifierEntry entry(qint64 id, const char* kod, const char* name, const char* type) {
    return {id, QString::fromUtf8(kod), QString::fromUtf8(name), QString::fromUtf8(type),
            QString::fromUtf8(kod) + QLatin1Char(' ') + QString::fromUtf8(name)};
}

TEST(ClassifierListTest, SortsByTextAlphabeticallyKeepingTheFilterAndTies) {
    ClassifierList l;
    l.setEntries({entry(1, "02", "яблоко", "Б"), entry(2, "01", "Ёж", "А"), entry(3, "03", "арбуз", "Б"),
                  entry(4, "01", "Дыня", "Б"), entry(5, "10", "Вишня", "А")});
    l.sortBy(SortField::Name, true);
    // By bare code points Ё comes before А and capitals before small letters, which would give 2,
    // 5, 4, 3, 1. The expected order needs a comparison that knows the alphabet.
    EXPECT_EQ(ids(l), (std::vector<qint64>{3, 5, 4, 2, 1}));  // а, в, д, ё, я: any case
    l.sortBy(SortField::Kod, false);
    // Entries 2 and 4 share code 01. The sort by name had put 4 before 2, so ties must go back to
    // the order given to setEntries and not to the order last shown.
    EXPECT_EQ(ids(l), (std::vector<qint64>{5, 3, 1, 2, 4}));  // equal codes keep the query's order
    l.setTypeFilter(QStringLiteral("Б"));
    // The filter keeps the sort in force: 3, 1 and 4 stay in descending order of code.
    EXPECT_EQ(ids(l), (std::vector<qint64>{3, 1, 4}));
    l.sortBy(SortField::Kod, true);
    EXPECT_EQ(ids(l), (std::vector<qint64>{4, 1, 3}));
    l.setTypeFilter({});
    // The ascending sort was asked for while entries 2 and 5 were hidden, and still applies to
    // them once they return.
    EXPECT_EQ(ids(l), (std::vector<qint64>{2, 4, 1, 3, 5}));
}

TEST(ClassifierListTest, FindSearchesCodeNameAndKindAfterTheCurrentRowWrappingRound) {
    ClassifierList l;
    l.setEntries({entry(1, "01.03.01", "Математика", "ФГОС"), entry(2, "01.03.02", "Прикладная математика", "ОКСО"),
                  entry(3, "09.03.01", "Информатика", "ОКСО")});
    // Row -1 means no current row, so the search begins at row 0.
    EXPECT_EQ(l.find(QStringLiteral("математ"), -1), 0);
    EXPECT_EQ(l.find(QStringLiteral("МАТЕМАТ"), 0), 1);
    // Starting after row 1, the search passes row 2, since "Информатика" does not contain the
    // text, and wraps round to row 0.
    EXPECT_EQ(l.find(QStringLiteral("математ"), 1), 0);
    EXPECT_EQ(l.find(QStringLiteral("09.03"), 0), 2);
    // Row 2 is of this kind itself, but the search starts after it and wraps round, so row 1 is
    // found first. Repeating a search thus moves on through the matches.
    EXPECT_EQ(l.find(QStringLiteral("оксо"), 2), 1);
    EXPECT_EQ(l.find(QStringLiteral("химия"), 0), -1);
    // Empty text finds nothing, although as a substring it would match every row.
    EXPECT_EQ(l.find(QString(), 0), -1);
}

TEST_F(PickerTest, ClickingTheCodeTitleTwiceSortsDescendingThenAscendingOnThatColumn) {
    const FigureKey key{1000, 18, 1};
    auto target = breakdown(key, 9, 1);
    Picker p(*conn, *pickerDef(9, 0), key, *target);
    p.load();
    p.chooseFilter(2);  // "2 - ОКСО": 101 010100, 102 010400
    p.clickTitle(1);
    EXPECT_EQ(p.order(), QStringLiteral("[KOD] DESC"));
    EXPECT_EQ(p.markers().marker(1), SortMarkers::Down);
    EXPECT_EQ(p.markers().marker(0), SortMarkers::Up);
    EXPECT_EQ(p.markers().marker(2), SortMarkers::Up);
    // Descending by code puts 010400 (102) before 010100 (101).
    EXPECT_EQ(ids(p.list()), (std::vector<qint64>{102, 101}));
    p.clickTitle(1);
    EXPECT_EQ(p.order(), QStringLiteral("[KOD] ASC"));
    EXPECT_EQ(p.markers().marker(1), SortMarkers::Up);
    EXPECT_EQ(ids(p.list()), (std::vector<qint64>{101, 102}));
    // Column 0 still has its initial up marker, so its first click sorts descending whatever was
    // done to column 1. The order text names only the column clicked last.
    p.clickTitle(0);
    EXPECT_EQ(p.order(), QStringLiteral("[TYPE] DESC"));
}

// ---------------------------------------------------------------------------
// Appending.

struct AddCase {
    const char* what;
    int section;
    int subPage;
    int vo;
    // Index of the filter item chosen before adding; 0 leaves the whole list.
    int filter;
    std::vector<int> chosen;  // rows of the list as shown
    // Left empty where the entries are not named here; the test then reads the ids from the list.
    std::vector<qint64> dicVals;
    int fixedRow;
};

TEST_F(PickerTest, AppendsOneFigureRowPerChosenEntryUnderTheSubPagesFixedRow) {
    const std::vector<AddCase> cases = {
        {"2.4.1 bachelor, one entry", 8, 0, 1, 0, {0}, {105}, 1},
        {"2.4.4 master, evening form", 11, 2, 3, 0, {1, 0}, {302, 301}, 3},
        {"2.4.2 ОКСО filter", 9, 1, 5, 2, {0}, {201}, 2},
        {"2.4.5 states by treaty", 12, 2, 1, 0, {0, 2, 1}, {}, 5},
        {"2.5.1 list of order 1061", 15, 0, 0, 2, {0, 1}, {9010601, 9380601}, 2},
        {"2.5.2", 16, 0, 0, 0, {3}, {}, 2},
        {"5.5", 37, 0, 0, 0, {0, 9}, {}, 1},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves only this case's rows for storedRows, and must come before the target is opened,
        // which would otherwise hold rows of an earlier case.
        conn->exec(QStringLiteral("DELETE FROM T_DATA"));
        const FigureKey key{1000, 18, c.vo};
        // The target has to be limited to the same key, section and fixed row that the picker
        // writes, or the new rows would not belong to it.
        auto target = breakdown(key, c.section, c.fixedRow);
        Picker p(*conn, *pickerDef(c.section, c.subPage), key, *target);
        p.load();
        p.chooseFilter(c.filter);
        std::vector<qint64> want = c.dicVals;
        if (want.empty()) {
            // Entries are appended in list order, not in the order chosen: {0, 2, 1} must give
            // rows 0, 1, 2. The ids are read before add() is called.
            std::vector<int> sorted = c.chosen;
            std::sort(sorted.begin(), sorted.end());
            for (int r : sorted) want.push_back(p.list().at(r).idDic);
        }
        const AddOutcome out = p.add(c.chosen);
        EXPECT_FALSE(out.close);
        EXPECT_TRUE(out.refused.empty());
        EXPECT_TRUE(out.failure.isEmpty());
        EXPECT_EQ(out.appended, want);
        std::vector<std::vector<qint64>> rows;
        for (qint64 d : want) rows.push_back({1000, 18, c.vo, c.section, c.fixedRow, d});
        // storedRows reads in rowid order, so this checks the order of insertion and that no row
        // went to another section or fixed row.
        EXPECT_EQ(storedRows(), rows);
        // The value fields take their defaults, and the target shows every new row.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE GR3 <> 0 OR GR34 <> 0 OR GR3 IS NULL"))
                      .toInt(),
                  0);
        ASSERT_EQ(target->rowCount(), int(want.size()));
        // The record set is not opened again here: add() must itself bring the rows in and leave
        // the last one current.
        EXPECT_EQ(target->value(target->current(), QStringLiteral("DIC_VAL")).toLongLong(), want.back());
    }
}

TEST_F(PickerTest, AnEntryTheSubPageHoldsIsRefusedAndTheOthersAppended) {
    const FigureKey key{1000, 18, 1};
    // Only the first row is in the way. Entry 107 is stored under another ID_VO and 108 under
    // another fixed row, so neither counts as held by this sub-page.
    conn->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES "
                              "(1000, 18, 1, 8, 1, 106), (1000, 18, 3, 8, 1, 107), (1000, 18, 1, 8, 2, 108)"));
    auto target = breakdown(key, 8, 1);
    Picker p(*conn, *pickerDef(8, 0), key, *target);
    p.load();  // 105 .. 110
    // Rows 3, 0, 1, 2 are entries 108, 105, 106, 107. The refusal of 106 must not stop 107 and 108
    // behind it.
    const AddOutcome out = p.add({3, 0, 1, 2});
    EXPECT_EQ(out.appended, (std::vector<qint64>{105, 107, 108}));
    ASSERT_EQ(out.refused.size(), 1u);
    EXPECT_EQ(out.refused[0].idDic, 106);
    EXPECT_TRUE(out.failure.isEmpty());
    EXPECT_EQ(Picker::refusalText(out.refused),
              QStringLiteral("Эта запись уже есть в таблице и повторно не добавлена:\r\n01.03.02 Прикладная математика и "
                             "информатика"));
    // One row held before and three appended; the rows of the other ID_VO and fixed row stay
    // outside the target.
    EXPECT_EQ(target->rowCount(), 4);
    // Choosing them all again refuses each.
    const AddOutcome again = p.add({0, 1, 2, 3});
    EXPECT_TRUE(again.appended.empty());
    EXPECT_EQ(again.refused.size(), 4u);
    EXPECT_TRUE(Picker::refusalText(again.refused).startsWith(QStringLiteral("Эти записи уже есть в таблице")));
    // Three rows inserted at the start and three appended; the second add writes nothing.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA")).toInt(), 6);
}

TEST_F(PickerTest, AFailingAppendStopsAndKeepsTheRowsBeforeIt) {
    // RAISE(ABORT) undoes only the insert that fired the trigger, so rows already added can stay.
    conn->execScript(QStringLiteral("CREATE TRIGGER t_refuse BEFORE INSERT ON T_DATA WHEN NEW.DIC_VAL = 107 "
                                    "BEGIN SELECT RAISE(ABORT, 'отказано'); END;"));
    const FigureKey key{1000, 18, 1};
    auto target = breakdown(key, 8, 1);
    Picker p(*conn, *pickerDef(8, 0), key, *target);
    p.load();
    const AddOutcome out = p.add({0, 1, 2, 3});
    // Rows 0 to 3 are 105 to 108. The insert of 107 fails, and 108 is not tried although the
    // trigger would let it through.
    EXPECT_EQ(out.appended, (std::vector<qint64>{105, 106}));
    // The database's message comes back in the outcome; add() does not throw it to the caller.
    EXPECT_TRUE(out.failure.contains(QStringLiteral("отказано"))) << out.failure.toStdString();
    // The target and the table must agree on 2: a row that failed to insert may not linger in the
    // record set.
    EXPECT_EQ(target->rowCount(), 2);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA")).toInt(), 2);
}

TEST_F(PickerTest, AnEmptyListClosesInsteadOfAdding) {
    const FigureKey key{1000, 18, 1};
    auto target = breakdown(key, 9, 1);
    Picker p(*conn, *pickerDef(9, 0), key, *target);
    // No ФГОС entry in this test.
    conn->exec(QStringLiteral("UPDATE T_DIC_SPEC SET TYPE = 'ОКСО' WHERE TYPE = 'ФГОС'"));
    p.load();
    p.chooseFilter(1);
    ASSERT_EQ(p.list().rowCount(), 0);
    // Row 0 does not exist in an empty list, so add() has to see that the list is empty before it
    // uses the row numbers.
    const AddOutcome out = p.add({0});
    EXPECT_TRUE(out.close);
    EXPECT_TRUE(out.appended.empty());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA")).toInt(), 0);
}

}  // namespace
