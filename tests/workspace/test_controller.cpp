// The working context driven without a window: selection, branch rule, forms
// of study, posting under the loaded context, upper limits, grid edits.
#include "workspace/core/controller.h"
#include "platform/messages.h"
#include "workspace/core/orgtree.h"
#include "tests/support/programfolder.h"
#include "tests/workspace/wsfixture.h"
#include "tests/support/fixturedb.h"

using namespace trelon;
using namespace trelon::ws;

namespace {

// Drives a Workspace through its public calls and compares the grids with what reached T_DATA.
// SetUp builds the data module first, then activates the workspace on it and builds the plan.
// Tests open a section, type through applyText and cause a post by changing the context,
// committing or closing; stored() then reads the database directly, so an edit that is still
// pending does not show there. Messages go to a recorder instead of the screen. A second fixture
// further down repeats the loading on a generated database and walks through all sections and
// sub-pages.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = std::make_unique<wsfix::Module>();
        ws = std::make_unique<Workspace>();
        // A fatal failure here makes the test body be skipped, so no test runs on a workspace
        // without a connection.
        ASSERT_TRUE(ws->activate());
        ws->buildPlan();
    }
    db::Connection& c() { return DM->DBConn(); }
    // Reads one fixed row (DIC_VAL 0) of form of study `vo`. The column number goes into the SQL
    // text because a column name cannot be bound as a parameter.
    double stored(int section, int row, int col, int org = 1000, int vo = 0) {
        return c().scalar(QStringLiteral("SELECT GR%1 FROM T_DATA WHERE ID = ?1 AND ID_VO = ?2 AND ID_SECTION = ?3 AND "
                                         "ID_ROW = ?4 AND DIC_VAL = 0")
                              .arg(col),
                          {org, vo, section, row})
            .toDouble();
    }
    // Visible row of a stored row number in a grid.
    int rowOf(FigureGrid* g, int idRow) {
        // Visible rows count from 0 and need not match ID_ROW: the first appendix row of section
        // 19 is stored row 22. Columns are shifted too: in the grids edited here, visible column 2
        // holds GR3 and column 3 holds GR4.
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->storedRow(r) == idRow) return r;
        }
        return -1;
    }
    // Members are destroyed in reverse order: the workspace goes before the module it works on,
    // and the recorder outlives both.
    msg::Recorder messages;
    std::unique_ptr<wsfix::Module> module;
    std::unique_ptr<Workspace> ws;
};

TEST_F(ControllerTest, ActivationReadsTheKindAndTheListWithTheHeadFirst) {
    EXPECT_EQ(ws->typeDB(), 0);
    ASSERT_EQ(ws->organisations().size(), 3u);
    EXPECT_EQ(ws->selectedOrganisation()->id, 1000);
    EXPECT_FALSE(ws->branchSelected());
    OrgTree tree(ws->organisations());
    // Organisations 1000 and 2000 are the roots; 1001 hangs below 1000, and its path joins both
    // names with a dot.
    ASSERT_EQ(tree.roots().size(), 2u);
    const int branch = tree.indexOfId(1001);
    EXPECT_EQ(tree.parentOf(branch), tree.indexOfId(1000));
    EXPECT_EQ(tree.path(branch), "Университет.Филиал");
    EXPECT_EQ(tree.path(tree.indexOfId(2000)), "Академия");
}

TEST_F(ControllerTest, ABranchDatabaseHasOneRootThatIsABranch) {
    // Tear down in this order, workspace before module. Assigning a new Module straight over the
    // old one would construct the second while the first still exists.
    ws.reset();
    module.reset();
    module = std::make_unique<wsfix::Module>(1);
    ws = std::make_unique<Workspace>();
    ASSERT_TRUE(ws->activate());
    EXPECT_EQ(ws->typeDB(), 1);
    OrgTree tree(ws->organisations());
    EXPECT_EQ(tree.roots().size(), 1u);
    // The parent ID 0 belongs to no listed organisation, so the entry becomes a root and its path
    // is just its own name.
    EXPECT_EQ(tree.path(0), "Филиал");
    EXPECT_TRUE(ws->branchSelected()) << "ID 77770000 differs from PARENT_ID 0";
}

TEST_F(ControllerTest, AFailedActivationIsReportedAndTheProgramGoesOn) {
    // SetUp has already activated once; without this table the second activation fails. It must
    // return false with one warning and let no exception out.
    c().exec(QStringLiteral("DELETE FROM T_TYPE_DB"));
    EXPECT_FALSE(ws->activate());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Ошибка подключения к БД - "));
    EXPECT_EQ(messages.messages()[0].icon, msg::Icon::Warning);
}

