#pragma once
#include "platform/db.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace trelon::ws::designed {

// A column of a list grid of the list sections.
struct ListColumn {
    QString field;
    QString title;
    enum Kind { Text, Check, Figure } kind = Text;
    int width = 100;
};

// A list grid of the list sections: text, yes/no and whole-number columns
// of one record set, edited in place; rows come and go by the buttons only.
class ListModel : public QAbstractTableModel {
public:
    ListModel(std::function<db::RecordSet*()> source, std::vector<ListColumn> cols, QObject* parent);
    const std::vector<ListColumn>& columns() const { return cols_; }
    // The record set while it is open.
    db::RecordSet* set() const;
    // The rows are shown anew (another set, filter or load).
    void reset();
    // Runs a row command of the list and tells the views what it did to the
    // rows: the one row it added or deleted, or the values it changed.
    void follow(const std::function<void()>& command);

    int rowCount(const QModelIndex& p = {}) const override;
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(cols_.size()); }
    QVariant headerData(int s, Qt::Orientation o, int role) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    // Stores the edit at once; a refused one is dropped and reported.
    bool setData(const QModelIndex& i, const QVariant& value, int role) override;

private:
    void report(bool standard, const QString& text);
    std::vector<qint64> rowIds() const;
    std::function<db::RecordSet*()> source_;
    std::vector<ListColumn> cols_;
    int frozen_ = -1;  // the row count the views know while a command changes the set
};

}  // namespace trelon::ws::designed
