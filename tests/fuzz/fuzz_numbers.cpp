// Number texts over any bytes: the strict parsers accept exactly their
// grammar with the value a correctly rounded reader gives; what the number
// writers produce reads back; a typed figure is stored or refused, and
// retyping the text a figure shows gives the same figure.
#include "tests/fuzz/fuzzsupport.h"
#include "platform/numbers.h"
#include "workspace/core/numericentry.h"

#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace trelon;

namespace {

// Reference reading of a decimal text of the grammar, or nullopt outside
// the range of normal doubles (where readers may differ on underflow).
std::optional<double> referenceDecimal(QString text) {
    // The grammar allows a decimal comma, but strtod in the C locale reads only a dot: "1,5"
    // becomes "1.5".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray s = text.toLatin1();
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.constData(), &end);
    // Overflow sets errno, and an end pointer short of the text means it was not read whole.
    // Either way there is no reference, and the caller skips the comparison.
    if (errno != 0 || end != s.constData() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

void integers(const QString& t) {
    // \z is used because $ would also match before a final newline and let "12\n" through.
    static const QRegularExpression grammar(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const std::optional<qint64> v = num::parseInteger(t);
    if (!grammar.match(t).hasMatch()) {
        fuzz::check(!v, "an integer outside the grammar is refused");
        return;
    }
    // The grammar guarantees at least one digit, so t[0] exists. Leading zeros go but the last
    // digit stays: "-007" gives "7" and canonical "-7", while "-0" gives plain "0".
    QString digits = t.mid(t[0] == u'+' || t[0] == u'-' ? 1 : 0);
    while (digits.size() > 1 && digits[0] == u'0') digits.remove(0, 1);
    const bool negative = t[0] == u'-' && digits != QLatin1String("0");
    const QString canonical = (negative ? QStringLiteral("-") : QString()) + digits;
    // Digit strings of equal length compare in numeric order, so the range is tested without any
    // conversion that could overflow. 9223372036854775808 fits only with a minus sign.
    const QString limit = negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    const bool fits = digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
    fuzz::check(v.has_value() == fits, "an integer of the grammar is read when it fits");
    if (v) fuzz::check(QString::number(*v) == canonical, "an integer reads as its digits");
}

void decimals(const QString& t, bool allowDot) {
    // Digits may be missing on one side of the comma but not on both: "5," and ",5" match, ","
    // does not. "1.5" matches only the second pattern.
    static const QRegularExpression comma(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:,[0-9]*)?|,[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    static const QRegularExpression dot(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:[,.][0-9]*)?|[,.][0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    const std::optional<double> v = num::parseDecimal(t, allowDot);
    if (!(allowDot ? dot : comma).match(t).hasMatch()) {
        fuzz::check(!v, "a decimal outside the grammar is refused");
        return;
    }
    // The sign bit is tested only when the value is zero; any other value is swapped for 1.0, so
    // negative numbers pass.
    if (v) fuzz::check(std::isfinite(*v) && !std::signbit(*v == 0 ? *v : 1.0), "a decimal reads finite, never -0");
    const std::optional<double> ref = referenceDecimal(t);
    // Subnormal references are left out because readers may round them differently. A reference of
    // -0 still equals a result of 0.
    if (ref && (*ref == 0 || std::isnormal(*ref))) {
        fuzz::check(v.has_value(), "a decimal of the grammar in range is read");
        fuzz::check(*v == *ref, "a decimal reads as the correctly rounded value");
    }
}

// The writers on any double.
void writers(double x) {
    char buf[num::NumberTextMax];
    const int n = num::numberTextChars(x, buf);
    fuzz::check(n > 0 && n <= num::NumberTextMax, "a number text fits its buffer");
    const QString text = num::numberText(x);
    fuzz::check(text == QString::fromLatin1(buf, n), "both number writers agree");
    // The ends of the range are left out: cut to 15 digits, the largest double becomes
    // 1.79769313486232e308, which no longer fits a double.
    if (x == 0 || (std::isnormal(x) && std::fabs(x) < 1e308 && std::fabs(x) > 1e-300)) {
        const std::optional<double> back = num::parseDecimal(text);
        fuzz::check(back.has_value(), "a number text reads back");
        // The value may change in its last bits, but the text may not, which the next check
        // demands. For x = 0 the tolerance is zero, so it must read back exactly.
        fuzz::check(std::fabs(*back - x) <= std::fabs(x) * 1e-14, "a number text keeps 15 digits");
        fuzz::check(num::numberText(*back) == text, "a number text read back writes the same");
    }
    const double t = num::tenths(x), a = num::tenthsAway(x);
    for (const double r : {t, a}) {
        if (!std::isfinite(r)) continue;
        fuzz::check(r == std::trunc(r) && !(r == 0 && std::signbit(r)), "tenths are whole, never -0");
        // For x = 0.25 the product is 2.5, and both 2 and 3 are within the half. The relative term
        // allows for rounding in the product itself.
        if (std::isfinite(x * 10)) fuzz::check(std::fabs(r - x * 10) <= 0.5 + std::fabs(x * 10) * 1e-15, "tenths are near");
    }
    // Below 9e15, which is under 2^53, whole doubles are exact and the cast to qint64 stays in
    // range.
    if (std::isfinite(x) && std::fabs(x) < 9e15) {
        // Adding 0.0 turns the -0 that nearbyint gives for -0.3 into plain 0.
        const double whole = std::nearbyint(x) + 0.0;
        fuzz::check(num::parseInteger(num::integerText(whole)) == qint64(whole), "an integer text reads back");
    }
    // The results are dropped; these calls only have to return for any double, NaN and infinities
    // included.
    num::formatI(x);
    num::formatF0(x);
    num::formatF1(x);
    for (const int d : {0, 2, 15}) num::roundEven(x, d);
}

// A figure typed into a field of each format; the text a stored figure shows,
// typed again, is the same figure.
void entry(const QString& t) {
    for (const bool integerField : {true, false}) {
        for (const QString& format : {QString(), QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.#")}) {
            const ws::EntryOutcome out = ws::numericEntry(t, integerField, format);
            if (out.kind != ws::EntryOutcome::Store) continue;
            if (integerField) {
                fuzz::check(out.value.typeId() == QMetaType::LongLong, "an integer field stores an integer");
                continue;
            }
            fuzz::check(out.value.typeId() == QMetaType::Double, "a decimal field stores a number");
            const double v = out.value.toDouble();
            fuzz::check(std::isfinite(v), "a stored figure is finite");
            // Without a format the stored value must equal the parsed one exactly. Empty text is
            // excluded because the grammar needs a digit, so there is no parsed value to compare
            // with.
            if (format.isEmpty() && !t.isEmpty()) {
                const std::optional<double> parsed = num::parseDecimal(t);
                fuzz::check(parsed && *parsed == v, "a stored figure is what the text reads as");
            }
            // Texts are compared, not values, because a format may drop digits: 1.26 shown to one
            // decimal cannot come back as 1.26.
            const QString shown = ws::formatNumber(v, format);
            const ws::EntryOutcome again = ws::numericEntry(shown, false, format);
            if (again.kind == ws::EntryOutcome::Store)
                fuzz::check(ws::formatNumber(again.value.toDouble(), format) == shown, "a shown figure retyped shows the same");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid UTF-8 turns into replacement characters, so any bytes give a usable string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    integers(text);
    decimals(text, false);
    decimals(text, true);
    entry(text);
    if (size >= sizeof(double)) {
        double x;
        // Copied rather than cast, since data need not be aligned for a double.
        std::memcpy(&x, data, sizeof x);
        writers(x);
    }
    // Numbers spelled in the text reach the writers too, as raw bytes seldom form an ordinary
    // value such as 0.5.
    if (const std::optional<double> v = num::parseDecimal(text, true)) writers(*v);
    return 0;
}