TEST_F(ControllerTest, AnActivationGivenByTheCallerIsReportedTheSameWay) {
    int calls = 0;
    Workspace other([]() -> db::Connection& { return DM->DBConn(); },
                    [&]() -> int {
                        // The first call returns kind 1 and the second throws. The fixture's
                        // database is of kind 0, so the 1 expected below can come only from this
                        // callback, while the organisations are still read over the connection.
                        if (++calls == 2) throw db::Error(QStringLiteral("нет файла"));
                        return 1;
                    },
                    {});
    EXPECT_TRUE(other.activate());
    EXPECT_EQ(other.typeDB(), 1);
    EXPECT_EQ(other.organisations().size(), 3u);
    EXPECT_FALSE(other.activate());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Ошибка подключения к БД - нет файла");
}

TEST_F(ControllerTest, OpeningASectionCreatesItsFixedRowsAndFiltersTheGrids) {
    ws->openSection(19);
    FigureGrid* main = ws->grid(19, false);
    FigureGrid* app = ws->grid(19, true);
    // Section 19 gets five stored rows on opening, three shown in the main grid and two in the
    // appendix.
    ASSERT_EQ(main->rowCount(), 3);
    ASSERT_EQ(app->rowCount(), 2);
    EXPECT_EQ(main->storedRow(0), 1);
    EXPECT_EQ(app->storedRow(0), 22);
    EXPECT_EQ(main->displayText(0, 1), "01");
    EXPECT_EQ(main->displayText(0, 0), "Строка 1 раздела 19");
    EXPECT_EQ(main->displayText(0, 2), "0");
    ws->openSection(5);
    EXPECT_EQ(ws->grid(19, false)->rowCount(), 0) << "grids of other sections show nothing";
    ws->openSection(19);
    // Still five after the second opening: existing rows are found again, not inserted twice.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID_SECTION = 19")).toInt(), 5);
}

TEST_F(ControllerTest, AnEditIsPostedUnderTheSectionItWasLoadedFor) {
    ws->openSection(5);
    FigureGrid* g = ws->grid(5, false);
    EXPECT_EQ(g->applyText(rowOf(g, 1), 2, QStringLiteral("42")).kind, EntryOutcome::Store);
    ws->openSection(6);  // posts first, then loads section 6
    EXPECT_EQ(stored(5, 1, 3), 42);
    // If the post ran after the switch, the 42 would land in section 6.
    EXPECT_EQ(stored(6, 1, 3), 0);
}

TEST_F(ControllerTest, AnEditOpenInAnEditorIsCommittedBeforeTheContextChanges) {
    ws->openSection(5);
    FigureGrid* g = ws->grid(5, false);
    // Stands in for an open cell editor: the value is typed only when the workspace asks for it.
    // The signal must therefore come before the organisation changes, or the 7 would be stored for
    // 1001.
    const auto commit = QObject::connect(ws.get(), &Workspace::commitEditorsRequested,
                                         [&] { g->applyText(rowOf(g, 2), 3, QStringLiteral("7")); });
    ws->selectOrganisation(1001);
    // The handler captures the local `g` by reference while the workspace outlives this test body,
    // so the connection has to end here.
    QObject::disconnect(commit);
    EXPECT_EQ(stored(5, 2, 4, 1000), 7) << "stored for the organisation it was typed for";
    EXPECT_EQ(stored(5, 2, 4, 1001), 0);
}

TEST_F(ControllerTest, BranchRuleFollowsTheSelectedOrganisationHeldById) {
    ws->selectOrganisation(1001);
    EXPECT_TRUE(ws->branchSelected());
    // The new organisation can shift list positions, so a selection kept as an index could now
    // point at a different one.
    c().exec(QStringLiteral("INSERT INTO T_INSTITUTION VALUES (999, 999, 'Первый', '1', '01', NULL)"));
    ws->readOrganisationList();
    EXPECT_EQ(ws->selectedOrganisation()->id, 1001) << "kept by ID, not by list position";
    // Once the selected ID is gone, the selection falls back to the first entry, which is its own
    // parent and so no branch.
    c().exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = 1001"));
    ws->readOrganisationList();
    EXPECT_EQ(ws->selectedOrganisation()->id, ws->organisations().front().id);
    EXPECT_FALSE(ws->branchSelected());
}

