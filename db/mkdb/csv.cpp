/*
 * Turns CSV text into a header and rows, and quotes single values for writing. readCsv loads the
 * bytes, drops a byte order mark, checks the encoding and hands the text to parseCsv. That walks
 * the text once, character by character, gathers the records first and only then splits off the
 * header and compares field counts. Errors leave as exceptions whose text starts with path and
 * line, so a caller gets a complete CsvFile or none.
 */
#include "db/mkdb/csv.h"

#include <QFile>
#include <QSet>

namespace trelon::mkdb {

namespace {

QString located(const QString& path, int line, const QString& what) {
    return QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what);
}

[[noreturn]] void fail(const QString& path, int line, const QString& what) { throw CsvError(located(path, line, what)); }

}  // namespace

CsvFile parseCsv(const QString& path, const QString& text) {
    CsvFile file;
    file.path = path;
    std::vector<CsvRow> records;
    CsvRow current;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field was quoted
    bool anything = false;    // the current record has content
    int line = 1;
    int start = 0;
    static const QString directive = QStringLiteral("# table:");
    if (text.startsWith(directive)) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        file.table = text.mid(directive.size(), end < 0 ? -1 : end - directive.size()).trimmed();
        if (file.table.isEmpty()) fail(path, 1, QStringLiteral("не указано имя таблицы"));
        start = end < 0 ? int(text.size()) : int(end) + 1;
        line = 2;
    }
    current.line = line;
    auto endField = [&] {
        current.fields << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        if (anything || !current.fields.isEmpty()) {
            endField();
            records.push_back(current);
        }
        current = CsvRow();
        field.clear();
        anything = false;
        wasQuoted = false;
    };
    const int n = int(text.size());
    for (int i = start; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one: "a""b" gives a"b. The extra step
                // of i keeps the second quote from closing the field.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == QLatin1Char('\n')) ++line;
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"')) {
            if (!field.isEmpty() || wasQuoted) fail(path, line, QStringLiteral("кавычка внутри поля без кавычек"));
            quoted = true;
            wasQuoted = true;
            anything = true;
        } else if (ch == QLatin1Char(',')) {
            endField();
            anything = true;
        } else if (ch == QLatin1Char('\r')) {
            // CRLF line ends are accepted; a lone CR is not content.
        } else if (ch == QLatin1Char('\n')) {
            endRecord();
            ++line;
            current.line = line;
        } else {
            // After a closing quote only a comma, a line end or the end of the text may follow;
            // even a space is refused.
            if (wasQuoted) fail(path, line, QStringLiteral("текст после закрывающей кавычки"));
            field += ch;
            anything = true;
        }
    }
    if (quoted) fail(path, line, QStringLiteral("незакрытая кавычка"));
    // Stores a last record that has no line break after it. After a final line break nothing is
    // pending, so no empty record appears.
    endRecord();

    if (records.empty()) fail(path, line, QStringLiteral("нет строки заголовка"));
    file.header = records.front().fields;
    QSet<QString> seen;
    for (const QString& h : file.header) {
        // Names are compared trimmed and in upper case, so "Id" and " ID" count as duplicates, but
        // the header keeps them as written.
        const QString key = h.trimmed().toUpper();
        if (key.isEmpty()) fail(path, records.front().line, QStringLiteral("пустое имя столбца"));
        if (seen.contains(key)) fail(path, records.front().line, QStringLiteral("столбец %1 повторяется").arg(h));
        seen.insert(key);
    }
    for (size_t r = 1; r < records.size(); ++r) {
        if (records[r].fields.size() != file.header.size()) {
            fail(path, records[r].line, QStringLiteral("полей %1, а столбцов в заголовке %2")
                                            .arg(records[r].fields.size()).arg(file.header.size()));
        }
        file.rows.push_back(records[r]);
    }
    return file;
}

CsvFile readCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(located(path, 0, QStringLiteral("файл не читается: ") + f.errorString()));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces malformed sequences with U+FFFD, so encoding the text again gives other
    // bytes exactly when something was lost.
    if (text.toUtf8() != bytes) fail(path, 0, QStringLiteral("файл не в кодировке UTF-8"));
    return parseCsv(path, text);
}

QString csvField(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) &&
        !(value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' ')))) {
        return value;
    }
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace trelon::mkdb
