/*
 * Draws a cell through the figure delegate and keeps a strip at its right edge for a push button.
 * sizeHint and paint reserve the same 18 pixels, while paint and editorEvent both take the
 * rectangle from button(), so the drawn button and the clickable area coincide.
 */
#include "workspace/designed/ui/ellipsisdelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>

namespace trelon::ws::designed {

EllipsisDelegate::EllipsisDelegate(std::function<void(const QModelIndex&, QPoint)> pressed, QObject* parent)
    : FigureDelegate(parent), pressed_(std::move(pressed)) {}

QSize EllipsisDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return FigureDelegate::sizeHint(option, index) + QSize(18, 0);
}

void EllipsisDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    // A cell from x 0 to 99 leaves 0 to 81 for the text and 82 to 98 for the button.
    opt.rect.setRight(opt.rect.right() - 18);
    FigureDelegate::paint(p, opt, index);
    QStyleOptionButton b;
    b.rect = button(option.rect);
    b.text = QStringLiteral("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, p, w);
}

bool EllipsisDelegate::editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton && button(option.rect).contains(m->position().toPoint())) {
            // The global position lets the receiver place a popup without knowing the view;
            // returning true keeps the press from the base delegate.
            pressed_(index, m->globalPosition().toPoint());
            return true;
        }
    }
    return FigureDelegate::editorEvent(e, model, option, index);
}

}  // namespace trelon::ws::designed
