// The picker windows on the shipped database: filter, sort, choose several
// entries, and the rows that reach T_DATA.
#include "workspace/core/controller.h"
#include "app/dm.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "workspace/pickers/ui/pickerdialog.h"
#include "tests/pickers/pickerfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace trelon;
using namespace trelon::pickers;

namespace {

// open() fills key, def, target and dlg in that order, and the tests then drive the window through
// the helpers below with real mouse events. dlg is declared after target, so it is destroyed
// first, while the record set it was given still exists.
class PickerDialogTest : public PickerFixture {
protected:
    // Opens the picker of (section, sub-page) for organisation 1000 and form of study `vo`.
    PickerDialog* open(int section, int subPage, int vo) {
        key = {1000, 18, vo};
        def = *pickerDef(section, subPage);
        // key and def must both be set by now: the record set is built for this organisation, form
        // of study and section, and for the fixed row the picker's definition names. open(11, 2,
        // 3), for example, leads to rows stored as 1000, 18, 3, 11, 3.
        target = breakdown(key, section, def.fixedRow);
        dlg = std::make_unique<PickerDialog>(*conn, def, key, *target);
        // The tester is a child of the dialog and goes away with it. In Warning mode a broken
        // model rule is logged as a warning and does not fail the test by itself.
        new QAbstractItemModelTester(dlg->grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     dlg.get());
        dlg->show();
        // The click helpers compute positions from the grid's geometry, so the window has to be on
        // screen before a test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg.get();
    }
    // Reads the grid's model and not the database, so the result has the filter and the sort order
    // of the moment.
    QStringList column(int c) const {
        QStringList out;
        auto* m = dlg->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
        return out;
    }
    // Gives the first row whose text equals the code exactly, or -1 when the current filter hides
    // it, so callers pass codes they know to be listed. The row is valid until the next sort or
    // filter.
    int rowOf(const QString& kod, int kodColumn) const {
        return int(column(kodColumn).indexOf(kod));
    }
    void clickTitle(int c) {
        QHeaderView* h = dlg->grid()->horizontalHeader();
        // The point lies 10 pixels inside the section's left edge, so the press lands on the title
        // itself and not on the border used for resizing.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 10, 10));
    }
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
        QTableView* g = dlg->grid();
        // A plain click replaces the selection; with ControlModifier the row is added to it, which
        // is how a test selects several.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(row, 1)).center());
    }
    QPushButton* button(const char* name) const { return dlg->findChild<QPushButton*>(QString::fromLatin1(name)); }

    FigureKey key;
    PickerDef def;
    std::unique_ptr<db::RecordSet> target;
    std::unique_ptr<PickerDialog> dlg;
    msg::Recorder messages;
};

