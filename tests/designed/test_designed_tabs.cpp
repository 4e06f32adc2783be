// The designed tabs in the real main window on a fixture database: their
// controls, typing breakdown figures and reading the total rows back, the
// row commands and the list sections. Saves a picture of every designed tab.
#include "workspace/designed/core/designedgrids.h"
#include "workspace/designed/ui/designedtabs.h"
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "workspace/ui/frmdata.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "workspace/pickers/ui/pickerdialog.h"
#include "tests/support/mainwindowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>

using namespace trelon;
using namespace trelon::ws;
using namespace trelon::ws::designed;

namespace {

// The list sections: their buttons, their grid, and what reads the first two
// cells of their rows back.
struct ListSection {
    // The number openTab() takes, and the value some stored rows carry in ID_SECTION.
    int section;
    // Object names, not captions. They are looked up in the whole window with findChild, so a
    // renamed control gives a null pointer in the tests that use this table.
    const char* add;
    const char* remove;
    const char* grid;
    // Returns one joined text per row, such as "Name|12345". A column that is NULL makes the whole
    // result NULL, because || passes NULL on.
    const char* check;
};
// The third query needs its DIC_VAL = 1 filter because T_POV_KVAL also keeps a total row under
// DIC_VAL = 0, which would otherwise be read as a programme.
const ListSection kListSections[] = {
    {2, "Button2", "Button3", "DBGridEh40", "SELECT Name || '|' || OKATO FROM T_LIST_FIL"},
    {4, "Button5", "Button6", "DBGridEh26", "SELECT Name || '|' || POST FROM T_LIST_UCH"},
    {44, "Button1", "Button4", "DBGridEh4", "SELECT Name || '|' || KOD FROM T_POV_KVAL WHERE DIC_VAL = 1"},
};

// Each test opens its own window through open(). Commands are driven through the real menu actions
// and buttons, while the picker and the message boxes are replaced by launcher_ and messages so
// that nothing waits for a user.
class DesignedTabsTest : public MainWindowTest {
protected:
    // The tab of a list section, on the sub-page that holds its list.
    void openList(const ListSection& c) {
        openTab(c.section);
        // Section 44 opens on sub-page 1, its totals, so the list has to be brought forward.
        // Sections 2 and 4 are used on the sub-page they open with.
        if (c.section == 44) {
            w->findChild<QTabWidget*>("PC_ADD_POV_KVAL")->setCurrentIndex(0);
            QApplication::processEvents();
        }
    }
    // Starts the window on head institution 1000 with branch 1001. p1 is bound to the head's P1
    // column: 0 leaves the figures open to row commands, 1 marks them as carried over.
    void open(int p1 = 0) {
        openWindow(fixture::Head,
                   QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, P1) VALUES "
                                  "(1000, 1000, 'Университет', ?1), (1001, 1000, 'Филиал', 0)"),
                   {p1}, QSize(1280, 860));
    }
    // Whatever launcher a test installs goes with it.
    const Seam<PickerLauncher>::Override launcher_{pickerLauncher(), {}};
    // Reads a figure of a total row, which is stored under DIC_VAL = 0, straight from the
    // database. A cell still being edited is not seen, so callers first change the sub-page or
    // call CheckBrowse(). The column number goes into the text of the query because a column name
    // cannot be bound. Note the order of the arguments: section comes before vo, though the query
    // binds vo first.
    QVariant total(int section, int vo, int row, int col) {
        return stored(QStringLiteral("SELECT GR%1 FROM T_DATA WHERE ID = 1000 AND ID_VO = ?1 AND ID_SECTION = ?2 AND "
                                     "ID_ROW = ?3 AND DIC_VAL = 0")
                          .arg(col),
                      {vo, section, row});
    }
    QWidget* page(int section) { return w->sectionPage(section); }
    // Null when the page has no tab widget of that name. Screenshots relies on this to tell pages
    // with sub-pages from plain ones.
    QTabWidget* subPages(int section) {
        return page(section)->findChild<QTabWidget*>(subPageControlName(section));
    }
    // Changing the sub-page is also how the tests get typed figures stored and summed before they
    // read them with total().
    void openSubPage(int section, int i) {
        subPages(section)->setCurrentIndex(i);
        QApplication::processEvents();
    }
    // The search is limited to the page of the section, so a grid that sits on another page comes
    // back as null.
    FigureTableView* grid(int section, const QString& name) { return page(section)->findChild<FigureTableView*>(name); }
    // A picker stand-in that appends the given classifier entries to the breakdown rows.
    void pickEntries(std::vector<int> entries) {
        // The list is captured by value because the launcher runs later, when AddNewRec is
        // triggered, and by then the argument is gone. The load plan is read at that moment too,
        // so the rows go to the sub-page open when the command runs, not the one open when
        // pickEntries() was called.
        pickerLauncher().set([this, entries](QWidget*, Picker, int, int) {
            const LoadPlan& p = w->workspace().loadedPlan();
            db::RecordSet* rs = w->workspace().dataset(Dataset::DataR);
            for (int e : entries) {
                // The fixed row of the sub-page and the entry in DIC_VAL tell breakdown rows
                // apart. Entries must not be 0, the value that marks a total row.
                rs->append({{"ID", 1000}, {"ID_FORM", 18}, {"ID_VO", p.vo}, {"ID_SECTION", p.section},
                            {"ID_ROW", p.breakdown.fixedRow}, {"DIC_VAL", e}});
            }
        });
    }
    // "Добавить запись" with the real picker: `user` acts in it, then it closes.
    void addThroughPicker(const std::function<void(pickers::PickerDialog&)>& user) {
        pickerLauncher().set({});
        // Must be queued before the trigger: the picker is modal, so trigger() does not return
        // until it is closed, and this callback runs inside its event loop. That is also why
        // capturing by reference works here. The ASSERT leaves just the callback, so a picker that
        // fails to open is reported but the test goes on.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<pickers::PickerDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            user(*d);
            d->close();
        });
        menuAction("AddNewRec")->trigger();
        // Gives activation back to the main window after the dialog. Without an active window
        // there is no focus widget, and the keys typed next would miss their cell editor.
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }
    QAction* menuAction(const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }
    // Types as a user would: the first key opens a cell editor that takes the focus, so the
    // receiver is looked up again for every key. The grid itself is the fallback when nothing has
    // the focus. Text has to be Latin-1, since toLatin1() turns other characters, Cyrillic ones
    // included, into 0.
    void type(FigureTableView* v, int row, int col, const QString& text) {
        v->setFocus();
        v->setCurrentIndex(v->model()->index(row, col));
        QApplication::processEvents();
        for (const QChar ch : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : v;
            QTest::keyClick(target, ch.toLatin1());
        }
        // Return goes to the editor if one is open, which ends the entry and hands the text to the
        // model.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Column of a printed column number in the breakdown grids of a section
    // (they share their columns; the name first).
    static int col(int section, int printed) {
        // Looks up the field, such as GR5 for printed column 5, in the first grid of the first
        // sub-page, which can stand for the others because they share their columns. Column 0
        // holds the name, so a result of 0 or below means that the figure column was not found.
        const int c = classifierTab(section)->subPages.front().grids.front().grid.columnOfField(
            QStringLiteral("GR%1").arg(printed));
        EXPECT_GT(c, 0) << section << " " << printed;
        return c;
    }

    // Takes the place of the message boxes. Answers have to be queued with script() before the
    // command that asks, and what was shown can be read back from messages().
    msg::Recorder messages;
};

