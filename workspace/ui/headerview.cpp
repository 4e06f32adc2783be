#include "headerview.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace trelon::ws {

namespace {
constexpr int kPad = 4;

// Words wrap at blanks; a word wider than its cell may break between any of
// its letters rather than be cut off.
QString wrappable(const QFontMetrics& fm, const QString& text, int width) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (fm.horizontalAdvance(word) <= width) continue;
        QString broken;
        for (const QChar ch : word) broken += QString(ch) + QChar(0x200B);
        word = broken;
    }
    return words.join(QLatin1Char(' '));
}
}  // namespace

MultiLevelHeaderView::MultiLevelHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    connect(this, &QHeaderView::sectionResized, this, [this] {
        updateGeometry();
        viewport()->update();
    });
}

void MultiLevelHeaderView::setTitles(const QStringList& titles) {
    layout_ = layoutHeader(titles);
    measured_.valid = false;
    wrapped_.clear();
    updateGeometry();
    viewport()->update();
}

std::vector<int> MultiLevelHeaderView::rowHeights() const {
    std::vector<int> widths(size_t(std::max(0, count())));
    for (int i = 0; i < count(); ++i) widths[size_t(i)] = sectionSize(i);
    const QFont f = font();
    if (!measured_.valid || measured_.widths != widths || measured_.font != f) {
        measured_.heights = measureRowHeights();
        // The plain header's hint measures every title's whole text: only its width is used.
        measured_.width = QHeaderView::sizeHint().width();
        measured_.widths = std::move(widths);
        measured_.font = f;
        measured_.valid = true;
        ++measurements_;
    }
    return measured_.heights;
}

std::vector<int> MultiLevelHeaderView::measureRowHeights() const {
    const QFontMetrics fm(font());
    std::vector<int> h(size_t(layout_.rows), fm.height() + kPad);
    auto width = [this](const HeaderCell& c) {
        int w = 0;
        for (int i = c.firstCol; i <= c.lastCol && i < count(); ++i) w += sectionSize(i);
        return w;
    };
    auto need = [&](const HeaderCell& c) {
        const int w = std::max(8, width(c) - kPad);
        return fm.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap | Qt::AlignCenter, wrappable(fm, c.text, w))
                   .height() +
               kPad;
    };
    for (const auto& c : layout_.cells) {
        if (c.top == c.bottom && width(c) > 0) h[size_t(c.top)] = std::max(h[size_t(c.top)], need(c));
    }
    for (const auto& c : layout_.cells) {
        if (c.top == c.bottom || width(c) == 0) continue;
        int have = 0;
        for (int r = c.top; r <= c.bottom; ++r) have += h[size_t(r)];
        const int more = need(c) - have;
        if (more > 0) h[size_t(c.bottom)] += more;
    }
    return h;
}

const QString& MultiLevelHeaderView::wrappedTitle(size_t cell, int width, const QPainter& p) const {
    if (wrapped_.size() != layout_.cells.size() || wrappedFont_ != p.font()) {
        wrapped_.assign(layout_.cells.size(), {-1, QString()});
        wrappedFont_ = p.font();
    }
    auto& w = wrapped_[cell];
    if (w.first != width) w = {width, wrappable(p.fontMetrics(), layout_.cells[cell].text, width)};
    return w.second;
}

QSize MultiLevelHeaderView::sizeHint() const {
    if (layout_.cells.empty()) return QHeaderView::sizeHint();
    int total = 0;
    for (int v : rowHeights()) total += v;
    return QSize(measured_.width, std::min(total, 400));
}

void MultiLevelHeaderView::paintEvent(QPaintEvent*) {
    if (layout_.cells.empty() || !model()) return;
    QPainter p(viewport());
    const std::vector<int> h = rowHeights();
    std::vector<int> y(h.size() + 1, 0);
    for (size_t i = 0; i < h.size(); ++i) y[i + 1] = y[i] + h[i];
    const int stretch = viewport()->height() - y.back();  // extra height goes to the top row
    for (auto& v : y) v += (&v == &y[0]) ? 0 : std::max(0, stretch);
    for (size_t ci = 0; ci < layout_.cells.size(); ++ci) {
        const HeaderCell& c = layout_.cells[ci];
        if (c.firstCol >= count()) continue;
        int left = -1, right = -1;
        for (int i = c.firstCol; i <= c.lastCol && i < count(); ++i) {
            if (isSectionHidden(i) || sectionSize(i) == 0) continue;
            const int x = sectionViewportPosition(i);
            if (left < 0) left = x;
            right = x + sectionSize(i);
        }
        if (left < 0) continue;
        const QRect r(left, y[size_t(c.top)], right - left, y[size_t(c.bottom) + 1] - y[size_t(c.top)]);
        if (!r.intersects(viewport()->rect())) continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = c.firstCol;
        opt.position = QStyleOptionHeader::Middle;
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        const QRect text = r.adjusted(2, 1, -2, -1);
        p.drawText(text, Qt::TextWordWrap | Qt::AlignCenter, wrappedTitle(ci, text.width(), p));
    }
}

}  // namespace trelon::ws
