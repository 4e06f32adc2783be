/*
 * Shows a record set as an editable table without keeping a copy: the set is asked for through a
 * callback at each access, and row counts and values come straight from it. Commands that add or
 * delete rows run inside follow(), which compares the row ids before and after and sends the views
 * the matching signal. Cell edits take the other path, setData(), which writes and posts the row
 * in one go.
 */
#include "workspace/designed/ui/listmodel.h"

#include "platform/messages.h"
#include "workspace/core/numericentry.h"

#include <QTimer>

namespace trelon::ws::designed {

namespace {

// Equal lists give their length; {5, 7, 9} against {5, 9} gives 1.
size_t firstDifference(const std::vector<qint64>& a, const std::vector<qint64>& b) {
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    return k;
}

// True when `longer` is `shorter` with one element put in at k.
bool oneMore(const std::vector<qint64>& shorter, const std::vector<qint64>& longer, size_t k) {
    if (longer.size() != shorter.size() + 1) return false;
    // Places before k are known to match, so the check covers just the shifted tail.
    for (size_t i = k; i < shorter.size(); ++i) {
        if (shorter[i] != longer[i + 1]) return false;
    }
    return true;
}

}  // namespace

ListModel::ListModel(std::function<db::RecordSet*()> source, std::vector<ListColumn> cols, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)), cols_(std::move(cols)) {}

db::RecordSet* ListModel::set() const {
    db::RecordSet* rs = source_();
    // A closed set counts as none, so the methods below show both cases as an empty table.
    return rs && rs->isOpen() ? rs : nullptr;
}

void ListModel::reset() {
    beginResetModel();
    endResetModel();
}

void ListModel::follow(const std::function<void()>& command) {
    const std::vector<qint64> before = rowIds();
    // The command changes the set before the views are told, so rowCount() has to go on giving the
    // old count until the matching begin call has been made.
    frozen_ = int(before.size());
    command();
    const std::vector<qint64> after = rowIds();
    // The first place where the two differ is where a row came or went.
    const size_t k = firstDifference(before, after);
    const int row = int(k);
    if (oneMore(before, after, k)) {
        beginInsertRows({}, row, row);
        frozen_ = -1;
        endInsertRows();
    } else if (oneMore(after, before, k)) {
        // Ids {5, 7, 9} becoming {5, 9} differ first at 1, so row 1 is reported as removed; a
        // reset would cost the views their selection.
        beginRemoveRows({}, row, row);
        frozen_ = -1;
        endRemoveRows();
    } else if (after == before) {
        frozen_ = -1;
        // With equal lists `row` is the row count, so row - 1 is the last row.
        if (!after.empty()) emit dataChanged(index(0, 0), index(row - 1, columnCount() - 1));
    } else {
        // Several rows came or went, or their order changed, and no single insert or remove
        // describes that.
        beginResetModel();
        frozen_ = -1;
        endResetModel();
    }
}

std::vector<qint64> ListModel::rowIds() const {
    std::vector<qint64> ids;
    if (db::RecordSet* rs = set()) {
        for (int i = 0; i < rs->rowCount(); ++i) ids.push_back(rs->rowId(i));
    }
    return ids;
}

int ListModel::rowCount(const QModelIndex& p) const {
    if (p.isValid()) return 0;
    if (frozen_ >= 0) return frozen_;
    db::RecordSet* rs = set();
    return rs ? rs->rowCount() : 0;
}

QVariant ListModel::headerData(int s, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < int(cols_.size())) return cols_[size_t(s)].title;
    return QAbstractTableModel::headerData(s, o, role);
}

QVariant ListModel::data(const QModelIndex& i, int role) const {
    db::RecordSet* rs = set();
    if (!rs || !i.isValid()) return {};
    const ListColumn& c = cols_[size_t(i.column())];
    const QVariant v = rs->value(i.row(), c.field);
    if (c.kind == ListColumn::Check) {
        if (role == Qt::CheckStateRole) return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        // A check column gives no display text, so the box stands alone in its cell.
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return c.kind == ListColumn::Figure ? QVariant(formatValue(v, QString())) : QVariant(v.toString());
    }
    if (role == Qt::TextAlignmentRole && c.kind == ListColumn::Figure) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && c.kind == ListColumn::Text) return v.toString();
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& i) const {
    if (!i.isValid() || !set()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return cols_[size_t(i.column())].kind == ListColumn::Check ? f | Qt::ItemIsUserCheckable : f | Qt::ItemIsEditable;
}

bool ListModel::setData(const QModelIndex& i, const QVariant& value, int role) {
    db::RecordSet* rs = set();
    if (!rs || !i.isValid()) return false;
    const ListColumn& c = cols_[size_t(i.column())];
    try {
        // Moving to the row can post a pending edit of another row, which is why this call stands
        // inside the try.
        rs->setCurrent(i.row());
        if (c.kind == ListColumn::Check) {
            if (role != Qt::CheckStateRole) return false;
            rs->setValue(c.field, value.toInt() == Qt::Checked ? 1 : 0);
        } else if (role == Qt::EditRole) {
            const QString text = value.toString();
            if (c.kind == ListColumn::Figure) {
                const EntryOutcome out = numericEntry(text, true, QString());
                // Text that does not yield a storable number is turned away before the field is
                // written.
                if (out.kind != EntryOutcome::Store) {
                    report(out.kind == EntryOutcome::ConversionError, out.message);
                    return false;
                }
                rs->setValue(c.field, out.value);
            } else {
                // A cleared text is stored as NULL, not as an empty string.
                rs->setValue(c.field, text.isEmpty() ? QVariant() : QVariant(text));
            }
        } else {
            return false;
        }
    } catch (const db::Error& e) {
        // A refused post of the row left before: drop that edit, say why.
        rs->cancel();
        report(true, e.text());
        reset();
        return false;
    }
    try {
        // Stored at once, so that no edit waits for a post of another section.
        rs->post();
    } catch (const db::Error& e) {
        rs->cancel();
        report(true, e.text());
        reset();
        return false;
    }
    emit dataChanged(i.siblingAtColumn(0), i.siblingAtColumn(columnCount() - 1));
    return true;
}

// The lambda holds copies and not `this`, so the message still appears when the model is gone by
// then.
void ListModel::report(bool standard, const QString& text) {
    // Shown after the edit has returned.
    QTimer::singleShot(0, [standard, text] { standard ? msg::standardError(text) : msg::error(text); });
}

}  // namespace trelon::ws::designed
