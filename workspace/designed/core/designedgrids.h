#pragma once
// The designed tabs of the classifier and list sections as data: their
// labels, sub-pages and grids with fixed columns, titles, formats, footers
// and the cells each grid paints and keeps from editing.
#include "workspace/core/gridplan.h"
#include "workspace/core/lockpolicy.h"

#include <QString>

#include <vector>

namespace trelon::ws::designed {

enum class GridKind {
    Breakdown,  // DM.T_Data_R: the breakdown rows of one fixed row
    Total,      // T_Data: fixed and total rows ("Итоговые строки")
    Appendix,   // T_Data_Appendix of 2.5.1 and 2.5.2
    PovTotal,   // T_DATA_POV_KVAL: the total row of 7.4 доп.
};

struct DesignedGrid {
    GridKind kind = GridKind::Breakdown;
    int subPage = 0;
    GridDef grid;                // object name, columns, frozen columns
    bool footer = false;         // the "Итого" row under the grid
    std::vector<int> footerX;    // printed column numbers whose footer shows "X"
};

struct DesignedSubPage {
    QString caption;             // tab caption of the sub-page
    QString rowCaption;          // breakdown pages: "Стр.01. ..."; totals: "Раздел 2.4.1"
    QString okei;
    QString footnote;            // label at the bottom of the sub-page, may be empty
    std::vector<DesignedGrid> grids;  // one, or total grid + appendix grid
    QString appendixCaption;     // "Справка 1." above the appendix grid
    QString appendixOkei;
};

struct DesignedTab {
    int section = 0;             // Tag
    QString title;               // centred title label
    bool formOfStudy = false;    // "Выберите форму обучения" (sections 8 to 12)
    QString pageControl;         // "PC_2_4_1"
    std::vector<DesignedSubPage> subPages;  // breakdown pages first, "Итоговые строки" last
    QString footnote;            // label at the bottom of the tab (2.4.2 to 2.4.4)
};

inline const QString kTotalsCaption = QStringLiteral("Итоговые строки");
inline const QString kFormOfStudyCaption = QStringLiteral("Выберите форму обучения");
inline const QStringList kFormOfStudyItems = {QStringLiteral("Очная "), QStringLiteral("Очно-заочная (вечерняя)"),
                                              QStringLiteral("Заочная")};
inline const QString kFooterTotal = QStringLiteral("Итого");

// The nine classifier tabs (sections 8 to 12, 15 to 17, 37).
const std::vector<DesignedTab>& classifierTabs();
const DesignedTab* classifierTab(int section);
// Every designed grid of the classifier tabs, by object name (nullptr when none).
const DesignedGrid* designedGrid(const QString& objectName);

// Printed column number of a "GRn" field, 0 for any other field.
int printedColumn(const QString& field);

// Display and edit formats of the value fields, as the section loader sets
// them: breakdown grids by section; total grids from the layout's columns.
void applyBreakdownFormats(GridDef& grid, int section);
void applyLayoutFormats(db::Connection& c, int form, int section, GridDef& grid);

// How a cell of a designed grid looks and whether it takes typing, by the
// grid, the organisation's P1, the row's code (stored row number) and the
// printed column number. Grids without rules are plain and writable.
CellLook designedLook(const QString& grid, bool carriedOver, int rowCode, int column);
bool designedReadOnly(const QString& grid, bool carriedOver, int rowCode, int column);

// The footer texts of a breakdown grid, one per column: "Итого" under the
// name, the column's sum in its display format, or "X".
std::vector<QString> footerValues(const DesignedGrid& g, const db::RecordSet* rs);

}  // namespace trelon::ws::designed
