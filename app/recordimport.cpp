#include "app/recordimport.h"

#include "platform/numbers.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace trelon::records {

namespace {

using db::Error;

// Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Splits a CREATE TABLE body at commas outside parentheses and quotes.
QStringList splitDefinitions(const QString& body) {
    // The body ID INTEGER CHECK (ID IN (0, 1)), NAME TEXT gives two pieces, since the comma in the
    // list is met at depth 2.
    QStringList out;
    QString cur;
    int depth = 0;
    QChar quote;
    for (const QChar ch : body) {
        // A doubled quote needs no special case: in 'it''s' the first closes the text and the
        // second reopens it at once, with nothing between them.
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == u'\'' || ch == u'"' || ch == u'`') {
            quote = ch;
        } else if (ch == u'[') {
            quote = QLatin1Char(']');
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (ch == u',' && depth == 0) {
            out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += ch;
    }
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

// [My field] TEXT gives My field, and ID INTEGER gives ID. A quote that is never closed gives an
// empty name.
QString leadingName(const QString& def) {
    if (def.isEmpty()) return {};
    const QChar open = def[0];
    const QChar close = open == u'[' ? QChar(u']') : open;
    if (open == u'"' || open == u'`' || open == u'[') {
        const qsizetype end = def.indexOf(close, 1);
        return end > 0 ? def.mid(1, end - 1) : QString();
    }
    qsizetype end = 0;
    while (end < def.size() && !def[end].isSpace()) ++end;
    return def.left(end);
}

// The column's name as it may appear inside its own CHECK: bare or quoted.
QString namePattern(const QString& name) {
    // The name is escaped because it goes into a regular expression, where a dot or bracket would
    // have a meaning of its own.
    return QStringLiteral("[\"`\\[]?%1[\"`\\]]?").arg(QRegularExpression::escape(name));
}

// Accepts 2014-09-01T08:30 as well as 1.9.2014 8:30. Blanks around the text must be removed
// beforehand, as both patterns are anchored.
std::optional<QDateTime> parseDate(const QString& text) {
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression ru(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match = iso.match(text);
    if (match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else if ((match = ru.match(text)).hasMatch()) {
        d = match.captured(1).toInt();
        m = match.captured(2).toInt();
        y = match.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    // Without a time the groups are empty and convert to 0, which means midnight. The validity
    // test below refuses what fits the pattern but not the calendar, such as 31.02.2014.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

}  // namespace

std::vector<Column> tableColumns(db::Connection& c, const QString& table) {
    const QString declared = c.tableName(table);
    if (declared.isEmpty()) throw Error(QStringLiteral("Таблица %1 не найдена").arg(table));
    // This comparison is case-sensitive, so it uses the name returned by tableName and not the
    // caller's spelling.
    const QString createSql =
        c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"), {declared})
            .toString();
    QHash<QString, QString> definitions;  // lower-case name -> its definition
    const qsizetype open = createSql.indexOf(QLatin1Char('('));
    // The last parenthesis closes the table body; earlier ones may belong to CHECK clauses or
    // types.
    const qsizetype close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        for (const QString& def : splitDefinitions(createSql.mid(open + 1, close - open - 1))) {
            // Table constraints land here too, under their first word. They are read only if a
            // column has that name.
            definitions.insert(leadingName(def).toLower(), def);
        }
    }

    std::vector<Column> out;
    db::Query q = c.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(declared)));
    while (q.next()) {
        Column col;
        col.name = q.value(1).toString();
        const QString type = q.value(2).toString().toUpper();
        const bool notNull = q.value(3).toInt() != 0;
        const bool hasDefault = q.value(4).isValid() && !q.value(4).isNull();
        // A NOT NULL column with a default may be left out of a record, because the insert does
        // not name it and the default applies.
        col.required = notNull && !hasDefault;
        const QString def = definitions.value(col.name.toLower());
        const QString n = namePattern(col.name);
        // The order of these tests decides the kind. BIGINT counts as an integer through the
        // substring, and a column X with CHECK (X IN (0, 1)) becomes Boolean. Text is what
        // remains.
        if (type.contains(QLatin1String("INT"))) {
            const QRegularExpression boolean(
                QStringLiteral("CHECK\\s*\\(\\s*%1\\s+IN\\s*\\(\\s*0\\s*,\\s*1\\s*\\)\\s*\\)").arg(n),
                QRegularExpression::CaseInsensitiveOption);
            col.kind = boolean.match(def).hasMatch() ? ColumnKind::Boolean : ColumnKind::Integer;
        } else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
                   type.contains(QLatin1String("DOUB"))) {
            col.kind = ColumnKind::Real;
        } else if (def.contains(QLatin1String("GLOB '[0-9][0-9][0-9][0-9]-"), Qt::CaseInsensitive)) {
            col.kind = ColumnKind::Date;
        } else {
            col.kind = ColumnKind::Text;
            const QRegularExpression length(QStringLiteral("length\\s*\\(\\s*%1\\s*\\)\\s*<=\\s*(\\d+)").arg(n),
                                            QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = length.match(def);
            // CHECK (length(NAME) <= 250) gives 250; without such a clause maxLength keeps its
            // initial value.
            if (m.hasMatch()) col.maxLength = m.captured(1).toInt();
        }
        out.push_back(col);
    }
    return out;
}

// Numbers, booleans and dates are read without surrounding blanks, but text is stored exactly as
// it came. The errors name just the value; importRecords adds the place.
QVariant convert(const Column& column, const QString& text) {
    const QString t = text.trimmed();
    switch (column.kind) {
    case ColumnKind::Integer:
        if (const auto v = num::parseInteger(t)) return QVariant::fromValue<qint64>(*v);
        throw Error(QStringLiteral("значение «%1» не является целым числом").arg(text));
    case ColumnKind::Boolean: {
        const QString l = t.toLower();
        // -1 is accepted as true and stored as 1, since the CHECK allows 0 and 1.
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("-1")) return qint64(1);
        if (l == QLatin1String("false") || l == QLatin1String("0")) return qint64(0);
        throw Error(QStringLiteral("значение «%1» не является логическим (true или false)").arg(text));
    }
    case ColumnKind::Real:
        if (const auto v = num::parseDecimal(t, true)) return *v;
        throw Error(QStringLiteral("значение «%1» не является числом").arg(text));
    case ColumnKind::Date:
        if (const auto v = parseDate(t)) {
            // A midnight time is dropped: 01.09.2014 00:00 becomes 2014-09-01, while 1.9.2014 8:30
            // becomes 2014-09-01 08:30:00.
            return v->time() == QTime(0, 0) ? v->date().toString(QStringLiteral("yyyy-MM-dd"))
                                             : v->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        throw Error(QStringLiteral("значение «%1» не является датой").arg(text));
    case ColumnKind::Text:
        // Counts code points, as length() in SQLite does. QString::size() would count a character
        // outside the basic plane twice.
        if (column.maxLength >= 0 && text.toUcs4().size() > column.maxLength) {
            throw Error(QStringLiteral("значение «%1» длиннее %2 символов").arg(text).arg(column.maxLength));
        }
        return text;
    }
    return text;
}

// Returns the number of records read, 0 for an empty root. Field names are matched without regard
// to case.
int importRecords(db::Connection& c, const QString& table, const xml::Element& root, const QString& fileLabel) {
    const QString declared = c.tableName(table);
    const std::vector<Column> columns = tableColumns(c, table);
    QHash<QString, int> byName;
    for (int i = 0; i < int(columns.size()); ++i) byName.insert(columns[size_t(i)].name.toLower(), i);

    std::map<std::vector<int>, db::Query> inserts;  // one statement per set of columns
    int record = 0;
    for (const xml::Element& rec : root.children) {
        ++record;
        std::map<int, QVariant> values;  // by column position; a repeated element wins
        QString where = QStringLiteral("Файл %1, запись %2").arg(fileLabel).arg(record);
        if (const xml::Element* id = rec.child(QStringLiteral("ID")); id && !id->text.isEmpty()) {
            where += QStringLiteral(" (ID %1)").arg(id->text.trimmed());
        }
        for (const xml::Element& field : rec.children) {
            // An empty element counts as absent: the column gets its default or null, and if it is
            // required the check below reports it.
            if (field.text.isEmpty()) continue;
            const auto it = byName.constFind(field.name.toLower());
            if (it == byName.constEnd()) {
                throw Error(QStringLiteral("%1: в таблице %2 нет поля %3").arg(where, declared, field.name));
            }
            const Column& col = columns[size_t(*it)];
            try {
                values[*it] = convert(col, field.text);
            } catch (const Error& e) {
                throw Error(QStringLiteral("%1: поле %2: %3").arg(where, col.name, e.text()));
            }
        }
        for (int i = 0; i < int(columns.size()); ++i) {
            // Tested before the insert so that the message can name the field.
            if (columns[size_t(i)].required && !values.count(i)) {
                throw Error(QStringLiteral("%1: не задано поле %2").arg(where, columns[size_t(i)].name));
            }
        }
        std::vector<int> key;
        QVariantList binds;
        // The map runs in ascending column position, so key and binds line up, and records listing
        // ID, NAME or NAME, ID share one statement.
        for (const auto& [i, v] : values) {
            key.push_back(i);
            binds << v;
        }
        auto found = inserts.find(key);
        if (found == inserts.end()) {
            QStringList names, marks;
            for (const int i : key) {
                names << quoteIdent(columns[size_t(i)].name);
                marks << QStringLiteral("?%1").arg(marks.size() + 1);
            }
            // A record without values needs its own form, as an empty column list is not valid
            // SQL.
            const QString sql = key.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(declared))
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(quoteIdent(declared), names.join(QStringLiteral(", ")),
                                                       marks.join(QStringLiteral(", ")));
            found = inserts.emplace(key, c.prepare(sql)).first;
        }
        try {
            found->second.bindAll(binds);
            found->second.exec();
        } catch (const Error& e) {
            // Constraint failures from the database get the file and record number here.
            throw Error(QStringLiteral("%1: %2").arg(where, e.text()));
        }
    }
    return record;
}

}  // namespace trelon::records
