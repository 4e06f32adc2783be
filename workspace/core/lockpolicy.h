#pragma once
// Locked cells of the built grids: the list of the open section for the
// selected organisation, how a cell looks and whether it takes typing.
#include "platform/db.h"

#include <QString>

#include <vector>

namespace trelon::ws {

struct LockEntry {
    int row = 0;     // ID_ROW
    int col = 0;     // ID_COLUMN_NUM
    int status = 0;  // 1: the cell shows "X"
    bool operator==(const LockEntry&) const = default;
};
using ReadOnlyCells = std::vector<LockEntry>;

// T_Cell_ReadOnly_ORD when p1 == 1, otherwise T_Cell_ReadOnly, in table order.
ReadOnlyCells loadReadOnlyCells(db::Connection& c, int form, int section, bool p1);

enum class CellLook { Plain, GreyValue, GreyX };

// The look of a cell: grey when listed; "X" unless the organisation has
// carried-over data and the entry's status is not 1. The last matching entry
// paints over the ones before it.
CellLook cellLook(const ReadOnlyCells& cells, bool p1, int row, int col);

// A listed cell refuses editing, but only in the figure columns ("GR...").
bool isLockedCell(const ReadOnlyCells& cells, int row, int col, const QString& field);

}  // namespace trelon::ws
