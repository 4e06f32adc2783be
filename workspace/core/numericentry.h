#pragma once
// The one rule every typed figure goes through, and the number formats of
// the figure fields ("0", "0.0", "0.#", empty).
#include <QString>
#include <QVariant>

namespace trelon::ws {

inline const QString kLimitMessage = QStringLiteral("Значение превышает предельно допустимое.");
inline const QString kFormatMessage = QStringLiteral("Неверный формат или значение вне допустимого диапазона");

struct EntryOutcome {
    enum Kind {
        Store,            // value is to be stored
        Limit,            // too long: limit message, the field keeps its value
        Format,           // decimal text that is no number: format message, value before the row's edit
        ConversionError,  // integer text that is no number: standard error with message
    };
    Kind kind = Store;
    QVariant value;  // qint64 or double when Store
    QString message;
};

EntryOutcome numericEntry(const QString& text, bool integerField, const QString& editFormat);

// Decimals a format asks for: the characters after ".".
int formatDecimals(const QString& format);
// A value as a format shows it: "0" whole, "0.0" fixed, "0.#" up to the
// decimals, empty the shortest text; "," separator; halves away from zero.
QString formatNumber(double value, const QString& format);
// The text of a field value in a format (NULL: empty; integers as they are).
QString formatValue(const QVariant& value, const QString& format);

}  // namespace trelon::ws
