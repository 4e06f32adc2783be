/*
 * Adapts a FigureGrid to Qt's views: reads are forwarded to the grid, and an edit goes through its
 * entry rule, with refusals reported by the refused signal. Moving the view's cursor moves the
 * record set too, which can post the row being left, so both setData and setCurrentRow catch
 * database errors and cancel the pending edit. While the record set is being replaced the model is
 * detached and reports no rows; the order is detach, change, attach.
 */
#include "workspace/ui/figuremodel.h"

#include <QBrush>
#include <QPalette>

namespace trelon::ws {

FigureTableModel::FigureTableModel(FigureGrid* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int FigureTableModel::rowCount(const QModelIndex& parent) const {
    // Detached, the grid is not asked for its rows, as its record set may be changing. columnCount
    // keeps answering, so columns and titles stay in place.
    return parent.isValid() || detached_ ? 0 : grid_->rowCount();
}

int FigureTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->columnCount();
}

QVariant FigureTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || detached_) return {};
    const int r = index.row(), c = index.column();
    const ColumnDef& col = grid_->def().columns[size_t(c)];
    switch (role) {
    case Qt::DisplayRole: return grid_->displayText(r, c);
    case Qt::EditRole:
    case EditTextRole: return grid_->editText(r, c);
    case Qt::ToolTipRole: return col.label ? QVariant(grid_->displayText(r, c)) : QVariant();
    case LookRole: return int(grid_->cellLook(r, c));
    case LabelRole: return col.label;
    case Qt::TextAlignmentRole:
        switch (col.align) {
        case Align::Left: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Align::Center: return int(Qt::AlignCenter);
        case Align::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Align::Default:
            // Without an explicit alignment labels go left and figures right.
            return col.label ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default: return {};
    }
}

QVariant FigureTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < grid_->columnCount())
        return grid_->def().columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags FigureTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || detached_) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->isEditable(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool FigureTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || detached_ || role != Qt::EditRole) return false;
    if (!grid_->isEditable(index.row(), index.column())) return false;
    EntryOutcome out;
    try {
        out = grid_->applyText(index.row(), index.column(), value.toString());
    } catch (const db::Error& e) {
        // A refused post of the row left before: drop that edit, say why.
        if (auto* rs = grid_->recordSet()) rs->cancel();
        // A database error travels under the same kind as a text that does not convert.
        emit refused(int(EntryOutcome::ConversionError), e.text());
        refresh();
        return false;
    }
    // The whole row is announced, not just the edited cell, and on a refusal too, so the view
    // reads the grid's text again.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    if (!out.message.isEmpty()) emit refused(int(out.kind), out.message);
    // False covers every outcome but Store, even one that carries no message.
    return out.kind == EntryOutcome::Store;
}

void FigureTableModel::detach() {
    if (detached_) return;
    beginResetModel();
    detached_ = true;
    endResetModel();
}

// Has no guard like detach: called while attached, it simply resets the views.
void FigureTableModel::attach() {
    beginResetModel();
    detached_ = false;
    endResetModel();
}

void FigureTableModel::refresh() {
    if (detached_ || rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void FigureTableModel::setCurrentRow(int row) {
    db::RecordSet* rs = grid_->recordSet();
    // Rows the record set does not have leave it where it stands, and a row that is already
    // current causes no post.
    if (detached_ || !rs || row < 0 || row >= rs->rowCount() || row == rs->current()) return;
    try {
        rs->setCurrent(row);
    } catch (const db::Error& e) {
        // The failed post blocked the move. Once the edit is cancelled the move is made again, so
        // the record set ends on the row the view already shows.
        rs->cancel();
        rs->setCurrent(row);
        emit refused(int(EntryOutcome::ConversionError), e.text());
    }
    refresh();
}

}  // namespace trelon::ws
