#pragma once
// Database layer over SQLCipher: connection, statements with named or
// positional parameters, saved queries, transactions and record sets.
// Values are QVariant: invalid QVariant = NULL, qint64, double, QString, QByteArray.
#include "platform/error.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace trelon::db {

class Error : public TextError {
public:
    using TextError::TextError;
    Error(const QString& text, int engineCode, const QString& engineText)
        : TextError(text), code_(engineCode), engine_(engineText) {}
    // The engine's primary result code and its own words; 0 and empty for the
    // layer's own refusals.
    int engineCode() const { return code_; }
    const QString& engineText() const { return engine_; }
    // The file is damaged, or is no database of ours.
    bool damagedFile() const;

private:
    int code_ = 0;
    QString engine_;
};

class Query;
class LockHold;

struct OpenOptions {
    QString path;          // the database file
    QString key;           // empty: the build's database password
    bool create = false;   // only the database generator makes new files
    bool holdLock = true;  // take the engine's lock file beside the database
    // Refuse a file, or a folder (where the journal goes), that cannot be
    // written, with the reason, rather than failing at the first change.
    bool requireWritable = false;
    int busyTimeoutMs = 5000;
};

class Connection {
public:
    // Opens and keys the file and reads its catalogue, so a missing file, a
    // wrong key or a file that is no database fails here. Throws Error.
    explicit Connection(const OpenOptions& options);
    // The program folder's database with the build's password; it must be
    // writable.
    static std::unique_ptr<Connection> openProgramDatabase();
    // The options it opens with.
    static OpenOptions programDatabase();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }

    Query prepare(const QString& sql);
    // Runs one or more statements without parameters (schema scripts, PRAGMAs).
    void execScript(const QString& sql);
    // Runs one statement with positional values; returns the rows changed.
    int exec(const QString& sql, const QVariantList& values = {});
    // First column of the first row, or NULL when there is none.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    // The engine's quick check of the whole file (PRAGMA quick_check): the
    // first problems it names, or none when the file is sound. A file too
    // damaged to be checked gives the failure's text.
    QStringList quickCheck(int maxProblems = 3);

    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    // Case-insensitive names: the declared spelling of a table or column, or
    // an empty text when the schema has none.
    QString tableName(const QString& anyCase);
    QStringList columnNames(const QString& table);  // declared spellings, in order
    QString columnName(const QString& table, const QString& anyCase);

    // Saved queries of the catalogue T_SAVED_QUERY, found by name regardless of
    // case, with exactly as many positional values as declared.
    bool hasSavedQuery(const QString& name);
    Query savedQuery(const QString& name, const QVariantList& values = {});
    // "SELECT * FROM <name>" for a saved query with values, or for a table/view.
    Query selectFrom(const QString& name, const QVariantList& values = {});
    // Runs an action saved query; returns the rows changed.
    int execSavedQuery(const QString& name, const QVariantList& values = {});

    sqlite3* handle() const { return db_; }

private:
    friend class Transaction;
    struct SavedDef {
        QString name;
        int kind = 1;
        int paramCount = 0;
        QString sql;
    };
    SavedDef findSaved(const QString& name);
    // Opens and keys the file and reads it once; false (closed) when that
    // read fails and throwOnFailure is false.
    bool openKeyed(const OpenOptions& options, const QByteArray& key, bool throwOnFailure);
    [[noreturn]] void fail(const QString& what);

    sqlite3* db_ = nullptr;
    QString path_;
    std::shared_ptr<LockHold> lock_;
    int txDepth_ = 0;
};

// A prepared statement. Named parameters (":ID") bind by name regardless of
// case; positional ones from 1. A text value given for a numeric-looking
// parameter is not converted: bind numbers as numbers.
class Query {
public:
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;
    ~Query();

    Query& bind(const QString& name, const QVariant& value);
    Query& bind(int position, const QVariant& value);
    Query& bindAll(const QVariantList& values);  // positions 1..n
    int parameterCount() const;
    // Position of the named parameter (":ID"), or 0 when the text has none.
    int parameterIndex(const QString& name) const;

    // Steps to the next row; false at the end. Throws Error on failure.
    bool next();
    // Runs to the end; returns the rows changed.
    int exec();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;  // -1 when absent; any case
    QVariant value(int i) const;
    QVariant value(const QString& name) const;  // throws when absent
    int requiredColumn(const QString& name) const;  // columnIndex, throwing as value(name) does
    // Typed reads without a QVariant, for bulk reads of figures.
    bool isNull(int i) const;
    bool isNumber(int i) const;  // an integer or floating value (not NULL, text or blob)
    double doubleValue(int i) const;  // NULL reads 0
    qint64 integerValue(int i) const;  // NULL reads 0

