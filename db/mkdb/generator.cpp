/*
 * Builds the SQLite database from a folder of sources, checks it, and prints tables as CSV.
 * loadSources reads the schema, the query files and the CSV files into memory; build inserts them
 * into a ".part" file inside one transaction, runs checkDatabase on it, applies the variations
 * asked for in the options, commits and renames the file into place. The checks compare the data
 * with tables pinned in the code and throw db::Error at the first broken rule. To name the source
 * line of a bad row they use Origins, filled during the inserts and reachable through a
 * thread-local pointer only while build runs the checks.
 */
#include "db/mkdb/generator.h"

#include "platform/db.h"
#include "platform/error.h"
#include "platform/form.h"
#include "platform/numbers.h"
#include "platform/sections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>
#include <set>
#include <tuple>

namespace trelon::mkdb {

namespace {

[[noreturn]] void fail(const QString& what) { throw db::Error(what); }

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("%1: файл не читается: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// Header lines of a query file: "-- kind: rows|action", "-- params: a, b"
// ("none" for no parameters) and, where the file name cannot be the query's
// own, "-- name: NAME". Other comment lines before the SQL are notes.
SavedQuerySource parseQueryFile(const QString& path) {
    SavedQuerySource q;
    q.file = path;
    // The default name is the file name without its last extension, so Q_R8_SPEC.sql gives
    // Q_R8_SPEC. A "name:" line replaces it, and since such a name has not passed the Q_*.sql
    // filter of loadSources, its prefix is tested here.
    q.name = QFileInfo(path).completeBaseName();
    bool haveKind = false, haveParams = false;
    QStringList body;
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    int lineNo = 0;
    bool inBody = false;
    for (const QString& raw : lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        // Only comments before the first SQL line are read as header. Blank lines there do not
        // start the body, and a comment after the SQL has begun stays part of the query text.
        if (!inBody && line.startsWith(QLatin1String("--"))) {
            const QString text = line.mid(2).trimmed();
            if (text.startsWith(QLatin1String("name:"))) {
                q.name = text.mid(5).trimmed();
                if (!q.name.startsWith(QLatin1String("Q_"))) {
                    fail(QStringLiteral("%1:%2: имя запроса должно начинаться с Q_").arg(path).arg(lineNo));
                }
            } else if (text.startsWith(QLatin1String("kind:"))) {
                const QString v = text.mid(5).trimmed();
                if (v == QLatin1String("rows")) q.kind = 1;
                else if (v == QLatin1String("action")) q.kind = 2;
                else fail(QStringLiteral("%1:%2: вид запроса должен быть rows или action").arg(path).arg(lineNo));
                haveKind = true;
            } else if (text.startsWith(QLatin1String("params:"))) {
                const QString v = text.mid(7).trimmed();
                // A query without parameters has to say "none": an empty value splits into one
                // empty name and is refused, so a forgotten list cannot pass for an empty one.
                if (v != QLatin1String("none")) {
                    for (const QString& p : v.split(QLatin1Char(','))) {
                        if (p.trimmed().isEmpty()) fail(QStringLiteral("%1:%2: пустое имя параметра").arg(path).arg(lineNo));
                        q.params << p.trimmed();
                    }
                }
                haveParams = true;
            }
            continue;
        }
        if (!line.isEmpty()) inBody = true;
        if (inBody) body << raw;
    }
    if (!haveKind || !haveParams) fail(QStringLiteral("%1:1: нет строк заголовка kind: и params:").arg(path));
    // Final semicolons are cut because build puts the text inside a CREATE VIEW statement and adds
    // its own. "SELECT 1;" becomes "SELECT 1"; a text of semicolons alone ends up empty and is
    // refused below.
    q.sql = body.join(QLatin1Char('\n')).trimmed();
    while (q.sql.endsWith(QLatin1Char(';'))) q.sql.chop(1);
    if (q.sql.isEmpty()) fail(QStringLiteral("%1: нет текста запроса").arg(path));
    return q;
}

// Tables the shipped file holds empty, or whose rows come from the options.
const QSet<QString>& generatedTables() {
    // Entries are in upper case because build looks up table.toUpper(); an entry with small
    // letters would never match.
    static const QSet<QString> t = {
        QStringLiteral("T_INSTITUTION"), QStringLiteral("T_DATA"),      QStringLiteral("T_POV_KVAL"),
        QStringLiteral("T_LIST_FIL"),    QStringLiteral("T_LIST_UCH"),  QStringLiteral("T_ERROR"),
        QStringLiteral("T_OU_SPECIFIC"), QStringLiteral("T_TYPE_DB"),   QStringLiteral("T_VERSION"),
        QStringLiteral("T_SAVED_QUERY"), QStringLiteral("T_CELL_READONLY"), QStringLiteral("T_CELL_READONLY_ORD"),
    };
    return t;
}

// "7-25,28" -> 7..25, 28
std::vector<int> expandRange(const QString& text, const QString& where) {
    // Keeps the order of the text and does not merge overlaps: "1-3,2" gives 1, 2, 3, 2, and
    // "7-25,28" gives 20 numbers. An empty part, a reversed range such as "5-3", a number below 1
    // or one above 1000 fails, with the whole text quoted. "-5" fails too, because the part before
    // its dash is empty.
    std::vector<int> out;
    for (const QString& partRaw : text.split(QLatin1Char(','))) {
        const QString part = partRaw.trimmed();
        const int dash = part.indexOf(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        int a = 0, b = 0;
        if (dash < 0) {
            a = b = part.toInt(&ok1);
            ok2 = ok1;
        } else {
            a = part.left(dash).toInt(&ok1);
            b = part.mid(dash + 1).toInt(&ok2);
        }
        if (!ok1 || !ok2 || a < 1 || b < a || b > 1000) {
            fail(QStringLiteral("%1: неверный диапазон \"%2\"").arg(where, text));
        }
        for (int i = a; i <= b; ++i) out.push_back(i);
    }
    return out;
}

// Where each stored row came from, for the messages of the checks.
class Origins {
public:
    // The table name is folded to upper case here and in of(), so rows registered under
    // T_Cell_ReadOnly are found whatever spelling a check uses.
    void add(const QString& table, qint64 rowid, const QString& where) { map_[table.toUpper()][rowid] = where; }
    QString of(const QString& table, qint64 rowid) const {
        const auto t = map_.find(table.toUpper());
        if (t != map_.end()) {
            const auto r = t->second.find(rowid);
            if (r != t->second.end()) return r->second;
        }
        // Rows without a registered source, such as those build writes from the options, are named
        // by table and rowid instead.
        return QStringLiteral("%1, строка rowid %2").arg(table).arg(rowid);
    }

private:
    std::map<QString, std::map<qint64, QString>> map_;
};

// The origins of the build whose checks are running, for their messages.
thread_local const Origins* t_origins = nullptr;

// Publishes the origins for one scope. The destructor also runs when a check throws, so the
// pointer never outlives the Origins object that build holds on its stack. It resets to null
// instead of restoring an earlier value, so two of these must not be nested on one thread.
struct OriginsInUse {
    explicit OriginsInUse(const Origins& o) { t_origins = &o; }
    ~OriginsInUse() { t_origins = nullptr; }
};

// Gives "T_SECTION (path:12)" while build runs the checks, and "T_SECTION (rowid 5)" when
// checkDatabase is called without origins in use.
QString rowName(const QString& table, qint64 rowid) {
    const QString where = t_origins ? t_origins->of(table, rowid) : QStringLiteral("rowid %1").arg(rowid);
    return QStringLiteral("%1 (%2)").arg(table, where);
}

// Converts a CSV text to the declared type of its column.
QVariant convert(const QString& text, const QString& declType, const QString& where, const QString& column) {
    if (text.isEmpty()) return QVariant();
    // The type is chosen by substring, so INTEGER and BIGINT both count as whole numbers. INT is
    // tested before REAL, and any other declaration passes the text on unchanged, without
    // trimming, which keeps codes with leading zeros such as "031" as they are written.
    const QString t = declType.toUpper();
    if (t.contains(QLatin1String("INT"))) {
        const auto v = num::parseInteger(text.trimmed());
        if (!v) fail(QStringLiteral("%1: столбец %2: \"%3\" не целое число").arg(where, column, text));
        return QVariant(qint64(*v));
    }
    if (t.contains(QLatin1String("REAL"))) {
        const auto v = num::parseDecimal(text.trimmed(), true);
        if (!v) fail(QStringLiteral("%1: столбец %2: \"%3\" не число").arg(where, column, text));
        return QVariant(*v);
    }
    return QVariant(text);
}

struct ColumnInfo {
    QString name;
    QString type;
};

std::vector<ColumnInfo> tableInfo(db::Connection& c, const QString& table) {
    std::vector<ColumnInfo> out;
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    db::Query q = c.prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    while (q.next()) out.push_back({q.value(1).toString(), q.value(2).toString()});
    return out;
}

// Resolves the whole header against the table before the first insert, then inserts row by row.
// target maps a CSV position to a position in info, so the file may list its columns in any order
// and leave some out.
void insertCsv(db::Connection& c, const QString& table, const CsvFile& file, Origins& origins) {
    const auto info = tableInfo(c, table);
    std::vector<int> target;  // header index -> column index
    for (int h = 0; h < file.header.size(); ++h) {
        int found = -1;
        for (size_t i = 0; i < info.size(); ++i) {
            if (info[i].name.compare(file.header[h].trimmed(), Qt::CaseInsensitive) == 0) found = int(i);
        }
        if (found < 0) fail(QStringLiteral("%1:1: в таблице %2 нет столбца %3").arg(file.path, table, file.header[h]));
        target.push_back(found);
    }
    // Rows leave different columns empty, so each combination needs its own INSERT. With header
    // A,B,C the row 1,,3 gives the key "A","C" and VALUES (?1,?2); later rows with the same gap
    // reuse that prepared statement.
    std::map<QString, db::Query> statements;  // by the set of columns given
    for (const CsvRow& row : file.rows) {
        const QString where = QStringLiteral("%1:%2").arg(file.path).arg(row.line);
        QStringList cols;
        QVariantList values;
        for (int h = 0; h < row.fields.size(); ++h) {
            // The parser does not record quoting, so a quoted empty field is skipped as well: a
            // CSV file cannot store an empty string explicitly, only leave the column to its
            // default.
            if (row.fields[h].isEmpty()) continue;  // the column keeps its default
            const ColumnInfo& ci = info[size_t(target[size_t(h)])];
            cols << QLatin1Char('"') + ci.name + QLatin1Char('"');
            values << convert(row.fields[h], ci.type, where, ci.name);
        }
        const QString key = cols.join(QLatin1Char(','));
        auto it = statements.find(key);
        if (it == statements.end()) {
            QStringList marks;
            for (int i = 1; i <= cols.size(); ++i) marks << QStringLiteral("?%1").arg(i);
            // A row whose fields are all empty has no column list, and SQLite does not accept an
            // INSERT with empty parentheses, hence the DEFAULT VALUES form.
            const QString sql = cols.isEmpty()
                                    ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table)
                                    : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                          .arg(table, key, marks.join(QLatin1Char(',')));
            it = statements.emplace(key, c.prepare(sql)).first;
        }
        try {
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // reset has to come before bindAll each time the statement is reused.
            it->second.reset();
            it->second.bindAll(values);
            it->second.exec();
        } catch (const db::Error& e) {
            fail(QStringLiteral("%1: %2").arg(where, e.text()));
        }
        // The rowid must be read straight after the insert, before another insert on this
        // connection replaces it. It ties the stored row to its CSV line for the messages of the
        // checks.
        origins.add(table, c.lastInsertRowId(), where);
    }
}

// Expands each source line into a block of cells and writes them to one or both lock lists. Rows
// "1-3" with Cols "4-5" stand for 6 cells, and Target "both" makes 12 stored rows of them. All
// rows of a block share one origin, the CSV line.
void insertLocks(db::Connection& c, const CsvFile& file, Origins& origins) {
    // The order of this list fixes the numbers passed to field() below: 0 is ID_Form, 4 is Status
    // and 5 is Target. Moving an entry would make the loop read the wrong column, while the order
    // in the file itself is free.
    static const QStringList need = {QStringLiteral("ID_Form"), QStringLiteral("ID_Section"), QStringLiteral("Rows"),
                                     QStringLiteral("Cols"),    QStringLiteral("Status"),     QStringLiteral("Target")};
    std::vector<int> idx;
    for (const QString& n : need) {
        int found = -1;
        for (int h = 0; h < file.header.size(); ++h) {
            if (file.header[h].trimmed().compare(n, Qt::CaseInsensitive) == 0) found = h;
        }
        if (found < 0) fail(QStringLiteral("%1:1: нет столбца %2").arg(file.path, n));
        idx.push_back(found);
    }
    // All six names were found and parseCsv refuses duplicate names, so a different size can only
    // mean additional columns.
    if (file.header.size() != int(need.size())) fail(QStringLiteral("%1:1: лишние столбцы").arg(file.path));
    db::Query plain = c.prepare(QStringLiteral(
        "INSERT INTO T_Cell_ReadOnly (ID_Form, ID_Section, ID_Row, ID_Col) VALUES (?1, ?2, ?3, ?4)"));
    db::Query ord = c.prepare(QStringLiteral(
        "INSERT INTO T_Cell_ReadOnly_ORD (ID_Form, ID_Section, ID_Row, ID_Col, Status_Cell) VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const CsvRow& row : file.rows) {
        const QString where = QStringLiteral("%1:%2").arg(file.path).arg(row.line);
        auto field = [&](int i) { return row.fields[idx[size_t(i)]].trimmed(); };
        const auto form = num::parseInteger(field(0));
        const auto section = num::parseInteger(field(1));
        const auto status = num::parseInteger(field(4));
        if (!form || !section) fail(QStringLiteral("%1: форма и раздел должны быть целыми числами").arg(where));
        const QString target = field(5);
        const bool toPlain = target == QLatin1String("plain") || target == QLatin1String("both");
        const bool toOrd = target == QLatin1String("ord") || target == QLatin1String("both");
        if (!toPlain && !toOrd) fail(QStringLiteral("%1: Target должен быть plain, ord или both").arg(where));
        // Only the ord list stores Status, so a line for plain alone may leave it empty. This test
        // also guards the dereference of status in the inner loop.
        if (toOrd && !status) fail(QStringLiteral("%1: для ord нужен Status").arg(where));
        for (int r : expandRange(field(2), where)) {
            for (int col : expandRange(field(3), where)) {
                try {
                    if (toPlain) {
                        plain.reset();
                        plain.bindAll({*form, *section, r, col});
                        plain.exec();
                        origins.add(QStringLiteral("T_Cell_ReadOnly"), c.lastInsertRowId(), where);
                    }
                    if (toOrd) {
                        ord.reset();
                        ord.bindAll({*form, *section, r, col, *status});
                        ord.exec();
                        origins.add(QStringLiteral("T_Cell_ReadOnly_ORD"), c.lastInsertRowId(), where);
                    }
                } catch (const db::Error& e) {
                    fail(QStringLiteral("%1: строка %2, графа %3: %4").arg(where).arg(r).arg(col).arg(e.text()));
                }
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Pins of the layout.

// Rows and last printed column of every section with fixed rows.
const std::vector<PrintedSection>& printedSections() {
    // The numbers of an entry are section, last printed column and rows, in that order: {6, 14, 9}
    // is section 6 with data up to GR14 and rows 1 to 9, which agrees with ruleCells reading its
    // rows 1-9 and columns 4-14. checkRows tests row totals only for sections listed here; 2 and 4
    // have no entry.
    static const std::vector<PrintedSection> t = {
        {1, 3, 1},    {3, 4, 19},   {5, 7, 23},   {6, 14, 9},   {7, 5, 5},    {8, 34, 4},   {9, 24, 7},
        {10, 7, 4},   {11, 20, 7},  {12, 12, 7},  {13, 14, 4},  {14, 8, 3},   {15, 23, 7},  {16, 12, 4},
        {17, 14, 4},  {18, 5, 10},  {19, 4, 22},  {20, 4, 9},   {21, 3, 6},   {22, 12, 18}, {23, 11, 29},
        {24, 6, 10},  {25, 3, 6},   {26, 22, 17}, {27, 22, 13}, {28, 6, 8},   {29, 13, 11}, {30, 7, 7},
        {31, 4, 4},   {32, 15, 19}, {33, 13, 18}, {34, 5, 6},   {35, 3, 9},   {36, 6, 10},  {37, 4, 1},
        {38, 4, 25},  {39, 14, 22}, {40, 6, 9},   {41, 3, 1},   {42, 3, 1},   {43, 3, 4},   {44, 9, 1},
    };
    return t;
}

namespace {

// A rectangle of cells: rows and cols are texts for expandRange, and each row is combined with
// each column. The columns are the n of GRn, not positions in the grid; placeOf translates between
// the two.
struct CellSpan {
    int section;
    const char* rows;
    const char* cols;
};

// Cells that the control rules, total rows and carried-over checks read.
const std::vector<CellSpan>& ruleCells() {
    // Spans of one section may overlap, as those of section 8 do, since visiting a cell twice only
    // repeats the test. checkRuleCells tests just the cells listed here, so a cell that is left
    // out can be locked in the data without being noticed.
    static const std::vector<CellSpan> t = {
        {3, "9-11,16-18", "4"},
        {5, "1", "7"}, {5, "2-15", "5-7"}, {5, "16-21", "5-6"},
        {6, "1-9", "4-14"},
        {7, "2", "4"}, {7, "4-5", "4-5"},
        {8, "1", "4-22"}, {8, "2-3", "4-14,16-22"}, {8, "4", "5,6,9"}, {8, "1-3", "10,15-19,23-34"},
        {9, "1-4", "5-24"}, {9, "5-7", "5-12"},
        {10, "1-3", "4-7"}, {10, "4", "4-5"},
        {11, "1-4", "5-20"}, {11, "5-7", "5-12"},
        {12, "1-7", "4-12"},
        {13, "1-4", "3-14"},
        {14, "1-3", "3-8"},
        {15, "1-4", "5-23"}, {15, "5-7", "5"},
        {16, "1", "6-11"}, {16, "3-4", "4"},
        {17, "1,3-4", "5-14"}, {17, "2", "5-11"},
        {18, "1-10", "3-5"},
        {19, "18-20", "3"},
        {20, "1-9", "3-4"},
        {22, "1-18", "3-12"},
        {23, "1-10,17-18,26-27", "3-4"}, {23, "12-16,19-24", "3"},
        {25, "1-5", "3"},
        {26, "1-15", "3-22"},
        {27, "1-13", "3-22"},
        {28, "1-8", "3-6"},
        {29, "1-11", "3-13"},
        {30, "1-7", "3-7"},
        {31, "1-4", "3-4"},
        {32, "1-19", "3-15"},
        {33, "1-12", "3-13"}, {33, "13-15,17-18", "3"},
        {34, "1-4", "3-5"},
        {36, "1-10", "3-5"},
        {38, "3-6", "3-4"}, {38, "1-2,7-14,18-23", "3"},
        {39, "1-14", "3-14"}, {39, "16-22", "3"},
        {40, "1-9", "3-6"},
        {41, "1", "3"},
        {43, "1-2", "3"},
        {44, "1", "4-9"},
    };
    return t;
}

// Fields of the datasets behind the grids: main grids, appendix grids, and
// the total row of section 7.4 (add.).
bool isRowField(const QString& f) {
    // The fields that a column of a type other than 2 may show. They match in any case, unlike
    // data fields, which must be written exactly as GRn.
    static const QStringList row = {QStringLiteral("ID"),         QStringLiteral("ID_FORM"),
                                    QStringLiteral("ID_VO"),      QStringLiteral("ID_ROW_NAME"),
                                    QStringLiteral("ID_SECTION"), QStringLiteral("ID_ROW"),
                                    QStringLiteral("ID_ROW_NUM_Display"), QStringLiteral("DIC_VAL")};
    for (const QString& r : row) {
        if (r.compare(f, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// n of "GRn", or 0.
int grNumber(const QString& field) {
    // Capitals and one or two digits are required, so "gr7" and "GR123" give 0. "GR07" gives 7,
    // which is why checkColumns also compares the spelling.
    static const QRegularExpression re(QStringLiteral("^GR([0-9]{1,2})$"));
    const auto m = re.match(field);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Runs a check query whose rows are (rowid, detail); the first row fails.
void expectNone(db::Connection& c, const QString& table, const QString& rule, const QString& sql,
                const QVariantList& values = {}) {
    db::Query q = formQuery(c, sql, values);
    if (q.next()) {
        // Both values are taken before the reset, because afterwards the statement has no current
        // row to read from.
        const qint64 rowid = q.value(0).toLongLong();
        const QString detail = q.columnCount() > 1 ? q.value(1).toString() : QString();
        q.reset();
        fail(QStringLiteral("%1: %2%3").arg(rowName(table, rowid), rule,
                                            detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    }
}

void expect(bool ok, const QString& table, const QString& rule) {
    if (!ok) fail(QStringLiteral("%1: %2").arg(table, rule));
}

// Returns the first value of the first row as a number, so it also serves for max() queries and
// not only for count(*). Callers wrap max() in IFNULL to get 0 for an empty table.
qint64 count(db::Connection& c, const QString& sql, const QVariantList& values = {}) {
    return formScalar(c, sql, values).toLongLong();
}

// Ties the section tables to the section constants of the program in both directions: each
// expected section or appendix must be there exactly once, and none may exist that the program
// does not know.
void checkSections(db::Connection& c) {
    const QString t = QStringLiteral("T_SECTION");
    for (int s = 1; s <= section::Count; ++s) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_SECTION WHERE ID_SECTION = ?1 AND ID_FORM = :ID_FORM"),
                     {s}) == 1,
               t, QStringLiteral("нет раздела %1 формы 18").arg(s));
    }
    expectNone(c, t, QStringLiteral("у раздела формы 18 номер вне 1-44"),
               QStringLiteral("SELECT rowid, ID_SECTION FROM T_SECTION WHERE ID_FORM = :ID_FORM AND ID_SECTION NOT BETWEEN 1 AND 44"));
    db::Query q = formQuery(c, QStringLiteral("SELECT rowid, ID_SECTION, ID_TYPE, InRep FROM T_SECTION WHERE ID_FORM = :ID_FORM"));
    while (q.next()) {
        const int s = q.value(1).toInt();
        // ID_TYPE 2 marks a grid built from the column tables. It has to agree with
        // section::isBuilt both ways, because checkDatabase chooses the grids to test by ID_TYPE
        // while checkRuleCells asks isBuilt.
        const bool built = q.value(2).toInt() == 2;
        if (built != section::isBuilt(s)) {
            fail(QStringLiteral("%1: раздел %2: ID_TYPE %3 не соответствует виду раздела")
                     .arg(rowName(t, q.value(0).toLongLong())).arg(s).arg(q.value(2).toInt()));
        }
        if (q.value(3).toInt() == 1 && (s == section::S1_2 || s == section::S1_4 || s == section::S7_4_DOP)) {
            fail(QStringLiteral("%1: раздел %2 не может быть обязательным (InRep): его данных нет в T_DATA")
                     .arg(rowName(t, q.value(0).toLongLong())).arg(s));
        }
    }
    const QString a = QStringLiteral("T_SECTION_Appendix");
    for (int s : section::WithAppendix) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_SECTION_Appendix WHERE ID_SECTION = ?1 AND ID_TYPE = 2 AND ID_FORM = :ID_FORM"),
                     {s}) == 1,
               a, QStringLiteral("нет приложения раздела %1 с ID_TYPE 2").arg(s));
    }
    // The loop above proves that the expected appendices exist; this one refuses an appendix for a
    // section that has none.
    db::Query qa = formQuery(c, QStringLiteral("SELECT rowid, ID_SECTION FROM T_SECTION_Appendix WHERE ID_FORM = :ID_FORM AND ID_TYPE = 2"));
    while (qa.next()) {
        if (!section::hasAppendix(qa.value(1).toInt())) {
            fail(QStringLiteral("%1: раздел %2 не имеет приложения").arg(rowName(a, qa.value(0).toLongLong())).arg(qa.value(1).toInt()));
        }
    }
    expect(count(c, QStringLiteral("SELECT count(*) FROM T_FORMS WHERE ID = :ID_FORM AND YEAR = 2014 AND length(OKUD) > 0")) == 1,
           QStringLiteral("T_FORMS"), QStringLiteral("нет формы 18 с кодом ОКУД и годом 2014"));
    for (int vo : {1, 3, 5}) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_VO WHERE VO = ?1"), {vo}) == 1, QStringLiteral("T_VO"),
               QStringLiteral("нет формы обучения %1").arg(vo));
    }
}

void checkColumns(db::Connection& c, const QString& table, bool appendix) {
    // With distinct numbers, a smallest value of 1 and a largest equal to the number of rows mean
    // 1 to n without gaps. Columns 1, 2, 4 fail because 4 is not 3, and 1, 2, 2 fail because 2 is
    // not 3. The lowest rowid of the group stands for it in the message.
    expectNone(c, table, QStringLiteral("номера столбцов раздела идут не с 1 без пропусков"),
               QStringLiteral("SELECT min(rowid), 'раздел ' || ID_SECTION FROM \"%1\" GROUP BY ID_FORM, ID_SECTION "
                              "HAVING min(ID_COLUMN_NUM) <> 1 OR max(ID_COLUMN_NUM) <> count(*)").arg(table));
    expectNone(c, table, QStringLiteral("ID_Type_Col должен быть 1 или 2"),
               QStringLiteral("SELECT rowid, ID_Type_Col FROM \"%1\" WHERE ID_Type_Col IS NULL OR ID_Type_Col NOT IN (1, 2)").arg(table));
    if (appendix) {
        // Sections 15 and 16 are exempt: they may have appendix columns without an entry in
        // T_SECTION_Appendix.
        expectNone(c, table, QStringLiteral("столбцы приложения у раздела без приложения"),
                   QStringLiteral("SELECT rowid, 'раздел ' || ID_SECTION FROM T_Form_Col_Appendix WHERE ID_SECTION NOT IN "
                                  "(SELECT ID_SECTION FROM T_SECTION_Appendix WHERE ID_FORM = T_Form_Col_Appendix.ID_FORM) "
                                  "AND ID_SECTION NOT IN (15, 16)"));
    }
    db::Query q = c.prepare(QStringLiteral(
        "SELECT rowid, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field FROM \"%1\" ORDER BY ID_FORM, ID_SECTION, ID_COLUMN_NUM").arg(table));
    std::map<std::pair<int, int>, qint64> seenGr;  // (section, n) -> rowid
    while (q.next()) {
        const qint64 rowid = q.value(0).toLongLong();
        const int s = q.value(1).toInt();
        const int type = q.value(3).toInt();
        const QString field = q.value(4).toString();
        const int gr = grNumber(field);
        // Data columns run from GR3 to GR34 in the main table and to GR28 in the appendix table,
        // but from GR4 to GR9 in section S7_4_DOP, whichever table is being tested. A field that
        // is not GRn has gr 0 and so falls below either lower bound.
        const int maxGr = s == section::S7_4_DOP ? 9 : appendix ? 28 : 34;
        const int minGr = s == section::S7_4_DOP ? 4 : 3;
        auto bad = [&](const QString& rule) {
            fail(QStringLiteral("%1: раздел %2, столбец %3 (%4): %5")
                     .arg(rowName(table, rowid)).arg(s).arg(q.value(2).toInt()).arg(field, rule));
        };
        if (type == 2) {
            if (gr < minGr || gr > maxGr) bad(QStringLiteral("поле данных должно быть GR%1...GR%2").arg(minGr).arg(maxGr));
            // Rebuilding the name from its number catches a padded spelling: "GR07" has number 7
            // but is not "GR7". Small letters already gave 0 and failed the range test above.
            if (field != QStringLiteral("GR%1").arg(gr)) bad(QStringLiteral("поле пишется заглавными буквами"));
            const auto key = std::make_pair(s, gr);
            // A field may appear once per section, since placeOf looks a column up by section and
            // field and expects a single position.
            if (seenGr.count(key)) bad(QStringLiteral("поле повторяется в разделе"));
            seenGr[key] = rowid;
        } else if (!isRowField(field)) {
            bad(QStringLiteral("поле подписи не является полем набора данных"));
        }
    }
}

// Tests the fixed start of a built grid: column 1 is a caption, column 2 shows ID_ROW, and at
// least one data column exists. The tests run in that order, and a grid without any columns fails
// the first one because the scalar is then invalid.
void checkBuiltGrid(db::Connection& c, const QString& table, int s) {
    const QString where = QStringLiteral("раздел %1").arg(s);
    const QVariant label = formScalar(c,
        QStringLiteral("SELECT ID_Type_Col FROM \"%1\" WHERE ID_SECTION = ?1 AND ID_COLUMN_NUM = 1 AND ID_FORM = :ID_FORM").arg(table), {s});
    expect(label.isValid() && label.toInt() == 1, table, where + QStringLiteral(": столбец 1 должен быть подписью"));
    const QVariant rowField = formScalar(c,
        QStringLiteral("SELECT Field FROM \"%1\" WHERE ID_SECTION = ?1 AND ID_COLUMN_NUM = 2 AND ID_FORM = :ID_FORM").arg(table), {s});
    expect(rowField.toString() == QLatin1String("ID_ROW"), table,
           where + QStringLiteral(": столбец 2 должен показывать поле ID_ROW"));
    expect(count(c, QStringLiteral("SELECT count(*) FROM \"%1\" WHERE ID_SECTION = ?1 AND ID_Type_Col = 2 AND ID_FORM = :ID_FORM").arg(table),
                 {s}) > 0,
           table, where + QStringLiteral(": нет столбцов данных"));
}

// Tests the rows on their own first, then against the sections and column tables, and last against
// the pinned counts of printedSections.
void checkRows(db::Connection& c) {
    const QString t = QStringLiteral("T_FORM_ROW");
    expectNone(c, t, QStringLiteral("SECTION_TYPE должен быть 1 или 2"),
               QStringLiteral("SELECT rowid, SECTION_TYPE FROM T_FORM_ROW WHERE SECTION_TYPE NOT IN (1, 2)"));
    // Row 7 must be shown as "07"; "7" is refused. IS NOT is used instead of <> so that a null
    // number is reported too, where <> would give null and let the row through.
    expectNone(c, t, QStringLiteral("печатный номер строки должен быть её номером из двух цифр"),
               QStringLiteral("SELECT rowid, ID_ROW_NUM_Display FROM T_FORM_ROW "
                              "WHERE ID_ROW_NUM_Display IS NOT printf('%02d', ID_ROW_NUM)"));
    expectNone(c, t, QStringLiteral("строка приложения у раздела без таблицы приложения"),
               QStringLiteral("SELECT rowid, 'раздел ' || ID_SECTION FROM T_FORM_ROW r WHERE SECTION_TYPE = 2 AND NOT EXISTS "
                              "(SELECT 1 FROM T_Form_Col_Appendix a WHERE a.ID_FORM = r.ID_FORM AND a.ID_SECTION = r.ID_SECTION)"));
    // Main and appendix rows share one numbering within a section, and placeOf finds a row by
    // section and number alone, so the two kinds must not mix. If the main table ends at row 4,
    // the appendix starts at 5 or later. A section without main rows passes, because max() is then
    // null.
    expectNone(c, t, QStringLiteral("номер строки приложения не больше всех номеров основной таблицы"),
               QStringLiteral("SELECT a.rowid, 'раздел ' || a.ID_SECTION || ', строка ' || a.ID_ROW_NUM FROM T_FORM_ROW a "
                              "WHERE a.SECTION_TYPE = 2 AND a.ID_ROW_NUM <= (SELECT max(m.ID_ROW_NUM) FROM T_FORM_ROW m "
                              "WHERE m.ID_FORM = a.ID_FORM AND m.ID_SECTION = a.ID_SECTION AND m.SECTION_TYPE = 1)"));
    expectNone(c, t, QStringLiteral("строка раздела, которого нет в T_SECTION"),
               QStringLiteral("SELECT rowid, 'раздел ' || ID_SECTION FROM T_FORM_ROW r WHERE NOT EXISTS "
                              "(SELECT 1 FROM T_SECTION s WHERE s.ID_FORM = r.ID_FORM AND s.ID_SECTION = r.ID_SECTION)"));
    for (const PrintedSection& p : printedSections()) {
        const QString where = QStringLiteral("раздел %1").arg(p.section);
        const qint64 n = count(c, QStringLiteral("SELECT count(*) FROM T_FORM_ROW WHERE ID_SECTION = ?1 AND ID_FORM = :ID_FORM"), {p.section});
        const qint64 maxRow = count(c, QStringLiteral("SELECT IFNULL(max(ID_ROW_NUM), 0) FROM T_FORM_ROW WHERE ID_SECTION = ?1 AND ID_FORM = :ID_FORM"),
                                    {p.section});
        // The count and the highest number must both equal the pinned value. Nine rows numbered up
        // to 10 fail on the maximum, and eight rows numbered up to 9 fail on the count.
        expect(n == p.rows && maxRow == p.rows, t,
               where + QStringLiteral(": должно быть %1 строк с номерами 1-%1, есть %2").arg(p.rows).arg(n));
        // The last data column of the grids that show the section's rows.
        const qint64 lastMain = count(c, QStringLiteral(
            "SELECT IFNULL(max(CAST(substr(Field, 3) AS INTEGER)), 0) FROM T_FORM_COL WHERE ID_SECTION = ?1 AND ID_Type_Col = 2 AND ID_FORM = :ID_FORM"),
            {p.section});
        const qint64 lastAppendix = count(c, QStringLiteral(
            "SELECT IFNULL(max(CAST(substr(Field, 3) AS INTEGER)), 0) FROM T_Form_Col_Appendix WHERE ID_SECTION = ?1 AND ID_Type_Col = 2 AND ID_FORM = :ID_FORM"),
            {p.section});
        // The last printed column may sit in the main grid or in the appendix grid, so the larger
        // of the two counts. A grid without data columns contributes 0.
        expect(std::max(lastMain, lastAppendix) == p.lastColumn, QStringLiteral("T_FORM_COL"),
               where + QStringLiteral(": последняя графа должна быть %1, есть %2")
                           .arg(p.lastColumn).arg(std::max(lastMain, lastAppendix)));
    }
    for (int s : {section::S1_2, section::S1_4}) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_FORM_ROW WHERE ID_SECTION = ?1 AND ID_FORM = :ID_FORM"), {s}) == 0, t,
               QStringLiteral("раздел %1 ведётся списком и не имеет строк").arg(s));
    }
}

// Cells the printed form marks "X" in the built grids (the designed grid of
// section 2.5.3 marks its own).
const std::vector<CellSpan>& crossedCells() {
    // Each of these cells has to be closed in both lock lists, with Status_Cell 1 in the ord list.
    // As in ruleCells, the columns are GR numbers.
    static const std::vector<CellSpan> t = {
        {3, "19", "3"},       {5, "1,22-23", "5-6"}, {24, "10", "5-6"}, {26, "14-15", "10"}, {26, "16-17", "4-10"},
        {27, "12-13", "10"},  {33, "1,12", "8"},     {36, "2-10", "6"}, {38, "1-2", "4"},     {39, "15", "3,14"},
    };
    return t;
}

// Where GRc of row r of section s is shown: the grid's table and the column
// position (ID_COLUMN_NUM, which the locks use); position 0 and a problem
// text when the row or the column is missing.
struct CellPlace {
    QString table;
    int position = 0;
    QString problem;
};

// The row comes first, because its SECTION_TYPE decides which column table applies; then the GR
// field is looked up there. Number and position can differ: in the appendix of section 15,
// position 3 shows GR5, so asking for GR5 in one of its rows gives 3. Callers must test problem
// before they use position.
CellPlace placeOf(db::Connection& c, int s, int r, int col) {
    CellPlace p;
    const QVariant type = formScalar(c,
        QStringLiteral("SELECT SECTION_TYPE FROM T_FORM_ROW WHERE ID_SECTION = ?1 AND ID_ROW_NUM = ?2 AND ID_FORM = :ID_FORM"), {s, r});
    if (!type.isValid()) {
        p.problem = QStringLiteral("нет строки %1").arg(r);
        return p;
    }
    p.table = type.toInt() == 2 ? QStringLiteral("T_Form_Col_Appendix") : QStringLiteral("T_FORM_COL");
    const QVariant pos = formScalar(c, QStringLiteral("SELECT ID_COLUMN_NUM FROM \"%1\" WHERE ID_SECTION = ?1 "
                                                 "AND ID_Type_Col = 2 AND Field = ?2 AND ID_FORM = :ID_FORM").arg(p.table),
                                  {s, QStringLiteral("GR%1").arg(col)});
    if (!pos.isValid()) p.problem = QStringLiteral("в %1 нет столбца данных GR%2 для строки %3").arg(p.table).arg(col).arg(r);
    else p.position = pos.toInt();
    return p;
}

// How the two lock lists hold cell (s, r, position): in the plain list, and
// the Status_Cell of the list for carried-over data (-1 when absent).
struct LockState {
    bool plain = false;
    int ordStatus = -1;
};

// Expects a grid position such as CellPlace::position, not a GR number. An ordStatus of -1 means
// that the cell is not in the ord list, which differs from a stored status of 0.
LockState lockOf(db::Connection& c, int s, int r, int position) {
    LockState l;
    const QVariantList key = {s, r, position};
    l.plain = count(c, QStringLiteral("SELECT count(*) FROM T_Cell_ReadOnly WHERE ID_Section = ?1 AND ID_Row = ?2 "
                                      "AND ID_Col = ?3 AND ID_Form = :ID_FORM"), key) > 0;
    const QVariant st = formScalar(c, QStringLiteral("SELECT Status_Cell FROM T_Cell_ReadOnly_ORD WHERE ID_Section = ?1 "
                                                "AND ID_Row = ?2 AND ID_Col = ?3 AND ID_Form = :ID_FORM"), key);
    if (st.isValid()) l.ordStatus = st.toInt();
    return l;
}

// Calls f(section, row, column) for each cell of each span, row by row. {14, "1-3", "3-8"} makes 3
// times 6, that is 18 calls. A malformed span fails in expandRange with the section as its place.
template <typename F>
void forEachCell(const std::vector<CellSpan>& spans, F&& f) {
    for (const CellSpan& span : spans) {
        const QString where = QStringLiteral("раздел %1").arg(span.section);
        for (int r : expandRange(QString::fromLatin1(span.rows), where)) {
            for (int col : expandRange(QString::fromLatin1(span.cols), where)) f(span.section, r, col);
        }
    }
}

void checkRuleCells(db::Connection& c) {
    // A rule may read an "X" cell, which then counts 0; the form's "X" wins.
    std::set<std::tuple<int, int, int>> crossed;
    // The set must be filled before the rule cells are visited, because they consult it. For
    // example, (26, 14, 10) is in both lists and therefore skips the test for being open.
    forEachCell(crossedCells(), [&](int s, int r, int col) { crossed.insert({s, r, col}); });
    forEachCell(ruleCells(), [&](int s, int r, int col) {
        const QString what = QStringLiteral("раздел %1: ячейка строки %2 графы %3, которую читают правила контроля").arg(s).arg(r).arg(col);
        const CellPlace p = placeOf(c, s, r, col);
        if (!p.problem.isEmpty()) fail(QStringLiteral("T_FORM_ROW/T_FORM_COL: %1: %2").arg(what, p.problem));
        // The place was tested before this return, so crossed cells and cells of designed grids
        // must still have a row and a column; only the lock tests are skipped for them.
        if (!section::isBuilt(s) || crossed.count({s, r, col})) return;  // designed grids lock in the program
        const LockState l = lockOf(c, s, r, p.position);
        if (l.plain) fail(QStringLiteral("T_Cell_ReadOnly: %1, закрыта").arg(what));
        // Another status in the ord list is accepted for a rule cell; just 1, the mark for "X",
        // contradicts a rule that reads it.
        if (l.ordStatus == 1) fail(QStringLiteral("T_Cell_ReadOnly_ORD: %1, отмечена X").arg(what));
    });
    forEachCell(crossedCells(), [&](int s, int r, int col) {
        const QString what = QStringLiteral("раздел %1: ячейка строки %2 графы %3, отмеченная в форме X").arg(s).arg(r).arg(col);
        const CellPlace p = placeOf(c, s, r, col);
        if (!p.problem.isEmpty()) fail(QStringLiteral("T_FORM_ROW/T_FORM_COL: %1: %2").arg(what, p.problem));
        const LockState l = lockOf(c, s, r, p.position);
        if (!l.plain) fail(QStringLiteral("T_Cell_ReadOnly: %1, не закрыта").arg(what));
        if (l.ordStatus != 1) fail(QStringLiteral("T_Cell_ReadOnly_ORD: %1, нет со Status_Cell 1").arg(what));
    });
    // The list for carried-over data replaces the plain one, so it repeats it.
    expectNone(c, QStringLiteral("T_Cell_ReadOnly_ORD"), QStringLiteral("нет закрытой ячейки T_Cell_ReadOnly со Status_Cell 1"),
               QStringLiteral("SELECT p.rowid, 'раздел ' || p.ID_Section || ', строка ' || p.ID_Row || ', графа ' || p.ID_Col "
                              "FROM T_Cell_ReadOnly p WHERE NOT EXISTS (SELECT 1 FROM T_Cell_ReadOnly_ORD o WHERE o.ID_Form = p.ID_Form "
                              "AND o.ID_Section = p.ID_Section AND o.ID_Row = p.ID_Row AND o.ID_Col = p.ID_Col AND o.Status_Cell = 1)"));
}

// Every text a user reads in the grids: section titles, row captions and
// column titles whose last level is the printed column number.
void checkCaptions(db::Connection& c) {
    // The combination of IFNULL and trim treats null, an empty string and blanks alike as no text.
    expectNone(c, QStringLiteral("T_SECTION"), QStringLiteral("нет названия вкладки, кода или заголовка"),
               QStringLiteral("SELECT rowid, ID_SECTION FROM T_SECTION WHERE trim(IFNULL(NAME, '')) = '' "
                              "OR trim(IFNULL(NAME_SHORT, '')) = '' OR trim(IFNULL(CAPTION, '')) = ''"));
    expectNone(c, QStringLiteral("T_SECTION_Appendix"), QStringLiteral("нет заголовка"),
               QStringLiteral("SELECT rowid, ID_SECTION FROM T_SECTION_Appendix WHERE trim(IFNULL(CAPTION, '')) = ''"));
    expectNone(c, QStringLiteral("T_FORM_ROW"), QStringLiteral("нет подписи строки (NAME_ROW и NAME_TAB_ROW)"),
               QStringLiteral("SELECT rowid, 'раздел ' || ID_SECTION || ', строка ' || ID_ROW_NUM FROM T_FORM_ROW "
                              "WHERE trim(IFNULL(NAME_ROW, '')) = '' OR trim(IFNULL(NAME_TAB_ROW, '')) = ''"));
    // The grids read the caption into fields of 1000 (main) and 255 (appendix) characters.
    expectNone(c, QStringLiteral("T_FORM_ROW"), QStringLiteral("подпись строки длиннее поля таблицы (1000, в приложении 255)"),
               QStringLiteral("SELECT rowid, 'раздел ' || ID_SECTION || ', строка ' || ID_ROW_NUM FROM T_FORM_ROW "
                              "WHERE length(NAME_TAB_ROW) > CASE SECTION_TYPE WHEN 2 THEN 255 ELSE 1000 END"));
    for (const QString& t : {QStringLiteral("T_FORM_COL"), QStringLiteral("T_Form_Col_Appendix")}) {
        db::Query q = formQuery(c, QStringLiteral("SELECT rowid, ID_SECTION, ID_COLUMN_NUM, NAME, Field FROM \"%1\" WHERE ID_FORM = :ID_FORM").arg(t));
        while (q.next()) {
            const QString name = q.value(3).toString(), field = q.value(4).toString();
            const QStringList levels = name.split(QLatin1Char('|'));
            const int n = grNumber(field);
            // Column titles hold their heading levels separated by "|", the lowest being the
            // printed number: GR7 must end in "|7", the ID_ROW column in "|2" and any other
            // caption column in "|1". The number comes from the field and not from ID_COLUMN_NUM,
            // as the two may differ.
            const QString expected = n ? QString::number(n)
                                       : field.compare(QStringLiteral("ID_ROW"), Qt::CaseInsensitive) == 0 ? QStringLiteral("2")
                                                                                                          : QStringLiteral("1");
            auto bad = [&](const QString& rule) {
                fail(QStringLiteral("%1: раздел %2, столбец %3: %4").arg(rowName(t, q.value(0).toLongLong())).arg(q.value(1).toInt())
                         .arg(q.value(2).toInt()).arg(rule));
            };
            if (levels.size() < 2 || levels.front().isEmpty()) bad(QStringLiteral("заголовок без уровней через \"|\""));
            if (levels.back().trimmed() != expected) bad(QStringLiteral("последний уровень заголовка должен быть %1").arg(expected));
            // Only the levels between the first and the last are visited, since those two have
            // just been tested. A title of two levels has none in between.
            for (int i = 1; i + 1 < levels.size(); ++i) {
                if (levels[i].trimmed().isEmpty()) bad(QStringLiteral("пустой уровень заголовка"));
            }
        }
    }
}

// Makes sure that each lock points at an existing cell. ID_Col is a position, so it is compared
// with ID_COLUMN_NUM, in the main or the appendix table according to the type of the row. Locks of
// all forms are visited, which is why the queries use the ID_Form of the lock itself and not
// :ID_FORM.
void checkLocks(db::Connection& c, const QString& table) {
    db::Query q = c.prepare(QStringLiteral("SELECT rowid, ID_Form, ID_Section, ID_Row, ID_Col FROM \"%1\"").arg(table));
    while (q.next()) {
        const int s = q.value(2).toInt(), r = q.value(3).toInt(), col = q.value(4).toInt();
        const QVariant type = c.scalar(
            QStringLiteral("SELECT SECTION_TYPE FROM T_FORM_ROW WHERE ID_FORM = ?1 AND ID_SECTION = ?2 AND ID_ROW_NUM = ?3"),
            {q.value(1), s, r});
        auto bad = [&](const QString& rule) {
            fail(QStringLiteral("%1: раздел %2, строка %3, графа %4: %5").arg(rowName(table, q.value(0).toLongLong())).arg(s).arg(r).arg(col).arg(rule));
        };
        if (!type.isValid()) bad(QStringLiteral("такой строки нет в T_FORM_ROW"));
        const QString cols = type.toInt() == 2 ? QStringLiteral("T_Form_Col_Appendix") : QStringLiteral("T_FORM_COL");
        if (count(c, QStringLiteral("SELECT count(*) FROM \"%1\" WHERE ID_FORM = ?1 AND ID_SECTION = ?2 AND ID_COLUMN_NUM = ?3").arg(cols),
                  {q.value(1), s, col}) == 0) {
            bad(QStringLiteral("такого столбца нет в %1").arg(cols));
        }
    }
}

// Works in two passes. The first compiles each stored query and compares its parameters and result
// with what the catalogue declares; the second takes the queries listed in queryContracts and
// tests that they exist and return the columns named there.
void checkQueries(db::Connection& c) {
    const QString t = QStringLiteral("T_SAVED_QUERY");
    db::Query q = c.prepare(QStringLiteral("SELECT rowid, NAME, KIND, PARAM_COUNT, SQL_TEXT FROM T_SAVED_QUERY ORDER BY NAME"));
    QSet<QString> names;
    while (q.next()) {
        const QString name = q.value(1).toString();
        names.insert(name.toUpper());
        auto bad = [&](const QString& rule) { fail(QStringLiteral("%1: запрос %2: %3").arg(rowName(t, q.value(0).toLongLong()), name, rule)); };
        const QByteArray sql = q.value(4).toString().toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // SQLite is called directly to get at the rest of the text behind the first statement and
        // the parameter names. A text of comments alone compiles without an error but gives no
        // statement, hence the second condition. When compiling fails, stmt stays null and nothing
        // has to be finalized.
        if (sqlite3_prepare_v2(c.handle(), sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
            bad(QString::fromUtf8(sqlite3_errmsg(c.handle())));
        }
        const int params = sqlite3_bind_parameter_count(stmt);
        const int columns = sqlite3_column_count(stmt);
        QStringList named;
        // The count is the highest parameter number, not the number of places where one is used.
        // "SELECT ?1, ?3" has three, and the unused number 2 has no name, so it is listed as "?2"
        // and refused along with plain "?" and ":name" parameters.
        for (int i = 1; i <= params; ++i) {
            const char* n = sqlite3_bind_parameter_name(stmt, i);
            if (!n || n[0] != '?') named << (n ? QString::fromUtf8(n) : QStringLiteral("?%1").arg(i));
        }
        const bool extra = tail && QString::fromUtf8(tail).trimmed().size() > 0;
        // Everything needed has been read into locals by now, and bad() throws, so finalizing here
        // keeps a refused query from leaving its statement open. tail points into sql and not into
        // the statement; only blanks may follow the first statement.
        sqlite3_finalize(stmt);
        if (extra) bad(QStringLiteral("больше одной инструкции"));
        if (!named.isEmpty()) bad(QStringLiteral("только позиционные параметры ?1..?n, а не %1").arg(named.join(QStringLiteral(", "))));
        if (params != q.value(3).toInt()) bad(QStringLiteral("в тексте %1 параметров, объявлено %2").arg(params).arg(q.value(3).toInt()));
        // A statement that returns rows has at least one result column and an action has none, so
        // the column count shows whether kind 1 was declared rightly.
        if ((q.value(2).toInt() == 1) != (columns > 0)) bad(QStringLiteral("вид (rows/action) не соответствует тексту"));
    }
    for (const QueryContract& qc : queryContracts()) {
        const QString where = QStringLiteral("запрос %1").arg(qc.name);
        expect(names.contains(qc.name.toUpper()), t, where + QStringLiteral(": нет в каталоге"));
        // The zeros only fill the parameter places. The probe is never stepped here; just its
        // column names are examined.
        db::Query probe = c.savedQuery(qc.name, QVariantList(qc.paramCount, QVariant(qint64(0))));
        for (const QString& col : qc.columns) {
            expect(probe.columnIndex(col) >= 0, t, where + QStringLiteral(": нет столбца %1").arg(col));
        }
        // build creates a view beside each query without parameters, so tableName must find one
        // under the same name.
        if (qc.paramCount == 0) {
            expect(!c.tableName(qc.name).isEmpty(), t, where + QStringLiteral(": нет представления"));
        }
    }
}

// Checks that the classifier lists are consistent in themselves and with each other, and that they
// hold the entries and counts pinned here.
void checkClassifiers(db::Connection& c) {
    const QString spec = QStringLiteral("T_DIC_SPEC");
    // IS NOT treats null as a value, so a null TYPE beside a known Kod_Classifier is reported
    // instead of being skipped.
    expectNone(c, spec, QStringLiteral("TYPE не соответствует Kod_Classifier"),
               QStringLiteral("SELECT rowid, Kod_Classifier || ' / ' || IFNULL(TYPE, '') FROM T_DIC_SPEC WHERE TYPE IS NOT "
                              "CASE Kod_Classifier WHEN 1 THEN 'ФГОС' WHEN 2 THEN 'ОКСО' WHEN 3 THEN 'Перечень по приказу 1061' END"));
    expectNone(c, spec, QStringLiteral("KVAL должен быть 62, 65 или 68"),
               QStringLiteral("SELECT rowid, KVAL FROM T_DIC_SPEC WHERE KVAL IS NULL OR KVAL NOT IN (62, 65, 68)"));
    expectNone(c, spec, QStringLiteral("UGSN_1061 не найден среди кодов T_DIC_UGS"),
               QStringLiteral("SELECT rowid, UGSN_1061 FROM T_DIC_SPEC s WHERE UGSN_1061 IS NOT NULL AND NOT EXISTS "
                              "(SELECT 1 FROM T_DIC_UGS u WHERE u.KOD = s.UGSN_1061)"));
    for (const QString& t : {QStringLiteral("T_DIC_SPEC"), QStringLiteral("T_DIC_NAUKA"), QStringLiteral("T_DIC_UGS"),
                             QStringLiteral("T_DIC_OKSM")}) {
        expectNone(c, t, QStringLiteral("нет KOD, NAME или KOD_NAME"),
                   QStringLiteral("SELECT rowid, ID_DIC FROM \"%1\" WHERE IFNULL(KOD, '') = '' OR IFNULL(NAME, '') = '' "
                                  "OR IFNULL(KOD_NAME, '') = ''").arg(t));
    }
    expectNone(c, QStringLiteral("T_DIC_NAUKA"), QStringLiteral("TYPE должен называть один из двух перечней"),
               QStringLiteral("SELECT rowid, TYPE FROM T_DIC_NAUKA WHERE TYPE IS NULL OR TYPE NOT IN "
                              "('Перечень по приказу Ордвест России № 59 от 25.02.2009', "
                              "'Перечень по приказу Ордвест России № 1061 от 12.09.2013')"));
    // The shipped list holds each entry once; a duplicate is what the repair removes.
    expectNone(c, QStringLiteral("T_DIC_NAUKA"), QStringLiteral("ID_DIC повторяется"),
               QStringLiteral("SELECT max(rowid), ID_DIC FROM T_DIC_NAUKA GROUP BY ID_DIC HAVING count(*) > 1"));
    expectNone(c, QStringLiteral("T_DIC_SPEC_SPECIFIC"), QStringLiteral("нет такой специальности в T_DIC_SPEC или направленности в T_DIC_SPECIFIC"),
               QStringLiteral("SELECT rowid, ID_DIC || ' / ' || Specific FROM T_DIC_SPEC_SPECIFIC l "
                              "WHERE NOT EXISTS (SELECT 1 FROM T_DIC_SPEC s WHERE s.ID_DIC = l.ID_DIC) "
                              "OR NOT EXISTS (SELECT 1 FROM T_DIC_SPECIFIC k WHERE k.ID_DIC = l.Specific)"));
    expectNone(c, QStringLiteral("T_DIC_SPEC_CLOSED"), QStringLiteral("нет такой специальности в T_DIC_SPEC"),
               QStringLiteral("SELECT rowid, ID_Dic FROM T_DIC_SPEC_CLOSED l WHERE NOT EXISTS (SELECT 1 FROM T_DIC_SPEC s WHERE s.ID_DIC = l.ID_Dic)"));
    // The six kinds that the heading of section 7.1 (add.) lists by code.
    const QStringList kinds = {QStringLiteral("Военная и силовая направленность"), QStringLiteral("Творческая направленность"),
                               QStringLiteral("Медицинская направленность"), QStringLiteral("Транспортная направленность"),
                               QStringLiteral("Сельскохозяйственная направленность"), QStringLiteral("Спортивная направленность")};
    // The total is tested first; together with the loop, which finds each numbered kind exactly
    // once, it leaves no room for a seventh entry.
    expect(count(c, QStringLiteral("SELECT count(*) FROM T_DIC_SPECIFIC")) == kinds.size(), QStringLiteral("T_DIC_SPECIFIC"),
           QStringLiteral("должно быть шесть видов направленности"));
    for (int k = 1; k <= int(kinds.size()); ++k) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_DIC_SPECIFIC WHERE ID_DIC = ?1 AND KOD = ?2 AND NAME = ?3"),
                     {k, QString::number(k), kinds[k - 1]}) == 1,
               QStringLiteral("T_DIC_SPECIFIC"), QStringLiteral("вид %1 должен называться \"%2\"").arg(k).arg(kinds[k - 1]));
    }
    // This entry must exist because build copies it when naukaDuplicateCopies asks for duplicates;
    // without it that insert would add nothing and raise no error.
    expect(count(c, QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")) >= 1,
           QStringLiteral("T_DIC_NAUKA"), QStringLiteral("нет записи 9440701"));
    const QString oksm = QStringLiteral("T_DIC_OKSM");
    // The cast drops leading zeros, so the code "031" must have the ID_DIC 8031.
    expectNone(c, oksm, QStringLiteral("ID_DIC должен быть 8000 + код страны"),
               QStringLiteral("SELECT rowid, ID_DIC FROM T_DIC_OKSM WHERE ID_DIC IS NOT 8000 + CAST(KOD AS INTEGER)"));
    // CIS, the Baltic states, Georgia, Abkhazia and South Ossetia.
    const QString sng = QStringLiteral("8031, 8051, 8112, 8233, 8268, 8398, 8417, 8428, 8440, 8498, 8643, 8762, 8795, 8804, 8860, 8895, 8896");
    // IN yields 1 or 0 and is compared with the flag itself, so one query catches both a listed
    // country without the flag and a flagged one outside the list. It does not notice a listed
    // country that is absent; the loop below tests for eleven of them.
    expectNone(c, oksm, QStringLiteral("признак SNG не соответствует списку стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии"),
               QStringLiteral("SELECT rowid, ID_DIC FROM T_DIC_OKSM WHERE SNG <> (ID_DIC IN (%1))").arg(sng));
    for (int id : {8031, 8051, 8112, 8398, 8417, 8498, 8643, 8762, 8795, 8804, 8860}) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_DIC_OKSM WHERE ID_DIC = ?1"), {id}) == 1, oksm,
               QStringLiteral("нет государства %1").arg(id));
    }
    expect(count(c, QStringLiteral("SELECT count(*) FROM T_REGION")) == 83, QStringLiteral("T_REGION"),
           QStringLiteral("должно быть 83 региона"));
}

// Describes the sources at level 22. build changes both cells named below when an older release is
// asked for, so a finished database of an older release no longer passes checkDatabase.
void checkKindAndVersion(db::Connection& c, const Options& o) {
    if (!o.emptyTypeDb) {
        // Two counts are needed: one finds the row with the requested kind, the other rules out
        // further rows beside it.
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB WHERE TYPE_DB = ?1"), {int(o.kind)}) == 1 &&
                   count(c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB")) == 1,
               QStringLiteral("T_TYPE_DB"), QStringLiteral("должна быть одна строка вида базы"));
    }
    if (!o.emptyVersion) {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_VERSION")) == 1, QStringLiteral("T_VERSION"),
               QStringLiteral("должна быть одна строка версии"));
    }
    {
        expect(count(c, QStringLiteral("SELECT count(*) FROM T_Cell_ReadOnly_ORD WHERE ID_Form = :ID_FORM AND ID_Section = 26 "
                                       "AND ID_Row = 17 AND ID_Col = 3")) == 0,
               QStringLiteral("T_Cell_ReadOnly_ORD"), QStringLiteral("ячейка (26, 17, 3) удаляется исправлением уровня 22"));
        expect(formScalar(c, QStringLiteral("SELECT Field FROM T_Form_Col_Appendix WHERE ID_FORM = :ID_FORM AND ID_SECTION = 15 "
                                       "AND ID_COLUMN_NUM = 3")).toString() == QLatin1String("GR5"),
               QStringLiteral("T_Form_Col_Appendix"), QStringLiteral("столбец 3 приложения раздела 15 на уровне 22 — GR5"));
    }
}

}  // namespace

// ---------------------------------------------------------------------------

Sources loadSources(const QString& folder) {
    Sources s;
    s.folder = folder;
    const QDir dir(folder);
    s.schema = readText(dir.filePath(QStringLiteral("schema.sql")));
    const QDir qdir(dir.filePath(QStringLiteral("queries")));
    // Sorting by name makes the insert order, and with it the rowids in T_SAVED_QUERY, independent
    // of the order in which the file system lists the folder.
    for (const QString& f : qdir.entryList({QStringLiteral("Q_*.sql")}, QDir::Files, QDir::Name)) {
        s.queries.push_back(parseQueryFile(qdir.filePath(f)));
    }
    if (s.queries.empty()) fail(QStringLiteral("%1: нет сохранённых запросов").arg(qdir.path()));
    const QDir ddir(dir.filePath(QStringLiteral("data")));
    for (const QString& f : ddir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const QString path = ddir.filePath(f);
        const QString base = QFileInfo(f).completeBaseName();
        // cell_locks is not a table: its lines are ranges that insertLocks expands into two
        // tables, so it is kept apart from the files that insertCsv takes.
        if (base == QLatin1String("cell_locks")) {
            s.locks = readCsv(path);
        } else {
            CsvFile csv = readCsv(path);
            // A "# table:" line in the file takes precedence over the file name, so two
            // differently named files can claim one table; the next line refuses the second.
            const QString table = csv.table.isEmpty() ? base : csv.table;
            if (s.tables.count(table)) fail(QStringLiteral("%1:1: таблица %2 уже заполнена другим файлом").arg(path, table));
            s.tables[table] = std::move(csv);
        }
    }
    return s;
}

// The order goes from structure to detail. Sections, columns and rows come first, because the
// lock, rule cell and caption checks look cells up through them; a broken layout is thus reported
// by the check that names its cause.
void checkDatabase(db::Connection& c, const Options& options) {
    checkSections(c);
    checkColumns(c, QStringLiteral("T_FORM_COL"), false);
    checkColumns(c, QStringLiteral("T_Form_Col_Appendix"), true);
    {
        // The grids to test are read from the database by ID_TYPE 2, which is sound because
        // checkSections has already matched that type with the section constants.
        db::Query q = formQuery(c, QStringLiteral("SELECT ID_SECTION FROM T_SECTION WHERE ID_FORM = :ID_FORM AND ID_TYPE = 2"));
        while (q.next()) checkBuiltGrid(c, QStringLiteral("T_FORM_COL"), q.value(0).toInt());
        db::Query a = formQuery(c, QStringLiteral("SELECT ID_SECTION FROM T_SECTION_Appendix WHERE ID_FORM = :ID_FORM AND ID_TYPE = 2"));
        while (a.next()) checkBuiltGrid(c, QStringLiteral("T_Form_Col_Appendix"), a.value(0).toInt());
    }
    checkRows(c);
    checkLocks(c, QStringLiteral("T_Cell_ReadOnly"));
    checkLocks(c, QStringLiteral("T_Cell_ReadOnly_ORD"));
    checkRuleCells(c);
    checkCaptions(c);
    checkClassifiers(c);
    checkQueries(c);
    checkKindAndVersion(c, options);
}

// Either leaves a complete, checked file at outPath or throws and leaves an earlier file there
// untouched. The order is schema, CSV tables, locks, saved queries with their views, kind and
// version, checks, variations, commit, VACUUM and rename.
void build(const Sources& sources, const Options& options, const QString& outPath) {
    const QString tmp = outPath + QStringLiteral(".part");
    // A rest of an interrupted run would be opened instead of a new file, and the schema would
    // meet existing tables. The journal goes too, as SQLite would take an old one for the journal
    // of the new file and roll it back into it.
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    Origins origins;
    try {
        {
            // The enclosing block closes the connection before the rename, and unwinding closes it
            // before the catch clause deletes the partial file.
            db::OpenOptions o;
            o.path = tmp;
            o.create = true;
            o.holdLock = false;
            db::Connection c(o);
            try {
                c.execScript(sources.schema);
            } catch (const db::Error& e) {
                fail(QStringLiteral("%1/schema.sql: %2").arg(sources.folder, e.text()));
            }
            // One transaction covers all inserts, which spares a disk sync for each row. The
            // checks run on the same connection and therefore see the uncommitted rows.
            db::Transaction tx(c);
            for (const auto& [base, file] : sources.tables) {
                const QString table = c.tableName(base);
                if (table.isEmpty()) fail(QStringLiteral("%1:1: нет таблицы %2").arg(file.path, base));
                // A CSV file for one of these tables would add rows to a table that must stay
                // empty or that is filled further down, so it is refused before anything is
                // inserted from it.
                if (generatedTables().contains(table.toUpper())) {
                    fail(QStringLiteral("%1:1: таблица %2 заполняется генератором, а не файлом").arg(file.path, table));
                }
                insertCsv(c, table, file, origins);
            }
            if (!sources.locks.path.isEmpty()) insertLocks(c, sources.locks, origins);

            db::Query ins = c.prepare(QStringLiteral(
                "INSERT INTO T_SAVED_QUERY (NAME, KIND, PARAM_COUNT, SQL_TEXT) VALUES (?1, ?2, ?3, ?4)"));
            for (const SavedQuerySource& q : sources.queries) {
                try {
                    ins.reset();
                    // Only the number of parameters is stored; the names in the query file serve
                    // its reader. checkQueries later compares this number with the compiled text.
                    ins.bindAll({q.name, q.kind, int(q.params.size()), q.sql});
                    ins.exec();
                } catch (const db::Error& e) {
                    fail(QStringLiteral("%1: %2").arg(q.file, e.text()));
                }
                origins.add(QStringLiteral("T_SAVED_QUERY"), c.lastInsertRowId(), q.file);
                // SQLite does not allow parameters in a view, so only queries without them get
                // one, under the query's own name. A view needs a SELECT, so an action without
                // parameters fails here with the file named.
                if (q.params.isEmpty()) {
                    try {
                        c.execScript(QStringLiteral("CREATE VIEW \"%1\" AS %2;").arg(q.name, q.sql));
                    } catch (const db::Error& e) {
                        fail(QStringLiteral("%1: %2").arg(q.file, e.text()));
                    }
                }
            }

            if (!options.emptyTypeDb) c.exec(QStringLiteral("INSERT INTO T_TYPE_DB (TYPE_DB) VALUES (?1)"), {int(options.kind)});
            if (!options.emptyVersion) {
                c.exec(QStringLiteral("INSERT INTO T_VERSION (Major_Version, Release_Version) VALUES (?1, ?2)"),
                       {options.major, options.release});
            }
            // The sources describe the current level; older levels and the
            // fixture variations are derived after the checks.
            {
                // The guard must cover the whole check and end with it; the pointer is already
                // null again when the variations below run.
                const OriginsInUse use(origins);
                checkDatabase(c, options);
            }
            // These changes have to follow the checks, since checkKindAndVersion refuses both the
            // field GR4 and the cell (26, 17, 3).
            if (options.release < 22) {
                // Before level 22 the appendix of section 15 showed its value as
                // GR4, and the carried-over list still held the cell that the
                // repairs remove.
                formQuery(c, QStringLiteral("UPDATE T_Form_Col_Appendix SET Field = 'GR4' WHERE ID_FORM = :ID_FORM AND ID_SECTION = 15 "
                                      "AND ID_COLUMN_NUM = 3")).exec();
                formQuery(c, QStringLiteral("INSERT OR IGNORE INTO T_Cell_ReadOnly_ORD (ID_Form, ID_Section, ID_Row, ID_Col, Status_Cell) "
                                      "VALUES (:ID_FORM, 26, 17, 3, 0)")).exec();
            }
            // Counting starts at 1 because the existing row is the first copy: a value of 3 adds
            // two rows, and 0 or 1 adds none. The copies repeat ID_DIC, which checkClassifiers
            // refuses, so they too can only be made after the checks.
            for (int i = 1; i < options.naukaDuplicateCopies; ++i) {
                c.exec(QStringLiteral("INSERT INTO T_DIC_NAUKA SELECT * FROM T_DIC_NAUKA WHERE rowid = "
                                      "(SELECT min(rowid) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701)"));
            }
            // VACUUM cannot run inside a transaction, so the commit comes first. It may also
            // renumber rowids in tables without an integer primary key, which does no harm here
            // because the origins are no longer used.
            tx.commit();
            c.execScript(QStringLiteral("VACUUM;"));
        }
        // rename() replaces an earlier file in one step.
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(outPath).constData()) != 0) {
            throw FileError(QStringLiteral("%1: файл не записан: %2").arg(outPath, systemReason()));
        }
    } catch (...) {
        // Reached for any exception, including a failed rename. Both files are removed and the
        // exception goes on to the caller with its type unchanged.
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
        throw;
    }
}

