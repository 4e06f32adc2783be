#pragma once
// Total rows of the classifier sections: sums of their breakdown rows.
#include "platform/db.h"

#include <vector>

namespace trelon::ws {

struct TotalsStep {
    int section;
    std::vector<int> rows;  // fixed rows that get a per-row total
    int sumRow;             // row summing all breakdown rows of `rows`; 0: none
    int deleteUpTo;         // total rows deleted: ID_ROW <= this; 0: those of `rows`
    int firstCol, lastCol;  // GR columns written
};

// The sections recomputed for a form of study: 8 to 12 when vo != 0,
// 15 to 17 (and section 44's programme total) when vo == 0.
const std::vector<TotalsStep>& totalsSteps(int vo);

// Recomputes the group of `vo` for one organisation and form in one
// transaction; on failure nothing is changed and db::Error is thrown.
void recomputeTotals(db::Connection& c, int org, int form, int vo);

}  // namespace trelon::ws
