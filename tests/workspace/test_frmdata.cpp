// The main window on the shipped database: tabs and controls, typing into
// real grids and reading the database back, locked cells, closing.
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "workspace/ui/frmdata.h"
#include "platform/messages.h"
#include "workspace/ui/orgchooser.h"
#include "platform/paths.h"
#include "reports/report_view.h"
#include "platform/settings.h"
#include "exchange/shelltreeview.h"
#include "platform/zip.h"
#include "tests/support/mainwindowtest.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsView>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QPushButton>

using namespace trelon;
using namespace trelon::ws;

namespace {

// Drives the real window by keys, menu actions and tab changes, then reads the database back to
// see what was stored. The window must exist before openTab(), cell() or type() mean anything, so
// each test starts with open(), or with its own set-up where the connection or the file needs
// preparing first.
class FrmDataTest : public MainWindowTest {
protected:
    // A head database gets organisation 1000, which is its own parent, with branch 1001 beneath
    // it. A branch database gets the single organisation 77770000 with parent 0. Tests rely on
    // these ids: figure() reads organisation 1000 unless told otherwise, so on a branch database
    // the id has to be passed.
    void open(fixture::Kind kind = fixture::Head) {
        openWindow(kind,
                   kind == fixture::Head ? QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES "
                                                          "(1000, 1000, 'Университет'), (1001, 1000, 'Филиал')")
                                         : QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES "
                                                          "(77770000, 0, 'Филиал')"),
                   {}, QSize(1200, 800));
    }
    // The window as start-up opens it on the program folder's damaged file;
    // false when the file was found sound.
    bool showOnTheDamagedDatabase() {
        // Same order as start-up: connect, check, and only then create the window. When the check
        // finds the file sound the function returns before w is set, so callers must stop on false
        // instead of going on to openTab().
        dm = std::make_unique<TDM>();
        dm->connect();
        if (dm->checkIntegrity()) return false;
        w = new TfrmData();
        w->activateAndBuildTabs();
        w->show();
        QApplication::processEvents();
        return true;
    }
    // The column number is pasted into the statement because SQL cannot bind a column name; the
    // other values are bound. A NULL reads as 0, so a result of 0 does not tell an empty cell from
    // a stored zero. Rows with another ID_VO or DIC_VAL are out of its reach; the totals of
    // section 8 need a query of their own.
    double figure(int section, int row, int col, int org = 1000) {
        return stored(QStringLiteral("SELECT GR%1 FROM T_DATA WHERE ID = ?1 AND ID_VO = 0 AND ID_SECTION = ?2 AND "
                                     "ID_ROW = ?3 AND DIC_VAL = 0")
                          .arg(col),
                      {org, section, row})
            .toDouble();
    }
    // The index of a stored row and a column number (from 1) in a grid.
    QModelIndex cell(FigureTableView* v, int idRow, int col) {
        // Looks the row up by its stored number, as a row's position in the grid need not equal
        // it. Columns count from 1 here and from 0 in the model, so column 4 gives index column 3.
        // Call it afresh after a tab change or reload: a model reset makes earlier indexes
        // worthless.
        FigureGrid* g = v->figureModel()->grid();
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->storedRow(r) == idRow) return v->model()->index(r, col - 1);
        }
        // Also the result for a grid with no rows, such as one whose tab is not open.
        return {};
    }
    // Types as a user: the first key opens the editor, the rest go where the focus is.
    void type(FigureTableView* v, const QModelIndex& at, const QString& text) {
        // The focus widget is asked for again before every key, because the first accepted key
        // moves the focus from the grid to the editor. Keys go through toLatin1(), so the text
        // must stay within Latin-1: digits, signs and Latin letters work, Cyrillic would arrive as
        // a zero character.
        v->setFocus();
        v->setCurrentIndex(at);
        for (const QChar ch : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : v;
            QTest::keyClick(target, ch.toLatin1());
        }
    }
    // Gives null when the current cell has no open editor, which is how tests check that typing
    // was refused. It looks at the current cell, so after Enter has moved on it no longer finds
    // the editor of the cell just left.
    QLineEdit* editor(FigureTableView* v) { return qobject_cast<QLineEdit*>(v->indexWidget(v->currentIndex())); }

    // Collects the messages raised during the test, with text and caption. Many tests end by
    // expecting it empty, so an unexpected error report fails them even when the figures are
    // right.
    msg::Recorder messages;
};