TEST_F(DesignedTabsTest, EveryClassifierTabHasItsControlsAndOpensOnItsTotals) {
    open();
    for (const DesignedTab& t : classifierTabs()) {
        SCOPED_TRACE(t.section);
        QTabWidget* pc = subPages(t.section);
        ASSERT_NE(pc, nullptr);
        ASSERT_EQ(pc->count(), int(t.subPages.size()));
        EXPECT_EQ(pc->tabText(pc->count() - 1), "Итоговые строки");
        // The totals are the last sub-page and the one a tab opens on, so tests that work on a
        // breakdown must call openSubPage() first.
        EXPECT_EQ(pc->currentIndex(), pc->count() - 1);
        for (const auto& sp : t.subPages) {
            for (const auto& g : sp.grids) EXPECT_NE(grid(t.section, g.grid.objectName), nullptr) << g.grid.objectName.toStdString();
        }
        auto* radio = page(t.section)->findChild<QGroupBox*>(QStringLiteral("RadioGroup_%1").arg(t.section));
        // The group box has to be there exactly when the description of the tab asks for a form of
        // study. A box too many fails as well as a missing one.
        EXPECT_EQ(radio != nullptr, t.formOfStudy);
        if (radio) {
            EXPECT_EQ(radio->title(), "Выберите форму обучения");
            const auto buttons = radio->findChildren<QRadioButton*>();
            ASSERT_EQ(buttons.size(), 3);
            // The blank at the end belongs to the caption.
            EXPECT_EQ(buttons[0]->text(), "Очная ");
            EXPECT_TRUE(buttons[0]->isChecked());
        }
    }
    for (int s : {2, 4, 44}) page(s);
    for (const char* name : {"PC_ADD_FIL", "PC_ADD_UCH", "PC_ADD_POV_KVAL"}) EXPECT_NE(w->findChild<QTabWidget*>(name), nullptr) << name;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6"})
        EXPECT_NE(w->findChild<QPushButton*>(name), nullptr) << name;
    ASSERT_NE(w->findChild<QMenu*>("EditButtonPopup"), nullptr);
    EXPECT_EQ(menuAction("AddNewRec")->text(), "Добавить запись");
    EXPECT_EQ(menuAction("DelRec")->text(), "Удалить запись");
}

