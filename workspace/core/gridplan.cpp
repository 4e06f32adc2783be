/*
 * Turns the layout tables into the plan the tabs and grids are built from. Sections are read
 * first, then appendices are attached to the sections they belong to, and only then are the
 * columns of both kinds of grid filled in. The same column reader serves both, told apart by the
 * table name and by the section and appendix flag already set in the grid.
 */
#include "workspace/core/gridplan.h"

#include "platform/sections.h"

namespace trelon::ws {

int GridDef::columnOfField(const QString& f) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].field.compare(f, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

namespace {

QString text(const db::Query& q, const char* name) {
    const int i = q.columnIndex(QString::fromLatin1(name));
    return i < 0 ? QString() : q.value(i).toString();
}

Align alignOf(const QString& v) {
    const QString t = v.trimmed();
    if (t == QLatin1String("1")) return Align::Left;
    if (t == QLatin1String("2")) return Align::Center;
    if (t == QLatin1String("3")) return Align::Right;
    return Align::Default;
}

// Needs g.section and g.appendix set and g.columns empty on entry. The table name is put in as
// text because SQL parameters can stand for values only.
void readColumns(db::Connection& c, const QString& table, int form, GridDef& g) {
    db::Query q = c.prepare(QStringLiteral("SELECT ID_COLUMN_NUM, ID_Type_Col, NAME, Width, Field, Alignment, "
                                           "FieldDisplayFormat, FieldEditFormat FROM %1 "
                                           "WHERE ID_FORM = ?1 AND ID_SECTION = ?2 ORDER BY ID_SECTION, ID_COLUMN_NUM")
                                .arg(table));
    q.bind(1, form).bind(2, g.section);
    while (q.next()) {
        ColumnDef col;
        col.number = q.value(0).toInt();
        // Column numbers must run 1, 2, 3 without a gap or repeat, since a column is found at
        // index number - 1. With 1, 2, 4 in the table the third record has number 4 where 3 is
        // expected, and the whole load fails.
        if (col.number != int(g.columns.size()) + 1) {
            throw db::Error(QStringLiteral("%1: раздел %2, столбец %3 не на своём месте (ожидался номер %4)")
                                .arg(table).arg(g.section).arg(col.number).arg(g.columns.size() + 1));
        }
        col.label = q.value(1).toInt() == 1;
        col.title = q.value(2).toString();
        col.width = q.value(3).isNull() ? 64 : q.value(3).toInt();
        col.field = q.value(4).toString();
        col.align = alignOf(q.value(5).toString());
        col.displayFormat = q.value(6).toString();
        col.editFormat = q.value(7).toString();
        // The last label column wins: labels at 1 and 2 freeze two columns, and a label at 4 would
        // freeze the three before it too.
        if (col.label) g.frozenColumns = col.number;
        g.columns.push_back(col);
    }
    // Row display numbers are read only for a grid that shows ID_ROW. Type 2 selects the appendix
    // rows and type 1 the main ones, so the two grids of a section keep separate numbering.
    if (g.columnOfField(QStringLiteral("ID_ROW")) >= 0) {
        db::Query r = c.prepare(QStringLiteral("SELECT ID_ROW_NUM, ID_ROW_NUM_Display FROM T_FORM_ROW "
                                               "WHERE ID_FORM = ?1 AND ID_SECTION = ?2 AND SECTION_TYPE = ?3"));
        r.bind(1, form).bind(2, g.section).bind(3, g.appendix ? 2 : 1);
        while (r.next()) g.rowNumbers[r.value(0).toInt()] = r.value(1).toString();
    }
}

}  // namespace

std::vector<SectionPlan> buildGridPlan(db::Connection& c, int form) {
    std::vector<SectionPlan> plans;
    {
        db::Query q = c.prepare(QStringLiteral("SELECT * FROM T_SECTION WHERE ID_FORM = ?1 AND ID_TYPE = 2 "
                                               "ORDER BY ID_SECTION"));
        q.bind(1, form);
        while (q.next()) {
            SectionPlan p;
            p.section = q.value(QStringLiteral("ID_SECTION")).toInt();
            p.ownTab = p.section <= section::S6_2;
            p.tabName = QStringLiteral("cxTab%1").arg(p.section);
            p.tabCaption = text(q, "NAME");
            const QString shortName = text(q, "NAME_SHORT");
            const QString caption = text(q, "CAPTION");
            if (!shortName.isEmpty() && !caption.isEmpty()) p.title = shortName + QStringLiteral(". ") + caption;
            p.okei = text(q, "OKEI");
            p.footer = text(q, "FOOTER");
            p.grid.objectName = QStringLiteral("DBGrid_%1").arg(p.section);
            p.grid.section = p.section;
            plans.push_back(std::move(p));
        }
    }
    {
        db::Query q = c.prepare(QStringLiteral("SELECT * FROM T_SECTION_Appendix WHERE ID_FORM = ?1 AND ID_TYPE = 2 "
                                               "ORDER BY ID_SECTION"));
        q.bind(1, form);
        while (q.next()) {
            const int s = q.value(QStringLiteral("ID_SECTION")).toInt();
            // An appendix whose section is not in the plan is dropped, and a second one for the
            // same section replaces the first.
            for (auto& p : plans) {
                if (p.section != s) continue;
                AppendixPlan a;
                a.caption = text(q, "CAPTION");
                a.okei = text(q, "OKEI");
                a.grid.objectName = QStringLiteral("DBGrid_%1_Appendix").arg(s);
                a.grid.section = s;
                a.grid.appendix = true;
                p.appendix = std::move(a);
            }
        }
    }
    // Runs last because readColumns writes straight into the grids: an appendix assigned
    // afterwards would arrive without columns.
    for (auto& p : plans) {
        readColumns(c, QStringLiteral("T_FORM_COL"), form, p.grid);
        if (p.appendix) readColumns(c, QStringLiteral("T_Form_Col_Appendix"), form, p.appendix->grid);
    }
    return plans;
}

}  // namespace trelon::ws
