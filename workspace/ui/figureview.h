#pragma once
// The grid of a section: a table view with frozen label columns, the
// multi-level header, and a delegate that paints locked cells and filters keys.
#include "figuremodel.h"

#include <QStyledItemDelegate>
#include <QTableView>

namespace trelon::ws {

class MultiLevelHeaderView;

class FigureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A grid edited in place. Enter stores the cell and moves to the next one,
// then to the next row, as Tab does, so the next value typed never replaces
// the one just entered.
class EntryTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Stores the text of an open editor in the model and closes it.
    void commitActiveEditor();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class FigureTableView : public EntryTableView {
    Q_OBJECT
public:
    explicit FigureTableView(QWidget* parent = nullptr);
    void setFigureModel(FigureTableModel* model);
    FigureTableModel* figureModel() const { return model_; }
    // Widths, titles and frozen columns from the grid's definition.
    void applyLayout();
    QTableView* frozenView() const { return frozen_; }
    // The cell the cursor is on, by stored row number and column, kept across
    // reloads of the grid (another organisation, form of study or tab).
    void rememberCursor();
    void restoreCursor();

signals:
    // Focus went outside the grid and its editors.
    void left();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void updateFrozenGeometry();
    int frozenWidth() const;
    FigureTableModel* model_ = nullptr;
    QTableView* frozen_ = nullptr;
    MultiLevelHeaderView* header_ = nullptr;
    MultiLevelHeaderView* frozenHeader_ = nullptr;
    int frozenCount_ = 0;
    int cursorRow_ = -1;  // ID_ROW
    int cursorCol_ = -1;
};

}  // namespace trelon::ws
