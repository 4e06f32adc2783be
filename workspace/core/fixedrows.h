#pragma once
#include "platform/db.h"

namespace trelon::ws {

// Makes sure the fixed rows of a section exist for (organisation, form, form
// of study): runs the counting saved query and, when it returns a row, the
// adding one (the "_Pov_Kval" twins for section 44). Returns true when rows
// were added.
bool ensureFixedRows(db::Connection& c, int org, int form, int vo, int section);

}  // namespace trelon::ws
