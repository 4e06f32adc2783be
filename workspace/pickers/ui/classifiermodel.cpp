/*
 * Presents the picker's current list to the grid as a read-only table whose texts, column count
 * and titles are read from the picker on demand. Besides that reference the model keeps just the
 * current row, for the marker in the vertical header, so whoever filters or sorts the picker's
 * list has to call reset afterwards.
 */
#include "workspace/pickers/ui/classifiermodel.h"

#include "workspace/core/headerlayout.h"

namespace trelon::pickers {

ClassifierModel::ClassifierModel(Picker& p, QObject* parent) : QAbstractTableModel(parent), p_(p) {}

int ClassifierModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : p_.list().rowCount(); }

int ClassifierModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(p_.def().columns.size());
}

QVariant ClassifierModel::data(const QModelIndex& i, int role) const {
    // A text cut at the column's edge reads whole in its tool tip.
    if (!i.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    return p_.list().at(i.row()).text(p_.def().columns[size_t(i.column())].field);
}

QVariant ClassifierModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Vertical) {
        // The row indicator: a marker on the current row only.
        if (role == Qt::DisplayRole) return section == current_ ? QStringLiteral("▸") : QString();
        return {};
    }
    if (section < 0 || section >= columnCount()) return {};
    const PickerColumn& col = p_.def().columns[size_t(section)];
    if (role == Qt::DisplayRole) return ws::screenTitle(col.title);
    if (role == Qt::TextAlignmentRole)
        return int(col.field == SortField::Name ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ClassifierModel::flags(const QModelIndex& i) const {
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The marker is dropped here because the view's selection model clears its current index on a
// reset without a signal, so setCurrentRow would not hear of it.
void ClassifierModel::reset() {
    beginResetModel();
    current_ = -1;
    endResetModel();
}

void ClassifierModel::setCurrentRow(int row) {
    const int was = current_;
    current_ = row;
    // Moving from row 3 to row 5 repaints both header rows; -1 and rows past the end are skipped.
    for (int r : {was, row}) {
        if (r >= 0 && r < rowCount()) emit headerDataChanged(Qt::Vertical, r, r);
    }
}

}  // namespace trelon::pickers