// Prints one table as plain CSV, or with an empty name all tables in order of their names, each
// under a "# NAME" line. Tables whose names begin with sqlite_ are internal to SQLite and left out
// of the full dump.
void dump(db::Connection& c, QTextStream& out, const QString& table) {
    QStringList tables;
    if (!table.isEmpty()) {
        const QString declared = c.tableName(table);
        if (declared.isEmpty()) fail(QStringLiteral("Таблица %1 не найдена").arg(table));
        tables << declared;
    } else {
        db::Query q = c.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (q.next()) tables << q.value(0).toString();
    }
    for (const QString& t : tables) {
        if (table.isEmpty()) out << "# " << t << '\n';
        // Sorting by rowid fixes the order of the lines, so two dumps of the same data can be
        // compared as text.
        db::Query q = c.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        QStringList header;
        for (int i = 0; i < q.columnCount(); ++i) header << csvField(q.columnName(i));
        out << header.join(QLatin1Char(',')) << '\n';
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // Null and an empty string both come out as an empty field and cannot be told
                // apart in the output. Reals are written with 17 significant digits, enough to
                // read back the same double, so 0.1 appears as 0.10000000000000001.
                if (!v.isValid() || v.isNull()) fields << QString();
                else if (v.typeId() == QMetaType::Double) fields << QString::number(v.toDouble(), 'g', 17);
                else fields << csvField(v.toString());
            }
            out << fields.join(QLatin1Char(',')) << '\n';
        }
    }
}

