/*
 * Decides which characters a figure cell takes, from the section and row in built grids and from
 * the field type in designed ones.
 */
#include "workspace/core/keyfilter.h"

#include "platform/sections.h"

namespace trelon::ws {

KeyRule builtGridRule(int section, int row) {
    KeyRule r;
    r.signs = false;
    if (section == section::S1_3 || section == section::S3_2_2 || section == section::S5_3 || (section == section::S6_1 && row == 15)) {
        r.binaryOnly = true;
        r.decimal = false;
        r.postEachChange = true;
    }
    // The exempt row keeps its separator: in S3_2_4 row 25 takes "1,5" while the other rows take
    // digits only.
    if ((section == section::S3_2_4 && row != 25) || (section == section::S3_1 && row != 22)) r.decimal = false;
    return r;
}

KeyRule designedGridRule(bool integerField) {
    KeyRule r;
    r.integerField = integerField;
    r.decimal = !integerField;
    return r;
}

// Checks characters, not the number they form: empty text passes, and so does "1,,2" where
// decimals are allowed.
bool acceptsText(const KeyRule& rule, const QString& text) {
    for (const QChar ch : text) {
        if (rule.binaryOnly) {
            if (ch != QLatin1Char('0') && ch != QLatin1Char('1')) return false;
        } else if (ch == QLatin1Char('+') || ch == QLatin1Char('-')) {
            if (!rule.signs) return false;
        } else if (ch == QLatin1Char(',')) {
            if (!rule.decimal || rule.integerField) return false;
        } else if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

}  // namespace trelon::ws
