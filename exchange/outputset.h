#pragma once
// Which organisations the output files carry. The validation gate before the
// output file checks exactly these, so both use the one query here.
#include "platform/db.h"
#include "exchange/figures.h"

#include <vector>

namespace trelon::exchange {

// Organisations of T_INSTITUTION with at least one T_DATA row of the form
// whose values add up to more than zero (a row with a missing value does not
// count), in ascending order of ID.
std::vector<qint64> organisationsWithData(db::Connection& c, int formId = CurFormID);

// Whether organisation `id` is one of them.
bool organisationHasData(db::Connection& c, qint64 id, int formId = CurFormID);

}  // namespace trelon::exchange
