#include "store.h"

#include "db.h"

#include <set>

namespace trelon::validation {

namespace {

QString valueColumns(const QString& table) {
    QStringList cols;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) cols << QStringLiteral("%1.GR%2").arg(table).arg(c);
    return cols.join(QStringLiteral(", "));
}

constexpr int FirstValue = 6;  // columns before GR3 in the reader's select

}  // namespace

FigureReader::FigureReader(db::Connection& c, int form)
    : q_(std::make_unique<db::Query>(c.prepare(QStringLiteral(
          "SELECT d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, s.ID_DIC IS NOT NULL, s.KOD_NAME, %1 FROM T_DATA d "
          "LEFT JOIN T_DIC_SPEC s ON d.DIC_VAL <> 0 AND s.ID_DIC = d.DIC_VAL "
          "WHERE d.ID = ?1 AND d.ID_FORM = ?2 "
          "ORDER BY d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, d.rowid")
                                                        .arg(valueColumns(QStringLiteral("d")))))) {
    q_->bind(2, form);
}

FigureReader::~FigureReader() = default;

OrganisationRows FigureReader::read(qint64 organisation) {
    db::Query& q = *q_;
    q.reset();
    q.bind(1, organisation);
    OrganisationRows out;
    while (q.next()) {
        FigureRow row;
        row.vo = int(q.integerValue(0));
        row.section = int(q.integerValue(1));
        row.row = int(q.integerValue(2));
        row.dicVal = q.integerValue(3);
        row.classified = q.integerValue(4) != 0;
        if (row.classified && row.section == kSpecialitySection && row.row <= 2) row.kodName = q.value(5).toString();
        for (int c = kFirstColumn; c <= kLastColumn; ++c) {
            const int i = FirstValue + c - kFirstColumn;
            if (q.isNumber(i))
                row.set(c, q.doubleValue(i));
            else
                row.setNotNumber(c);  // NULL, text or blob
        }
        if (row.dicVal == 0)
            out.fixed.push_back(std::move(row));
        else if (row.section == kSpecialitySection && row.row <= 2 && row.classified)
            out.specialities.push_back(std::move(row));
        else
            out.breakdown.push_back(std::move(row));
    }
    return out;
}

OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form) {
    return FigureReader(c, form).read(organisation);
}

bool hasFixedRowData(const OrganisationRows& rows) {
    for (const FigureRow& r : rows.fixed)
        if (r.hasData()) return true;
    return false;
}

bool hasData(const OrganisationRows& rows) {
    if (hasFixedRowData(rows)) return true;
    for (const auto* kind : {&rows.specialities, &rows.breakdown})
        for (const FigureRow& r : *kind)
            if (r.hasData()) return true;
    return false;
}

std::vector<int> sectionsWithData(const OrganisationRows& rows) {
    std::set<int> filled;
    for (const auto* kind : {&rows.fixed, &rows.specialities, &rows.breakdown})
        for (const FigureRow& r : *kind)
            if (r.hasData()) filled.insert(r.section);
    return {filled.begin(), filled.end()};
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
        q.reset();
    }
    t.commit();
}

int checkOrganisation(db::Connection& c, const Organisation& org, const OrganisationRows& rows) {
    const Figures fixed(rows.fixed);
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