TEST_F(FrmDataTest, EverySectionHasItsTabAtItsPageIndex) {
    open();
    // The window title and the decimal comma are checked together, as later tests type "1,5" and
    // depend on that separator.
    EXPECT_EQ(w->windowTitle(), "Форма № 1-Трелон (за 2014 год)");
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    QTabWidget* pages = w->pages();
    EXPECT_EQ(pages->objectName(), "cxPageControl1");
    ASSERT_EQ(pages->count(), 44);
    // Fixes the numbering the other tests use: the page at index i carries section i + 1, so
    // section 5 sits at index 4 and section 44 at index 43.
    for (int i = 0; i < 44; ++i) EXPECT_EQ(pages->widget(i)->property("Tag").toInt(), i + 1);
    EXPECT_EQ(pages->widget(4)->objectName(), "cxTab5");
    EXPECT_EQ(pages->widget(7)->objectName(), "TS_2_4_1");
    EXPECT_EQ(pages->widget(40)->objectName(), "TS_7_1_DOP");
    EXPECT_EQ(pages->tabText(40), "Раздел 7.1 (Доп.)");
    EXPECT_EQ(pages->widget(43)->objectName(), "TS_7_4_DOP");
    EXPECT_EQ(pages->currentIndex(), 0);

    // sectionPage() takes the section number, while widget() takes the index from 0. Section 41 is
    // the exception below: it has its grid but no name label, and it is reached there by index 40.
    for (int s : {1, 3, 5, 19, 23, 39, 40}) EXPECT_NE(w->sectionPage(s)->findChild<QLabel*>(QStringLiteral("lblName_%1").arg(s)), nullptr) << s;
    EXPECT_NE(w->sectionPage(41)->findChild<QTableView*>(QStringLiteral("DBGrid_41")), nullptr);
    EXPECT_EQ(pages->widget(40)->findChild<QLabel*>(QStringLiteral("lblName_41")), nullptr);
    // An appendix beside the grid of every section the layout gives one.
    const auto appendices =
        pf.open()->prepare(QStringLiteral("SELECT ID_SECTION FROM T_SECTION_Appendix WHERE ID_FORM = 18")).all();
    // Without a lower bound an empty result would let the loop below pass with nothing checked.
    ASSERT_GE(appendices.size(), 8u);
    for (const QVariantList& row : appendices) {
        const int s = row[0].toInt();
        QWidget* page = w->sectionPage(s);
        auto* split = page->findChild<QSplitter*>(QStringLiteral("cxSplitter_%1_Appendix").arg(s));
        ASSERT_NE(split, nullptr) << s;
        // The main grid has to be the first pane of the splitter, which leaves the appendix after
        // it.
        EXPECT_EQ(split->widget(0)->objectName(), QStringLiteral("DBGrid_%1").arg(s));
        EXPECT_NE(page->findChild<QTableView*>(QStringLiteral("DBGrid_%1_Appendix").arg(s)), nullptr);
        EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("lblName_%1_Appendix").arg(s)), nullptr);
    }
    // Footnote labels exactly where the layout has a footer.
    for (const auto& p : w->workspace().plan()) {
        // Parts of the plan without a tab of their own have no page to look up by section. For the
        // rest the comparison works both ways: a missing label fails where there is a footer, and
        // a stray label fails where there is none.
        if (!p.ownTab) continue;
        EXPECT_EQ(w->sectionPage(p.section)->findChild<QLabel*>(QStringLiteral("lblFOOTER_%1").arg(p.section)) != nullptr,
                  !p.footer.isEmpty())
            << p.section;
    }
    // The panel repeats the caption of the open tab, here the first one.
    auto* info = w->findChild<QLabel*>(QStringLiteral("PanelInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), pages->tabText(0));
    EXPECT_TRUE(info->styleSheet().contains("maroon"));
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("Panel_ReportVerification"))->isVisible());
    EXPECT_TRUE(messages.messages().empty());
}