// The designed tabs open with a heading panel as the generated ones do:
// the same frame and the same margins around their title.
TEST_F(DesignedTabsTest, DesignedTabsAreHeadedAsTheGeneratedOnes) {
    open();
    // The heading of section 1 serves as the sample that the designed pages are measured against.
    auto* generated = page(1)->findChild<QFrame*>(QStringLiteral("Panel_1"));
    ASSERT_NE(generated, nullptr);
    for (const auto& sheet : designedSheets()) {
        SCOPED_TRACE(sheet.section);
        // itemAt(0) gives null for an empty layout. The check in the next line turns that into a
        // failed assertion instead of a crash.
        QLayoutItem* first = page(sheet.section)->layout()->itemAt(0);
        auto* heading = first ? qobject_cast<QFrame*>(first->widget()) : nullptr;
        ASSERT_NE(heading, nullptr) << "the page starts with its heading panel";
        EXPECT_EQ(heading->frameStyle(), generated->frameStyle());
        EXPECT_EQ(heading->layout()->contentsMargins(), generated->layout()->contentsMargins());
        EXPECT_FALSE(heading->findChildren<QLabel*>().isEmpty());
    }
}

TEST_F(DesignedTabsTest, TypedBreakdownFiguresBecomeTheTotalRowsOfTheirGroup) {
    open();
    openTab(8);
    openSubPage(8, 1);  // "Специалитет", fixed row 2
    // Two entries in the same fixed row, so that the total has to be a real sum and not a copy of
    // one figure.
    pickEntries({101, 102});
    menuAction("AddNewRec")->trigger();
    FigureTableView* v = grid(8, "DBGridEh1");
    ASSERT_EQ(v->model()->rowCount(), 2);
    type(v, 0, col(8, 5), "3");
    type(v, 1, col(8, 5), "4");
    // 7.25 lies exactly halfway between 7.2 and 7.3 and has an exact binary form, so this pins the
    // rounding of ties: 7.3 is expected, where rounding half to even would give 7.2. The comma is
    // the decimal sign typed.
    type(v, 1, col(8, 23), "7,25");  // one decimal in the score columns
    type(v, 0, col(8, 6), "3,6");    // persons are whole: the field's format "0"
    // Moves to the totals, so that the figures are stored and summed before they are read back.
    openSubPage(8, 3);
    // 3,6 was typed and became 4, a whole number of persons, before it went into the total.
    EXPECT_EQ(total(8, 1, 2, 6).toDouble(), 4);
    EXPECT_EQ(total(8, 1, 2, 5).toDouble(), 7);
    // Row 4 shows the same 7 as row 2, since row 2 is the one group that has figures here.
    EXPECT_EQ(total(8, 1, 4, 5).toDouble(), 7);
    EXPECT_DOUBLE_EQ(total(8, 1, 2, 23).toDouble(), 7.3);
    EXPECT_FALSE(total(8, 3, 2, 5).isValid());  // other forms of study untouched
    // The totals grid shows the stored sums.
    FigureTableView* t = grid(8, "DBGridEh46");
    // Records that row 2 was met at all. Without it the loop would pass silently if the grid had
    // no such row.
    bool shown = false;
    for (int r = 0; r < t->model()->rowCount(); ++r) {
        // Rows are found by their stored code because the position in the grid need not match it.
        if (t->figureModel()->grid()->storedRow(r) == 2) {
            // In the totals grid printed column 4 is grid column 2, so printed column 5 is found
            // at 2 + 5 - 4 = 3.
            EXPECT_EQ(t->model()->index(r, 2 + 5 - 4).data().toString(), "7");
            shown = true;
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DesignedTabsTest, AnEmptyBreakdownGridOffersItsRowCommandsWhereTheFirstRowWouldBe) {
    open();
    openTab(8);
    openSubPage(8, 1);
    FigureTableView* v = grid(8, "DBGridEh1");
    ASSERT_EQ(v->model()->rowCount(), 0);
    auto* button = v->findChild<QToolButton*>("DBGridEh1_EditButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    pickEntries({101});
    auto* menu = w->findChild<QMenu*>("EditButtonPopup");
    // Queued before the click, so that it runs even if the open menu holds the click in an event
    // loop of its own.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(menu->isVisible());
        menuAction("AddNewRec")->trigger();
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(v->model()->rowCount(), 1);
    EXPECT_FALSE(button->isVisible()) << "the row's own button takes over";
}

TEST_F(DesignedTabsTest, FooterFollowsTheRowsAndItsXColumnsNeverChange) {
    open();
    openTab(12);
    openSubPage(12, 2);  // row 5, "X" footers in 6, 9, 12
    pickEntries({643, 112});
    // The fixture's classifier may lack these entries; the rows exist all the same.
    menuAction("AddNewRec")->trigger();
    FigureTableView* v = grid(12, "DBGridEh13");
    ASSERT_EQ(v->model()->rowCount(), 2);
    // 2 and 5 make the 7 expected both in the footer and in the stored total row 5.
    type(v, 0, col(12, 4), "2");
    type(v, 1, col(12, 4), "5");
    const DesignedGrid* d = designedGrid("DBGridEh13");
    // The footer texts are computed from the description of the grid and the live rows, one per
    // grid column, so col() serves as the index here as well.
    const auto texts = footerValues(*d, v->figureModel()->grid()->recordSet());
    EXPECT_EQ(texts[0], "Итого");
    EXPECT_EQ(texts[size_t(col(12, 4))], "7");
    // This column shows its mark whatever the rows hold, where column 4 shows a sum.
    EXPECT_EQ(texts[size_t(col(12, 6))], "X");
    openSubPage(12, 4);
    EXPECT_EQ(total(12, 1, 5, 4).toDouble(), 7);
}

TEST_F(DesignedTabsTest, DeletingABreakdownRowAsksFirstAndRemovesExactlyThatRow) {
    open();
    openTab(16);
    openSubPage(16, 0);
    pickEntries({1, 2, 3});
    menuAction("AddNewRec")->trigger();
    FigureTableView* v = grid(16, "DBGridEh2");
    ASSERT_EQ(v->model()->rowCount(), 3);
    // 1, 2 and 4 are chosen so that the total tells which row went: without the first it is 6,
    // without the second 5, without the third 3.
    type(v, 0, col(16, 4), "1");
    type(v, 1, col(16, 4), "2");
    type(v, 2, col(16, 4), "4");
    // The ellipsis button of the first column opens the row commands on its row.
    auto* menu = w->findChild<QMenu*>("EditButtonPopup");
    // The first column is drawn by a frozen view of its own, so the click has to go to the
    // viewport of that view. Six pixels in from the right edge of the cell hits the ellipsis
    // button.
    QTableView* names = v->frozenView();
    const QRect cell = names->visualRect(names->model()->index(1, 0));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 6, cell.center().y()));
    EXPECT_TRUE(menu->isVisible());
    // The click also has to move the cursor of the main grid to the clicked row, because the row
    // commands work on the current row.
    EXPECT_EQ(v->currentIndex().row(), 1);
    menu->hide();

    // OK while a cell is still being typed deletes nothing.
    v->setFocus();
    v->setCurrentIndex(v->model()->index(1, col(16, 5)));
    // One key without Return leaves an editor open on the cell. The assertion after it makes sure
    // that the refusal below is really tested with a pending entry.
    QTest::keyClick(v, '9');
    ASSERT_NE(v->indexWidget(v->currentIndex()), nullptr);
    messages.script({msg::Answer::Ok});
    menuAction("DelRec")->trigger();
    EXPECT_EQ(v->model()->rowCount(), 3);
    // Escape closes the editor and drops the 9, so the next two commands start from a grid that is
    // not being edited.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Forgets what the first attempt showed. The count of two further down then covers just the
    // cancelled and the confirmed question.
    messages.clear();
    messages.script({msg::Answer::Cancel});
    menuAction("DelRec")->trigger();
    EXPECT_EQ(v->model()->rowCount(), 3);
    messages.script({msg::Answer::Ok});
    menuAction("DelRec")->trigger();
    ASSERT_EQ(v->model()->rowCount(), 2);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0].text, "Удалить запись?");
    EXPECT_EQ(messages.messages()[0].caption, "Сообщение");
    EXPECT_EQ(messages.messages()[0].icon, msg::Icon::Information);
    // The inner query sorts because group_concat promises no order by itself, and it leaves out
    // the total rows with DIC_VAL 0. Entry 2 was in the middle row, so 1 and 3 remain.
    EXPECT_EQ(stored("SELECT group_concat(DIC_VAL) FROM (SELECT DIC_VAL FROM T_DATA WHERE ID_SECTION = 16 AND DIC_VAL <> 0 ORDER BY DIC_VAL)")
                  .toString(),
              "1,3");
    openSubPage(16, 1);
    // 1 + 4 after the row with 2 is gone. The total rows of this section are read under ID_VO 0,
    // where those of sections 8 and 12 are read under 1.
    EXPECT_EQ(total(16, 0, 1, 4).toDouble(), 5);
}

