/*
 * Lays out multi-level column titles and works out how tall their rows must be. Titles are split
 * into levels, equal neighbours are merged into cells with a row span, and each cell's text is
 * cleaned for the screen. The heights are then computed from those cells and the current column
 * widths, so a width change needs only the second step again. Text measuring is left to the
 * caller's function.
 */
#include "workspace/core/headerlayout.h"

#include <QRegularExpression>

#include <algorithm>

namespace trelon::ws {

namespace {
// Words of the titles whose own hyphen the printed form broke the line after.
const QStringList kHyphenated = {QStringLiteral("ассистентура-стажир")};
}  // namespace

QString screenTitle(const QString& title) {
    // Only a hyphen followed by one space and a lowercase letter counts as a break; a capital
    // after it leaves the text untouched.
    static const QRegularExpression broken(QStringLiteral("(\\p{L}+)- (\\p{Ll}+)"));
    QString out;
    qsizetype from = 0;
    for (auto m = broken.globalMatch(title); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        const QString first = hit.captured(1), second = hit.captured(2);
        out += title.mid(from, hit.capturedStart() - from);
        if (second == u"и" || second == u"или") {
            out += hit.captured();  // "Энерго- и теплотехника"
        } else {
            const QString hyphenated = first + QLatin1Char('-') + second;
            // The list holds beginnings of words, so one entry covers all endings: "ассистентура-
            // стажировка" starts with the listed stem and keeps its hyphen.
            const bool own = std::any_of(kHyphenated.begin(), kHyphenated.end(), [&](const QString& w) {
                return hyphenated.startsWith(w, Qt::CaseInsensitive);
            });
            out += own ? hyphenated : first + second;
        }
        from = hit.capturedEnd();
    }
    return out + title.mid(from);
}

HeaderLayout layoutHeader(const QStringList& titles) {
    HeaderLayout out;
    std::vector<QStringList> levels;
    for (const QString& t : titles) levels.push_back(t.split(QLatin1Char('|')));
    for (const auto& l : levels) out.rows = std::max(out.rows, int(l.size()));
    const int n = int(levels.size());
    // The row span of level k of column c.
    auto span = [&](int c, int k, int& top, int& bottom) {
        const int count = int(levels[size_t(c)].size());
        // Tested before the leaf case, which would otherwise put a one-level title in the bottom
        // row alone.
        if (count == 1) {
            top = 0;
            bottom = out.rows - 1;
        } else if (k == count - 1) {
            top = bottom = out.rows - 1;
        } else {
            // With three header rows, "a|5" gives "a" rows 0 to 1 and "5" row 2, while in "a|b|5"
            // each level takes one row.
            top = k;
            bottom = (k == count - 2) ? out.rows - 2 : k;
        }
    };
    auto samePrefix = [&](int a, int b, int k) {
        const QStringList& la = levels[size_t(a)];
        const QStringList& lb = levels[size_t(b)];
        if (k >= int(la.size()) - 1 || k >= int(lb.size()) - 1) return false;  // leaves stay apart
        for (int j = 0; j <= k; ++j) {
            if (la[j] != lb[j]) return false;
        }
        int ta, ba, tb, bb;
        span(a, k, ta, ba);
        span(b, k, tb, bb);
        // Equal texts are not enough, as a merged cell has one span for all its columns: "a|5"
        // beside "a|b|6" keeps two "a" cells, one two rows high and one a single row.
        return ta == tb && ba == bb;
    };
    for (int k = 0; k < out.rows; ++k) {
        int c = 0;
        while (c < n) {
            if (k >= int(levels[size_t(c)].size())) {
                ++c;
                continue;
            }
            int last = c;
            while (last + 1 < n && samePrefix(c, last + 1, k)) ++last;
            HeaderCell cell;
            cell.text = screenTitle(levels[size_t(c)][k]);
            cell.firstCol = c;
            cell.lastCol = last;
            span(c, k, cell.top, cell.bottom);
            out.cells.push_back(cell);
            c = last + 1;
        }
    }
    return out;
}

int HeaderHeights::total() const {
    int t = 0;
    for (int h : rows) t += h;
    return t;
}

HeaderHeights headerHeights(const HeaderLayout& layout, const std::vector<int>& widths, const LineCount& lines,
                            int lineHeight, int pad, int maxHeight) {
    std::vector<int> width(layout.cells.size(), 0), need(layout.cells.size(), 1);
    int most = 1;
    for (size_t i = 0; i < layout.cells.size(); ++i) {
        const HeaderCell& c = layout.cells[i];
        for (int col = c.firstCol; col <= c.lastCol && col < int(widths.size()); ++col) width[i] += widths[size_t(col)];
        // A cell whose columns are all hidden is never measured and adds no height.
        if (width[i] <= 0) continue;
        need[i] = std::max(1, lines(c.text, width[i]));
        // Rounds up the lines per row this cell needs: 5 lines over 2 rows give (5 + 1) / 2 = 3.
        // The largest such figure is the upper end of the search below.
        most = std::max(most, (need[i] + c.bottom - c.top) / (c.bottom - c.top + 1));
    }
    auto heights = [&](int cutAt) {
        HeaderHeights out;
        out.cutAt = cutAt;
        out.rows.assign(size_t(layout.rows), lineHeight + pad);
        auto shown = [&](size_t i) {
            const HeaderCell& c = layout.cells[i];
            const int span = c.bottom - c.top + 1;
            return (cutAt > 0 ? std::min(need[i], cutAt * span) : need[i]) * lineHeight + pad;
        };
        for (size_t i = 0; i < layout.cells.size(); ++i) {
            const HeaderCell& c = layout.cells[i];
            if (c.top == c.bottom && width[i] > 0) out.rows[size_t(c.top)] = std::max(out.rows[size_t(c.top)], shown(i));
        }
        // Has to follow the single-row pass, because the shortfall is measured against finished
        // rows. With line height 10 and pad 4, two rows of 14 give 28; a cell of 3 lines needs 34,
        // so its bottom row grows by 6.
        for (size_t i = 0; i < layout.cells.size(); ++i) {
            const HeaderCell& c = layout.cells[i];
            if (c.top == c.bottom || width[i] <= 0) continue;
            int have = 0;
            for (int r = c.top; r <= c.bottom; ++r) have += out.rows[size_t(r)];
            if (shown(i) > have) out.rows[size_t(c.bottom)] += shown(i) - have;
        }
        return out;
    };
    HeaderHeights full = heights(0);
    if (maxHeight <= 0 || full.total() <= maxHeight) return full;
    // The most lines per row that fit; one line a row when nothing fits.
    int lo = 1, hi = most;
    while (lo < hi) {
        // Rounding up keeps the loop moving: with lo 1 and hi 2, rounding down would try 1 again
        // and again.
        const int mid = (lo + hi + 1) / 2;
        if (heights(mid).total() <= maxHeight) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return heights(lo);
}

}  // namespace trelon::ws