TEST_F(PickerDialogTest, SpecPickerFiltersSortsAndAppendsSeveralEntriesRefusingTheOneHeld) {
    // 2.4.4 "Магистратура" for the evening form: ОКСО entry 301 is there already.
    conn->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR5) VALUES "
                              "(1000, 18, 3, 11, 3, 301, 4)"));
    // The held row is inserted before this call because open() builds the target record set; entry
    // 301 has to be in the breakdown before anything is picked.
    open(11, 2, 3);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("TfrmClassifier_spec"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Справочник по направлениям подготовки"));
    EXPECT_TRUE(dlg->isModal());
    ASSERT_TRUE(dlg->findChild<QPlainTextEdit*>(QStringLiteral("cxMemo1")));
    EXPECT_TRUE(dlg->findChild<QPlainTextEdit*>(QStringLiteral("cxMemo1"))->isReadOnly());
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Для поиска записи в таблице нажмите [Ctrl]+[F] "));
    auto* group = dlg->findChild<QGroupBox*>(QStringLiteral("RadioGroup_3"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), QStringLiteral("Выбор классификатора"));
    const auto radios = group->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    EXPECT_TRUE(radios[0]->isChecked());
    // The radio's place matches the number in its caption: index 0 is the unfiltered choice, and
    // index 2 is "2 - ОКСО".
    EXPECT_EQ(radios[2]->text(), QStringLiteral("2 - ОКСО"));
    auto* m = dlg->grid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Классификатор"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Код"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Наименование направления подготовки по перечню направлений подготовки (специальностей)"));
    EXPECT_EQ(m->rowCount(), 7);

    // "3 - по приказу 1061", then the code title twice: descending, then ascending.
    radios[3]->click();
    // Comparing with a list of five equal strings checks two things at once: the filter left 5 of
    // the 7 rows, and all of them are of the chosen kind.
    EXPECT_EQ(column(0), QStringList(5, QStringLiteral("Перечень по приказу 1061")));
    clickTitle(1);
    EXPECT_EQ(column(1), (QStringList{"40.04.01", "38.04.01", "04.04.01", "03.04.02", "01.04.01"}));
    EXPECT_EQ(dlg->picker().markers().marker(1), SortMarkers::Down);
    clickTitle(1);
    EXPECT_EQ(column(1), (QStringList{"01.04.01", "03.04.02", "04.04.01", "38.04.01", "40.04.01"}));
    EXPECT_EQ(dlg->picker().markers().marker(1), SortMarkers::Up);
    // The title of column 2 was not clicked, and its marker still reads Up: sorting by the code
    // did not disturb it.
    EXPECT_EQ(dlg->picker().markers().marker(2), SortMarkers::Up);

    // Back to all kinds, the order holds; choose 38.04.01, the held 010100 and 080100.
    radios[0]->click();
    EXPECT_EQ(column(1).first(), QStringLiteral("01.04.01"));
    // The plain click starts a new selection and the two Ctrl clicks extend it. Rows are looked up
    // by code just before each click, since their numbers depend on the sort and the filter.
    clickRow(rowOf(QStringLiteral("38.04.01"), 1));
    clickRow(rowOf(QStringLiteral("010100"), 1), Qt::ControlModifier);
    clickRow(rowOf(QStringLiteral("080100"), 1), Qt::ControlModifier);
    EXPECT_EQ(dlg->grid()->selectionModel()->selectedRows().size(), 3);
    // The spy must exist before the button is pressed. The signal counts additions, not rows:
    // three entries are selected, two are stored, and it fires once.
    QSignalSpy appended(dlg.get(), &PickerDialog::rowsAppended);
    button("btnAddRec")->click();

    EXPECT_EQ(appended.size(), 1);
    ASSERT_EQ(messages.messages().size(), 1u);
    const msg::Message& said = messages.messages()[0];
    EXPECT_EQ(said.caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(said.icon, msg::Icon::Warning);
    // One refused entry does not stop the rest. The message names it by code and name, on a line
    // of its own after the explanation.
    EXPECT_EQ(said.text,
              QStringLiteral("Эта запись уже есть в таблице и повторно не добавлена:\r\n010100 Математика"));
    // 38.04.01 and 080100 appended; the held row keeps its figures.
    std::vector<std::vector<qint64>> want = {{1000, 18, 3, 11, 3, 301}, {1000, 18, 3, 11, 3, 302}, {1000, 18, 3, 11, 3, 306}};
    // Sorting makes the comparison independent of the order of insertion. The first five numbers
    // are equal in every row, so the entry ids 301, 302 and 306 decide the order.
    auto stored = storedRows();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, want);
    // The 4 inserted at the start is still there, so the held row was left alone and not deleted
    // and added again.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT GR5 FROM T_DATA WHERE DIC_VAL = 301")).toInt(), 4);
    // The caller's record set follows the database without being reopened by the test: one held
    // row plus two new ones.
    EXPECT_EQ(target->rowCount(), 3);
    EXPECT_TRUE(dlg->isVisible());  // stays open for more
}