TEST_F(DesignedTabsTest, AnEntryTheSubPageHoldsIsRefusedAndTheOthersStay) {
    open();
    openTab(17);
    openSubPage(17, 0);
    pickEntries({5});
    menuAction("AddNewRec")->trigger();
    // 6 is new and 5 is already there. The pick therefore succeeds in part: the refusal of 5 must
    // not take back 6, which leaves two rows and one message.
    pickEntries({6, 5});
    menuAction("AddNewRec")->trigger();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, "Ошибка");
    EXPECT_FALSE(messages.messages()[0].text.isEmpty());
    EXPECT_EQ(grid(17, "DBGridEh3")->model()->rowCount(), 2);
    // The database is counted too, so that a refused row cannot linger there while the grid looks
    // right.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM T_DATA WHERE ID_SECTION = 17 AND DIC_VAL <> 0").toInt(), 2);
}

TEST_F(DesignedTabsTest, CarriedOverDataRefusesRowCommandsOutsideTheScienceSections) {
    // The head's P1 is set to 1, which makes its figures count as carried over.
    open(1);
    openTab(9);
    openSubPage(9, 0);
    bool opened = false;
    // This launcher adds no rows. It notes that it was called and checks the kind of picker, so a
    // call from section 9 would fail on both counts.
    pickerLauncher().set([&](QWidget*, Picker p, int, int) {
        opened = true;
        EXPECT_EQ(p, Picker::Science);
    });
    menuAction("AddNewRec")->trigger();
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Запрещено изменение загруженной информации из формы № РДН-1");
    EXPECT_EQ(messages.messages()[0].icon, msg::Icon::Warning);
    openTab(15);
    openSubPage(15, 0);
    // Section 15 takes the command in spite of P1, and the launcher is reached for the first time.
    menuAction("AddNewRec")->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(DesignedTabsTest, TotalGridCellsTakeTypingByTheirRowAndColumn) {
    open();
    openTab(12);
    FigureTableView* v = grid(12, "DBGridEh14");
    // Finds the row by its code and turns the printed column into a grid column by taking off 2,
    // so printed 4 is grid column 2.
    auto editable = [v](int code, int printed) {
        FigureGrid* g = v->figureModel()->grid();
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->storedRow(r) == code) return bool(v->model()->index(r, printed - 2).flags() & Qt::ItemIsEditable);
        }
        // A missing row must fail by itself. The false returned after it would otherwise satisfy
        // the EXPECT_FALSE lines below.
        ADD_FAILURE() << "no row " << code;
        return false;
    };
    EXPECT_TRUE(editable(1, 4));
    EXPECT_TRUE(editable(4, 12));
    EXPECT_FALSE(editable(2, 4));
    // Within row 7 printed column 6 is closed and column 7 open, so the permission belongs to the
    // cell and not to the whole row.
    EXPECT_FALSE(editable(7, 6));
    EXPECT_TRUE(editable(7, 7));
    // A typed figure in row 07 is stored.
    FigureGrid* g = v->figureModel()->grid();
    // Stays -1 if no row has code 7. The loop keeps the value found earlier when a later row does
    // not match.
    int row7 = -1;
    for (int r = 0; r < g->rowCount(); ++r) row7 = g->storedRow(r) == 7 ? r : row7;
    type(v, row7, 7 - 2, "8");
    // Ends the pending edit of the row, so that the figure can be read from the database.
    w->CheckBrowse();
    EXPECT_EQ(total(12, 1, 7, 7).toDouble(), 8);
}

