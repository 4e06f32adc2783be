#pragma once
// Which characters a figure cell takes while typing (and pasting).
#include <QString>

namespace trelon::ws {

struct KeyRule {
    bool signs = true;          // "+" and "-"
    bool decimal = true;        // ","
    bool binaryOnly = false;    // only "0" and "1"
    bool postEachChange = false;
    bool integerField = false;
};

// The rule of a built grid's cell: section = the loaded section, row = the
// stored ID_ROW of the current record; appendix grids follow their section.
KeyRule builtGridRule(int section, int row);
// Designed grids have no key filter; integer fields take no separator.
KeyRule designedGridRule(bool integerField);

// True when every character of text passes the rule (typing or paste).
bool acceptsText(const KeyRule& rule, const QString& text);

}  // namespace trelon::ws