TEST_F(ControllerTest, FormOfStudyIsKeptPerTabAndLoadsItsRows) {
    EXPECT_EQ(ws->subPage(8), 3) << "classifier tabs open on \"Итоговые строки\"";
    ws->openSection(9);
    EXPECT_EQ(ws->currentVO(), 1);
    // The second argument is a position, not an ID_VO: position 0 is form 1, position 1 is form 3
    // and position 2 is form 5.
    ws->chooseFormOfStudy(9, 2);
    EXPECT_EQ(ws->currentVO(), 5);
    EXPECT_EQ(ws->info(QStringLiteral("Раздел 2.4.2")).text, "Раздел 2.4.2. Заочная форма обучения");
    // Choosing a form of study also creates its fixed rows, seven for this section.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID_SECTION = 9 AND ID_VO = 5")).toInt(), 7);
    ws->openSection(8);
    EXPECT_EQ(ws->currentVO(), 1) << "each tab keeps its own choice";
    ws->openSection(5);
    // Section 5 is not split by form of study and uses 0; this must not disturb the choice
    // remembered for section 9.
    EXPECT_EQ(ws->currentVO(), 0);
    ws->openSection(9);
    EXPECT_EQ(ws->currentVO(), 5);
}

TEST_F(ControllerTest, LeavingABreakdownPageRecomputesTheTotalsOfTheLoadedFormOfStudy) {
    ws->openSection(8);
    ws->openSubPage(8, 1);  // "Специалитет", row 2 of full-time study
    db::RecordSet* r = ws->dataset(Dataset::DataR);
    ASSERT_NE(r, nullptr);
    r->append({{"ID", 1000}, {"ID_FORM", 18}, {"ID_VO", 1}, {"ID_SECTION", 8}, {"ID_ROW", 2}, {"DIC_VAL", 102}});
    // setValue writes to the record just appended, so it has to follow its own append: 3 goes to
    // entry 102 and 4 to entry 101.
    r->setValue(QStringLiteral("GR5"), 3.0);
    r->append({{"ID", 1000}, {"ID_FORM", 18}, {"ID_VO", 1}, {"ID_SECTION", 8}, {"ID_ROW", 2}, {"DIC_VAL", 101}});
    r->setValue(QStringLiteral("GR5"), 4.0);
    // The name was not among the appended values; it is looked up from the classifier entry.
    EXPECT_EQ(r->value(0, QStringLiteral("Dic_Val_Name")).toString(), "01.05.01 Механика");
    ws->chooseFormOfStudy(8, 1);  // the new form of study must not be the one recomputed
    // Row 2 becomes the sum of the breakdown, 3 + 4 = 7. Row 4 totals further and is also 7, as
    // the other rows hold nothing. Both belong to form 1, which was loaded when the page was left.
    EXPECT_EQ(stored(8, 2, 5, 1000, 1), 7);
    EXPECT_EQ(stored(8, 4, 5, 1000, 1), 7);
    // Form 3 has only just been chosen. A total row here would mean the recomputation used the new
    // context.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID_VO = 3 AND ID_ROW = 4")).toInt(), 0);
}

TEST_F(ControllerTest, UpperLimitsRevertTheFieldAndStoreTheRest) {
    ws->openSection(1);
    FigureGrid* g = ws->grid(1, false);
    const int row = rowOf(g, 1);
    // The limit for this cell lies at 15: 16 is turned back to the stored 0, and 15 passes further
    // down. The 5 in the next column of the same row is kept, and the commit still counts as
    // successful.
    g->applyText(row, 2, QStringLiteral("16"));
    g->applyText(row, 3, QStringLiteral("5"));
    EXPECT_TRUE(ws->commitPending());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Значение превышает предельно допустимое.");
    EXPECT_EQ(messages.messages()[0].caption, "Ошибка");
    EXPECT_EQ(stored(1, 1, 3), 0);
    EXPECT_EQ(stored(1, 1, 4), 5);
    g->applyText(row, 2, QStringLiteral("15"));
    ws->commitPending();
    EXPECT_EQ(stored(1, 1, 3), 15);

    messages.clear();
    ws->openSection(41);
    FigureGrid* g41 = ws->grid(41, false);
    // Here the limit is 6, so 7 is refused with one message and 6 is stored.
    g41->applyText(0, 2, QStringLiteral("7"));
    ws->commitPending();
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(stored(41, g41->storedRow(0), 3), 0);
    g41->applyText(0, 2, QStringLiteral("6"));
    ws->commitPending();
    EXPECT_EQ(stored(41, g41->storedRow(0), 3), 6);
}