TEST_F(DesignedTabsTest, BranchesAndRepresentationsAreListedOnTheirOwnSubPages) {
    open();
    openTab(2);
    auto* pc = w->findChild<QTabWidget*>("PC_ADD_FIL");
    pc->setCurrentIndex(1);
    QApplication::processEvents();
    // The same button serves both lists. The open sub-page decides the type of the new row: index
    // 1 gives TYPE 2, index 0 gives TYPE 1.
    w->findChild<QPushButton*>("Button2")->click();
    auto* reps = w->findChild<QTableView*>("DBGridEh10");
    ASSERT_EQ(reps->model()->rowCount(), 1);
    reps->model()->setData(reps->model()->index(0, 0), "Представительство в Риге");
    pc->setCurrentIndex(0);  // posts the pending edit first
    QApplication::processEvents();
    // The list of branches is empty although the table holds a row, because that row is a
    // representation.
    EXPECT_EQ(w->findChild<QTableView*>("DBGridEh40")->model()->rowCount(), 0);
    EXPECT_EQ(stored("SELECT TYPE || ':' || ID || ':' || Name FROM T_LIST_FIL").toString(), "2:1000:Представительство в Риге");

    w->findChild<QPushButton*>("Button2")->click();
    auto* fil = w->findChild<QTableView*>("DBGridEh40");
    ASSERT_EQ(fil->model()->rowCount(), 1);
    // Column 3 is a check box, so it is set through the check state role, and a tick is stored as
    // 1.
    fil->model()->setData(fil->model()->index(0, 3), Qt::Checked, Qt::CheckStateRole);
    // Makes the branch the current row, the one that Button3 deletes further down.
    fil->setCurrentIndex(fil->model()->index(0, 0));
    w->CheckBrowse();
    EXPECT_EQ(stored("SELECT KOD_EDU_PROG_1 FROM T_LIST_FIL WHERE TYPE = 1").toInt(), 1);
    messages.script({msg::Answer::Ok});
    w->findChild<QPushButton*>("Button3")->click();
    // The branch with TYPE 1 is gone and the representation with TYPE 2 is still there.
    EXPECT_EQ(stored("SELECT group_concat(TYPE) FROM T_LIST_FIL").toString(), "2");

    openTab(4);
    w->findChild<QPushButton*>("Button5")->click();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM T_LIST_UCH WHERE ID = 1000").toInt(), 1);
}

