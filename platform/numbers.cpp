/*
 * Rounds doubles and converts numbers to text and back, without consulting the locale. Scaled
 * rounding goes through roundScaled, which weighs the error of the multiplication along with the
 * product. Digits come from std::to_chars and the comma is put in by hand. Decimal parsing checks
 * the grammar itself and leaves only the conversion to std::from_chars; the QString parsers hand
 * over to the byte parsers. Nothing is kept between calls.
 */
#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace trelon::num {
namespace {

// Round the exact value of x*scale to an integer; scale is a power of ten
// whose product error fma can capture.
double roundScaled(double x, double scale, bool tiesEven) {
    if (!std::isfinite(x)) return x;
    const double p = x * scale;
    // The product alone would lie about ties. 0.15 is stored a little below 0.15, yet p comes out
    // as exactly 1.5; e is then negative and the result is 1. For 0.05, p is 0.5 and e is
    // positive, giving 1. For 0.25 the product 2.5 is exact, e is 0, and tiesEven decides between
    // 2 and 3.
    const double e = std::fma(x, scale, -p);  // x*scale == p + e exactly
    const double lo = std::floor(p);
    const double frac = p - lo;  // exact for |p| < 2^52
    double n;
    if (frac > 0.5) {
        n = lo + 1;
    } else if (frac < 0.5) {
        n = lo;
        // p may sit just below a half while the exact product is above it, or
        // just at an integer boundary; e decides only on exact halves.
    } else if (e > 0) {
        n = lo + 1;
    } else if (e < 0) {
        n = lo;
    } else if (tiesEven) {
        n = std::fmod(lo, 2.0) == 0 ? lo : lo + 1;
    } else {
        // floor already moves a negative half away from zero: -2.5 has lo = -3, while 2.5 has lo =
        // 2 and needs the step up.
        n = p > 0 ? lo + 1 : lo;
    }
    // From 2^52 on a double has no fraction bits, so the product is taken as it is.
    if (std::fabs(p) >= 4503599627370496.0) n = p;  // already integral
    // Adding 0.0 turns -0 into 0 and changes no other value.
    return n + 0.0;
}

std::string fixed0(double v) {
    // The largest double has 309 digits before the point, so with a sign it fits and the result
    // code needs no test.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

}  // namespace

double tenths(double x) { return roundScaled(x, 10.0, true); }
double tenthsAway(double x) { return roundScaled(x, 10.0, false); }

double roundEven(double x, int n) {
    if (n <= 0) return roundScaled(x, 1.0, true);
    const double scale = std::pow(10.0, n);
    // roundEven(2.675, 2): the stored value is just under 2.675, p rounds to 267.5, e is negative,
    // so 267 / 100 gives 2.67.
    return roundScaled(x, scale, true) / scale + 0.0;
}

QString integerText(double v) {
    if (v == 0 || !std::isfinite(v)) return v == 0 ? QStringLiteral("0") : QString::number(v);
    return QString::fromStdString(fixed0(v));
}

// nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives "2"
// here and "3" in formatF0.
QString formatI(double x) { return integerText(std::nearbyint(x) + 0.0); }

QString formatF0(double x) { return integerText(std::round(x) + 0.0); }

QString formatF1(double x) {
    const double t = tenthsAway(x);
    if (t == 0) return QStringLiteral("0,0");
    // The sign is left off until the end so that the length counts digits only: t = -3 becomes
    // "3", "03", "0,3", then "-0,3".
    std::string s = fixed0(std::fabs(t));
    if (s.size() < 2) s.insert(0, 1, '0');
    s.insert(s.size() - 1, 1, ',');
    if (t < 0) s.insert(0, 1, '-');
    return QString::fromStdString(s);
}

int numberTextChars(double x, char* out) {
    char* o = out;
    if (x == 0) {
        *o++ = '0';
        return int(o - out);
    }
    if (!std::isfinite(x)) {
        const char* t = std::isnan(x) ? "NAN" : x > 0 ? "INF" : "-INF";
        const size_t n = std::strlen(t);
        std::memcpy(out, t, n);
        return int(n);
    }
    // The bound also keeps the cast to long long within range.
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        // Whole numbers below 1e15 have at most 15 digits: written exactly.
        return int(std::to_chars(out, out + NumberTextMax, static_cast<long long>(x)).ptr - out);
    }
    char buf[32];
    // 14 decimals make 15 significant digits. Rounding happens here, before the form is chosen, so
    // 999999999999999.9 becomes 1.00000000000000e+15 and is written "1E15".
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    // buf holds [-]d.dddddddddddddde[+-]x..
    const char* p = buf;
    if (*p == '-') {
        *o++ = '-';
        ++p;
    }
    char digits[16];
    int nd = 0;
    digits[nd++] = *p++;
    ++p;  // '.'
    while (*p != 'e') digits[nd++] = *p++;
    ++p;
    int exp = 0;
    std::from_chars(*p == '+' ? p + 1 : p, r.ptr, exp);
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    if (exp >= 15 || exp < -5) {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = ',';
            std::memcpy(o, digits + 1, size_t(nd - 1));
            o += nd - 1;
        }
        *o++ = 'E';
        o = std::to_chars(o, o + 8, exp).ptr;
    } else if (exp >= 0) {
        // A value with a fraction can still end up whole after rounding to 15 digits. The trailing
        // zeros trimmed above are then put back up to the units place.
        if (nd <= exp + 1) {
            std::memcpy(o, digits, size_t(nd));
            o += nd;
            for (int i = nd; i < exp + 1; ++i) *o++ = '0';
        } else {
            std::memcpy(o, digits, size_t(exp + 1));
            o += exp + 1;
            *o++ = ',';
            std::memcpy(o, digits + exp + 1, size_t(nd - exp - 1));
            o += nd - exp - 1;
        }
    } else {
        *o++ = '0';
        *o++ = ',';
        // For 0.00001 exp is -5: four zeros follow "0," and then the digit 1.
        for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
        std::memcpy(o, digits, size_t(nd));
        o += nd;
    }
    return int(o - out);
}

