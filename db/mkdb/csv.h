#pragma once
// RFC 4180 files of the database sources: UTF-8, a header line of column
// names, fields in double quotes where they hold commas, quotes or line breaks.
#include "platform/error.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace trelon::mkdb {

// A source file that is no valid CSV of the sources; the text names path:line.
class CsvError : public TextError {
public:
    using TextError::TextError;
};

struct CsvRow {
    int line = 0;  // line of the file where the record starts
    QStringList fields;
};

struct CsvFile {
    QString path;
    QString table;  // from a first line "# table: NAME"; empty without one
    QStringList header;
    std::vector<CsvRow> rows;
};

// A first line "# table: NAME" names the table a file fills, where the file
// name cannot be the table's own. Parses text; errors (unterminated quote, a record with the wrong number of
// fields, an empty or duplicate column name) throw CsvError naming path:line.
CsvFile parseCsv(const QString& path, const QString& text);
// The same from a file; an unreadable one throws FileError.
CsvFile readCsv(const QString& path);

// One field written for a CSV file (quoted when needed).
QString csvField(const QString& value);

}  // namespace trelon::mkdb