TEST_F(DesignedTabsTest, ProgrammesOfSection74AreAddedAndTheirTotalFollowsADeletion) {
    open();
    openTab(44);
    auto* pc = w->findChild<QTabWidget*>("PC_ADD_POV_KVAL");
    EXPECT_EQ(pc->currentIndex(), 1);
    pc->setCurrentIndex(0);
    QApplication::processEvents();
    w->findChild<QPushButton*>("Button1")->click();
    w->findChild<QPushButton*>("Button1")->click();
    auto* v = w->findChild<QTableView*>("DBGridEh4");
    ASSERT_EQ(v->model()->rowCount(), 2);
    // Grid column 2 is stored in GR4, the column whose total is checked below.
    v->model()->setData(v->model()->index(0, 2), "10");
    // Leaves the first row before the second is changed, so that the two edits do not run into
    // each other.
    v->setCurrentIndex(v->model()->index(1, 0));
    v->model()->setData(v->model()->index(1, 2), "5");
    w->CheckBrowse();
    // The row with DIC_VAL 0 holds the total: 10 + 5 = 15. Once the first programme is deleted it
    // has to drop to 5.
    EXPECT_EQ(stored("SELECT GR4 FROM T_POV_KVAL WHERE DIC_VAL = 0").toInt(), 15);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM T_POV_KVAL WHERE DIC_VAL = 1 AND ID = 1000 AND ID_SECTION = 44").toInt(), 2);
    v->setCurrentIndex(v->model()->index(0, 0));
    messages.script({msg::Answer::Ok});
    w->findChild<QPushButton*>("Button4")->click();
    EXPECT_EQ(v->model()->rowCount(), 1);
    EXPECT_EQ(stored("SELECT GR4 FROM T_POV_KVAL WHERE DIC_VAL = 0").toInt(), 5);
}

