/*
 * Carries figure rows from T_DATA to the rule engine and the resulting error rows into T_ERROR.
 * checkOrganisation ties it together: loadFigures reads two row lists, evaluate collects errors in
 * memory, and writeErrors stores them in one go afterwards. T_ERROR only grows here unless
 * clearErrors is called, so a run over several organisations calls that once, before the first.
 */
#include "store.h"

#include "db.h"

namespace trelon::validation {

namespace {

QString valueColumns(const QString& table) {
    QStringList cols;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) cols << QStringLiteral("%1.GR%2").arg(table).arg(c);
    return cols.join(QStringLiteral(", "));
}

// Goes by the stored type, not by whether the text could be converted: a figure stored as the text
// "5" is marked as no number.
void readValues(const db::Query& q, int first, FigureRow& row) {
    for (int c = kFirstColumn; c <= kLastColumn; ++c) {
        const QVariant v = q.value(first + c - kFirstColumn);
        const int type = v.typeId();
        if (type == QMetaType::Double || type == QMetaType::LongLong)
            row.set(c, v.toDouble());
        else
            row.setNotNumber(c);  // NULL, text or blob
    }
}

// Figure rows of a select whose columns are ID_VO, ID_SECTION, ID_ROW,
// DIC_VAL, then `extra` columns, then GR3..GR34.
std::vector<FigureRow> readRows(db::Query& q, int extra) {
    std::vector<FigureRow> out;
    while (q.next()) {
        FigureRow row;
        row.vo = q.value(0).toInt();
        row.section = q.value(1).toInt();
        row.row = q.value(2).toInt();
        row.dicVal = q.value(3).toLongLong();
        // With `extra` set, column 4 is KOD_NAME and the figures start at column 5; otherwise they
        // start at column 4.
        if (extra) row.kodName = q.value(4).toString();
        readValues(q, 4 + extra, row);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form) {
    OrganisationRows out;
    // The sort order matters beyond display: Figures keeps the first row of an address, so a
    // change here changes which duplicate the rules read.
    db::Query fixed = c.prepare(QStringLiteral(
        "SELECT d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, %1 FROM T_DATA d "
        "WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND d.DIC_VAL = 0 "
        "ORDER BY d.ID, d.ID_FORM, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.rowid").arg(valueColumns("d")));
    fixed.bind(1, organisation).bind(2, form);
    out.fixed = readRows(fixed, 0);
    // The inner join drops speciality rows whose DIC_VAL has no entry in T_DIC_SPEC; the rules
    // never see them.
    db::Query spec = c.prepare(QStringLiteral(
        "SELECT d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, s.KOD_NAME, %1 FROM T_DATA d "
        "INNER JOIN T_DIC_SPEC s ON s.ID_DIC = d.DIC_VAL "
        "WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND d.ID_SECTION = 8 AND d.ID_ROW <= 2 AND d.DIC_VAL <> 0 "
        "ORDER BY d.ID, d.ID_FORM, d.ID_VO, d.ID_SECTION, d.ID_ROW, d.DIC_VAL, d.rowid").arg(valueColumns("d")));
    spec.bind(1, organisation).bind(2, form);
    out.specialities = readRows(spec, 1);
    return out;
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
        // Readies the one prepared statement for the values of the next row.
        q.reset();
    }
    t.commit();
}

int checkOrganisation(db::Connection& c, const Organisation& org) {
    OrganisationRows rows = loadFigures(c, org.id, org.form);
    const Figures fixed(std::move(rows.fixed));
    std::vector<ErrorRow> errors;
    try {
        evaluate(org, fixed, rows.specialities, [&](const ErrorRow& e) { errors.push_back(e); });
    } catch (const DataError&) {
        // The rows are stored before the exception goes on. Should this write itself throw, its
        // error reaches the caller in place of the DataError.
        writeErrors(c, errors);
        throw;
    }
    writeErrors(c, errors);
    return int(errors.size());
}

}  // namespace trelon::validation
