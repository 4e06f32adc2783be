#pragma once
#include "workspace/ui/figureview.h"

#include <QHeaderView>

namespace trelon::ws::designed {

// Calls `f` whenever the grid's rows or its column widths change.
template <class F>
void onRowsOrWidths(FigureTableView* view, QObject* receiver, F f) {
    QAbstractItemModel* m = view->model();
    QObject::connect(m, &QAbstractItemModel::modelReset, receiver, f);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, receiver, f);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, receiver, f);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, receiver, f);
}

}  // namespace trelon::ws::designed
