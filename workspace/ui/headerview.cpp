/*
 * Lays out, measures and paints a table header whose title cells can span several columns and
 * rows. setTitles turns the titles into layout cells, measure counts the wrapped lines of their
 * texts and passes the counts to headerHeights, and setHeights keeps the chosen row heights until
 * new titles arrive. Painting and tool tips both go through rowTops, cellRect and cellLines, so a
 * tip is offered for the same text that is drawn cut. The caches are mutable members that const
 * methods refill when the font, the widths or a cell's size change.
 */
#include "workspace/ui/headerview.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace trelon::ws {

namespace {
constexpr int kPad = 4;  // around the text of a cell: 2 on each side

// The lines of a text at a width, broken between words only; a word wider
// than the width takes a line of its own.
QStringList wrapped(const QFontMetrics& fm, const QString& text, int width) {
    // Text without words still gives one empty line, so there is at least one line. At width 50,
    // words 30 and 15 wide with a space of 5 fill one line exactly; a further word starts the
    // next.
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

int textWidth(const QRect& cell) { return std::max(8, cell.width() - kPad); }

// The lines a cell shows: whole words, and where they do not all fit, the
// last line that does ends in "…".
QStringList shownLines(const QFontMetrics& fm, const QString& text, const QRect& cell, bool& cut) {
    const int width = textWidth(cell);
    QStringList lines = wrapped(fm, text, width);
    // A cell 40 high with a font height of 15 has room for (40 - 4) / 15 = 2 lines; a cell too low
    // for one line still gets one.
    const qsizetype fit = std::max(1, (cell.height() - kPad) / fm.height());
    cut = lines.size() > fit;
    if (cut) {
        const QString rest = lines.mid(fit - 1).join(QLatin1Char(' '));
        lines = lines.mid(0, fit - 1);
        lines << rest;
    }
    for (QString& line : lines) {
        const QString shown = fm.elidedText(line, Qt::ElideRight, width);
        // A single word wider than the cell is elided too, and counts as cut even when the number
        // of lines fits.
        cut = cut || shown != line;
        line = shown;
    }
    return lines;
}
}  // namespace

MultiLevelHeaderView::MultiLevelHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A spanning cell reaches beyond the resized column, so the whole viewport is repainted, and
    // the size hint is asked for again because narrower columns can need more lines.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        updateGeometry();
        viewport()->update();
    });
}

void MultiLevelHeaderView::setTitles(const QStringList& titles) {
    layout_ = layoutHeader(titles);
    heights_.reset();
    measures_ = {};
    // cellLines notices a changed number of cells but not changed texts, so its cache has to be
    // emptied here.
    shown_.clear();
    updateGeometry();
    viewport()->update();
}

void MultiLevelHeaderView::keepMeasuresFor(const std::vector<int>& widths) const {
    // Line counts depend on the font, so a new font discards everything measured, the cached hint
    // width included.
    if (measures_.font != font()) {
        measures_ = {};
        measures_.font = font();
    }
    if (measures_.widths == widths) return;
    // What depends on the widths goes; the lines of a text at a width stay.
    measures_.widths = widths;
    measures_.byLimit.clear();
    std::vector<bool> hidden(widths.size());
    for (size_t i = 0; i < widths.size(); ++i) hidden[i] = isSectionHidden(int(i));
    // The hint width survives a mere resize and is dropped only when a column is hidden or shown.
    if (hidden != measures_.hidden) measures_.hintWidth.reset();
    measures_.hidden = std::move(hidden);
}

HeaderHeights MultiLevelHeaderView::measure(int maxHeight) const {
    std::vector<int> widths(size_t(count()), 0);
    for (int i = 0; i < count(); ++i) widths[size_t(i)] = isSectionHidden(i) ? 0 : sectionSize(i);
    keepMeasuresFor(widths);
    const auto known = measures_.byLimit.find(maxHeight);
    if (known != measures_.byLimit.end()) return known->second;
    ++measurements_;
    const QFontMetrics fm(font());
    const auto lines = [this, &fm](const QString& text, int width) {
        // A new map entry starts at 0, which can only mean "not counted yet", since wrapped
        // returns at least one line. The width is reduced as in textWidth, so measuring and
        // painting break lines alike.
        auto& lineCount = measures_.lines[{text, width}];
        if (lineCount == 0) lineCount = int(wrapped(fm, text, std::max(8, width - kPad)).size());
        return lineCount;
    };
    // Results for different limits are kept side by side until the widths, font or titles change.
    return measures_.byLimit[maxHeight] = headerHeights(layout_, widths, lines, fm.height(), kPad, maxHeight);
}

void MultiLevelHeaderView::setHeights(const HeaderHeights& heights) {
    heights_ = heights;
    setFixedHeight(heights.total());
    viewport()->update();
}