// "Добавить" and "Удалить" tell the list grid of the one row that came or
// went: the other rows and the cursor stay.
TEST_F(DesignedTabsTest, ListCommandsInsertOrRemoveTheirOwnRowOnly) {
    open();
    for (const ListSection& c : kListSections) {
        SCOPED_TRACE(c.grid);
        openList(c);
        auto* add = w->findChild<QPushButton*>(c.add);
        // Two rows are made before the spies are attached, so there is something that a reset or a
        // wrong index would disturb.
        add->click();
        add->click();
        auto* v = w->findChild<QTableView*>(c.grid);
        ASSERT_EQ(v->model()->rowCount(), 2);
        // Puts the cursor away from the end, so that its move to the added row can be seen.
        v->setCurrentIndex(v->model()->index(0, 0));
        QSignalSpy resets(v->model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(v->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(v->model(), &QAbstractItemModel::rowsRemoved);
        add->click();
        EXPECT_EQ(resets.count(), 0);
        ASSERT_EQ(inserted.count(), 1);
        // The signal carries parent, first and last. With rows 0 and 1 present the new one is row
        // 2, and first equals last because it is a single row.
        EXPECT_EQ(inserted[0][1].toInt(), 2);
        EXPECT_EQ(inserted[0][2].toInt(), 2);
        EXPECT_EQ(v->currentIndex().row(), 2) << "the added row is the one the next command works on";
        // Removing asks a question, which needs its answer queued first.
        messages.script({msg::Answer::Ok});
        w->findChild<QPushButton*>(c.remove)->click();
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed[0][1].toInt(), 2);
        EXPECT_EQ(v->model()->rowCount(), 2);
    }
}

// Enter stores a text cell and moves on, so name ⏎ code ⏎ fills two cells.
TEST_F(DesignedTabsTest, EnterInAListGridStoresTheCellAndMovesToTheNext) {
    open();
    for (const ListSection& c : kListSections) {
        SCOPED_TRACE(c.grid);
        openList(c);
        w->findChild<QPushButton*>(c.add)->click();
        auto* v = w->findChild<QTableView*>(c.grid);
        ASSERT_EQ(v->model()->rowCount(), 1);
        v->setFocus();
        v->setCurrentIndex(v->model()->index(0, 0));
        // The cursor is not set again between the two texts. The second lands in column 1 only if
        // Return has moved on from column 0, and after it the cursor stands in column 2.
        for (const QString& text : {QStringLiteral("Name"), QStringLiteral("12345")}) {
            for (const QChar ch : text) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
        }
        EXPECT_EQ(v->currentIndex().column(), 2) << "the cursor went on after the second cell";
        EXPECT_EQ(stored(QString::fromLatin1(c.check)).toString(), "Name|12345");
    }
    EXPECT_TRUE(messages.messages().empty());
}

// After "Добавить" the keys go into the new row, as they would after a
// click into it: a name with spaces lands whole and adds no further rows.
TEST_F(DesignedTabsTest, TheAddedRowTakesTheKeysTypedNext) {
    open();
    for (const ListSection& c : kListSections) {
        SCOPED_TRACE(c.grid);
        openList(c);
        auto* add = w->findChild<QPushButton*>(c.add);
        add->setFocus(Qt::MouseFocusReason);  // where a click leaves it
        QTest::mouseClick(add, Qt::LeftButton);
        QApplication::processEvents();
        // The blank in the text matters: if the focus had stayed on the button, the space would
        // press it and add another row.
        for (const QChar ch : QStringLiteral("Name A")) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        auto* v = w->findChild<QTableView*>(c.grid);
        EXPECT_EQ(v->model()->rowCount(), 1);
        // Takes what follows " FROM " in the check query, including a WHERE part, so the total row
        // of T_POV_KVAL stays out here too.
        const QString table = QString::fromLatin1(c.check).section(QStringLiteral(" FROM "), 1);
        // group_concat skips NULL names, so an extra row without a name would not show here. The
        // row count above catches that case.
        EXPECT_EQ(stored(QStringLiteral("SELECT group_concat(Name, ';') FROM ") + table).toString(), "Name A");
    }
}

TEST_F(DesignedTabsTest, EntriesPickedInThePickerTakeFiguresThatMakeTheTotals) {
    open();
    openTab(9);
    auto* radio = page(9)->findChild<QGroupBox*>("RadioGroup_9");
    radio->findChildren<QRadioButton*>()[2]->click();  // "Заочная": form of study 5
    QApplication::processEvents();
    openSubPage(9, 2);  // "Магистратура": fixed row 3
    addThroughPicker([](pickers::PickerDialog& d) {
        d.grid()->selectAll();
        d.addChosen();
    });
    FigureTableView* v = grid(9, "DBGridEh25");
    const int picked = v->model()->rowCount();
    // With fewer than two entries the total would prove nothing about adding up.
    ASSERT_GE(picked, 2);
    EXPECT_FALSE(v->model()->index(0, 0).data().toString().isEmpty());  // code and name of the entry
    // Picking an entry the sub-page holds is refused; the rows stay.
    addThroughPicker([](pickers::PickerDialog& d) { d.addRows({0}); });
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(v->model()->rowCount(), picked);
    messages.clear();
    for (int r = 0; r < picked; ++r) type(v, r, col(9, 6), QString::number(r + 1));
    openSubPage(9, 3);
    // The rows get 1, 2, 3 and so on, which makes n(n + 1) / 2: three entries would give 6.
    const double sum = picked * (picked + 1) / 2.0;
    EXPECT_EQ(total(9, 5, 3, 6).toDouble(), sum);
    EXPECT_EQ(total(9, 5, 4, 6).toDouble(), sum);
    EXPECT_EQ(total(9, 1, 3, 6).toDouble(), 0);  // full-time study untouched
    EXPECT_TRUE(messages.messages().empty());
}

// Pictures of every designed tab for a look by eye (not compared).
TEST_F(DesignedTabsTest, Screenshots) {
    open();
    const QString dir = QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/../shots/designed");
    QDir().mkpath(dir);
    openTab(8);
    openSubPage(8, 0);
    // Fills one breakdown with real entries and a figure, so that the pictures of section 8 show
    // rows and sums.
    addThroughPicker([](pickers::PickerDialog& d) {
        d.grid()->selectAll();
        d.addChosen();
    });
    type(grid(8, "DBGridEh42"), 0, col(8, 5), "12");
    for (const auto& s : designedSheets()) {
        openTab(s.section);
        w->grab().save(QStringLiteral("%1/%2.png").arg(dir, QString::fromUtf8(s.objectName)));
        if (QTabWidget* pc = subPages(s.section)) {
            // Stops before the last sub-page, the totals, which gets no numbered picture. The tab
            // is put back on it afterwards.
            for (int i = 0; i + 1 < pc->count(); ++i) {
                openSubPage(s.section, i);
                w->grab().save(QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromUtf8(s.objectName)).arg(i));
            }
            openSubPage(s.section, pc->count() - 1);
        }
    }
}

}  // namespace
