#pragma once
// The grid of a section: a table view with frozen label columns, the
// multi-level header, and a delegate that paints locked cells and filters keys.
#include "workspace/ui/figuremodel.h"

#include <QStyledItemDelegate>
#include <QTableView>

class QSplitter;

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

// A grid edited in place, under multi-level titles. Enter stores the cell
// and moves to the next one, then to the next row, as Tab does, so the next
// value typed never replaces the one just entered. The titles take the
// height they need, cut short before they take the room of kRowsKept rows.
class EntryTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowsKept = 10;
    explicit EntryTableView(QWidget* parent = nullptr);
    // Titles ("a|b|5") and designed widths of the columns; a column is
    // widened until every word of its own title fits (no word is broken).
    void setTitles(const QStringList& titles, const std::vector<int>& widths);
    MultiLevelHeaderView* titleHeader() const { return header_; }
    // A grid under the main one keeps only the rows it has in view, kRowsKept at most.
    void keepOwnRowsOnly() { ownRowsOnly_ = true; }
    // The height at which kRowsKept rows show under titles of one line a row.
    int keptHeight() const;
    // The grid as the top pane of a splitter: `designed` high, never less
    // than keptHeight; the pane under it takes what the splitter has more.
    void placeInSplitter(QSplitter* split, int designed);
    // Stores the text of an open editor in the model and closes it.
    void commitActiveEditor();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent* e) override;
    // The most the titles may take and still leave the rows kept in view.
    int headerRoom() const;
    virtual void fitHeader();
    MultiLevelHeaderView* header_ = nullptr;

private:
    bool ownRowsOnly_ = false;
    bool settingTitles_ = false;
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

    void fitHeader() override;

private:
    void updateFrozenGeometry();
    void placeFrozen();
    // Label columns take the width their captions need, up to what the grid
    // leaves beside its data columns; a column the user sized keeps its width.
    void fitLabelColumns();
    int frozenWidth() const;
    FigureTableModel* model_ = nullptr;
    QTableView* frozen_ = nullptr;
    MultiLevelHeaderView* frozenHeader_ = nullptr;
    int frozenCount_ = 0;
    std::vector<int> designedWidths_;
    std::vector<bool> userSized_;
    bool fitting_ = false;
    int fittedWidth_ = -1;
    int cursorRow_ = -1;  // ID_ROW
    int cursorCol_ = -1;
};

}  // namespace trelon::ws
