#pragma once
// Texts of stored values in the program's XML files. Kinds come from fixed
// tables of the writers, never from the database's column types, which can't
// tell a Boolean or a code such as "01234567" from a number.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace trelon::exchange {

enum class ValueKind { Integer, Real, Text, Boolean, Date };

// The text of a stored value; std::nullopt for a missing (NULL) value.
std::optional<QString> valueText(const QVariant& v, ValueKind kind);

// "dd.MM.yyyy", followed by " H:mm:ss" unless the time is exactly midnight.
QString dateTimeText(const QDateTime& t);

}  // namespace trelon::exchange
