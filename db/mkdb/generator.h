#pragma once
// Builds DB1TRL.mdb from the text sources in db/: the schema, the saved
// queries and the CSV rows. Every invariant the program relies on is checked
// before the file is written; a failure names the file and line (or the table
// and row) and leaves no file behind.
#include "db/mkdb/csv.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QTextStream;

namespace trelon::db {
class Connection;
}

namespace trelon::mkdb {

enum class Kind { Head = 0, Branch = 1 };

struct Options {
    Kind kind = Kind::Head;
    int release = 22;  // 20 and 21 give the layout a database of that level had
    int major = 4;
    // Variations for test fixtures; the shipped files use none of them.
    bool emptyTypeDb = false;
    bool emptyVersion = false;
    int naukaDuplicateCopies = 1;  // rows of the entry that a repair deduplicates
};

struct SavedQuerySource {
    QString file;
    QString name;  // from the file name, without "Q_" stripped
    int kind = 1;  // 1 rows, 2 action
    QStringList params;
    QString sql;
};

struct Sources {
    QString folder;
    QString schema;
    std::vector<SavedQuerySource> queries;
    std::map<QString, CsvFile> tables;  // by table name (file base name)
    CsvFile locks;                      // cell_locks.csv
};

// Reads db/schema.sql, db/queries/Q_*.sql and db/data/*.csv. An unreadable
// file throws FileError, a broken CSV file CsvError.
Sources loadSources(const QString& folder);

// Writes the database to `outPath` (through a temporary file beside it, renamed
// at the end). Throws on any failure (db::Error from the database and its
// checks, FileError, CsvError: each a TextError); nothing is left at outPath
// then (an older file there is kept).
void build(const Sources& sources, const Options& options, const QString& outPath);

// The invariant checks run by build(), on an open database. Throws db::Error
// naming the table, row and rule of the first violation.
void checkDatabase(db::Connection& c, const Options& options);

// Writes tables as CSV: every table in name order (each after a line
// "# <table>"), or only `table`. Rows in rowid order.
void dump(db::Connection& c, QTextStream& out, const QString& table = {});

// Contract of a saved query: its parameter count and the columns its callers read.
struct QueryContract {
    QString name;
    int paramCount = 0;
    QStringList columns;
};
const std::vector<QueryContract>& queryContracts();

// Pins of the printed sections: rows 1..rows and columns 3..lastColumn of every
// section with fixed rows, checked against the layout the sources give.
struct PrintedSection {
    int section;
    int lastColumn;
    int rows;
};
const std::vector<PrintedSection>& printedSections();

}  // namespace trelon::mkdb
