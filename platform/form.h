#pragma once
// The one form this program fills in.
#include <QString>

namespace trelon {

inline constexpr int CurFormID = 18;
inline const QString TemplateCode = QStringLiteral("9999903_2015_P");

// A figure row has data when its values, added left to right as the database
// adds them, come to more than zero; a missing value leaves it without data.
// Every data test, the data string and the files' choice of organisations use this.
template <class Values>
bool rowHasData(const Values& values, bool anyMissing) {
    if (anyMissing) return false;
    double sum = 0;
    for (const double v : values) sum += v;
    return sum > 0;
}

}  // namespace trelon
