// The multi-level column header: its row heights follow the titles, the
// column widths and the font, and are measured once for each of them.
#include "workspace/ui/headerview.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QTableView>

using namespace trelon::ws;

namespace {

const QStringList kTitles = {
    QStringLiteral("Численность студентов на конец года|всего|3"),
    QStringLiteral("Численность студентов на конец года|из них обучающихся по прямым договорам|4"),
    QStringLiteral("Примечание|5"),
};

// Counts how often a title's whole text is measured as a plain header would.
class CountingHeader : public MultiLevelHeaderView {
public:
    using MultiLevelHeaderView::MultiLevelHeaderView;
    mutable int contents = 0;

protected:
    QSize sectionSizeFromContents(int i) const override {
        ++contents;
        return MultiLevelHeaderView::sectionSizeFromContents(i);
    }
};

class Rows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void reset(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    int rows_ = 2;
};

struct Grid {
    Rows model;
    QTableView view;
    CountingHeader* header = new CountingHeader(&view);
    Grid(const QList<int>& widths, const QFont& font = QFont()) {
        view.setHorizontalHeader(header);
        view.setModel(&model);
        header->setFont(font);
        header->setTitles(kTitles);
        for (int i = 0; i < widths.size(); ++i) header->resizeSection(i, widths[i]);
    }
};

}  // namespace

TEST(MultiLevelHeaderView, MeasuresOncePerTitlesWidthsAndFontWithTheResultOfAFreshHeader) {
    Grid g({120, 120, 80});
    const std::vector<int> wide = g.header->measure().rows;
    ASSERT_EQ(wide.size(), 3u);
    const int n = g.header->measurements();
    g.header->sizeHint();
    g.header->measure();
    EXPECT_EQ(g.header->measurements(), n) << "asked again at the same widths";
    // A limit is a measure of its own, kept as well, and the result of a fresh header.
    const HeaderHeights cut = g.header->measure(30);
    g.header->measure(30);
    EXPECT_EQ(g.header->measurements(), n + 1);
    EXPECT_EQ(cut.rows, Grid({120, 120, 80}).header->measure(30).rows);
    EXPECT_EQ(cut.cutAt, Grid({120, 120, 80}).header->measure(30).cutAt);

    struct Case {
        const char* what;
        std::function<void(Grid&)> change;
        QList<int> widths;
        QFont font;
    };
    QFont big;
    big.setPointSize(big.pointSize() * 2);
    const std::vector<Case> cases = {
        {"narrower column", [](Grid& x) { x.header->resizeSection(1, 60); }, {120, 60, 80}, QFont()},
        {"larger font", [&](Grid& x) { x.header->setFont(big); }, {120, 60, 80}, big},
        {"wider again", [](Grid& x) { x.header->resizeSection(1, 120); }, {120, 120, 80}, big},
    };
    std::vector<int> before = wide;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int m = g.header->measurements();
        c.change(g);
        const std::vector<int> now = g.header->measure().rows;
        EXPECT_EQ(g.header->measurements(), m + 1);
        EXPECT_NE(now, before);
        Grid fresh(c.widths, c.font);
        EXPECT_EQ(now, fresh.header->measure().rows);
        EXPECT_EQ(g.header->sizeHint().height(), fresh.header->sizeHint().height());
        before = now;
    }
    // A reset of the rows (every load of a section) measures nothing again.
    g.header->sizeHint();
    const int measured = g.header->measurements(), contents = g.header->contents;
    g.model.reset(5);
    EXPECT_EQ(g.header->sizeHint().height(), Grid({120, 120, 80}, big).header->sizeHint().height());
    EXPECT_EQ(g.header->measurements(), measured);
    EXPECT_EQ(g.header->contents, contents);

    // New titles are measured anew.
    const int m = g.header->measurements();
    g.header->setTitles({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(g.header->measure().rows.size(), 1u);
    EXPECT_EQ(g.header->measurements(), m + 1);
}
