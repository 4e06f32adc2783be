#pragma once
// Number texts and rounding used everywhere: "," is the decimal separator
// whatever the locale, and rounding is exact on the binary value.
#include <QString>
#include <optional>
#include <string_view>

namespace trelon::num {

// Ten times x rounded to an integer, exact half to even, computed on the exact
// product (0.05 -> 1, 0.15 -> 1, 0.25 -> 2, 0.35 -> 3, 0.45 -> 5). The result
// is an integer-valued double, never -0.
double tenths(double x);

// Ten times x rounded half away from zero on the exact product (0.25 -> 3).
double tenthsAway(double x);

// x rounded to n decimals, exact half to even (n in 0..15); n = 2 is ROUND_EVEN(x, 2).
double roundEven(double x, int n);

// Value formats of the control rules' error texts.
QString formatI(double x);   // nearest integer, exact half to even
QString formatF0(double x);  // nearest integer, exact half away from zero
QString formatF1(double x);  // one decimal, exact half away from zero, "0,0" for zero

// Integer-valued double as decimal text; never "-0".
QString integerText(double integral);

// Shortest decimal text with at most 15 significant digits, "," separator,
// no trailing zeros; exponent form ("1E15", "1,5E-7") for magnitudes of 1e15
// and above or below 1e-5 after rounding to 15 digits.
QString numberText(double x);
// The same text written to `out` (at least NumberTextMax bytes, ASCII, no
// terminator); returns its length. For writers of large files.
inline constexpr int NumberTextMax = 32;
int numberTextChars(double x, char* out);

// Strict parsers: the whole text must be a number. Decimal text takes "," (and
// "." where allowDot) and an optional exponent; no blanks, no group separators.
std::optional<double> parseDecimal(const QString& text, bool allowDot = false);
std::optional<qint64> parseInteger(const QString& text);
// The same on bytes (UTF-8 or Latin-1), for readers of large files.
std::optional<double> parseDecimal(std::string_view text, bool allowDot = false);
std::optional<qint64> parseInteger(std::string_view text);

}  // namespace trelon::num