TEST_F(PickerDialogTest, ClassifierPickerAddsTheDoubleClickedState) {
    open(12, 3, 5);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("TfrmClassifier"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Справочник по государствам"));
    EXPECT_FALSE(dlg->findChild<QGroupBox*>(QStringLiteral("RadioGroup_3")));
    EXPECT_FALSE(dlg->findChild<QPlainTextEdit*>(QStringLiteral("cxMemo1")));
    EXPECT_EQ(dlg->grid()->model()->columnCount(), 2);
    clickTitle(1);  // names descending
    // The name on top is remembered before the double click, to be compared below with what the
    // dictionary holds for the stored id.
    const QString last = column(1).first();
    const int row = 0;
    QTableView* g = dlg->grid();
    const QPoint at = g->visualRect(g->model()->index(row, 0)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    // The id comes from the picker's own list by grid row. Looking its name up in T_DIC_OKSM and
    // comparing it with the text shown proves that the list and the grid were sorted together.
    const qint64 id = dlg->picker().list().at(row).idDic;
    EXPECT_EQ(storedRows(), (std::vector<std::vector<qint64>>{{1000, 18, 5, 12, 6, id}}));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT NAME FROM T_DIC_OKSM WHERE ID_DIC = ?1"), {id}).toString(), last);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PickerDialogTest, NaukaPickerFiltersByListAndAddsTheCurrentRow) {
    open(15, 0, 0);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("TfrmClassifier_nauka"));
    const auto radios = dlg->findChild<QGroupBox*>(QStringLiteral("RadioGroup_3"))->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[1]->text(), QStringLiteral("1 - Номенклатура по приказу № 59"));
    // The two kinds of list read whole without the filter: they differ only at their ends.
    QTableView* g = dlg->grid();
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Классификатор"));
    QStringList kinds = column(0);
    kinds.removeDuplicates();
    ASSERT_EQ(kinds.size(), 2);
    for (const QString& kind : kinds) {
        // The widest kind must fit its column with 8 pixels to spare, as a shortened text would
        // hide the ending that tells the two apart. The tooltip repeats the text in full.
        EXPECT_LE(g->fontMetrics().horizontalAdvance(kind) + 8, g->columnWidth(0)) << kind.toStdString();
        EXPECT_EQ(g->model()->index(int(column(0).indexOf(kind)), 0).data(Qt::ToolTipRole).toString(), kind);
    }
    radios[1]->click();
    EXPECT_EQ(dlg->grid()->model()->rowCount(), 4);
    // Ctrl+F, part of a code, "Найти далее": that row becomes the current one.
    QTimer::singleShot(0, [] {
        // Runs inside the search window's own event loop, so it has to be queued before Ctrl+F is
        // sent: the key click does not return until the window closes. A failed ASSERT here leaves
        // just the lambda, not the test.
        auto* search = QApplication::activeModalWidget();
        ASSERT_TRUE(search);
        EXPECT_EQ(search->objectName(), QStringLiteral("SearchDialog"));
        QTest::keyClicks(search->findChild<QLineEdit*>(QStringLiteral("SearchText")), QStringLiteral("08.00"));
        search->findChild<QPushButton*>(QStringLiteral("SearchNext"))->click();
        search->close();
    });
    QTest::keyClick(dlg->grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dlg->grid()->selectionModel()->selectedRows().size(), 1);
    // No row was clicked by the test, so what gets stored is the row the search selected.
    button("btnAddRec")->click();
    EXPECT_EQ(storedRows(), (std::vector<std::vector<qint64>>{{1000, 18, 0, 15, 2, 9080001}}));
    EXPECT_FALSE(dlg->findNext(QStringLiteral("нет такого")));
}

