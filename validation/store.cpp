/*
 * Carries control data between the database and the rule engine: FigureReader turns an
 * organisation's T_DATA rows into the structures the rules read, and checkOrganisation runs the
 * rules and appends the errors to T_ERROR. The reader prepares its queries once, so one reader can
 * serve many organisations of a form in turn. While reading, it also notes which sections hold
 * data, and sectionsWithData uses that to query only for the sections still in doubt.
 */
#include "validation/store.h"

#include "platform/db.h"

#include <algorithm>

namespace trelon::validation {

namespace {

// Lists GR3 to GR34 in ascending order; FigureReader::read finds each value by its position in
// this list.
QString valueColumns(const QString& table) {
    QStringList cols;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) cols << QStringLiteral("%1.GR%2").arg(table).arg(c);
    return cols.join(QStringLiteral(", "));
}

}  // namespace

namespace {

// The left join keeps rows without a classifier entry, with s.ID_DIC NULL. Rows with DIC_VAL 0
// match no entry.
const QString From = QStringLiteral(
    " FROM T_DATA d LEFT JOIN T_DIC_SPEC s ON d.DIC_VAL <> 0 AND s.ID_DIC = d.DIC_VAL WHERE d.ID = ?1 AND d.ID_FORM = ?2 ");
// Figures keeps the first row it meets at an address, so this order decides which one wins: the
// lowest form of study, then the lowest rowid among duplicates.
const QString LocateOrder = QStringLiteral(" ORDER BY d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, d.rowid");

void noteData(OrganisationRows& out, bool has, int section, bool fixed) {
    if (!has) return;
    out.anyData = true;
    out.fixedData = out.fixedData || fixed;
    // Skips only direct repeats. Sections 5 and 6 under two forms of study give 5, 6, 5, 6, which
    // read sorts and reduces to 5, 6.
    if (out.sectionsRead.empty() || out.sectionsRead.back() != section) out.sectionsRead.push_back(section);
}

}  // namespace

// The positions of the selected columns are fixed by what read expects: in the first query 5 is
// the data flag, 6 KOD_NAME and 7 onwards the GR columns. Change the two together.
FigureReader::FigureReader(db::Connection& c, int form)
    : rules_(std::make_unique<db::Query>(c.prepare(
          QStringLiteral("SELECT d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, s.ID_DIC IS NOT NULL, %1, s.KOD_NAME, %2")
              .arg(rowHasDataSql(QStringLiteral("d")), valueColumns(QStringLiteral("d"))) +
          From +
          QStringLiteral("AND (d.DIC_VAL = 0 OR (d.ID_SECTION = %1 AND d.ID_ROW <= 2 AND s.ID_DIC IS NOT NULL))")
              .arg(kSpecialitySection) +
          LocateOrder))),
      enrolment_(std::make_unique<db::Query>(c.prepare(
          QStringLiteral("SELECT d.ID_VO, d.ID_ROW, d.DIC_VAL, s.ID_DIC IS NOT NULL, %1, d.GR5")
              .arg(rowHasDataSql(QStringLiteral("d"))) +
          From + QStringLiteral("AND ") + enrolmentRowSql(QStringLiteral("d")) + LocateOrder))),
      anyData_(std::make_unique<db::Query>(c.prepare(
          QStringLiteral("SELECT 1 FROM T_DATA d WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ") +
          rowHasDataSql(QStringLiteral("d")) + QStringLiteral(" LIMIT 1")))),
      form_(form) {
    // Bound once for the reader's life; read resets the queries and binds only the organisation
    // anew.
    for (db::Query* q : {rules_.get(), enrolment_.get(), anyData_.get()}) q->bind(2, form);
}

// Defined here because the header only declares db::Query, and unique_ptr needs the full type to
// delete it.
FigureReader::~FigureReader() = default;

