#include "exchange/outputfile.h"

#include "exchange/digest.h"
#include "platform/error.h"
#include "platform/numbers.h"
#include "platform/sections.h"
#include "exchange/outputset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "exchange/valuetext.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <map>
#include <tuple>

namespace trelon::exchange {
namespace {

using Out = xml::StreamWriter;

class Error : public TextError {
public:
    using TextError::TextError;
};

// Element and column names are kept apart because they can differ, as in "inn" read from INN.
struct Column {
    const char* element;  // as the file spells it
    const char* column;   // column of the table
    ValueKind kind;
};

// The order here is the order of the elements in the file and also the column numbers of the
// select. An entry inserted before org_type moves OrgTypeColumn too.
constexpr Column institutionColumns[] = {
    {"ID", "ID", ValueKind::Integer},
    {"PARENT_ID", "PARENT_ID", ValueKind::Integer},
    {"NAME", "NAME", ValueKind::Text},
    {"NAME_FULL", "NAME_FULL", ValueKind::Text},
    {"OKPO", "OKPO", ValueKind::Text},
    {"OKATO", "OKATO", ValueKind::Text},
    {"OKFS", "OKFS", ValueKind::Text},
    {"OKOPF", "OKOPF", ValueKind::Text},
    {"OKOGU", "OKOGU", ValueKind::Text},
    {"VID_OU", "VID_OU", ValueKind::Integer},
    {"KAT_OU", "KAT_OU", ValueKind::Integer},
    {"STATUS_OU", "STATUS_OU", ValueKind::Integer},
    {"TYPE_OU", "TYPE_OU", ValueKind::Integer},
    {"Vedomst", "Vedomst", ValueKind::Text},
    {"TER", "TER", ValueKind::Text},
    {"OKIN", "OKIN", ValueKind::Text},
    {"POST", "POST", ValueKind::Text},
    {"Leader_Fio", "Leader_Fio", ValueKind::Text},
    {"Leader_Position", "Leader_Position", ValueKind::Text},
    {"Data", "Data", ValueKind::Date},
    {"Leader_Tel", "Leader_Tel", ValueKind::Text},
    {"Website", "Website", ValueKind::Text},
    {"Email", "Email", ValueKind::Text},
    {"inn", "INN", ValueKind::Text},
    {"org_type", "ORG_TYPE", ValueKind::Text},
    {"Responsible_Position", "Responsible_Position", ValueKind::Text},
    {"Responsible_Fio", "Responsible_Fio", ValueKind::Text},
    {"Responsible_Tel", "Responsible_Tel", ValueKind::Text},
    {"P1", "P1", ValueKind::Integer},
    {"REORG", "Reorg", ValueKind::Boolean},
    {"DOC_REORG", "Doc_Reorg", ValueKind::Text},
    {"YEAR_REORG", "Year_Reorg", ValueKind::Text},
};
// Index from 0 in institutionColumns; there inn is 23 and org_type 24.
constexpr int OrgTypeColumn = 24;

constexpr Column filialColumns[] = {
    {"ID", "ID", ValueKind::Integer},
    {"Name", "Name", ValueKind::Text},
    {"TYPE", "TYPE", ValueKind::Integer},
    {"OKATO", "OKATO", ValueKind::Text},
    {"OKSM", "OKSM", ValueKind::Text},
    {"KOD_EDU_PROG_1", "KOD_EDU_PROG_1", ValueKind::Boolean},
    {"KOD_EDU_PROG_2", "KOD_EDU_PROG_2", ValueKind::Boolean},
    {"KOD_EDU_PROG_3", "KOD_EDU_PROG_3", ValueKind::Boolean},
    {"KOD_EDU_PROG_4", "KOD_EDU_PROG_4", ValueKind::Boolean},
    {"KOD_EDU_PROG_5", "KOD_EDU_PROG_5", ValueKind::Boolean},
    {"KOD_EDU_PROG_6", "KOD_EDU_PROG_6", ValueKind::Boolean},
    {"KOD_EDU_PROG_7", "KOD_EDU_PROG_7", ValueKind::Boolean},
    {"KOD_EDU_PROG_8", "KOD_EDU_PROG_8", ValueKind::Boolean},
    {"KOD_EDU_PROG_9", "KOD_EDU_PROG_9", ValueKind::Boolean},
    {"KOD_EDU_PROG_10", "KOD_EDU_PROG_10", ValueKind::Boolean},
    {"KOD_EDU_PROG_11", "KOD_EDU_PROG_11", ValueKind::Boolean},
    {"KOD_EDU_PROG_12", "KOD_EDU_PROG_12", ValueKind::Boolean},
};

constexpr Column founderColumns[] = {
    {"ID", "ID", ValueKind::Integer},     {"Name", "Name", ValueKind::Text},
    {"POST", "POST", ValueKind::Text},    {"KOD_TEL", "KOD_TEL", ValueKind::Text},
    {"TEL", "TEL", ValueKind::Text},      {"EMAIL", "EMAIL", ValueKind::Text},
};

// Column i of the result is cols[i]; writeValues depends on this because it reads by position.
template <size_t N>
QString selectOf(const Column (&cols)[N], const char* from) {
    QString s = QStringLiteral("SELECT ");
    for (size_t i = 0; i < N; ++i) {
        if (i) s += QStringLiteral(", ");
        s += QLatin1String(cols[i].column);
    }
    return s + QStringLiteral(" FROM ") + QLatin1String(from);
}

// One element per column with the value's text; a missing value leaves it empty.
template <size_t N>
void writeValues(Out& out, const Column (&cols)[N], const db::Query& q, bool branchSpelling) {
    for (size_t i = 0; i < N; ++i) {
        // The branch file spells org_type in capitals.
        const char* name = branchSpelling && i == OrgTypeColumn ? "ORG_TYPE" : cols[i].element;
        out.element(name, valueText(q.value(int(i)), cols[i].kind).value_or(QString()));
    }
}

// Writes the entire table, with no filter by organisation; an empty table still gives the
// container element.
template <size_t N>
void writeList(db::Connection& c, Out& out, const char* container, const Column (&cols)[N], const char* table) {
    out.start(container);
    db::Query q = c.prepare(selectOf(cols, table) + QStringLiteral(" ORDER BY REC"));
    while (q.next()) {
        out.start("List");
        writeValues(out, cols, q, false);
        out.end();
    }
    out.end();
}

// ---------------------------------------------------------------------------
// Layout: the sections of the form and the data columns of each.

enum class Source { Value, Id, Form, Vo, Section, Row, Dic, Kod, Name, None };

// The two kinds of row number their slots differently: GR4 is slot 1 of a figure row but slot 0 of
// a programme row. Each column therefore carries a source and an index for both, and the kind of
// row being written decides which pair is used. The UTF-8 name is kept so that it is not converted
// again for each row.
struct LayoutColumn {
    QString field;
    std::string fieldUtf8;
    Source figure = Source::None;     // where a T_DATA row holds it
    Source programme = Source::None;  // where a T_POV_KVAL row holds it
    int figureIndex = -1;
    int programmeIndex = -1;
};

// `sections` is ascending, which writeSections relies on. A section with no data columns has no
// entry in `columns`.
struct Layout {
    std::vector<qint64> sections;
    std::map<qint64, std::vector<LayoutColumn>> columns;
};

Source keySource(const QString& field) {
    static const std::pair<const char*, Source> keys[] = {
        {"ID", Source::Id},         {"ID_FORM", Source::Form}, {"ID_VO", Source::Vo},
        {"ID_SECTION", Source::Section}, {"ID_ROW", Source::Row}, {"DIC_VAL", Source::Dic},
    };
    for (const auto& [name, source] : keys)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return source;
    return Source::None;
}

// Value slots are tried first, then key fields. GR3 gives slot 0 for figures and nothing for
// programmes; ID_ROW gives the row key for both. A name that fits neither is not refused here: the
// column keeps Source::None and the error comes only when a row of that kind is written.
LayoutColumn resolve(const QString& field) {
    LayoutColumn c;
    c.field = field;
    c.fieldUtf8 = field.toStdString();
    c.figureIndex = figureValueIndex(field);
    c.programmeIndex = programmeValueIndex(field);
    const Source key = keySource(field);
    c.figure = c.figureIndex >= 0 ? Source::Value : key;
    c.programme = c.programmeIndex >= 0 ? Source::Value : key;
    // KOD and NAME exist only in programme rows, so `figure` stays None for them.
    if (c.programme == Source::None) {
        if (field.compare(QLatin1String("KOD"), Qt::CaseInsensitive) == 0) c.programme = Source::Kod;
        if (field.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0) c.programme = Source::Name;
    }
    return c;
}

constexpr qint64 AppendixColumnsSection = section::S3_2_4;

Layout readLayout(db::Connection& c, int formId) {
    Layout layout;
    db::Query s = c.prepare(QStringLiteral("SELECT ID_SECTION FROM T_SECTION WHERE ID_FORM = ?1 ORDER BY ID_SECTION"));
    s.bind(1, formId);
    while (s.next()) layout.sections.push_back(s.value(0).toLongLong());
    // Section 3.2.4 writes its appendix columns too, each list by column
    // number and the main column first on a tie.
    db::Query q = c.prepare(QStringLiteral(
        "SELECT ID_SECTION, Field FROM ("
        " SELECT ID_SECTION, ID_COLUMN_NUM, Field, 0 AS PART FROM T_FORM_COL"
        "  WHERE ID_FORM = ?1 AND ID_Type_Col = 2"
        " UNION ALL"
        " SELECT ID_SECTION, ID_COLUMN_NUM, Field, 1 AS PART FROM T_Form_Col_Appendix"
        "  WHERE ID_FORM = ?1 AND ID_SECTION = ?2 AND ID_Type_Col = 2 AND ID_COLUMN_NUM BETWEEN 5 AND 11)"
        " ORDER BY ID_SECTION, ID_COLUMN_NUM, PART"));
    q.bind(1, formId);
    // Limits the second half of the union to this section; the other sections get T_FORM_COL
    // columns only.
    q.bind(2, AppendixColumnsSection);
    while (q.next()) layout.columns[q.value(0).toLongLong()].push_back(resolve(q.value(1).toString()));
    return layout;
}

// ---------------------------------------------------------------------------
// Figures of one organisation.

// Texts of one value, kept in a small buffer.
struct ValueBuffer {
    // Both conversions write here, so a returned view holds only until the next call on the same
    // buffer; hand it to the writer before converting another value.
    char chars[num::NumberTextMax];
    int size = 0;
    std::string_view view() const { return {chars, size_t(size)}; }
    std::string_view integer(qint64 v) {
        size = int(std::to_chars(chars, chars + sizeof chars, v).ptr - chars);
        return view();
    }
    std::string_view number(double v) {
        size = num::numberTextChars(v, chars);
        return view();
    }
};

// Callers sort out Value, None, Kod and Name first, so the 0 for other sources never reaches a
// file.
qint64 keyValue(const RowKey& k, Source s) {
    switch (s) {
    case Source::Id: return k.id;
    case Source::Form: return k.form;
    case Source::Vo: return k.vo;
    case Source::Section: return k.section;
    case Source::Row: return k.row;
    case Source::Dic: return k.dic;
    default: return 0;
    }
}

[[noreturn]] void notAColumn(const LayoutColumn& col, qint64 section) {
    throw Error(QStringLiteral("Поле \"%1\" раздела %2 не является полем строки данных").arg(col.field).arg(section));
}

// Stops the whole document: a NULL is reported with its place in the form rather than written as
// the 0 its slot holds.
[[noreturn]] void missingValue(const LayoutColumn& col, const RowKey& k) {
    throw Error(QStringLiteral("Отсутствует значение поля %1: организация %2, раздел %3, строка %4")
                    .arg(col.field)
                    .arg(k.id)
                    .arg(k.section)
                    .arg(k.row));
}

// `text` is a QString or, for numbers, a std::string_view.
template <typename Text>
void writeColumn(Out& out, const LayoutColumn& col, const Text& text) {
    out.start("Column");
    out.attribute("Field", col.fieldUtf8);
    out.text(text);
    out.end();
}

void writeColumns(Out& out, const FigureRow& r, const std::vector<LayoutColumn>& cols, ValueBuffer& b) {
    for (const LayoutColumn& col : cols) {
        if (col.figure == Source::None) notAColumn(col, r.key.section);
        // figureIndex is valid only when the source is Value, so key fields are dealt with before
        // the mask and the array are indexed.
        if (col.figure != Source::Value) {
            writeColumn(out, col, b.integer(keyValue(r.key, col.figure)));
            continue;
        }
        if (r.isMissing(col.figureIndex)) missingValue(col, r.key);
        writeColumn(out, col, b.number(r.gr[size_t(col.figureIndex)]));
    }
}

void writeColumns(Out& out, const ProgrammeRow& r, const std::vector<LayoutColumn>& cols, ValueBuffer& b) {
    for (const LayoutColumn& col : cols) {
        if (col.programme == Source::None) notAColumn(col, r.key.section);
        if (col.programme == Source::Kod || col.programme == Source::Name) {
            const std::optional<QString>& t = col.programme == Source::Kod ? r.kod : r.name;
            // Only a column of the layout demands the text; the row's own KOD and NAME attributes
            // are simply left out when missing.
            if (!t) missingValue(col, r.key);
            writeColumn(out, col, *t);
        } else if (col.programme == Source::Value) {
            if (r.isMissing(col.programmeIndex)) missingValue(col, r.key);
            writeColumn(out, col, b.number(r.gr[size_t(col.programmeIndex)]));
        } else {
            writeColumn(out, col, b.integer(keyValue(r.key, col.programme)));
        }
    }
}

// Leaves Row open: the caller adds any further attributes before the first Column, then the
// columns, and ends the element.
void startRow(Out& out, const RowKey& k, ValueBuffer& b) {
    out.start("Row");
    out.attribute("ID", b.integer(k.row));
    out.attribute("VO", b.integer(k.vo));
    out.attribute("DIC_VAL", b.integer(k.dic));
}

void writeSections(Out& out, qint64 id, const Layout& layout, const FigureRows& rows) {
    ValueBuffer b;
    out.start("Sections");
    out.attribute("INSTITUTION_ID", b.integer(id));

    std::vector<const FigureRow*> figures;
    figures.reserve(rows.data.size());
    for (const FigureRow& r : rows.data) figures.push_back(&r);
    auto order = [](const FigureRow* r) {
        const RowKey& k = r->key;
        return std::tie(k.section, k.vo, k.row, k.dic, k.rowid);
    };
    std::sort(figures.begin(), figures.end(), [&](auto* p, auto* q) { return order(p) < order(q); });

    std::vector<const ProgrammeRow*> programmes;
    for (const ProgrammeRow& r : rows.programmes)
        if (r.key.section == ProgrammeSection) programmes.push_back(&r);
    std::sort(programmes.begin(), programmes.end(), [](const ProgrammeRow* p, const ProgrammeRow* q) {
        const RowKey &x = p->key, &y = q->key;
        if (std::tie(x.vo, x.row, x.dic) != std::tie(y.vo, y.row, y.dic))
            return std::tie(x.vo, x.row, x.dic) < std::tie(y.vo, y.row, y.dic);
        if (const int c = compareProgrammeText(p->kod, q->kod)) return c < 0;
        if (const int c = compareProgrammeText(p->name, q->name)) return c < 0;
        return x.rowid < y.rowid;
    });

    static const std::vector<LayoutColumn> none;
    auto f = figures.begin();
    for (const qint64 number : layout.sections) {
        out.start("Section");
        out.attribute("ID", b.integer(number));
        const auto found = layout.columns.find(number);
        const std::vector<LayoutColumn>& cols = found == layout.columns.end() ? none : found->second;
        if (number == ProgrammeSection) {
            for (const ProgrammeRow* r : programmes) {
                startRow(out, r->key, b);
                if (r->kod) out.attribute("KOD", *r->kod);
                if (r->name) out.attribute("NAME", *r->name);
                writeColumns(out, *r, cols, b);
                out.end();
            }
        } else {
            while (f != figures.end() && (*f)->key.section < number) ++f;
            for (; f != figures.end() && (*f)->key.section == number; ++f) {
                startRow(out, (*f)->key, b);
                writeColumns(out, **f, cols, b);
                out.end();
            }
        }
        out.end();
    }
    out.end();
}

// Writes the organisation's Institution element; the output file adds its
// kind-0 digest, the branch file none.
void writeInstitution(db::Connection& c, Out& out, qint64 id, const QString* hash) {
    // The missing digest doubles as the mark of the branch file and selects its spelling of
    // org_type.
    const bool branch = !hash;
    static const QString select = selectOf(institutionColumns, "T_INSTITUTION") + QStringLiteral(" WHERE ID = ?1");
    db::Query q = c.prepare(select);
    q.bind(1, id);
    if (!q.next()) throw Error(QStringLiteral("Организация %1 не найдена").arg(id));
    out.start("Institution");
    writeValues(out, institutionColumns, q, branch);
    if (hash) out.element("Hash", *hash);
    out.end();
}

// Service without its end: the output file adds Hash.
void startService(Out& out, const WorkContext& ctx, const QString& reportName, const QDateTime& now) {
    out.start("Service");
    out.element("ReportName", reportName);
    out.element("CodeTemplate", ctx.templateCode);
    out.element("VersionTemplate", std::string_view("1.0"));
    out.element("Type_DB", QString::number(ctx.typeDb));
    out.element("Date", dateTimeText(now));
}

// The figures of each organisation, read once: those of the head organisation's
// group come from the group's rows, any other organisation is read alone.
std::vector<FigureRows> rowsOf(db::Connection& c, int formId, const std::vector<qint64>& ids, FigureRows group) {
    // The rows are moved, not copied, and keep their order within each organisation.
    std::map<qint64, FigureRows> byId;
    for (FigureRow& r : group.data) byId[r.key.id].data.push_back(std::move(r));
    for (ProgrammeRow& r : group.programmes) byId[r.key.id].programmes.push_back(std::move(r));
    std::vector<FigureRows> out;
    out.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto found = byId.find(id);
        // The result runs parallel to `ids`. Each ID may appear there only once, since a second
        // lookup would find rows already moved away.
        out.push_back(found != byId.end() ? std::move(found->second) : readOrganisationRows(c, id, formId));
    }
    return out;
}

// Kind-1 digest of a head organisation's group and kind-0 digest of each of
// its organisations.
struct GroupDigests {
    QString group;
    std::map<qint64, QString> members;
};

GroupDigests digestsOf(const FigureRows& group) {
    GroupDigests d;
    d.group = dataDigest(group, 1);
    // Filled with copies, because the caller still owns the group and hands it to rowsOf()
    // afterwards. An organisation with rows in only one of the tables gets an empty list for the
    // other.
    std::map<qint64, FigureRows> byId;  // as rowsOf() splits the group
    for (const FigureRow& r : group.data) byId[r.key.id].data.push_back(r);
    for (const ProgrammeRow& r : group.programmes) byId[r.key.id].programmes.push_back(r);
    for (const auto& [id, rows] : byId) d.members[id] = dataDigest(rows, 0);
    return d;
}

db::Connection& connectionOf(const WorkContext& ctx) {
    if (!ctx.conn) throw Error(QStringLiteral("Нет подключения к БД"));
    return *ctx.conn;
}

QDateTime clockReading(const QDateTime& now) { return now.isValid() ? now : QDateTime::currentDateTime(); }

// The document as `write` lays it out, compressed while it is being written,
// as the entry of the archive.
template <typename Write>
void storeDocument(const QString& folder, const QString& zipName, const QString& entryName, Write write) {
    // Declared before `out`, whose sink refers to it, so it outlives the writer.
    zip::EntryStream entry;
    Out out("Report");
    out.setSink([&entry](QByteArray piece) { entry.write(std::move(piece)); });
    write(out);
    out.finish();
    // The archive is opened only once the document has been written in full; a failed query or a
    // missing value ends the call before this point.
    zip::Writer archive(paths::resolveInFolder(folder, zipName));
    archive.add(entryName, entry, settings::archivePassword());
    archive.commit();
}

void writeOutput(Out& out, const WorkContext& ctx, const QString& baseName, const QDateTime& now) {
    db::Connection& c = connectionOf(ctx);
    FigureRows group = readGroupRows(c, ctx.selectedParentId, ctx.formId);
    // The digests need only the rows in memory: they are worked out while the
    // database is read on.
    auto digesting = std::async(std::launch::async, digestsOf, std::cref(group));
    // Runs on this thread while the digests are computed on the other. If it throws, the future's
    // destructor waits for the task, which still refers to `group`.
    const std::vector<qint64> ids = organisationsWithData(c, ctx.formId);
    // Must come before `group` is moved: the task reads it by reference until get() returns.
    const GroupDigests digests = digesting.get();
    const std::vector<FigureRows> rows = rowsOf(c, ctx.formId, ids, std::move(group));
    const Layout layout = readLayout(c, ctx.formId);

    startService(out, ctx, baseName, now);
    out.element("Hash", digests.group);
    out.end();
    out.start("Institutions");
    for (size_t i = 0; i < ids.size(); ++i) {
        // Members of the group that have rows got their digest above; any other listed
        // organisation gets it from its own rows here. Both are kind 0.
        const auto found = digests.members.find(ids[i]);
        const QString hash = found != digests.members.end() ? found->second : dataDigest(rows[i], 0);
        writeInstitution(c, out, ids[i], &hash);
    }
    out.end();
    writeList(c, out, "List_Filials", filialColumns, "T_LIST_FIL");
    writeList(c, out, "List_Uchred", founderColumns, "T_LIST_UCH");
    out.start("Data");
    for (size_t i = 0; i < ids.size(); ++i) writeSections(out, ids[i], layout, rows[i]);
    out.end();
}

void writeBranch(Out& out, const WorkContext& ctx, const QDateTime& now) {
    db::Connection& c = connectionOf(ctx);
    startService(out, ctx, QStringLiteral("db1trlf"), now);
    out.end();
    // Without data the file still has its Institutions and Data elements, both empty, and the
    // layout is not read.
    const bool has = organisationHasData(c, ctx.selectedId, ctx.formId);
    const FigureRows rows = has ? readOrganisationRows(c, ctx.selectedId, ctx.formId) : FigureRows{};
    out.start("Institutions");
    if (has) writeInstitution(c, out, ctx.selectedId, nullptr);
    out.end();
    out.start("Data");
    if (has) writeSections(out, ctx.selectedId, readLayout(c, ctx.formId), rows);
    out.end();
}

}  // namespace

