#pragma once
// What a load of the open tab opens, and what a post of it stores.
#include "workspace/core/sections.h"

#include <QString>

#include <vector>

namespace trelon::ws {

enum class Dataset { Data, DataAppendix, DataPovKval, DataR, PovKval, ListFil, ListUch };

struct PostPlan {
    std::vector<Dataset> posts;  // in this order
    bool recomputeTotals = false;
};
PostPlan postPlan(int section, int subPage);

enum class Loader {
    Nothing,              // sections 2 and 4 (their lists load themselves), unknown tags
    Built,                // fixed and total rows in the built grids
    ClassifierTotals,     // "Итоговые строки" of a classifier section
    ClassifierBreakdown,  // breakdown rows of one fixed row
    PovProgrammes,        // programme rows of section 44
    PovTotal,             // total row of section 44
};

struct LoadPlan {
    int section = 0;
    int subPage = 0;
    int vo = 0;
    Loader loader = Loader::Nothing;
    bool fixedRows = false;      // make sure the fixed rows exist first
    bool data = false;           // T_Data and T_Data_Appendix with their row filters
    BreakdownPage breakdown;     // ClassifierBreakdown
};
LoadPlan loadPlan(int section, int subPage, int vo);

// Display and edit format of the figure field GR<gr> of a dataset where no
// layout column names it: the breakdown rows take theirs from the section
// (8: "0.0" from GR23 on), the fixed rows "0" up to GR32 and none after, the
// appendix rows "0.0" up to GR22 and none after. Integer fields have none.
QString defaultFieldFormat(Dataset d, int section, int gr);

// The information line of a form of study: caption and colour name.
struct InfoLine {
    QString text;
    QString color;  // "maroon", "blue", "teal", "purple"
};
InfoLine infoLine(const QString& tabCaption, int vo);

}  // namespace trelon::ws
