#pragma once
// RFC 4180 files of the database sources: UTF-8, a header line of column
// names, fields in double quotes where they hold commas, quotes or line breaks.
#include <QString>
#include <QStringList>

#include <vector>

namespace trelon::mkdb {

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
// fields, an empty or duplicate column name) throw db::Error naming path:line.
CsvFile parseCsv(const QString& path, const QString& text);
CsvFile readCsv(const QString& path);

// One field written for a CSV file (quoted when needed).
QString csvField(const QString& value);

}  // namespace trelon::mkdb