OrganisationRows FigureReader::read(qint64 organisation) {
    OrganisationRows out;
    out.id = organisation;
    out.form = form_;
    // The previous organisation's row count serves as a guess to save reallocations; it limits
    // nothing.
    out.fixed.reserve(fixed_);
    db::Query& q = *rules_;
    q.reset();
    q.bind(1, organisation);
    while (q.next()) {
        const qint64 dic = q.integerValue(3);
        FigureRow& row = (dic == 0 ? out.fixed : out.specialities).emplace_back();
        row.vo = int(q.integerValue(0));
        row.section = int(q.integerValue(1));
        row.row = int(q.integerValue(2));
        row.dicVal = dic;
        row.classified = q.integerValue(4) != 0;
        noteData(out, q.integerValue(5) != 0, row.section, dic == 0);
        if (dic != 0) row.kodName = q.value(6).toString();
        for (int c = kFirstColumn; c <= kLastColumn; ++c) {
            // GR3 is result column 7 and GR34 is column 38.
            const int i = 7 + c - kFirstColumn;
            if (q.isNumber(i))
                row.set(c, q.doubleValue(i));
            else
                row.setNotNumber(c);  // NULL, text or blob
        }
    }
    db::Query& e = *enrolment_;
    e.reset();
    e.bind(1, organisation);
    while (e.next()) {
        noteData(out, e.integerValue(4) != 0, section::S2_4_2, false);
        out.enrolment.push_back({int(e.integerValue(0)), int(e.integerValue(1)), e.integerValue(2),
                                 e.integerValue(3) != 0, e.doubleValue(5), e.isNumber(5)});
    }
    // Sections arrive ordered within each form of study.
    std::sort(out.sectionsRead.begin(), out.sectionsRead.end());
    out.sectionsRead.erase(std::unique(out.sectionsRead.begin(), out.sectionsRead.end()), out.sectionsRead.end());
    // Reached when no row read holds data; the breakdown rows left out of both queries may still
    // hold some.
    if (!out.anyData) {
        db::Query& a = *anyData_;
        a.reset();
        a.bind(1, organisation);
        out.anyData = a.next();
        // The query stops at its first row, and an unfinished SELECT in SQLite keeps its read
        // transaction open until reset.
        a.reset();
    }
    fixed_ = out.fixed.size();
    return out;
}

// Relies on sectionsRead being sorted, as read leaves it. For sections 5, 8, 9 with 5 and 9
// already read, only 8 is asked of the database, and the final sort puts it back between them.
std::vector<int> sectionsWithData(db::Connection& c, const OrganisationRows& rows, const std::vector<int>& sections) {
    std::vector<int> out, ask;
    for (int s : sections)
        (std::binary_search(rows.sectionsRead.begin(), rows.sectionsRead.end(), s) ? out : ask).push_back(s);
    // With anyData false no row of the organisation holds data, so the query could find nothing.
    if (!ask.empty() && rows.anyData) {
        QStringList list;
        for (int s : ask) list << QString::number(s);
        db::Query q = c.prepare(QStringLiteral("SELECT DISTINCT d.ID_SECTION FROM T_DATA d WHERE d.ID = ?1 AND "
                                               "d.ID_FORM = ?2 AND d.ID_SECTION IN (%1) AND ")
                                    .arg(list.join(QStringLiteral(", "))) +
                                rowHasDataSql(QStringLiteral("d")));
        q.bind(1, rows.id).bind(2, rows.form);
        while (q.next()) out.push_back(int(q.integerValue(0)));
        std::sort(out.begin(), out.end());
    }
    return out;
}

QString enrolmentRowSql(const QString& table) {
    return QStringLiteral("%1.DIC_VAL <> 0 AND %1.ID_SECTION = %2 AND %1.ID_ROW IN (1, 2, 3)").arg(table).arg(section::S2_4_2);
}

// Prepares the queries for a single use; for several organisations keep one FigureReader and call
// read on it.
OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form) {
    return FigureReader(c, form).read(organisation);
}

void clearErrors(db::Connection& c) { c.exec(QStringLiteral("DELETE FROM T_ERROR")); }

void writeErrors(db::Connection& c, const std::vector<ErrorRow>& rows) {
    if (rows.empty()) return;
    db::Transaction t(c);
    db::Query q = c.prepare(QStringLiteral(
        "INSERT INTO T_ERROR (ID, Form_ID, VO_ID, Section_ID, STRK, DIC_VAL, Name, ERR) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    for (const ErrorRow& e : rows) {
        q.bind(1, e.id).bind(2, e.formId).bind(3, e.voId).bind(4, e.sectionId).bind(5, e.strk);
        q.bind(6, e.dicVal).bind(7, e.name).bind(8, e.err);
        q.exec();
        // Makes the prepared insert ready to be bound for the next row.
        q.reset();
    }
    t.commit();
}

// Takes the rows by value so that the fixed ones can be moved into the index. Errors gather in
// memory and are written after the rules finish, or before a DataError is passed on; any other
// exception from the rules leaves T_ERROR as it was.
int checkOrganisation(db::Connection& c, const Organisation& org, OrganisationRows rows) {
    const Figures fixed(std::move(rows.fixed));
    std::vector<ErrorRow> errors;
    try {
        evaluate(org, fixed, rows.specialities, [&](const ErrorRow& e) { errors.push_back(e); });
    } catch (const DataError&) {
        writeErrors(c, errors);
        throw;
    }
    writeErrors(c, errors);
    return int(errors.size());
}

int checkOrganisation(db::Connection& c, const Organisation& org) {
    return checkOrganisation(c, org, loadFigures(c, org.id, org.form));
}

}  // namespace trelon::validation
