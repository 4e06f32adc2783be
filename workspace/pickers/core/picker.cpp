/*
 * Holds classifier entries in memory, shows them through a sort and a type filter, and appends the
 * chosen ones as figure rows. The list never moves the entries themselves: one index vector holds
 * the sort order, a second the part of it that passes the filter, and row numbers refer to the
 * second. A row number is therefore good only until the next load, sort or filter. The picker
 * turns title clicks and filter choices into calls on the list, and needs its entries loaded
 * before rows can be added. It keeps references to the connection and the target record set, so
 * both must outlive it.
 */
#include "workspace/pickers/core/picker.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace trelon::pickers {

QString ClassifierEntry::text(SortField f) const {
    switch (f) {
    case SortField::Type: return type;
    case SortField::Kod: return kod;
    case SortField::Name: break;
    }
    return name;
}

// Since a column starts at Up, its first click gives Down and a descending sort, the second Up and
// ascending. Other columns keep their markers. A column out of range throws from at().
bool SortMarkers::click(int column) {
    Marker& m = markers_.at(size_t(column));
    m = m == Down ? Up : Down;
    return m == Up;
}

QString sortText(SortField f, bool ascending) {
    return QStringLiteral("[%1] %2").arg(fieldName(f), ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

// ---------------------------------------------------------------------------

void ClassifierList::load(db::Connection& c, const QString& query, const QVariantList& values) {
    // Rows are collected in a local vector first, so an exception while reading leaves the
    // previous entries in place.
    db::Query q = c.savedQuery(query, values);
    std::vector<ClassifierEntry> rows;
    while (q.next()) {
        ClassifierEntry e;
        e.idDic = q.value(QStringLiteral("ID_DIC")).toLongLong();
        e.kod = q.value(QStringLiteral("KOD")).toString();
        e.name = q.value(QStringLiteral("NAME")).toString();
        e.type = q.value(QStringLiteral("TYPE")).toString();
        e.kodName = q.value(QStringLiteral("KOD_NAME")).toString();
        rows.push_back(std::move(e));
    }
    setEntries(std::move(rows));
}

void ClassifierList::setEntries(std::vector<ClassifierEntry> entries) {
    entries_ = std::move(entries);
    order_.resize(entries_.size());
    // Back to the query's order: an earlier sort does not survive new entries, whereas the type
    // filter does and is applied by rebuild().
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    rebuild();
}

void ClassifierList::setTypeFilter(const QString& type) {
    type_ = type;
    rebuild();
}

void ClassifierList::sortBy(SortField f, bool ascending) {
    // Alphabetical as a Russian reader expects it; equal texts keep the query's order.
    QCollator coll{QLocale(QLocale::Russian, QLocale::Russia)};
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    // Indexes in ascending order are the query's order. Without this step the stable sort would
    // keep ties in the order of the previous sort, not the query's.
    std::sort(order_.begin(), order_.end());
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int r = coll.compare(entries_[size_t(a)].text(f), entries_[size_t(b)].text(f));
        // Descending swaps the test and does not reverse the result, so ties keep their order in
        // both directions.
        return ascending ? r < 0 : r > 0;
    });
    rebuild();
}

// Walking order_ is what carries the sort over into the filtered rows. The type must match
// exactly, case included.
void ClassifierList::rebuild() {
    visible_.clear();
    for (int i : order_) {
        if (type_.isEmpty() || entries_[size_t(i)].type == type_) visible_.push_back(i);
    }
}

int ClassifierList::find(const QString& text, int after) const {
    const int n = rowCount();
    if (text.isEmpty() || n == 0) return -1;
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the row in 0 to n-1 for a negative start too: with 5 rows, after
        // = -1 begins at row 0 and after = 4 wraps to 0. The row `after` itself is tried last.
        const int row = ((after + k) % n + n) % n;
        const ClassifierEntry& e = at(row);
        for (SortField f : {SortField::Kod, SortField::Name, SortField::Type}) {
            if (e.text(f).contains(text, Qt::CaseInsensitive)) return row;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------

Picker::Picker(db::Connection& c, PickerDef def, FigureKey key, db::RecordSet& target)
    : c_(c), def_(std::move(def)), key_(key), target_(target), markers_(int(def_.columns.size())) {}

void Picker::load() { list_.load(c_, def_.query, def_.values); }

void Picker::chooseFilter(int item) {
    // An item out of range counts as item 0.
    filterItem_ = item >= 0 && item < int(def_.filters.size()) ? item : 0;
    list_.setTypeFilter(def_.filters.empty() ? QString() : def_.filters[size_t(filterItem_)].type);
}

void Picker::clickTitle(int column) {
    // Checked before the marker is touched, because click() throws on a bad column.
    if (column < 0 || column >= int(def_.columns.size())) return;
    const SortField f = def_.columns[size_t(column)].field;
    const bool ascending = markers_.click(column);
    list_.sortBy(f, ascending);
    order_ = sortText(f, ascending);
}

// Tests the same six fields that add() fills in, so a hit means the append would repeat an
// existing address. The values must stay in the order of the placeholders.
bool Picker::alreadyHeld(qint64 idDic) {
    return c_.scalar(QStringLiteral("SELECT COUNT(*) FROM T_DATA WHERE ID = ?1 AND ID_FORM = ?2 AND ID_VO = ?3 AND "
                                    "ID_SECTION = ?4 AND ID_ROW = ?5 AND DIC_VAL = ?6"),
                     {key_.organisation, key_.form, key_.formOfStudy, def_.section, def_.fixedRow, idDic})
               .toLongLong() > 0;
}

AddOutcome Picker::add(std::vector<int> rows) {
    AddOutcome out;
    // An empty list is reported through `close`, which tells it apart from a call where no row was
    // chosen.
    if (list_.rowCount() == 0) {
        out.close = true;
        return out;
    }
    // unique() drops only neighbouring duplicates, hence the sort first: {4, 2, 4} becomes {2, 4}
    // and each entry is handled once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The try surrounds the whole loop, so an error from the lookup or the append ends it, while
    // `out` still lists what was appended and refused before.
    try {
        for (int row : rows) {
            if (row < 0 || row >= list_.rowCount()) continue;
            const ClassifierEntry& e = list_.at(row);
            // The figure row's address is unique: say so plainly instead of
            // letting the insert fail with the engine's text.
            if (alreadyHeld(e.idDic)) {
                out.refused.push_back(e);
                continue;
            }
            target_.append({{QStringLiteral("ID"), key_.organisation},
                            {QStringLiteral("ID_FORM"), key_.form},
                            {QStringLiteral("ID_VO"), key_.formOfStudy},
                            {QStringLiteral("ID_SECTION"), def_.section},
                            {QStringLiteral("ID_ROW"), def_.fixedRow},
                            {QStringLiteral("DIC_VAL"), e.idDic}});
            out.appended.push_back(e.idDic);
        }
    } catch (const db::Error& e) {
        out.failure = e.text();
    }
    return out;
}

QString Picker::refusalText(const std::vector<ClassifierEntry>& refused) {
    QStringList lines;
    lines << (refused.size() == 1 ? QStringLiteral("Эта запись уже есть в таблице и повторно не добавлена:")
                                  : QStringLiteral("Эти записи уже есть в таблице и повторно не добавлены:"));
    // An entry without a combined text is shown as its code and name with a space between.
    for (const ClassifierEntry& e : refused) lines << (e.kodName.isEmpty() ? e.kod + QLatin1Char(' ') + e.name : e.kodName);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace trelon::pickers