QString outputBaseName(const WorkContext& ctx, const QDate& today) {
    // K fixes the order of the parts: with OKPO 123, OKUD 456 and YEAR 2024 the name is 123_456_,
    // the day as yyyyMMdd, then _2024. A part whose row is not found is dropped with its
    // underscore; a NULL one leaves its underscore, as in 123__.
    db::Query q = connectionOf(ctx).prepare(QStringLiteral(
        "SELECT V FROM ("
        " SELECT 1 AS K, OKPO AS V FROM (SELECT OKPO FROM T_INSTITUTION WHERE ID = ?1 LIMIT 1)"
        " UNION ALL SELECT 2, OKUD FROM (SELECT OKUD FROM T_FORMS WHERE ID = ?2 LIMIT 1)"
        " UNION ALL SELECT 3, ?3"
        " UNION ALL SELECT 4, YEAR FROM (SELECT YEAR FROM T_FORMS WHERE ID = ?2 LIMIT 1))"
        " ORDER BY K"));
    q.bind(1, ctx.selectedParentId);
    q.bind(2, ctx.formId);
    q.bind(3, today.toString(QStringLiteral("yyyyMMdd")));
    QString name;
    while (q.next()) name += QLatin1Char('_') + q.value(0).toString();
    name.remove(0, 1);
    // Parts come from the database and become a file name, so anything that could lead to another
    // folder or cut the name short is refused.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) ||
        name.contains(QLatin1String("..")))
        throw Error(QStringLiteral("Недопустимое имя выходного файла: \"%1\"").arg(name));
    return name;
}

