#pragma once
// Multi-level column titles: "a|b|5" is a title of three levels whose last
// level (the printed column number) sits in the bottom row.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace trelon::ws {

struct HeaderCell {
    QString text;  // as the screen shows it
    int firstCol = 0;
    int lastCol = 0;
    int top = 0;     // header row, from 0
    int bottom = 0;  // inclusive
};

struct HeaderLayout {
    int rows = 1;
    std::vector<HeaderCell> cells;
};

// A title as the screen shows it: the hyphens where the printed form broke a
// word across lines are joined ("поступив- ших" reads "поступивших"); a
// word's own hyphen stays ("ассистентура-стажировка"), and so does a hyphen
// that stands for a repeated word ("Энерго- и теплотехника").
QString screenTitle(const QString& title);

// Adjacent columns share a cell at level k when their levels 0..k are equal;
// the leaves never merge. A title with fewer levels than the deepest one
// stretches its deepest non-leaf level down to the row above the leaves; a
// one-level title fills the whole height.
HeaderLayout layoutHeader(const QStringList& titles);

// Lines a text takes at a width, broken between words only.
using LineCount = std::function<int(const QString& text, int width)>;

struct HeaderHeights {
    std::vector<int> rows;  // height of each header row, top first
    int cutAt = 0;          // lines a cell shows per row it spans; 0: every line it needs
    int total() const;
};

// Heights of the header rows at the columns' widths (0 for a hidden column).
// A row is as tall as the tallest of its cells needs, lineHeight a line plus
// pad; a cell that spans rows gives what it needs beyond them to its bottom
// row. When that is taller than maxHeight (0: no limit), every cell is cut to
// the same number of lines per row it spans, the most that fits, one at least.
HeaderHeights headerHeights(const HeaderLayout& layout, const std::vector<int>& widths, const LineCount& lines,
                            int lineHeight, int pad, int maxHeight = 0);

}  // namespace trelon::ws
