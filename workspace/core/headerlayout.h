#pragma once
// Multi-level column titles: "a|b|5" is a title of three levels whose last
// level (the printed column number) sits in the bottom row.
#include <QString>
#include <QStringList>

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

}  // namespace trelon::ws