QString numberText(double x) {
    char buf[NumberTextMax];
    return QString::fromLatin1(buf, numberTextChars(x, buf));
}

namespace {

// The text as bytes when every character is Latin-1 (others never parse).
std::optional<QByteArray> latin1(const QString& text) {
    QByteArray raw = text.toLatin1();
    if (raw.size() != text.size()) return std::nullopt;
    return raw;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text, bool allowDot) {
    if (text.empty()) return std::nullopt;
    // A copy to put "." in place of ","; numbers of files are short.
    char small[64];
    std::string large;
    char* s = small;
    if (text.size() > sizeof small) {
        large.assign(text);
        s = large.data();
    } else {
        std::memcpy(s, text.data(), text.size());
    }
    const size_t n = text.size();
    // Grammar: [+-]? digits [sep digits]? ([eE][+-]?digits)? with at least one mantissa digit.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t digits = 0;
    // isdigit is undefined for negative values, hence the cast for bytes above 127.
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    if (i < n && (s[i] == ',' || (allowDot && s[i] == '.'))) {
        s[i] = '.';
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++digits; }
    }
    // One digit on either side of the separator is enough: ",5" and "5," go on, "," and "-" do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t ed = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++ed; }
        if (ed == 0) return std::nullopt;
    }
    // This check also keeps out "inf" and "nan", which from_chars would accept.
    if (i != n) return std::nullopt;
    const char* b = s;
    // from_chars takes a leading "-" but no "+".
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, s + n, v);
    // Values out of range, such as "1e400", are refused and not clamped.
    if (r.ec != std::errc() || r.ptr != s + n || !std::isfinite(v)) return std::nullopt;
    return v + 0.0;
}

std::optional<double> parseDecimal(const QString& text, bool allowDot) {
    const auto raw = latin1(text);
    if (!raw) return std::nullopt;
    return parseDecimal(std::string_view(raw->constData(), size_t(raw->size())), allowDot);
}

std::optional<qint64> parseInteger(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b == e) return std::nullopt;
    if (*b == '+') ++b;
    // from_chars takes a "-" of its own: after a "+" it would read "+-5".
    if (b == e || (b != text.data() && *b == '-')) return std::nullopt;
    qint64 v = 0;
    auto r = std::from_chars(b, e, v);
    // An overflowing number such as 9223372036854775808 and trailing characters both give nullopt.
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

std::optional<qint64> parseInteger(const QString& text) {
    const auto raw = latin1(text);
    if (!raw) return std::nullopt;
    return parseInteger(std::string_view(raw->constData(), size_t(raw->size())));
}

}  // namespace trelon::num
