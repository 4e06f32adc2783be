/*
 * Checks typed figures and turns them into stored numbers, and turns stored numbers back into
 * shown text. numericEntry tests length, then syntax, and only then converts; formatNumber goes
 * the other way, and formatValue chooses by the type held in the QVariant. Both directions round
 * in roundDigits, on the decimal digits of the text and not on the binary double, so a typed 0,25
 * and a stored 0.25 both give 0,3 at one decimal. Text carries "," up to roundDigits, which hands
 * back ".".
 */
#include "workspace/core/numericentry.h"

#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace trelon::ws {

namespace {

// Decimal digits of a plain "[+-]d*[,d*]" text rounded half away from zero to
// n decimals; returns the text with "." as separator for from_chars.
std::string roundDigits(const QString& text, int n) {
    QString t = text;
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int comma = t.indexOf(QLatin1Char(','));
    QString whole = comma < 0 ? t : t.left(comma);
    QString frac = comma < 0 ? QString() : t.mid(comma + 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // A negative n keeps the digits as they are. Otherwise the first dropped digit alone decides,
    // which is enough for halves away from zero because the sign was taken off above.
    if (n >= 0 && frac.size() > n) {
        const bool up = frac[n] >= QLatin1Char('5');
        frac.truncate(n);
        if (up) {
            // Add one unit of the last kept digit to whole.frac.
            QString digits = whole + frac;
            int i = digits.size() - 1;
            // The carry runs through nines: "9,96" to one decimal holds "99" here, becomes "00"
            // with i at -1, gains a leading 1 and is split again into "10" and "0".
            while (i >= 0) {
                if (digits[i] == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0) digits.prepend(QLatin1Char('1'));
            whole = digits.left(digits.size() - frac.size());
            frac = digits.right(frac.size());
        }
    }
    std::string s = negative ? "-" : "";
    s += whole.toStdString();
    if (!frac.isEmpty()) s += "." + frac.toStdString();
    return s;
}

bool isIntegerText(const QString& t) {
    int i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i) {
        if (!t[i].isDigit() || t[i].unicode() > 127) return false;
    }
    return true;
}

bool isDecimalText(const QString& t) {
    int i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    int digits = 0, commas = 0;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch == QLatin1Char(',')) {
            ++commas;
        } else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            ++digits;
        } else {
            return false;
        }
    }
    // ",5" and "5," both pass, while "," alone has no digit and fails.
    return digits > 0 && commas <= 1;
}

double toDouble(const std::string& s) {
    double v = 0;
    const char* b = s.data();
    if (*b == '+') ++b;
    std::from_chars(b, s.data() + s.size(), v);
    return v == 0 ? 0.0 : v;  // never -0
}

}  // namespace

int formatDecimals(const QString& format) {
    const int dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

EntryOutcome numericEntry(const QString& text, bool integerField, const QString& editFormat) {
    EntryOutcome out;
    if (text.isEmpty()) {
        out.value = integerField ? QVariant(qint64(0)) : QVariant(0.0);
        return out;
    }
    if (integerField) {
        // The length counts the sign and is tested before the syntax, so nine letters give Limit,
        // not ConversionError. Eight characters also cannot overflow qint64.
        if (text.size() > 8) return {EntryOutcome::Limit, {}, kLimitMessage};
        if (!isIntegerText(text))
            return {EntryOutcome::ConversionError, {}, QStringLiteral("'%1' не является целым числом").arg(text)};
        out.value = qint64(text.toLongLong());
        return out;
    }
    if (text.size() > 10) return {EntryOutcome::Limit, {}, kLimitMessage};
    if (!isDecimalText(text)) return {EntryOutcome::Format, {}, kFormatMessage};
    const bool hasComma = text.contains(QLatin1Char(','));
    // Rounds only when the text has a comma and an edit format is given: "12,35" is stored as 12.4
    // under "0.0" and as 12.35 under an empty format.
    const int n = (hasComma && !editFormat.isEmpty()) ? formatDecimals(editFormat) : -1;
    out.value = toDouble(roundDigits(text, n));
    return out;
}

QString formatNumber(double value, const QString& format) {
    if (format.isEmpty()) return num::numberText(value);
    if (!std::isfinite(value)) return num::numberText(value);
    const int n = formatDecimals(format);
    // Round what the shortest text shows, so a stored 0.25 shows 0,3 in "0.0".
    QString shortest = num::numberText(value);
    if (shortest.contains(QLatin1Char('E'))) {
        // roundDigits reads plain digits only, so exponent text is first spelt out in fixed form.
        shortest = QString::number(value, 'f', 15);
        shortest.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    QString r = QString::fromStdString(roundDigits(shortest, n));
    int dot = r.indexOf(QLatin1Char('.'));
    QString frac = dot < 0 ? QString() : r.mid(dot + 1);
    QString whole = dot < 0 ? r : r.left(dot);
    // "0.0" requires one decimal and pads up to it; "0.#" requires none, so 2.04 rounds to "2.0"
    // and then loses the zero.
    const int required = format.mid(format.indexOf(QLatin1Char('.')) + 1).count(QLatin1Char('0'));
    while (frac.size() < required) frac += QLatin1Char('0');
    // Without a "." in the format, mid(0) above counted the "0" of the whole part, so the padding
    // it caused is dropped here.
    if (format.indexOf(QLatin1Char('.')) < 0) frac.clear();
    while (frac.size() > required && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    QString outText = frac.isEmpty() ? whole : whole + QLatin1Char(',') + frac;
    // "-0" and "-0,0" show without the sign.
    bool allZero = true;
    for (const QChar ch : outText) {
        if (ch.isDigit() && ch != QLatin1Char('0')) allZero = false;
    }
    if (allZero && outText.startsWith(QLatin1Char('-'))) outText.remove(0, 1);
    return outText;
}

QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) return value.toString();
    if (value.typeId() == QMetaType::QString) return value.toString();
    return formatNumber(value.toDouble(), format);
}

}  // namespace trelon::ws
