// The main window on a small screen: every tab and sub-page shows at least
// ten data rows of its grid, and nothing of the page is squeezed off.
#include "workspace/ui/figureview.h"
#include "workspace/ui/headerview.h"
#include "platform/messages.h"
#include "workspace/core/sections.h"
#include "tests/support/mainwindowtest.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace trelon;
using namespace trelon::ws;

namespace {

class SmallScreenTest : public MainWindowTest {
protected:
    void open(QSize size) {
        openWindow(fixture::Head,
                   QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1000, 1000, 'Университет')"),
                   {}, size);
    }
    // The grid a person fills on the open page: the first visible grid that is
    // no appendix grid and no frozen overlay.
    static QTableView* mainGrid(QWidget* page) {
        for (QTableView* v : page->findChildren<QTableView*>()) {
            if (!v->isVisible() || v->objectName().isEmpty()) continue;
            const QString n = v->objectName();
            if (n.endsWith(QLatin1String("_Appendix")) || n == QLatin1String("DBGridEh36") ||
                n == QLatin1String("DBGridEh37"))
                continue;
            return v;
        }
        return nullptr;
    }
    // Rows of the grid's own height that its viewport shows whole.
    static int rowsShown(QTableView* v) {
        return v->viewport()->height() / v->verticalHeader()->defaultSectionSize();
    }
    void expectTenRows(const QString& where) {
        QApplication::processEvents();
        // Pictures for a look by eye, when TRELON_SCREENS names a folder.
        if (const QString dir = qEnvironmentVariable("TRELON_SCREENS"); !dir.isEmpty())
            w->grab().save(QStringLiteral("%1/%2.png").arg(dir, QString(where).replace(QLatin1Char('/'), QLatin1Char('-'))));
        QWidget* page = w->pages()->currentWidget();
        QTableView* v = mainGrid(page);
        ASSERT_NE(v, nullptr) << where.toStdString();
        EXPECT_GE(rowsShown(v), 10) << where.toStdString() << " " << v->objectName().toStdString() << ": viewport "
                                    << v->viewport()->height() << ", header " << v->horizontalHeader()->height();
        // The page is not squeezed below what its controls need.
        EXPECT_LE(page->minimumSizeHint().height(), page->height()) << where.toStdString();
        const int bottom = v->mapTo(w, QPoint(0, v->height())).y();
        EXPECT_LE(bottom, w->height()) << where.toStdString();
        // Every word of a column's own titles fits its column: none is broken.
        auto* grid = qobject_cast<EntryTableView*>(v);
        ASSERT_NE(grid, nullptr) << where.toStdString();
        for (int c = 0; c < v->model()->columnCount(); ++c)
            EXPECT_GE(v->columnWidth(c), grid->titleHeader()->minimumWidth(c)) << where.toStdString() << " column " << c;
    }
    void everyTabAndSubPage() {
        for (int s = 1; s <= 44; ++s) {
            openTab(s);
            const QString tab = QStringLiteral("%1x%2, %3").arg(w->width()).arg(w->height()).arg(w->pages()->tabText(s - 1));
            auto* pc = subPageControlName(s).isEmpty()
                           ? nullptr
                           : w->pages()->currentWidget()->findChild<QTabWidget*>(subPageControlName(s));
            if (!pc) {
                expectTenRows(tab);
                continue;
            }
            for (int i = 0; i < pc->count(); ++i) {
                pc->setCurrentIndex(i);
                QApplication::processEvents();
                expectTenRows(tab + QStringLiteral(" / ") + pc->tabText(i));
            }
        }
    }
    void openSubPage(int section, int i) {
        w->pages()->widget(section - 1)->findChild<QTabWidget*>(subPageControlName(section))->setCurrentIndex(i);
        QApplication::processEvents();
    }
    FigureTableView* designed(int section, const char* name) {
        return w->pages()->widget(section - 1)->findChild<FigureTableView*>(QString::fromLatin1(name));
    }
    // Tool tips down the header cells of a column.
    static QStringList toolTipsOf(FigureTableView* v, int column) {
        QStringList out;
        MultiLevelHeaderView* h = v->titleHeader();
        for (int y = 1; y < h->height(); y += 3) {
            const QString t = h->toolTipAt(QPoint(h->sectionViewportPosition(column) + 10, y));
            if (!t.isEmpty() && !out.contains(t)) out << t;
        }
        return out;
    }
    msg::Recorder messages;
};

// Row captions take the width they need while the grid has room, and the
// captions that differ only at their ends can be told apart.
TEST_F(SmallScreenTest, RowCaptionsReadWholeWhileThereIsRoom) {
    open(QSize(1280, 720 - 24));
    openTab(5);  // 2.1
    FigureTableView* v = w->gridView(5);
    const QFontMetrics fm(v->font());
    ASSERT_GT(v->model()->rowCount(), 20);
    for (int r = 0; r < v->model()->rowCount(); ++r) {
        const QString caption = v->model()->index(r, 0).data().toString();
        EXPECT_LE(fm.horizontalAdvance(caption) + 8, v->columnWidth(0)) << caption.toStdString();
    }
    openTab(9);  // 2.4.2, "Итоговые строки"
    FigureTableView* totals = designed(9, "DBGridEh44");
    QStringList shown;
    for (int r = 0; r < totals->model()->rowCount(); ++r) {
        const int code = totals->figureModel()->grid()->storedRow(r);
        if (code >= 5 && code <= 7)
            shown << fm.elidedText(totals->model()->index(r, 0).data().toString(), Qt::ElideRight, totals->columnWidth(0) - 8);
    }
    ASSERT_EQ(shown.size(), 3);
    shown.removeDuplicates();
    EXPECT_EQ(shown.size(), 3) << "rows 05 to 07 read alike: " << shown.first().toStdString();
}

// On a small screen the titles are cut to leave the rows their room; a cut
// title reads whole as its tool tip, and with room enough nothing is cut.
TEST_F(SmallScreenTest, CutTitlesReadWholeAsTheirToolTips) {
    const QString olympiads = QStringLiteral(
        "победители и призеры заключительного этапа всероссийской олимпиады школьников, члены сборных команд "
        "Российской Федерации, участвовавших в международных олимпиадах по общеобразовательным предметам****");
    open(QSize(1280, 720 - 24));
    openTab(8);
    openSubPage(8, 0);
    FigureTableView* v = designed(8, "DBGridEh42");
    const int col21 = 21 - 4 + 1;
    const int small = v->titleHeader()->height();
    EXPECT_TRUE(toolTipsOf(v, col21).contains(olympiads)) << toolTipsOf(v, col21).join('|').toStdString();
    w->resize(1280, 1400);
    QApplication::processEvents();
    EXPECT_GT(v->titleHeader()->height(), small);
    EXPECT_TRUE(toolTipsOf(v, col21).isEmpty()) << "nothing cut: " << toolTipsOf(v, col21).join('|').toStdString();
}

// A maximised window on a screen of 1280×720 under a window manager: its
// title bar takes the top of the screen.
TEST_F(SmallScreenTest, EveryGridShowsTenRowsOnA1280x720Screen) {
    const QSize size(1280, 720 - 24);
    open(size);
    EXPECT_LE(w->height(), size.height()) << "the window fits the screen";
    everyTabAndSubPage();
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
