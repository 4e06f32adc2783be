/*
 * Shows one record set as a grid of texts and takes typed text back into it. Binding resolves the
 * layout's columns to field indices once and the cell methods work from those, so a grid has to be
 * bound again when its set is replaced. Typed text passes the lock check, then the entry rule,
 * then goes into the row's edit. Columns count from 0 here but from 1 in the look and locked
 * callbacks.
 */
#include "workspace/core/figureedit.h"

namespace trelon::ws {

FigureGrid::FigureGrid(GridDef def, bool builtGrid) : def_(std::move(def)), built_(builtGrid) {}

// A null or closed set leaves every index at -1. The cell methods return early on -1, which is
// what keeps them from dereferencing a null rs_.
void FigureGrid::bind(db::RecordSet* rs, int loadedSection) {
    rs_ = (rs && rs->isOpen()) ? rs : nullptr;
    section_ = loadedSection;
    fields_.assign(def_.columns.size(), -1);
    rowField_ = -1;
    if (!rs_) return;
    for (size_t i = 0; i < def_.columns.size(); ++i) fields_[i] = rs_->fieldIndex(def_.columns[i].field);
    rowField_ = rs_->fieldIndex(QStringLiteral("ID_ROW"));
}

int FigureGrid::rowCount() const { return rs_ ? rs_->rowCount() : 0; }

int FigureGrid::storedRow(int row) const { return rs_ && rowField_ >= 0 ? rs_->value(row, rowField_).toInt() : 0; }

int FigureGrid::fieldOf(int col) const { return col >= 0 && col < int(fields_.size()) ? fields_[size_t(col)] : -1; }

QVariant FigureGrid::value(int row, int col) const {
    const int f = fieldOf(col);
    return f < 0 ? QVariant() : rs_->value(row, f);
}

QString FigureGrid::displayText(int row, int col) const {
    const int f = fieldOf(col);
    if (f < 0) return {};
    const ColumnDef& c = def_.columns[size_t(col)];
    const QVariant v = rs_->value(row, f);
    // In the ID_ROW column the stored number is swapped for its display number; one that is not in
    // the map gives an empty text.
    if (f == rowField_ && !def_.rowNumbers.empty()) {
        const auto it = def_.rowNumbers.find(v.toInt());
        return it == def_.rowNumbers.end() ? QString() : it->second;
    }
    return formatValue(v, c.displayFormat);
}

QString FigureGrid::editText(int row, int col) const {
    const int f = fieldOf(col);
    if (f < 0) return {};
    return formatValue(rs_->value(row, f), def_.columns[size_t(col)].editFormat);
}

CellLook FigureGrid::cellLook(int row, int col) const {
    return look ? look(storedRow(row), col + 1) : CellLook::Plain;
}

bool FigureGrid::isIntegerField(int col) const {
    const int f = fieldOf(col);
    return f >= 0 && rs_->field(f).type == db::FieldType::Integer;
}

bool FigureGrid::isEditable(int row, int col) const {
    const int f = fieldOf(col);
    if (f < 0 || col >= columnCount() || def_.columns[size_t(col)].label) return false;
    const QString& field = rs_->field(f).name;
    if (!field.startsWith(QLatin1String("GR"), Qt::CaseInsensitive)) return false;
    if (f == rowField_ || rs_->field(f).lookupKey >= 0) return false;
    return !(locked && locked(storedRow(row), col + 1, field));
}

KeyRule FigureGrid::keyRule(int row, int col) const {
    KeyRule r = built_ ? builtGridRule(section_, storedRow(row)) : designedGridRule(isIntegerField(col));
    r.integerField = isIntegerField(col);
    // Integer fields lose the separator even where the built grid's rule allows decimals.
    if (r.integerField) r.decimal = false;
    return r;
}

EntryOutcome FigureGrid::applyText(int row, int col, const QString& text) {
    if (!isEditable(row, col)) return {EntryOutcome::Limit, {}, {}};
    const int f = fieldOf(col);
    const EntryOutcome out = numericEntry(text, isIntegerField(col), def_.columns[size_t(col)].editFormat);
    // setValue and post take no row number, so the row has to be made current first.
    rs_->setCurrent(row);
    switch (out.kind) {
    case EntryOutcome::Store:
        rs_->setValue(f, out.value);
        if (keyRule(row, col).postEachChange) rs_->post();
        break;
    case EntryOutcome::Format:
        // Badly formed text puts the field back to its old value, but only when the row already
        // has an edit open.
        if (rs_->isEditing()) rs_->setValue(f, rs_->oldValue(f));
        break;
    case EntryOutcome::Limit:
    case EntryOutcome::ConversionError:
        break;
    }
    return out;
}

}  // namespace trelon::ws
