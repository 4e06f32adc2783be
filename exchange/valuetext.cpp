/*
 * Turns stored database values into the text written to XML. valueText picks a formatter by the
 * kind its caller names, and a null value gives no text at all, which differs from an empty
 * string.
 */
#include "exchange/valuetext.h"

#include "platform/numbers.h"

namespace trelon::exchange {
namespace {

QString numericText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: return num::numberText(v.toDouble());
    default: return v.toString();
    }
}

QString booleanText(const QVariant& v) {
    bool on;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Text " 0 " and "False" are false, while any other non-empty text is true, even "0.0".
        // Numbers take the branch below, where -1 is true.
        on = !(s.isEmpty() || s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    } else {
        on = v.toDouble() != 0;
    }
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Dates are stored as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss"; anything else is
// written as it stands.
QString storedDateText(const QVariant& v) {
    const QString s = v.toString();
    QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A date without a time becomes midnight, which dateTimeText leaves out: "2014-03-05" ends as
    // "05.03.2014".
    if (!t.isValid()) t = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return t.isValid() ? dateTimeText(t) : s;
}

}  // namespace

std::optional<QString> valueText(const QVariant& v, ValueKind kind) {
    if (v.isNull()) return std::nullopt;
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Real: return numericText(v);
    case ValueKind::Boolean: return booleanText(v);
    case ValueKind::Date: return storedDateText(v);
    case ValueKind::Text: break;
    }
    // A code stored as text keeps its leading zeros; a number in a text field is formatted as a
    // number.
    return v.typeId() == QMetaType::QString ? v.toString() : numericText(v);
}

QString dateTimeText(const QDateTime& t) {
    QString s = t.date().toString(QStringLiteral("dd.MM.yyyy"));
    const QTime time = t.time();
    if (time != QTime(0, 0)) s += QLatin1Char(' ') + time.toString(QStringLiteral("H:mm:ss"));
    return s;
}

}  // namespace trelon::exchange
