/*
 * Paints a row of totals under a grid, cell by cell, at the positions the grid's own columns have
 * on screen. Texts and column geometry are read anew at each paint, so the signals connected in
 * the constructor merely ask for a repaint.
 */
#include "workspace/designed/ui/footerbar.h"

#include "workspace/designed/ui/rowsorwidths.h"
#include "workspace/ui/figureview.h"

#include <QPainter>
#include <QScrollBar>

namespace trelon::ws::designed {

// The view needs its model set already, as the signals are taken from that model. `view` and `def`
// are kept as plain pointers and are not owned.
FooterBar::FooterBar(FigureTableView* view, const DesignedGrid* def, QWidget* parent)
    : QWidget(parent), view_(view), def_(def) {
    setObjectName(def->grid.objectName + QStringLiteral("_Footer"));
    setFixedHeight(fontMetrics().height() + 8);
    auto update = [this] { this->update(); };
    onRowsOrWidths(view, this, update);
    connect(view->model(), &QAbstractItemModel::dataChanged, this, update);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, update);
}

std::vector<QString> FooterBar::texts() const {
    const auto* m = qobject_cast<FigureTableModel*>(view_->model());
    return footerValues(*def_, m ? m->grid()->recordSet() : nullptr);
}

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const std::vector<QString> t = texts();
    const int frozen = def_->grid.frozenColumns;
    const int origin = view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0;
    int frozenWidth = 0;
    for (int c = 0; c < frozen; ++c) frozenWidth += view_->columnWidth(c);
    for (int c = 0; c < int(t.size()); ++c) {
        const int w = view_->columnWidth(c);
        // This position follows the horizontal scroll and may be negative; frozen columns ignore
        // it and are laid out from 0.
        int x = view_->horizontalHeader()->sectionViewportPosition(c);
        if (c < frozen) {
            x = 0;
            for (int k = 0; k < c; ++k) x += view_->columnWidth(k);
        } else if (x + w <= frozenWidth) {
            continue;  // under the frozen columns
        }
        const QRect cell(origin + view_->frameWidth() + x, 0, w, height());
        p.save();
        // With 200 pixels frozen, a column 80 wide at 150 is drawn from 200 on; at 120 it ends at
        // 200 and is skipped above.
        if (c >= frozen) p.setClipRect(QRect(origin + view_->frameWidth() + frozenWidth, 0, width(), height()));
        p.setPen(palette().mid().color());
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(palette().text().color());
        p.drawText(cell.adjusted(3, 0, -3, 0),
                   int(c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, t[size_t(c)]);
        p.restore();
    }
}

}  // namespace trelon::ws::designed
