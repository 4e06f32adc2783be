/*
 * Paints a horizontal header whose sort arrows come from the picker's markers, column by column,
 * where QHeaderView would show a single indicator. paintSection fills the style option itself and
 * lets the style draw it, so changed markers show only after a repaint.
 */
#include "workspace/pickers/ui/markerheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace trelon::pickers {

MarkerHeader::MarkerHeader(const Picker& p, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), p_(p) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize MarkerHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // Room for three lines of title plus 10 pixels: a font 16 pixels high gives 58.
    s.setHeight(fontMetrics().height() * 3 + 10);
    return s;
}

void MarkerHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    opt.textAlignment = Qt::Alignment(model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) |
                        Qt::Alignment(Qt::TextWordWrap);
    // Any marker other than Up is drawn as SortDown, so no title goes without an arrow.
    opt.sortIndicator = p_.markers().marker(logical) == SortMarkers::Up ? QStyleOptionHeader::SortUp
                                                                         : QStyleOptionHeader::SortDown;
    opt.position = count() == 1 ? QStyleOptionHeader::OnlyOneSection
                   : visualIndex(logical) == 0 ? QStyleOptionHeader::Beginning
                   : visualIndex(logical) == count() - 1 ? QStyleOptionHeader::End
                                                          : QStyleOptionHeader::Middle;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

}  // namespace trelon::pickers