// Collects the entire document in memory instead of compressing it piece by piece. `now` is used
// as given, without clockReading's fallback to the current time.
QByteArray outputDocument(const WorkContext& ctx, const QString& baseName, const QDateTime& now) {
    Out out("Report");
    writeOutput(out, ctx, baseName, now);
    return out.finish();
}

QByteArray branchDocument(const WorkContext& ctx, const QDateTime& now) {
    Out out("Report");
    writeBranch(out, ctx, now);
    return out.finish();
}

QString CreateOutputXML(const WorkContext& ctx, const QString& PathXML, const QDateTime& now) {
    // Read once, so that the date in the file name and the time in the document agree even around
    // midnight.
    const QDateTime t = clockReading(now);
    const QString base = outputBaseName(ctx, t.date());
    storeDocument(PathXML, base + QStringLiteral(".zip"), base + QStringLiteral(".xml"),
                  [&](Out& out) { writeOutput(out, ctx, base, t); });
    // Returned without extension; chooserOk adds ".zip" for the notice.
    return base;
}

QString CreateOutputXMLforFIL(const WorkContext& ctx, const QString& PathXML, const QDateTime& now) {
    const QDateTime t = clockReading(now);
    // The names do not depend on the organisation or the date, so each run for the same folder
    // aims at the same file.
    storeDocument(PathXML, paths::names::BranchZip, paths::names::BranchXml, [&](Out& out) { writeBranch(out, ctx, t); });
    return QStringLiteral("db1trlf");
}

}  // namespace trelon::exchange
