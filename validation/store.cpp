#include "store.h"

#include "db.h"

#include <algorithm>

namespace trelon::validation {

namespace {

QString valueColumns(const QString& table) {
    QStringList cols;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) cols << QStringLiteral("%1.GR%2").arg(table).arg(c);
    return cols.join(QStringLiteral(", "));
}

}  // namespace

namespace {

// The rows the rules read (fixed and total rows, speciality rows) with every
// value, or the other rows with a classifier value with GR5 alone.
QString figureSelect(bool ruleRows) {
    const QString speciality = QStringLiteral("(d.ID_SECTION = 8 AND d.ID_ROW <= 2 AND s.ID_DIC IS NOT NULL)");
    return QStringLiteral("SELECT d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, s.ID_DIC IS NOT NULL, %1, %2 "
                          "FROM T_DATA d LEFT JOIN T_DIC_SPEC s ON d.DIC_VAL <> 0 AND s.ID_DIC = d.DIC_VAL "
                          "WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND %3 "
                          "ORDER BY d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, d.rowid")
        .arg(rowHasDataSql(QStringLiteral("d")),
             ruleRows ? QStringLiteral("s.KOD_NAME, ") + valueColumns(QStringLiteral("d")) : QStringLiteral("d.GR5"),
             ruleRows ? QStringLiteral("(d.DIC_VAL = 0 OR ") + speciality + QLatin1Char(')')
                      : QStringLiteral("d.DIC_VAL <> 0 AND NOT ") + speciality);
}

void noteData(OrganisationRows& out, bool has, int section, bool fixed) {
    if (!has) return;
    out.anyData = true;
    out.fixedData = out.fixedData || fixed;
    out.sectionsWithData.push_back(section);
}

}  // namespace

FigureReader::FigureReader(db::Connection& c, int form)
    : rules_(std::make_unique<db::Query>(c.prepare(figureSelect(true)))),
      others_(std::make_unique<db::Query>(c.prepare(figureSelect(false)))) {
    rules_->bind(2, form);
    others_->bind(2, form);
}

FigureReader::~FigureReader() = default;

OrganisationRows FigureReader::read(qint64 organisation) {
    OrganisationRows out;
    out.fixed.reserve(fixed_);
    out.breakdown.reserve(breakdown_);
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
            const int i = 7 + c - kFirstColumn;
            if (q.isNumber(i))
                row.set(c, q.doubleValue(i));
            else
                row.setNotNumber(c);  // NULL, text or blob
        }
    }
    db::Query& o = *others_;
    o.reset();
    o.bind(1, organisation);
    while (o.next()) {
        const int section = int(o.integerValue(1));
        noteData(out, o.integerValue(5) != 0, section, false);
        out.breakdown.push_back({int(o.integerValue(0)), section, int(o.integerValue(2)), o.integerValue(3),
                                 o.integerValue(4) != 0, o.doubleValue(6), o.isNumber(6)});
    }
    std::sort(out.sectionsWithData.begin(), out.sectionsWithData.end());
    out.sectionsWithData.erase(std::unique(out.sectionsWithData.begin(), out.sectionsWithData.end()),
                               out.sectionsWithData.end());
    fixed_ = out.fixed.size();
    breakdown_ = out.breakdown.size();
    return out;
}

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
        q.reset();
    }
    t.commit();
}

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