int MultiLevelHeaderView::minimumWidth(int column) const {
    const QFontMetrics fm(font());
    int w = 0;
    for (const auto& c : layout_.cells) {
        // Cells spanning several columns are passed over, as no single column has to hold their
        // words. A longest word of 30 gives 30 + 4 + 1 = 35; a column without a cell of its own
        // gives 0.
        if (c.firstCol != column || c.lastCol != column) continue;
        for (const QString& word : c.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, fm.horizontalAdvance(word) + kPad + 1);
    }
    return w;
}

QSize MultiLevelHeaderView::sizeHint() const {
    if (layout_.cells.empty()) return QHeaderView::sizeHint();
    const int height = heights_ ? heights_->total() : measure().total();
    // The plain header's hint measures every title's whole text after each
    // reset of the rows: only its width is used, which follows the titles,
    // the font and the hidden columns alone.
    std::vector<int> widths(size_t(count()), 0);
    for (int i = 0; i < count(); ++i) widths[size_t(i)] = isSectionHidden(i) ? 0 : sectionSize(i);
    // With heights_ set, measure() is not called above, so a stale hint width has to be dropped
    // here.
    keepMeasuresFor(widths);
    if (!measures_.hintWidth) measures_.hintWidth = QHeaderView::sizeHint().width();
    return QSize(*measures_.hintWidth, height);
}

const QStringList& MultiLevelHeaderView::cellLines(size_t cell, const QRect& r, const QFontMetrics& fm,
                                                   bool& cut) const {
    if (shown_.size() != layout_.cells.size() || shownFont_ != font()) {
        shown_.assign(layout_.cells.size(), Shown{});
        shownFont_ = font();
    }
    Shown& s = shown_[cell];
    // Only the size is compared, so scrolling reuses the lines. The reference returned stays good
    // until the cache is emptied or this cell is wrapped again.
    if (s.size != r.size()) {
        s.size = r.size();
        s.lines = shownLines(fm, layout_.cells[cell].text, r, s.cut);
    }
    cut = s.cut;
    return s.lines;
}

std::vector<int> MultiLevelHeaderView::rowTops() const {
    const std::vector<int> h = heights_ ? heights_->rows : measure().rows;
    std::vector<int> y(h.size() + 1, 0);
    for (size_t i = 0; i < h.size(); ++i) y[i + 1] = y[i] + h[i];
    // Rows of 20 and 30 give edges 0, 20, 50; in a viewport 60 high the spare 10 moves them to 0,
    // 30, 60.
    const int stretch = std::max(0, viewport()->height() - y.back());  // extra height goes to the top row
    for (size_t i = 1; i < y.size(); ++i) y[i] += stretch;
    return y;
}

// Columns hidden or of zero width add nothing, and a cell with none left gets a null rectangle,
// which the callers skip. With edges 0, 30, 60 a cell over rows 0 and 1 is 60 high.
QRect MultiLevelHeaderView::cellRect(const HeaderCell& c, const std::vector<int>& y) const {
    if (c.firstCol >= count()) return {};
    int left = -1, right = -1;
    for (int i = c.firstCol; i <= c.lastCol && i < count(); ++i) {
        if (isSectionHidden(i) || sectionSize(i) == 0) continue;
        const int x = sectionViewportPosition(i);
        if (left < 0) left = x;
        right = x + sectionSize(i);
    }
    if (left < 0) return {};
    return QRect(left, y[size_t(c.top)], right - left, y[size_t(c.bottom) + 1] - y[size_t(c.top)]);
}

void MultiLevelHeaderView::paintEvent(QPaintEvent*) {
    if (layout_.cells.empty() || !model()) return;
    QPainter p(viewport());
    const QFontMetrics fm = p.fontMetrics();
    const std::vector<int> y = rowTops();
    for (size_t ci = 0; ci < layout_.cells.size(); ++ci) {
        const HeaderCell& c = layout_.cells[ci];
        const QRect r = cellRect(c, y);
        if (!r.isValid() || !r.intersects(viewport()->rect())) continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = c.firstCol;
        opt.position = QStyleOptionHeader::Middle;
        // The style draws just the section's background; the wrapped lines are drawn by hand
        // below.
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence the
        // reduction by 1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        bool cut = false;
        const QStringList& lines = cellLines(ci, r, fm, cut);
        // Centres the block of lines: two lines of 15 in a cell 60 high start 15 below its top.
        int top = r.top() + (r.height() - int(lines.size()) * fm.height()) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(r.left() + kPad / 2, top, textWidth(r), fm.height()), Qt::AlignCenter, line);
            top += fm.height();
        }
    }
}

QString MultiLevelHeaderView::toolTipAt(const QPoint& at) const {
    const QFontMetrics fm(font());
    const std::vector<int> y = rowTops();
    for (size_t ci = 0; ci < layout_.cells.size(); ++ci) {
        const HeaderCell& c = layout_.cells[ci];
        const QRect r = cellRect(c, y);
        if (!r.contains(at)) continue;
        bool cut = false;
        cellLines(ci, r, fm, cut);
        return cut ? c.text : QString();
    }
    return {};
}

bool MultiLevelHeaderView::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, viewport());
    }
    // Tool tip events end here even without a text, so the base header does not show a tip of its
    // own.
    return true;
}

}  // namespace trelon::ws
