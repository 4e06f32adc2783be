#pragma once
// The database side of the control rules: reading an organisation's figure
// rows and writing error rows into T_ERROR. The control run and the gates
// call these; the rules themselves are in engine.h.
#include "engine.h"

#include <vector>

namespace trelon::db {
class Connection;
}

namespace trelon::validation {

struct OrganisationRows {
    std::vector<FigureRow> fixed;         // DIC_VAL 0, in locate order
    std::vector<FigureRow> specialities;  // section 8, rows up to 2, with KOD_NAME
};

// The organisation's rows of the form: fixed and total rows ordered by form
// of study, section, row and rowid; speciality rows (joined with T_DIC_SPEC)
// likewise with DIC_VAL before rowid. A value that is no number (NULL, text)
// is marked, not converted: a rule that reads it stops the run.
OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form);

// Empties T_ERROR (every organisation's rows). Runs before a control run.
void clearErrors(db::Connection& c);

// Appends the rows to T_ERROR in their order, in one transaction.
void writeErrors(db::Connection& c, const std::vector<ErrorRow>& rows);

// One organisation's run: loads its rows, runs every rule and appends the
// error rows. When a rule stops on a value that is no number, the rows made
// so far are written and the DataError passes on. Returns the rows written.
// Does not empty T_ERROR: the caller does that once per run.
int checkOrganisation(db::Connection& c, const Organisation& org);

}  // namespace trelon::validation
