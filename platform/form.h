#pragma once
// The one form this program fills in.
#include <QString>

namespace trelon {

inline constexpr int CurFormID = 18;
inline const QString TemplateCode = QStringLiteral("9999903_2015_P");

}  // namespace trelon
