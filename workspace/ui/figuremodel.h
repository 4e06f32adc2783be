#pragma once
// Qt model over one FigureGrid: texts, flags and edits come from the grid.
#include "workspace/core/figureedit.h"

#include <QAbstractTableModel>

namespace trelon::ws {

class FigureTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { LookRole = Qt::UserRole + 1, EditTextRole, LabelRole };
    explicit FigureTableModel(FigureGrid* grid, QObject* parent = nullptr);
    FigureGrid* grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Runs the entry rule; a locked cell or a refused text returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The record set behind the grid is about to change: the grid shows no
    // rows until attach, after it has changed.
    void detach();
    void attach();
    bool isDetached() const { return detached_; }
    // Values may have changed under the same rows (a post reverted a field).
    void refresh();
    // The current row of the view: moving off a row posts its edit.
    void setCurrentRow(int row);

signals:
    // An entry or post the user must be told about (shown after the edit returns).
    void refused(int kind, const QString& message);

private:
    FigureGrid* grid_;
    bool detached_ = false;
};

}  // namespace trelon::ws
