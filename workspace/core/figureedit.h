#pragma once
// One grid over a record set: cell texts in their formats, which cells take
// typing, and typed text run through the entry rule into the record set.
// The Qt model is a thin view of this.
#include "platform/db.h"
#include "workspace/core/gridplan.h"
#include "workspace/core/keyfilter.h"
#include "workspace/core/lockpolicy.h"
#include "workspace/core/numericentry.h"

#include <functional>

namespace trelon::ws {

class FigureGrid {
public:
    explicit FigureGrid(GridDef def = {}, bool builtGrid = true);

    const GridDef& def() const { return def_; }
    bool builtGrid() const { return built_; }

    // The record set shown (nullptr: empty) and the section it was loaded for.
    void bind(db::RecordSet* rs, int loadedSection);
    db::RecordSet* recordSet() const { return rs_; }
    int loadedSection() const { return section_; }

    // Cell rules of the grid, by stored row number (ID_ROW) and column number
    // (from 1). Built grids take theirs from the locked-cell list.
    std::function<CellLook(int row, int col)> look;
    std::function<bool(int row, int col, const QString& field)> locked;

    int rowCount() const;
    int columnCount() const { return int(def_.columns.size()); }
    int storedRow(int row) const;  // ID_ROW of a row, 0 when the set has none
    int fieldOf(int col) const;    // record-set field of a column, -1 when absent

    QVariant value(int row, int col) const;
    QString displayText(int row, int col) const;
    QString editText(int row, int col) const;
    CellLook cellLook(int row, int col) const;
    bool isEditable(int row, int col) const;
    bool isIntegerField(int col) const;
    KeyRule keyRule(int row, int col) const;

    // Runs the entry rule and stores the value in the row's edit; a refused
    // text leaves the field as the rule says. Locked cells are refused with
    // Kind::Limit and no message. Posts at once where the key rule says so.
    EntryOutcome applyText(int row, int col, const QString& text);

private:
    GridDef def_;
    bool built_;
    db::RecordSet* rs_ = nullptr;
    int section_ = 0;
    std::vector<int> fields_;  // per column
    int rowField_ = -1;        // ID_ROW
};

}  // namespace trelon::ws
