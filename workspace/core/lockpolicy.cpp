/*
 * Loads the locked cells of a section and answers, by stored row and column number from 1, how a
 * cell looks and whether it is closed to typing.
 */
#include "workspace/core/lockpolicy.h"

namespace trelon::ws {

ReadOnlyCells loadReadOnlyCells(db::Connection& c, int form, int section, bool p1) {
    ReadOnlyCells out;
    // The plain list selects a constant 0 as status, so both queries are read alike.
    db::Query q = c.prepare(p1 ? QStringLiteral("SELECT ID_Row, ID_Col, Status_Cell FROM T_Cell_ReadOnly_ORD "
                                                "WHERE ID_Form = ?1 AND ID_Section = ?2 ORDER BY rowid")
                               : QStringLiteral("SELECT ID_Row, ID_Col, 0 FROM T_Cell_ReadOnly "
                                                "WHERE ID_Form = ?1 AND ID_Section = ?2 ORDER BY rowid"));
    q.bind(1, form).bind(2, section);
    while (q.next()) out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return out;
}

CellLook cellLook(const ReadOnlyCells& cells, bool p1, int row, int col) {
    CellLook look = CellLook::Plain;
    for (const auto& e : cells) {
        // No early exit, since the last match decides: with p1 set, entries of status 1 then 0 for
        // one cell give GreyValue.
        if (e.row == row && e.col == col) look = (!p1 || e.status == 1) ? CellLook::GreyX : CellLook::GreyValue;
    }
    return look;
}

bool isLockedCell(const ReadOnlyCells& cells, int row, int col, const QString& field) {
    if (!field.startsWith(QLatin1String("GR"))) return false;
    for (const auto& e : cells) {
        if (e.row == row && e.col == col) return true;
    }
    return false;
}

}  // namespace trelon::ws