// The checks depend on their order. Each absence has to be tested before anything shows or asks
// for that sheet, since either of these builds it and it then stays built.
TEST_F(FrmDataTest, ASheetIsBuiltWhenFirstShownAndShowsItsContentAtOnce) {
    open();
    QTabWidget* pages = w->pages();
    // Only the open sheet exists at start.
    EXPECT_NE(pages->widget(0)->findChild<QTableView*>(QStringLiteral("DBGrid_1")), nullptr);
    // Goes through pages->widget(), because sectionPage() would build the very sheet that is
    // expected to be empty.
    EXPECT_EQ(pages->widget(4)->findChild<QTableView*>(), nullptr);
    EXPECT_EQ(pages->widget(7)->findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(pages->widget(25)->findChild<QLabel*>(), nullptr);

    // Built before the page control shows it: visible without another pass of the event loop.
    pages->setCurrentIndex(4);
    // Looked up and tested for visibility before processEvents(); a sheet built only by a queued
    // call would not be there yet. The rows are checked after the event loop has run.
    auto* grid = pages->widget(4)->findChild<FigureTableView*>(QStringLiteral("DBGrid_5"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(pages->widget(4)->findChild<QLabel*>(QStringLiteral("lblName_5"))->isVisible());
    QApplication::processEvents();
    EXPECT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(w->gridView(5), grid);

    pages->setCurrentIndex(7);
    auto* sub = pages->widget(7)->findChild<QTabWidget*>(QStringLiteral("PC_2_4_1"));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isVisible());
    QApplication::processEvents();
    // Section 8 opens on its totals sub-page rather than on the first one, so index 0 is still
    // unbuilt and can be used to show that sub-pages are built late too.
    EXPECT_EQ(sub->tabText(sub->currentIndex()), "Итоговые строки");
    EXPECT_GT(pages->widget(7)->findChild<FigureTableView*>(QStringLiteral("DBGridEh46"))->model()->rowCount(), 0);
    // Its sub-pages the same way.
    EXPECT_EQ(pages->widget(7)->findChild<FigureTableView*>(QStringLiteral("DBGridEh42")), nullptr);
    sub->setCurrentIndex(0);
    auto* breakdown = pages->widget(7)->findChild<FigureTableView*>(QStringLiteral("DBGridEh42"));
    ASSERT_NE(breakdown, nullptr);
    EXPECT_TRUE(breakdown->isVisible());
    QApplication::processEvents();
    // The loaded part of the plan follows the sub-page, not just the tab. The third grid, on a
    // sub-page not yet visited, must still be missing.
    EXPECT_EQ(w->workspace().loadedPlan().subPage, 0);
    EXPECT_EQ(pages->widget(7)->findChild<FigureTableView*>(QStringLiteral("DBGridEh1")), nullptr);

    // Asking for a sheet builds it, sub-pages and all, without showing it or loading its section.
    QWidget* page = w->sectionPage(26);
    // Asking for sections 26 and 9 creates their controls, the four grids of section 9 included.
    // The open tab (index 7), the open section (8) and the loaded sub-page (0) must stay as they
    // were, or a mere lookup would switch the data under the user.
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("lblName_26")), nullptr);
    for (const char* name : {"DBGridEh22", "DBGridEh23", "DBGridEh25", "DBGridEh44"})
        EXPECT_NE(w->sectionPage(9)->findChild<FigureTableView*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(pages->currentIndex(), 7);
    EXPECT_EQ(w->workspace().openSection(), 8);
    EXPECT_EQ(w->workspace().loadedPlan().subPage, 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FrmDataTest, SwitchingTabsLeavesTheGridsOfTheOtherTabsAlone) {
    open();
    // Sections 5 and 8 are visited so that their grids exist, and 6 comes last so that both are
    // already unloaded when the counting starts.
    openTab(5);
    openTab(8);
    openTab(6);
    FigureTableView* v5 = w->gridView(5);
    auto* totals8 = w->sectionPage(8)->findChild<FigureTableView*>(QStringLiteral("DBGridEh46"));
    ASSERT_NE(totals8, nullptr);
    int resets5 = 0, resets8 = 0;
    QObject counting;  // ends the counting with the test: the window unloads later
    QObject::connect(v5->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++resets5; });
    QObject::connect(totals8->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++resets8; });
    // None of these tabs is 5 or 8, so a single reset in either counter means that a tab change
    // touches grids it has no business with. Both grids must also still be empty afterwards.
    openTab(7);
    openTab(9);
    openTab(6);
    EXPECT_EQ(resets5, 0);
    EXPECT_EQ(resets8, 0);
    EXPECT_EQ(v5->model()->rowCount(), 0);
    EXPECT_EQ(totals8->model()->rowCount(), 0);
    // Its own tab loads it, leaving it empties it again.
    openTab(5);
    // Shows that the counter is really connected; the zeros above would otherwise prove nothing.
    EXPECT_GT(resets5, 0);
    EXPECT_GT(v5->model()->rowCount(), 0);
    openTab(8);
    EXPECT_EQ(v5->model()->rowCount(), 0);
    EXPECT_GT(totals8->model()->rowCount(), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FrmDataTest, ShowingTakesTheConnectionStartUpOpenedAndALaterActivationReconnects) {
    // Set up by hand instead of through open(), because the temporary table must be made on the
    // connection after connect() and before the window takes it over.
    pf.withDatabase(fixture::Head);
    dm = std::make_unique<TDM>();
    dm->connect();
    dm->DBConn().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1000, 1000, 'Университет')"));
    // A temporary table lives as long as the connection that made it.
    dm->DBConn().exec(QStringLiteral("CREATE TEMP TABLE opened_at_start (x)"));
    // SQLite keeps temporary tables in a catalogue private to the connection, so a count of 1
    // means still the same connection and 0 means a new one.
    const QString sameConnection =
        QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE name = 'opened_at_start'");
    w = new TfrmData();
    w->activateAndBuildTabs();
    EXPECT_EQ(dm->DBConn().scalar(sameConnection).toInt(), 1);
    EXPECT_EQ(w->workspace().selectedOrganisation()->id, 1000);
    ASSERT_NE(w->gridView(1), nullptr);
    EXPECT_GT(w->gridView(1)->model()->rowCount(), 0);

    // The second activation must reconnect: the temporary table is gone, the count falls from 1 to
    // 0, and no message is raised on the way.
    EXPECT_TRUE(w->DbActivate());
    EXPECT_EQ(dm->DBConn().scalar(sameConnection).toInt(), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FrmDataTest, ToolbarFollowsTheKindOfDatabaseAndTheSelectedOrganisation) {
    open();
    const struct {
        const char* name;
        const char* caption;
    } items[] = {
        {"dxBarButtonInfo", "Реквизиты"},
        {"dxBarSubItem5", "Выходной файл"},
        {"dxBarButtonMakeXML", "Сформировать выходной файл"},
        {"dxBarButtonMakeXMLAndSend", "Сформировать копию выходного файла и отправить на сервер"},
        {"dxBarSubItem1", "Сервис"},
        {"dxBarButtonMakeForMainInst", "Сформировать данные для головной ОО"},
        {"dxBarButtonLoadDataFil", "Загрузить данные филиала"},
        {"dxBarButton_MakeBackup", "Создать резервную копию БД"},
        {"dxBarButtonLoadFromBackup", "Восстановть резервную копию БД"},
        {"dxBarSubItem2", "Печатные формы"},
        {"dxBarButtonReport", "Отчет 1-Трелон"},
        {"dxBarButtonReportDop", "Отчет 1-Трелон (доп.)"},
        {"dxBarLargeButton2", "Показатели самообследования "},
        {"dxBarSubItem3", "Контроль"},
        {"dxBarButtonControl", "Протокол контроля"},
        {"dxBarSubItem4", "Справка"},
        {"dxBarButtonHelp", "Содержание"},
        {"dxBarButtonAbout", "О Программе"},
        {"dxBarButtonCheckUpdate", "Проверить наличие новой версии ПО"},
        {"dxBarLargeButton9", "Выйти"},
    };
    for (const auto& i : items) {
        QAction* a = w->action(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(i.caption));
    }
    // The Tag values are part of what is checked, as are the visible items: with the head
    // organisation selected the export and branch loading are offered, the commands for a branch
    // are not.
    EXPECT_EQ(w->action("dxBarButtonMakeXML")->property("Tag").toInt(), 2);
    EXPECT_EQ(w->action("dxBarButton_MakeBackup")->property("Tag").toInt(), 4);
    EXPECT_TRUE(w->action("dxBarSubItem5")->isVisible());
    EXPECT_TRUE(w->action("dxBarButtonLoadDataFil")->isVisible());
    EXPECT_FALSE(w->action("dxBarButtonMakeXMLAndSend")->isVisible());
    EXPECT_FALSE(w->action("dxBarButtonMakeForMainInst")->isVisible());

    // Choosing the branch in the tree: tabs 1.1, 1.2, 1.4 disabled, the item shown.
    auto* chooser = w->findChild<OrgChooser*>(QStringLiteral("List_Inst"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->text(), "Университет");
    openTab(5);
    chooser->dropDown();
    QTreeView* tree = chooser->tree();
    // The first child of the first root, which is organisation 1001 under 1000.
    const QModelIndex branch = tree->model()->index(0, 0, tree->model()->index(0, 0));
    ASSERT_TRUE(branch.isValid());
    // Moving the tree's cursor does not choose by itself; closeUp(true) takes the choice over, and
    // closeUp(false) further down drops it.
    tree->setCurrentIndex(branch);
    chooser->closeUp(true);
    QApplication::processEvents();
    EXPECT_EQ(chooser->text(), "Университет.Филиал");
    EXPECT_EQ(w->workspace().selectedOrganisation()->id, 1001);
    EXPECT_TRUE(w->action("dxBarButtonMakeForMainInst")->isVisible());
    for (int i : {0, 1, 3}) EXPECT_FALSE(w->pages()->isTabEnabled(i));
    EXPECT_TRUE(w->pages()->isTabEnabled(4));
    // open() adds the branch as an institution and no figures for it, so rows of section 5 under
    // 1001 are taken as the sign that the open section was loaded again for the new organisation.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID = 1001 AND ID_SECTION = 5")).toInt() > 0, true)
        << "the open section was reloaded for the branch";

    // Closing the drop-down without a choice keeps the branch and reloads,
    // and the cursor stays on its cell.
    FigureTableView* v5 = w->gridView(5);
    // The expected cell is worked out again after the reload, by stored row 3 and column 4,
    // because an index kept from before would not survive a reset.
    v5->setCurrentIndex(cell(v5, 3, 4));
    chooser->dropDown();
    chooser->closeUp(false);
    QApplication::processEvents();
    EXPECT_EQ(w->workspace().selectedOrganisation()->id, 1001);
    EXPECT_EQ(v5->currentIndex(), cell(v5, 3, 4));
}

// The list holds names cut at 50 characters; the drop-down and the tool tip
// show them whole.
TEST_F(FrmDataTest, TheChooserShowsWholeNamesInItsTreeAndToolTip) {
    const QString head = QStringLiteral("Федеральное государственное бюджетное образовательное учреждение высшего "
                                        "образования «Северный университет»");
    const QString branch = QStringLiteral("Филиал федерального государственного бюджетного образовательного "
                                          "учреждения в городе Заречном");
    // The names are bound as parameters and stored at full length, well over 50 characters each,
    // so that the cut and the whole form differ.
    openWindow(fixture::Head,
               QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1000, 1000, ?1), (1001, 1000, ?2)"),
               {head, branch}, QSize(1200, 800));
    auto* chooser = w->findChild<OrgChooser*>(QStringLiteral("List_Inst"));
    EXPECT_EQ(chooser->text(), head.left(50));
    EXPECT_EQ(chooser->toolTip(), head);
    chooser->dropDown();
    QTreeView* tree = chooser->tree();
    const QModelIndex root = tree->model()->index(0, 0);
    const QModelIndex child = tree->model()->index(0, 0, root);
    EXPECT_EQ(root.data().toString(), head);
    EXPECT_EQ(child.data().toString(), branch);
    EXPECT_EQ(child.data(Qt::ToolTipRole).toString(), branch);
    tree->setCurrentIndex(child);
    chooser->closeUp(true);
    QApplication::processEvents();
    // Each name is cut on its own before they are joined, giving 50 + 1 + 50 = 101 characters.
    // Cutting the joined text would lose the branch altogether.
    EXPECT_EQ(chooser->text(), head.left(50) + "." + branch.left(50));
    EXPECT_EQ(chooser->toolTip(), head + "." + branch);
    // The workspace keeps the short name, so the whole one in the tree and tool tip cannot be
    // taken from there.
    EXPECT_EQ(w->workspace().selectedOrganisation()->name, branch.left(50));
}

// Every item of the bar shows a picture; "Печатные формы" a printer (the
// theme's, else the one of Qt's print preview).
TEST_F(FrmDataTest, ThePrintoutsMenuShowsAPrinterLikeItsNeighboursShowTheirs) {
    open();
    for (const char* name : {"dxBarButtonInfo", "dxBarSubItem5", "dxBarSubItem1", "dxBarSubItem2", "dxBarSubItem3",
                             "dxBarSubItem4", "dxBarLargeButton9"}) {
        EXPECT_FALSE(w->action(QString::fromLatin1(name))->icon().isNull()) << name;
    }
    // Has to be built with the same theme name and fallback as the menu's icon, since which of the
    // two is used depends on the machine.
    const QIcon printer = QIcon::fromTheme(
        QStringLiteral("document-print"), QIcon(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/printer-32.png")));
    // Two null icons would give equal empty images and let the comparison below pass. Pictures are
    // compared because QIcon has no equality operator.
    ASSERT_FALSE(printer.isNull());
    EXPECT_EQ(w->action(QStringLiteral("dxBarSubItem2"))->icon().pixmap(32).toImage(), printer.pixmap(32).toImage());
}

TEST_F(FrmDataTest, ABranchDatabaseShowsItsOwnMenu) {
    open(fixture::Branch);
    EXPECT_FALSE(w->action("dxBarSubItem5")->isVisible());
    EXPECT_FALSE(w->action("dxBarButtonLoadDataFil")->isVisible());
    EXPECT_TRUE(w->action("dxBarButtonMakeForMainInst")->isVisible());
    EXPECT_FALSE(w->pages()->isTabEnabled(0));
    QApplication::processEvents();
    // With the first tabs disabled for a branch the window opens on section 3, index 2. The window
    // and the workspace must agree on it, or the tab shown and the data loaded would differ.
    EXPECT_EQ(w->openSection(), 3) << "the first enabled tab is shown and loaded";
    EXPECT_EQ(w->workspace().openSection(), 3);
}

TEST_F(FrmDataTest, ATypedValueIsStoredUnderItsSectionWhenTheTabChanges) {
    open();
    openTab(5);
    FigureTableView* v = w->gridView(5);
    ASSERT_NE(v, nullptr);
    QAbstractItemModelTester tester(v->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ReadOnlyCells& locks = w->workspace().readOnlyCells();
    // A free figure cell of row 2.
    int col = 0;
    // Takes the first column from 3 to 8 that is neither locked nor without a field; once col is
    // set the loop ends. The locks count columns from 1, fieldOf() from 0, hence c - 1.
    for (int c = 3; c <= 8 && !col; ++c) {
        if (!isLockedCell(locks, 2, c, QStringLiteral("GR%1").arg(c)) && v->figureModel()->grid()->fieldOf(c - 1) >= 0) col = c;
    }
    ASSERT_GT(col, 0);
    type(v, cell(v, 2, col), QStringLiteral("42"));
    ASSERT_NE(editor(v), nullptr);
    EXPECT_EQ(editor(v)->text(), "42");
    // The editor is still open here, so changing the tab has to commit the text and post the
    // record before the next section is loaded.
    openTab(6);
    EXPECT_EQ(figure(5, 2, col), 42);
    // The same row and column of section 6 must stay 0; a post made after the switch would land
    // there.
    EXPECT_EQ(figure(6, 2, col), 0);
    openTab(5);
    EXPECT_EQ(v->model()->data(cell(v, 2, col)).toString(), "42");

    // Refused keys: a sign and a letter never reach the cell.
    type(v, cell(v, 2, col), QStringLiteral("-a7"));
    ASSERT_NE(editor(v), nullptr);
    EXPECT_EQ(editor(v)->text(), "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // col counts from 1 and column() from 0, so equality means one cell further: from column 3,
    // index 2, Enter goes to index 3.
    EXPECT_EQ(v->currentIndex().column(), col) << "Enter goes on to the next cell";
    // Posts the pending edit; figure() reads the database, not the grid.
    w->CheckBrowse();
    EXPECT_EQ(figure(5, 2, col), 7);
}

TEST_F(FrmDataTest, KeyFiltersOfTheYesNoAndWholeNumberRows) {
    open();
    openTab(3);
    FigureTableView* v = w->gridView(3);
    const QModelIndex yesNo = cell(v, 1, 3);
    ASSERT_TRUE(yesNo.flags() & Qt::ItemIsEditable);
    type(v, yesNo, QStringLiteral("2"));
    ASSERT_NE(editor(v), nullptr);
    EXPECT_EQ(editor(v)->text(), "0") << "2 has no effect";
    type(v, yesNo, QStringLiteral("1"));
    EXPECT_EQ(editor(v)->text(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // Read before any CheckBrowse(), so the yes/no row must have written its value itself.
    EXPECT_EQ(figure(3, 1, 3), 1) << "stored at once, without a post";

    openTab(23);
    v = w->gridView(23);
    type(v, cell(v, 25, 3), QStringLiteral("1,5"));
    EXPECT_EQ(editor(v)->text(), "1,5") << "row 25 takes decimals";
    // Closes the editor first; otherwise the next keys could still go to the editor of row 25.
    v->commitActiveEditor();
    type(v, cell(v, 24, 3), QStringLiteral("1,5"));
    // The comma is dropped and the digits around it remain, so "1,5" becomes 15.
    EXPECT_EQ(editor(v)->text(), "15") << "row 24 takes no separator";
    w->CheckBrowse();
    EXPECT_EQ(figure(23, 24, 3), 15);
    EXPECT_EQ(figure(23, 25, 3), 1.5) << "rounded to the column's format \"0.#\"";
}

TEST_F(FrmDataTest, LeavingTheGridPostsItsEdit) {
    open();
    openTab(5);
    FigureTableView* v = w->gridView(5);
    type(v, cell(v, 3, 4), QStringLiteral("21"));
    ASSERT_NE(editor(v), nullptr);
    // Nothing here commits the editor or calls CheckBrowse(): the loss of focus alone has to store
    // the value. The event loop runs twice so that work queued during the first pass is done too.
    w->findChild<OrgChooser*>(QStringLiteral("List_Inst"))->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(figure(5, 3, 4), 21);
}

TEST_F(FrmDataTest, ALockedCellRefusesTypingAndPaste) {
    open();
    openTab(5);
    FigureTableView* v = w->gridView(5);
    const ReadOnlyCells& locks = w->workspace().readOnlyCells();
    const LockEntry* lock = nullptr;
    for (const auto& e : locks) {
        // Takes a lock on a figure column (GR...), because figure() can read no other kind. The
        // lock's column counts from 1, the grid's from 0.
        if (v->figureModel()->grid()->fieldOf(e.col - 1) >= 0 &&
            v->figureModel()->grid()->def().columns[size_t(e.col - 1)].field.startsWith("GR")) {
            lock = &e;
            break;
        }
    }
    ASSERT_NE(lock, nullptr) << "section 2.1 has locked cells";
    const QModelIndex at = cell(v, lock->row, lock->col);
    ASSERT_TRUE(at.isValid());
    // Kept for the last check: after typing, pasting and a direct setData() have all been tried
    // and the grid posted, the database must hold this same value.
    const double before = figure(5, lock->row, lock->col);
    EXPECT_FALSE(at.flags() & Qt::ItemIsEditable);
    type(v, at, QStringLiteral("9"));
    EXPECT_EQ(editor(v), nullptr);
    QApplication::clipboard()->setText(QStringLiteral("9"));
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor(v), nullptr);
    EXPECT_FALSE(v->model()->setData(at, QStringLiteral("9"))) << "the model refuses it too";
    EXPECT_EQ(CellLook(at.data(FigureTableModel::LookRole).toInt()), CellLook::GreyX);
    w->CheckBrowse();
    EXPECT_EQ(figure(5, lock->row, lock->col), before);

    // A paste into an open editor of a free cell is filtered like typing.
    const QModelIndex free = v->model()->index(at.row(), 2 + (at.column() == 2 ? 1 : 0));
    if (free.flags() & Qt::ItemIsEditable) {
        type(v, free, QStringLiteral("1"));
        ASSERT_NE(editor(v), nullptr);
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        editor(v)->selectAll();
        editor(v)->paste();
        // All the text was selected, so an unfiltered paste would leave "abc", and one that merely
        // deleted would leave nothing. The refusal must keep the old "1".
        EXPECT_EQ(editor(v)->text(), "1");
    }
}

TEST_F(FrmDataTest, ClosingWithAnOpenEditorStoresTheEdit) {
    open();
    FigureTableView* v = w->gridView(1);
    ASSERT_NE(v, nullptr);
    const QModelIndex at = cell(v, 1, 3);
    ASSERT_TRUE(at.flags() & Qt::ItemIsEditable);
    type(v, at, QStringLiteral("12"));
    ASSERT_NE(editor(v), nullptr);
    // close() must accept, with the edit committed and posted before the connection goes. figure()
    // still works afterwards, so it does not depend on the window's connection.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(dm->isConnected()) << "the connection is closed with the window";
    EXPECT_EQ(figure(1, 1, 3), 12);
    // The window is deleted here and the pointer cleared, so that nothing later deletes it a
    // second time.
    delete w;
    w = nullptr;
}

TEST_F(FrmDataTest, WrongTextIsReportedAfterTheEditAndTheOldValueKept) {
    open();
    FigureTableView* v = w->gridView(1);
    const QModelIndex at = cell(v, 1, 3);
    // Eleven digits pass the key filter, since each is a valid key; the size of the number is
    // judged when the edit ends.
    type(v, at, QStringLiteral("12345678901"));
    ASSERT_NE(editor(v), nullptr);
    EXPECT_EQ(editor(v)->text(), "12345678901") << "typed in full, refused by the entry rule";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    // Exactly one message: the refusal must not be repeated when the focus moves. The cell goes
    // back to "0".
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Значение превышает предельно допустимое.");
    EXPECT_EQ(messages.messages()[0].caption, "Ошибка");
    EXPECT_EQ(at.data().toString(), "0");
}

TEST_F(FrmDataTest, TheDetailsWindowReconnectsAndTheOpenSectionComesBack) {
    open();
    openTab(5);
    FigureTableView* v = w->gridView(5);
    type(v, cell(v, 1, 3), QStringLiteral("8"));
    w->action(QStringLiteral("dxBarButtonInfo"))->trigger();
    EXPECT_EQ(figure(5, 1, 3), 8) << "posted before the window opened";
    QWidget* details = nullptr;
    // The action returns with the window still open, so it is looked for among the top-level
    // widgets and recognised by its class name.
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t != w && t->isVisible() && t->inherits("trelon::dlg::TfrmInfo")) details = t;
    }
    ASSERT_NE(details, nullptr);
    details->close();
    QApplication::processEvents();
    EXPECT_TRUE(dm->isConnected());
    // The view pointer from before is used on purpose: the reconnection must fill the same grid
    // again, not replace it.
    ASSERT_GT(v->model()->rowCount(), 0) << "the section is loaded again";
    EXPECT_EQ(v->model()->data(cell(v, 1, 3)).toString(), "8");
}

TEST_F(FrmDataTest, ADesignedGridShowsItsSectionAndIsPostedLikeTheBuiltOnes) {
    open();
    GridDef def;
    def.objectName = QStringLiteral("DBGridEh46");
    def.section = 8;
    def.frozenColumns = 2;
    // Two caption columns, both frozen, and one figure column bound to GR5. Column index 2 in the
    // checks below is therefore GR5.
    def.columns = {{1, true, QStringLiteral("Наименование показателей|1"), 200, QStringLiteral("ID_ROW_NAME"),
                    Align::Default, {}, {}},
                   {2, true, QStringLiteral("№ строки|2"), 40, QStringLiteral("ID_ROW_NUM_Display"), Align::Center, {},
                    {}},
                   {3, false, QStringLiteral("Принято|5"), 60, QStringLiteral("GR5"), Align::Default, "0", "0"}};
    FigureGrid grid(def, false);
    FigureTableModel model(&grid);
    FigureTableView view;
    view.setFigureModel(&model);
    // The dataset is handed over as a function, which lets the window ask for it when it is
    // needed. Until section 8 is opened the grid has no rows.
    w->addDesignedGrid(&view, 8, [this] { return w->workspace().dataset(Dataset::Data); });
    EXPECT_EQ(model.rowCount(), 0);
    openTab(8);
    ASSERT_EQ(model.rowCount(), 4) << "the fixed rows 01 to 04 of the totals page";
    EXPECT_EQ(model.index(1, 1).data().toString(), "02");
    // Index row 1 is the line "02", stored as ID_ROW 2. The value goes straight into the model,
    // past the key filter, which is why a negative number can be set.
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("-4")));
    openTab(5);
    // Asks for ID_VO = 1, which figure() does not cover. No explicit post comes before it: leaving
    // the tab must do that, and then empty the grid.
    EXPECT_EQ(stored(QStringLiteral("SELECT GR5 FROM T_DATA WHERE ID = 1000 AND ID_VO = 1 AND ID_SECTION = 8 AND "
                                    "ID_ROW = 2 AND DIC_VAL = 0"))
                  .toDouble(),
              -4);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(FrmDataTest, TheControlCommandPostsFirstAndShowsItsProtocolInThePanel) {
    open();
    openTab(5);
    FigureTableView* v = w->gridView(5);
    type(v, cell(v, 2, 4), QStringLiteral("3"));
    w->action(QStringLiteral("dxBarButtonControl"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(figure(5, 2, 4), 3) << "posted before the rules read the database";
    // The result of the rules may be a protocol in the panel or a plain message; either will do,
    // so long as no message is captioned as an error.
    EXPECT_TRUE(w->protocolPanel()->isVisible() || !messages.messages().empty());
    for (const auto& m : messages.messages()) EXPECT_NE(m.caption, "Ошибка") << m.text.toStdString();
}

TEST_F(FrmDataTest, TheWheelScrollsTheProtocolOnlyWhileItIsShown) {
    open();
    report::PreparedReport r;
    r.sheetMm = QSizeF(210, 297);
    // Three blank A4 pages, enough to give the preview something to scroll.
    r.pages = {report::Page{}, report::Page{}, report::Page{}};
    w->protocolPreview()->setReport(r);
    QApplication::processEvents();
    QScrollBar* bar = w->protocolPreview()->graphicsView()->verticalScrollBar();
    FigureTableView* grid = w->gridView(1);
    auto wheel = [&] {
        const QPointF at(10, 10);
        // One notch of an ordinary wheel, 120 units towards the user. It is sent to the grid and
        // not to the preview, so any movement of the protocol comes from the window passing it on.
        QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
    };
    bar->setValue(0);
    wheel();
    EXPECT_EQ(bar->value(), 0) << "hidden protocol: no effect";
    w->protocolPanel()->show();
    QApplication::processEvents();
    // With no range to scroll the expected value would be 0, and the check could not tell a
    // working wheel from a dead one.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    wheel();
    // An unhandled wheel event travels up through the parent widgets, so it could be counted more
    // than once and move the bar by 240 where there is room.
    EXPECT_EQ(bar->value(), std::min(120, bar->maximum())) << "once per turn, by the wheel's delta";
}

// Not a check: writes a picture of every tab for a person to look at.
// QT_QPA_PLATFORM=xcb xvfb-run -a test_workspace_ui --gtest_also_run_disabled_tests --gtest_filter='*Screens*'
TEST_F(FrmDataTest, DISABLED_Screens) {
    open();
    // The target folder can be set through the environment variable. Section numbers are padded to
    // two digits, so section 5 becomes tab_05.png and the files sort in tab order.
    const QString out = qEnvironmentVariable("TRELON_SCREENS", QStringLiteral("/tmp/trelon_screens"));
    QDir().mkpath(out);
    w->resize(1400, 900);
    for (int s = 1; s <= 44; ++s) {
        openTab(s);
        QTest::qWait(20);
        w->grab().save(QStringLiteral("%1/tab_%2.png").arg(out).arg(s, 2, 10, QLatin1Char('0')));
    }
    openTab(5);
    auto* chooser = w->findChild<OrgChooser*>(QStringLiteral("List_Inst"));
    chooser->dropDown();
    QTest::qWait(50);
    // The drop-down is a window of its own and would be missing from a picture of the main window.
    chooser->tree()->window()->grab().save(out + QStringLiteral("/chooser.png"));
    chooser->closeUp(false);
    FigureTableView* v = w->gridView(26);
    openTab(26);
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    v->setCurrentIndex(v->model()->index(3, 12));
    QTest::qWait(50);
    w->grab().save(out + QStringLiteral("/scrolled_26.png"));
}

}  // namespace

// The toolbar commands of the output files go through the gates and the
// folder chooser of the real window.
TEST_F(FrmDataTest, FileCommandsGoThroughTheGatesAndTheChooser) {
    open();
    msg::Recorder rec;
    bool chooserShown = false;
    // Presses OK in the chooser when it shows; closes it after a while should a test step not expect it.
    auto answerChooser = [&chooserShown] {
        // Must be armed before the command is triggered: the check on chooserShown follows
        // directly after trigger(), so the chooser has to be answered from the event loop while
        // the command is still running.
        QTimer::singleShot(0, [&chooserShown] {
            QTRY_VERIFY_WITH_TIMEOUT(exchange::frmShellTView && exchange::frmShellTView->isVisible(), 3000);
            chooserShown = true;
            QTest::mouseClick(exchange::frmShellTView->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
    };

    // The head organisation has no figures: the gate refuses, no chooser.
    w->action(QStringLiteral("dxBarButtonMakeXML"))->trigger();
    // Still null shows that the chooser was not even created; the missing output folder shows that
    // nothing was written before the refusal.
    EXPECT_EQ(exchange::frmShellTView, nullptr);
    ASSERT_FALSE(rec.messages().empty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Outputdata"))));

    // A branch with one figure that breaks no rule passes its gate and gets its file.
    rec.clear();
    // Written behind the window's back, so the branch is selected afterwards and loaded with the
    // figure already in place.
    dm->DBConn().exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                                     "VALUES (1001, 18, 0, 1, 1, 0, 1)"));
    w->workspace().selectOrganisation(1001);
    answerChooser();
    w->action(QStringLiteral("dxBarButtonMakeForMainInst"))->trigger();
    EXPECT_TRUE(chooserShown);
    const QString archive = path(QStringLiteral("SubmitData/db1trlf.zip"));
    ASSERT_TRUE(QFileInfo::exists(archive));
    // This archive is read with the password from the settings; the backup further down opens with
    // the default options.
    zip::ReadOptions o;
    o.password = settings::archivePassword();
    EXPECT_FALSE(zip::Reader(archive).read(QStringLiteral("db1trlf.xml"), o).isEmpty());
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_TRUE(rec.messages()[0].text.contains(QStringLiteral("db1trlf.zip"))) << rec.messages()[0].text.toStdString();

    // The backup closes the connection, writes the archive and reconnects.
    rec.clear();
    // The helper only ever sets the flag, so it is cleared before the second use, or the first
    // success would count again.
    chooserShown = false;
    answerChooser();
    w->action(QStringLiteral("dxBarButton_MakeBackup"))->trigger();
    EXPECT_TRUE(chooserShown);
    const QString backup = path(QStringLiteral("Copy/db1trl.zip"));
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_GT(zip::Reader(backup).read(QStringLiteral("db1trl.mdb"), {}).size(), 0);
    EXPECT_TRUE(DM->isConnected());
    // Read through the workspace's connection, which shows both that it was opened again and that
    // the figure entered earlier is still there.
    EXPECT_EQ(w->workspace().connection().scalar(QStringLiteral("SELECT GR3 FROM T_DATA WHERE ID = 1001 AND ID_SECTION = 1 AND ID_ROW = 1")).toInt(), 1);
}

// The designed tabs, built when first shown, read nothing of a damaged file:
// here its column layout is gone too, so any read of it would fail.
TEST_F(FrmDataTest, DesignedTabsOnADamagedDatabaseReadNothingOfIt) {
    fixture::makeDamagedDatabase(pf.path(), 1000, QStringLiteral("DROP TABLE T_FORM_COL;"));
    // Stops the test on false, because no window has been created in that case.
    ASSERT_TRUE(showOnTheDamagedDatabase()) << "the damage was not found";
    for (int section : {2, 8, 9, 44}) {
        SCOPED_TRACE(section);
        EXPECT_NO_THROW(openTab(section));
    }
    // Turns each recorded message into a failure carrying its text, so an error that was caught
    // and reported counts like one that was thrown.
    for (const auto& m : messages.messages()) ADD_FAILURE() << m.text.toStdString();
}

// A damaged file opens the window for the restore alone: the other commands
// say why they do not run and change nothing.
TEST_F(FrmDataTest, ADamagedDatabaseLeavesOnlyTheHarmlessCommands) {
    fixture::makeDamagedDatabase(pf.path(), 1000);
    const auto bytes = [this] { return pf.bytes(paths::names::Database); };
    // Taken before the window opens, so a write during opening would show up in the final
    // comparison as well.
    const QByteArray before = bytes();
    ASSERT_TRUE(showOnTheDamagedDatabase()) << "the damage was not found";
    EXPECT_TRUE(messages.messages().empty());
    for (const char* command : {"dxBarButtonInfo", "dxBarButtonControl", "dxBarButtonReport", "dxBarButton_MakeBackup"}) {
        SCOPED_TRACE(command);
        // Cleared for each command, so the count of one holds per command: it must explain itself,
        // and do so once.
        messages.clear();
        w->action(QString::fromLatin1(command))->trigger();
        QApplication::processEvents();
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("База данных повреждена")));
        // No other window may be open, which rules out a command that gives the warning and then
        // carries on.
        for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(t != w && t->isVisible()) << t->objectName().toStdString();
    }
    openTab(5);
    // Compared inside EXPECT_TRUE so that a failure does not print the whole file.
    EXPECT_TRUE(bytes() == before) << "the damaged file was written";
}