TEST_F(ControllerTest, GridRefusesLockedCellsAndKeepsTheOldValueOnBadText) {
    ws->openSection(5);
    FigureGrid* g = ws->grid(5, false);
    const int r2 = rowOf(g, 2);
    EXPECT_FALSE(g->isEditable(r2, 2)) << "row 2, column 3 is listed";
    EXPECT_EQ(g->cellLook(r2, 2), CellLook::GreyX);
    EXPECT_TRUE(g->isEditable(r2, 3));
    EXPECT_FALSE(g->isEditable(r2, 0));
    EXPECT_FALSE(g->isEditable(r2, 1));
    // Typing into a locked cell has no effect, as the 0 read from GR3 after the commit shows.
    g->applyText(r2, 2, QStringLiteral("9"));
    g->applyText(r2, 3, QStringLiteral("12,5"));
    // The comma is the decimal separator, and 12.5 is displayed rounded up to 13.
    EXPECT_EQ(g->displayText(r2, 3), "13");
    g->applyText(r2, 3, QStringLiteral("1,2,3"));
    // Bad text does not return to the 12.5 accepted a moment ago, but to the 0 the row had before
    // this edit began.
    EXPECT_EQ(g->value(r2, 3).toDouble(), 0) << "back to the value before the row's edit";
    g->applyText(r2, 3, QString());
    ws->commitPending();
    EXPECT_EQ(stored(5, 2, 3), 0);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT typeof(GR4) FROM T_DATA WHERE ID_SECTION = 5 AND ID_ROW = 2")).toString(),
              "real") << "an empty entry stores 0, never NULL";

    // Carried-over data: the other table's list.
    ws->selectOrganisation(2000);
    // Which cells are locked depends on the organisation too: row 1, column 4 is grey here but
    // shows its value rather than an X.
    EXPECT_EQ(g->cellLook(rowOf(g, 1), 3), CellLook::GreyValue);
    EXPECT_FALSE(g->isEditable(rowOf(g, 1), 3));
    EXPECT_TRUE(ws->carriedOver());
}

TEST_F(ControllerTest, SectionOneThreePostsEveryAcceptedChange) {
    ws->openSection(3);
    FigureGrid* g = ws->grid(3, false);
    // No commit, section change or close follows, so the value can reach the table only through
    // applyText itself.
    g->applyText(rowOf(g, 2), 2, QStringLiteral("1"));
    EXPECT_EQ(stored(3, 2, 3), 1) << "stored without a post";
}

TEST_F(ControllerTest, ARefusedPostIsReportedAndDropped) {
    ws->openSection(5);
    FigureGrid* g = ws->grid(5, false);
    // Created after the section was opened, and for updates alone: the fixed rows are already
    // inserted, and just the post of the edit fails.
    c().execScript(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON T_DATA BEGIN SELECT RAISE(ABORT, 'нельзя'); END;"));
    g->applyText(rowOf(g, 1), 2, QStringLiteral("3"));
    // A failed post stops the close: it returns false, reports once and leaves the connection
    // open.
    EXPECT_FALSE(ws->close());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.contains("нельзя"));
    EXPECT_TRUE(DM->isConnected());
    EXPECT_TRUE(ws->close()) << "the edit was dropped, so the next close succeeds";
    EXPECT_FALSE(DM->isConnected());
}

}  // namespace

namespace {

// The shipped database made by the generator, with a head organisation and a branch.
class ShippedDatabaseTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        pf.withDatabase(fixture::Head);
        dm = std::make_unique<TDM>();
        dm->connect();
        // An organisation that is its own parent is a head; 1001 names 1000 as parent and is its
        // branch.
        dm->DBConn().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES "
                                         "(1000, 1000, 'Университет'), (1001, 1000, 'Филиал')"));
        ws = std::make_unique<Workspace>();
        ASSERT_TRUE(ws->activate());
        ws->buildPlan();
    }
    void TearDown() override {
        // The workspace works over the data module's connection, so it has to go first.
        ws.reset();
        dm.reset();
    }
    msg::Recorder messages;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Workspace> ws;
};

TEST_F(ShippedDatabaseTest, EverySectionAndSubPageLoads) {
    EXPECT_EQ(ws->plan().size(), 32u);
    for (int s = 1; s <= kSectionCount; ++s) {
        // A section without sub-pages reports 0; max() still gives it one round.
        for (int page = 0; page < std::max(1, subPageCount(s)); ++page) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(page));
            EXPECT_NO_THROW({
                ws->openSection(s);
                if (subPageCount(s) > 0) ws->openSubPage(s, page);
            });
            // Not all sections need a main grid, so a null pointer is accepted here; a grid that
            // exists must have rows.
            if (FigureGrid* g = ws->grid(s, false)) {
                EXPECT_GT(g->rowCount(), 0);
                EXPECT_GE(g->def().columnOfField(QStringLiteral("ID_ROW")), 0);
                for (int col = 0; col < g->columnCount(); ++col) {
                    // Columns without a field name are skipped. The others must resolve to a field
                    // of the loaded data, which catches a misspelt name in the grid definitions.
                    if (!g->def().columns[size_t(col)].field.isEmpty()) {
                        EXPECT_GE(g->fieldOf(col), 0) << g->def().columns[size_t(col)].field.toStdString();
                    }
                }
            }
            const FigureGrid* a = ws->grid(s, true);
            EXPECT_TRUE(a == nullptr || a->rowCount() > 0) << "an appendix grid without rows";
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
