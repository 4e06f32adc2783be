#pragma once
#include "workspace/ui/figureview.h"

#include <functional>

namespace trelon::ws::designed {

// The first column of a breakdown grid: its text, and an ellipsis button
// at the right edge that opens the row commands.
class EllipsisDelegate : public FigureDelegate {
public:
    EllipsisDelegate(std::function<void(const QModelIndex&, QPoint)> pressed, QObject* parent);
    static QRect button(const QRect& cell) { return QRect(cell.right() - 17, cell.top() + 1, 17, cell.height() - 2); }
    // The text's width and the button's beside it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::function<void(const QModelIndex&, QPoint)> pressed_;
};

}  // namespace trelon::ws::designed