// The list is built once, on the first call, and lives as long as the program, so the returned
// reference stays valid. checkQueries holds the database to it: name, parameter places and columns
// that must be present, in whatever order the query returns them.
const std::vector<QueryContract>& queryContracts() {
    static const std::vector<QueryContract> contracts = [] {
        // Makes numbered column names with both ends included: list("Sum_GR", 4, 7, "_R10") gives
        // Sum_GR4_R10 to Sum_GR7_R10, four names.
        auto list = [](const QString& prefix, int a, int b, const QString& suffix) {
            QStringList out;
            for (int n = a; n <= b; ++n) out << QStringLiteral("%1%2%3").arg(prefix).arg(n).arg(suffix);
            return out;
        };
        const QStringList entry = {QStringLiteral("ID_DIC"), QStringLiteral("KOD"), QStringLiteral("NAME"),
                                   QStringLiteral("TYPE"), QStringLiteral("KOD_NAME")};
        const QStringList err = {QStringLiteral("PARENT_ID"), QStringLiteral("ID"), QStringLiteral("Form_ID"),
                                 QStringLiteral("INSTITUTION"), QStringLiteral("Section"), QStringLiteral("Section_name"),
                                 QStringLiteral("VO"), QStringLiteral("VO_NAME"), QStringLiteral("strk"),
                                 QStringLiteral("err_name"), QStringLiteral("err_value")};
        // Builds the contract of one query with three parameters: spec(10, ..., 4, 7) is
        // Q_R10_SPEC with the columns in own followed by the four sums from Sum_GR4_R10 on.
        auto spec = [&](int s, const QStringList& own, int a, int b) {
            return QueryContract{QStringLiteral("Q_R%1_SPEC").arg(s), 3,
                                 own + list(QStringLiteral("Sum_GR"), a, b, QStringLiteral("_R%1").arg(s))};
        };
        // The three flags add STRK_Rn, VO and Rn_KS in that order. specCols(15, false, false,
        // true) gives SPEC_R15, SPEC_NAME_R15 and R15_KS.
        auto specCols = [](int s, bool strk, bool vo, bool ks) {
            QStringList c = {QStringLiteral("SPEC_R%1").arg(s), QStringLiteral("SPEC_NAME_R%1").arg(s)};
            if (strk) c << QStringLiteral("STRK_R%1").arg(s);
            if (vo) c << QStringLiteral("VO");
            if (ks) c << QStringLiteral("R%1_KS").arg(s);
            return c;
        };
        // An empty column list still requires the query to exist, but none of its columns is
        // tested. A parameter count of 0 also requires a view of that name.
        std::vector<QueryContract> v = {
            {QStringLiteral("Q_INSTITUTION"), 0,
             {QStringLiteral("ID"), QStringLiteral("PARENT_ID"), QStringLiteral("NAME"), QStringLiteral("OKOGU"),
              QStringLiteral("P1"), QStringLiteral("iii"), QStringLiteral("TER")}},
            {QStringLiteral("Q_DIC_NPS"), 3, entry},
            {QStringLiteral("Q_Republic_Str_2"), 0, entry},
            {QStringLiteral("Q_Republic_Str_3"), 0, entry},
            {QStringLiteral("Q_Republic_Str_5"), 0, entry},
            {QStringLiteral("Q_Republic_Str_6"), 0, entry},
            {QStringLiteral("Q_DIC_NAUKA"), 0, entry},
            {QStringLiteral("Q_DIC_NAUKA_1"), 0, entry},
            {QStringLiteral("Q_DIC_UGS"), 0, entry},
            {QStringLiteral("Q_Count_Primary_Add"), 4, {}},
            {QStringLiteral("Q_Primary_Add"), 4, {}},
            {QStringLiteral("Q_Count_Primary_Add_Pov_Kval"), 4, {}},
            {QStringLiteral("Q_Primary_Add_Pov_Kval"), 4, {}},
            {QStringLiteral("Q_Err_Rep"), 2, err},
            {QStringLiteral("Q_Err_Rep_All_OU"), 1, err},
            {QStringLiteral("Q_Report"), 2, QStringList{QStringLiteral("RAZDEL_ID"), QStringLiteral("STRK")} + list(QStringLiteral("GR"), 3, 34, {})},
            {QStringLiteral("Q_Report_Dop"), 2, QStringList{QStringLiteral("RAZDEL_ID"), QStringLiteral("STRK")} + list(QStringLiteral("GR"), 3, 9, {})},
            {QStringLiteral("Q_Titul"), 1,
             {QStringLiteral("institution_name"), QStringLiteral("OKPO"), QStringLiteral("OKATO"), QStringLiteral("OKFS"),
              QStringLiteral("OKOGU"), QStringLiteral("OKOPF"), QStringLiteral("KAT_OU"), QStringLiteral("STATUS_OU"),
              QStringLiteral("TYPE_OU"), QStringLiteral("Type"), QStringLiteral("Vedomst"), QStringLiteral("POST"),
              QStringLiteral("Website"), QStringLiteral("Email"), QStringLiteral("Data"), QStringLiteral("Leader_Fio"),
              QStringLiteral("Leader_Position"), QStringLiteral("Leader_Tel")}},
            {QStringLiteral("Q_R2_SPEC"), 3,
             {QStringLiteral("REC"), QStringLiteral("Name"), QStringLiteral("TYPE"), QStringLiteral("OKATO"),
              QStringLiteral("OKSM"), QStringLiteral("pr")}},
            {QStringLiteral("Q_R4_SPEC"), 3, QStringList{QStringLiteral("SPEC_NAME_R4")} + list(QStringLiteral("Sum_GR"), 2, 5, QStringLiteral("_R4"))},
            spec(8, specCols(8, true, true, false), 4, 34),
            spec(9, specCols(9, true, true, true), 5, 24),
            spec(10, specCols(10, true, true, false), 4, 7),
            spec(11, specCols(11, true, true, true), 5, 20),
            spec(12, specCols(12, true, true, false), 4, 12),
            spec(15, specCols(15, false, false, true), 5, 23),
            spec(16, specCols(16, false, false, false), 4, 12),
            spec(17, specCols(17, false, false, false), 4, 14),
            spec(37, specCols(37, false, false, false), 4, 4),
            {QStringLiteral("Q_R44_SPEC"), 3, {}},
        };
        return v;
    }();
    return contracts;
}

}  // namespace trelon::mkdb
