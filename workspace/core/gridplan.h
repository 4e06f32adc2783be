#pragma once
// What the built tabs and grids look like, read once from the layout tables.
#include "platform/db.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace trelon::ws {

enum class Align { Default, Left, Center, Right };

struct ColumnDef {
    int number = 0;        // ID_COLUMN_NUM, from 1
    bool label = false;    // ID_Type_Col 1: read-only, frozen, tool tips, elided
    QString title;         // levels separated by "|"
    int width = 64;
    QString field;
    Align align = Align::Default;
    QString displayFormat;
    QString editFormat;
};

struct GridDef {
    QString objectName;    // "DBGrid_5", "DBGrid_19_Appendix"
    int section = 0;
    bool appendix = false;
    std::vector<ColumnDef> columns;  // at index ID_COLUMN_NUM - 1
    int frozenColumns = 0;           // ID_COLUMN_NUM of the last label column
    std::map<int, QString> rowNumbers;  // ID_ROW_NUM -> ID_ROW_NUM_Display
    int columnOfField(const QString& field) const;  // any case, -1 when absent
};

struct AppendixPlan {
    QString caption;
    QString okei;
    GridDef grid;
};

struct SectionPlan {
    int section = 0;
    bool ownTab = false;   // sections up to 40 get a built tab sheet
    QString tabName;       // "cxTab5"
    QString tabCaption;    // NAME
    QString title;         // NAME_SHORT + ". " + CAPTION, empty when either is
    QString okei;
    QString footer;
    GridDef grid;
    std::optional<AppendixPlan> appendix;
};

// Reads T_SECTION, T_SECTION_Appendix, T_FORM_COL, T_Form_Col_Appendix and
// T_FORM_ROW of the form. Throws db::Error on an unreadable layout or a gap
// in the column numbers.
std::vector<SectionPlan> buildGridPlan(db::Connection& c, int form);

}  // namespace trelon::ws
