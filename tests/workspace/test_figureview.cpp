// The grid's cells are drawn as the item view's style draws them: the same
// pixels, plain, selected, focused, aligned either way, numbers cut short,
// and long captions elided by whole words.
#include "workspace/ui/figureview.h"
#include "workspace/ui/figuremodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>

using namespace trelon::ws;

namespace {

// The style draws a caption elided at its right end, as the grids ask.
class StyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        if (index.data(FigureTableModel::LabelRole).toBool()) opt.textElideMode = Qt::ElideRight;
        QStyledItemDelegate::paint(p, opt, index);
    }
};

QImage drawn(QAbstractItemDelegate* delegate, QStandardItemModel& model, int pointSize, int rowPadding) {
    QTableView view;
    QFont f = view.font();
    f.setPointSize(pointSize);
    view.setFont(f);
    delegate->setParent(&view);  // the view does not own its delegate
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + rowPadding);
    view.resize(620, 200);
    view.setColumnWidth(2, 40);
    view.setColumnWidth(3, 260);
    view.setCurrentIndex(model.index(1, 1));
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);
    view.show();
    view.setFocus();
    QApplication::processEvents();
    return view.viewport()->grab().toImage();
}

}  // namespace

TEST(FigureDelegate, DrawsCellsAsTheStyleDoes) {
    QStandardItemModel model(4, 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QStandardItem(c == 2 ? QStringLiteral("1234567890,5") : QStringLiteral("%1,%2").arg(r * 100 + c).arg(r));
            item->setTextAlignment(r % 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            model.setItem(r, c, item);
        }
        // A row caption: long, many words, cut at the end.
        auto* caption = new QStandardItem(
            r == 3 ? QStringLiteral("Итого")
                   : QStringLiteral("Численность студентов, обучающихся по программам бакалавриата (из строки %1), всего").arg(r));
        caption->setData(true, FigureTableModel::LabelRole);
        caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        model.setItem(r, 3, caption);
    }
    // The grids' font and row height, and others.
    for (const auto& [points, padding] : {std::pair{8, 6}, std::pair{9, 6}, std::pair{9, 13}, std::pair{11, 2}}) {
        SCOPED_TRACE(testing::Message() << points << " pt, " << padding);
        const QImage style = drawn(new StyleDelegate, model, points, padding);
        const QImage ours = drawn(new FigureDelegate, model, points, padding);
        ASSERT_EQ(style.size(), ours.size());
        int differing = 0;
        for (int y = 0; y < style.height(); ++y) {
            for (int x = 0; x < style.width(); ++x) differing += style.pixel(x, y) != ours.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
}

// While its record set is replaced the grid shows no rows: every reset is
// whole at once, so no view is left inside one.
TEST(FigureTableModel, DetachAndAttachEachResetTheModelWhole) {
    GridDef def;
    def.objectName = QStringLiteral("Grid");
    ColumnDef name;
    name.number = 1;
    name.label = true;
    name.title = QStringLiteral("Наименование|1");
    name.field = QStringLiteral("ID_ROW_NAME");
    def.columns = {name};
    FigureGrid grid(def, false);
    FigureTableModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy begun(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy ended(&model, &QAbstractItemModel::modelReset);
    model.detach();
    EXPECT_EQ(begun.count(), 1);
    EXPECT_EQ(ended.count(), 1) << "the reset ends where it begins";
    EXPECT_EQ(model.rowCount(), 0);
    model.detach();  // already detached: nothing more
    EXPECT_EQ(ended.count(), 1);
    model.attach();
    EXPECT_EQ(begun.count(), 2);
    EXPECT_EQ(ended.count(), 2);
    EXPECT_FALSE(model.isDetached());
}