    // All remaining rows.
    std::vector<QVariantList> all();

private:
    friend class Connection;
    friend class RecordSet;
    Query(Connection* c, sqlite3_stmt* s, QString label);
    void bindValue(int index, const QVariant& value);
    Connection* conn_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QString label_;
    bool done_ = false;
};

// Scoped transaction; nested ones are savepoints. Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    QString savepoint_;
    bool open_ = true;
};

// PBKDF2 with HMAC-SHA1 (RFC 8018): `length` bytes from `iterations` rounds.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// The key SQLCipher derives from `password` for the database file at `path`
// (over the salt in its first 16 bytes), as its raw-key text "x'…'"; empty
// when the file has no salt to read.
QByteArray derivedKey(const QString& path, const QByteArray& password);

// The engine's lock file beside a database: its name is the database's base
// name up to the first "." plus ".ldb", in lower case.
QString lockFilePath(const QString& databasePath);
// What the engine keeps beside a database while it writes: the rollback
// journal, or the write-ahead log and its index. A journal found there at the
// next open is rolled into the database, whichever file it came from.
QStringList journalFiles(const QString& database);
// True while another connection (in any process, this one included) holds the
// database open. A lock file left behind by a crash does not count.
bool isDatabaseInUse(const QString& databasePath);

// Exclusive use of a database file for backup, restore and update: holds the
// lock file's exclusive lock until destroyed, then removes the lock file.
class ExclusiveUse {
public:
    explicit ExclusiveUse(const QString& databasePath);
    ~ExclusiveUse();
    bool acquired() const { return fd_ >= 0; }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    QString path_;
    int fd_ = -1;
};

// ---------------------------------------------------------------------------
// Record sets: rows of one select in memory, with one edited row at a time.

enum class FieldType { Integer, Real, Text, Blob };

struct Field {
    QString name;      // as the select returns it
    FieldType type = FieldType::Text;
    QString displayFormat;
    QString editFormat;
    int lookupKey = -1;  // lookup fields: the field whose value is looked up
};

class RecordSet {
public:
    using Row = QVariantList;
    // Sees a stored row, values indexed like the fields.
    using Predicate = std::function<bool(const Row& row)>;
    using Lookup = std::function<QVariant(const QVariant& key)>;

    // Rows of `table` (which is written back) narrowed by `where` (a fixed text
    // with named parameters) in `orderBy`; both may be empty.
    RecordSet(Connection& c, const QString& table, const QString& where = {}, const QString& orderBy = {});
    // Read-only rows of any select.
    static RecordSet readOnly(Connection& c, const QString& sql);

    RecordSet& param(const QString& name, const QVariant& value);
    void open();
    void refresh();  // reread with the same parameters; keeps the current row by rowid where it can
    void close();
    bool isOpen() const { return open_; }

    int fieldCount() const { return int(fields_.size()); }
    const Field& field(int i) const { return fields_[size_t(i)]; }
    Field& field(int i) { return fields_[size_t(i)]; }
    int fieldIndex(const QString& name) const;  // any case, -1 when absent

    // Rows passing the filter, in order.
    int rowCount() const { return int(visible_.size()); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    qint64 rowId(int row) const;
    void setFilter(Predicate p);  // empty: no filter
    // A read-only field whose value is lookup(value of keyField), e.g. the
    // classifier text of a breakdown row. Added after open(); kept on refresh.
    void addLookupField(const QString& name, const QString& keyField, Lookup lookup);

    // Current row (index into visible rows) and its edit.
    int current() const { return current_; }
    void setCurrent(int row);  // posts a pending edit first
    bool isEditing() const { return editing_; }
    void setValue(const QString& field, const QVariant& value);  // starts the edit
    void setValue(int field, const QVariant& value);
    QVariant oldValue(int field) const;  // value before the edit began
    bool post();     // stores changed fields; false when nothing changed
    void cancel();
    // Inserts a row naming only the given columns (others take their defaults)
    // and makes it current.
    void append(const QVariantMap& values);
    void deleteCurrent();

    std::function<void(RecordSet&)> beforePost;

private:
    RecordSet() = default;
    void load();
    void applyFilter();
    Connection* c_ = nullptr;
    QString table_;
    QString sql_;
    bool writable_ = false;
    QVariantMap params_;
    std::vector<Field> fields_;
    std::vector<Lookup> lookups_;  // parallel to fields_; empty for stored fields
    int storedFields_ = 0;
    std::vector<Row> rows_;
    std::vector<qint64> rowIds_;
    std::vector<int> visible_;
    Predicate filter_;
    int current_ = -1;
    bool editing_ = false;
    Row before_;
    bool open_ = false;
};

}  // namespace trelon::db
