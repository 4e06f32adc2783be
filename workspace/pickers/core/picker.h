#pragma once
// The classifier picker without its window: the entries of the sub-page's
// saved query, filtered by kind and sorted by the column titles' markers, and
// the figure rows appended for the chosen entries.
#include "platform/db.h"
#include "workspace/pickers/core/pickerdef.h"

#include <vector>

namespace trelon::pickers {

// One row of a classifier query.
struct ClassifierEntry {
    qint64 idDic = 0;
    QString kod;
    QString name;
    QString type;
    QString kodName;
    QString text(SortField f) const;
};

// Sort markers of the column titles, each column its own; every column
// starts with the up marker.
class SortMarkers {
public:
    enum Marker { Up, Down };
    explicit SortMarkers(int columns = 0) : markers_(size_t(columns), Up) {}
    Marker marker(int column) const { return markers_.at(size_t(column)); }
    // A click on a title: down becomes up and sorts ascending, anything else
    // becomes down and sorts descending. Returns true for ascending.
    bool click(int column);

private:
    std::vector<Marker> markers_;
};

// Order text of a sort, e.g. "[KOD] DESC".
QString sortText(SortField f, bool ascending);

// The entries in the query's order, a filter by TYPE and a sort that holds
// together with it.
class ClassifierList {
public:
    // Runs the saved query with its positional values. Throws db::Error.
    void load(db::Connection& c, const QString& query, const QVariantList& values);
    void setEntries(std::vector<ClassifierEntry> entries);

    // Empty: every entry.
    void setTypeFilter(const QString& type);
    void sortBy(SortField f, bool ascending);

    int rowCount() const { return int(visible_.size()); }
    const ClassifierEntry& at(int row) const { return entries_[size_t(visible_.at(size_t(row)))]; }
    // The first row after `after` (wrapping round) whose code, name or kind
    // contains `text`, any case; -1 when none.
    int find(const QString& text, int after) const;

private:
    void rebuild();
    std::vector<ClassifierEntry> entries_;
    std::vector<int> order_;    // sorted indexes into entries_
    std::vector<int> visible_;  // order_ passing the filter
    QString type_;
};

// The figure row a picker appends: everything but DIC_VAL and the sub-page's
// section and fixed row, which come from its definition.
struct FigureKey {
    int organisation = 0;
    int form = 0;
    int formOfStudy = 0;  // 0 where the section has none
};

struct AddOutcome {
    bool close = false;                     // the list showed no entry
    std::vector<qint64> appended;           // DIC_VAL of the rows appended
    std::vector<ClassifierEntry> refused;   // already on the sub-page
    QString failure;                        // the database's text when an append failed
};

class Picker {
public:
    // `target`: the breakdown rows of the sub-page (T_DATA), where new rows go.
    Picker(db::Connection& c, PickerDef def, FigureKey key, db::RecordSet& target);

    const PickerDef& def() const { return def_; }
    const FigureKey& key() const { return key_; }
    ClassifierList& list() { return list_; }
    const ClassifierList& list() const { return list_; }
    const SortMarkers& markers() const { return markers_; }
    int filterItem() const { return filterItem_; }
    // Order of the list now; empty while it is the query's.
    const QString& order() const { return order_; }

    // Reads the entries. Throws db::Error.
    void load();
    // Item 0 removes the filter.
    void chooseFilter(int item);
    void clickTitle(int column);

    // Appends one figure row per chosen row of the list (rows the list shows),
    // in the list's order. An entry the sub-page already holds is refused and
    // the others are appended; a failing append stops, keeping those before it.
    AddOutcome add(std::vector<int> rows);

    // The message for refused entries.
    static QString refusalText(const std::vector<ClassifierEntry>& refused);

private:
    bool alreadyHeld(qint64 idDic);
    db::Connection& c_;
    PickerDef def_;
    FigureKey key_;
    db::RecordSet& target_;
    ClassifierList list_;
    SortMarkers markers_;
    int filterItem_ = 0;
    QString order_;
};

}  // namespace trelon::pickers
