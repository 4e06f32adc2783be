#pragma once
#include "workspace/pickers/core/picker.h"

#include <QAbstractTableModel>

namespace trelon::pickers {

// The list of the picker as the grid shows it.
class ClassifierModel : public QAbstractTableModel {
public:
    ClassifierModel(Picker& p, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    // The picker's list was filtered or sorted anew.
    void reset();
    void setCurrentRow(int row);

private:
    Picker& p_;
    int current_ = -1;
};

}  // namespace trelon::pickers
