#pragma once
// Record files: an XML document whose root's child elements are records and
// whose records' child elements are columns of one table. Used by the
// first-start imports.
#include "platform/db.h"
#include "platform/xml.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace trelon::records {

enum class ColumnKind { Integer, Boolean, Real, Text, Date };

struct Column {
    QString name;  // declared spelling
    ColumnKind kind = ColumnKind::Text;
    int maxLength = -1;      // characters, -1 when unlimited
    bool required = false;   // NOT NULL without a default
};

// The table's columns as declared: type from the declaration, Boolean, date
// and length from its CHECK constraints. Throws db::Error for an unknown table.
std::vector<Column> tableColumns(db::Connection& c, const QString& table);

// The stored value for a column's text: integers (signed, whole text), reals
// with "," or "." and an optional exponent, Booleans true/false (any case) or
// 1/0/-1, dates YYYY-MM-DD or DD.MM.YYYY with optional time, texts up to the
// column's length. Throws db::Error describing the refusal.
QVariant convert(const Column& column, const QString& text);

// Appends one row per record of `root` to `table`: each column element with
// text sets the column of that name (any case); elements without text are
// skipped, attributes ignored. An element naming no column of the table, a
// value the column cannot take or a missing required column throws db::Error
// naming the file, the record, the column and the value. Returns the rows added.
int importRecords(db::Connection& c, const QString& table, const xml::Element& root, const QString& fileLabel);

}  // namespace trelon::records