TEST_F(PickerDialogTest, AddOnAnEmptyListClosesTheWindow) {
    // The dictionary is emptied before the window opens, so that the picker loads a list with no
    // rows.
    conn->exec(QStringLiteral("DELETE FROM T_DIC_UGS"));
    open(37, 0, 0);
    EXPECT_EQ(dlg->grid()->model()->rowCount(), 0);
    button("btnAddRec")->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(storedRows().empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PickerDialogTest, AFailingQueryShowsTheStandardErrorAndKeepsTheWindow) {
    conn->exec(QStringLiteral("DELETE FROM T_SAVED_QUERY WHERE NAME = 'Q_DIC_NAUKA_1'"));
    open(16, 0, 0);
    // The message is already recorded when open() returns, so the failure is told while the window
    // is being built or shown, before the user does anything.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("Q_DIC_NAUKA_1")))
        << messages.messages()[0].text.toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->grid()->model()->rowCount(), 0);
    button("btnClose")->click();
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(PickerDialogTest, ShowPickerOpensTheSubPagesWindowModallyAndReportsEachAddition) {
    // open() is not used here because showPicker makes the window itself; the test supplies the
    // key and the record set for fixed row 2.
    key = {1000, 18, 1};
    target = breakdown(key, 8, 2);
    int calls = 0;
    QString seen;
    QTimer::singleShot(0, [&] {
        // showPicker blocks in a modal loop, so the user's part is queued beforehand and must end
        // with the close button, or the call below would not return.
        auto* w = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        seen = w->objectName() + QLatin1Char(' ') + w->windowTitle();
        w->grid()->selectRow(0);
        w->findChild<QPushButton*>(QStringLiteral("btnAddRec"))->click();
        w->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    });
    EXPECT_TRUE(showPicker(nullptr, *conn, 8, 1, key, *target, [&] { ++calls; }));
    EXPECT_EQ(seen, QStringLiteral("TfrmClassifier Справочник по специальностям"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(storedRows(), (std::vector<std::vector<qint64>>{{1000, 18, 1, 8, 2, 204}}));
    EXPECT_EQ(target->rowCount(), 1);
    // Section 8 has no picker for sub-page 3. The call returns false without opening a window;
    // nothing is queued here that could close one.
    EXPECT_FALSE(showPicker(nullptr, *conn, 8, 3, key, *target));
}

// The row command's call under the workspace's loaded context, then figures
// typed into the new breakdown rows and the total rows they make.
class PickerInWorkspaceTest : public trelon::test::ProgramFolderTest {
protected:
    void SetUp() override {
        pf.withDatabase();
        dm = std::make_unique<TDM>();
        dm->connect();
        // The organisation is stored before the workspace is activated, so that it is there to be
        // loaded. Its parent is itself, and total() later reads figures under the same number,
        // 1000.
        dm->DBConn().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1000, 1000, 'Университет')"));
        ws = std::make_unique<ws::Workspace>();
        ASSERT_TRUE(ws->activate());
        ws->buildPlan();
    }
    void TearDown() override {
        // The workspace goes before the data module whose connection it works on, the reverse of
        // SetUp().
        ws.reset();
        dm.reset();
    }
    // What "Добавить запись" does once the breakdown sub-page is loaded.
    void pick(const std::function<void(PickerDialog&)>& user) {
        // Section, sub-page and form of study come from the loaded plan, so a test has to open the
        // sub-page first. Capturing by reference is sound because showPicker does not return until
        // the lambda has closed the window.
        const ws::LoadPlan& p = ws->loadedPlan();
        ASSERT_EQ(p.loader, ws::Loader::ClassifierBreakdown);
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            user(*w);
            w->close();
        });
        ASSERT_TRUE(showPicker(nullptr, DM->DBConn(), p.section, p.subPage, {ws->loadedOrganisation(), ws->form(), p.vo},
                               *ws->dataset(ws::Dataset::DataR)));
    }
    // Reads a stored total, the row with DIC_VAL = 0. The column number is put into the text
    // because a column name cannot be bound as a value; the rest is bound. A NULL reads as 0.0.
    double total(int section, int row, int col, int vo) {
        return DM->DBConn()
            .scalar(QStringLiteral("SELECT GR%1 FROM T_DATA WHERE ID = 1000 AND ID_FORM = 18 AND ID_VO = ?1 AND "
                                   "ID_SECTION = ?2 AND ID_ROW = ?3 AND DIC_VAL = 0")
                        .arg(col),
                    {vo, section, row})
            .toDouble();
    }
    msg::Recorder messages;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ws::Workspace> ws;
};

TEST_F(PickerInWorkspaceTest, PickedRowsWithTypedFiguresMakeTheTotalRows) {
    ws->openSection(8);
    ws->chooseFormOfStudy(8, 1);  // "Очно-заочная (вечерняя)": form of study 3
    ws->openSubPage(8, 1);        // "Специалитет": fixed row 2
    ASSERT_EQ(ws->loadedPlan().vo, 3);
    pick([](PickerDialog& w) { w.addRows({0, 1, 2}); });
    db::RecordSet* rows = ws->dataset(ws::Dataset::DataR);
    ASSERT_EQ(rows->rowCount(), 3);
    for (int r = 0; r < rows->rowCount(); ++r) {
        // Each row is made current, edited and posted before the next one, giving GR5 the values
        // 1, 2 and 3.
        rows->setCurrent(r);
        rows->setValue(QStringLiteral("GR5"), double(r + 1));
        rows->post();
    }
    // Picking them again is refused; the rows stay as they are.
    pick([](PickerDialog& w) { w.addRows({0}); });
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].icon, msg::Icon::Warning);
    ASSERT_TRUE(ws->commitPending());
    // 1 + 2 + 3 = 6 in the fixed row's own total, and the same 6 in row 4 of the section, which
    // takes the figure on.
    EXPECT_EQ(total(8, 2, 5, 3), 6.0);
    EXPECT_EQ(total(8, 4, 5, 3), 6.0);
    EXPECT_EQ(total(8, 2, 5, 1), 0.0) << "other forms of study are untouched";
}

}  // namespace
