#pragma once
// The database side of the control rules: reading an organisation's figure
// rows and writing error rows into T_ERROR. The control run and the gates
// call these; the rules themselves are in engine.h.
#include "engine.h"

#include <memory>
#include <vector>

namespace trelon::db {
class Connection;
class Query;
}  // namespace trelon::db

namespace trelon::validation {

// Every figure row of one organisation and form, read once: what the rules
// read, what the data tests count and what the orientation check weighs.
struct OrganisationRows {
    std::vector<FigureRow> fixed;         // DIC_VAL 0, in locate order
    std::vector<FigureRow> specialities;  // section 8, rows up to 2, with a T_DIC_SPEC entry (KOD_NAME)
    std::vector<FigureRow> breakdown;     // every other row with a classifier value, likewise ordered
};

// The organisation's rows of the form, ordered by form of study, section,
// row, classifier value and rowid; `classified` and `kodName` tell the
// T_DIC_SPEC entry of a classifier value. A value that is no number (NULL,
// text) is marked, not converted: a rule that reads it stops the run.
class FigureReader {
public:
    FigureReader(db::Connection& c, int form);
    ~FigureReader();
    FigureReader(const FigureReader&) = delete;
    FigureReader& operator=(const FigureReader&) = delete;
    OrganisationRows read(qint64 organisation);

private:
    std::unique_ptr<db::Query> q_;
};
OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form);

// "A row with data", the one test of the data tests: a row of any kind whose
// values, added as the database adds them, come to more than zero.
bool hasData(const OrganisationRows& rows);
// The same among the fixed and total rows only.
bool hasFixedRowData(const OrganisationRows& rows);
// Sections in which a row of any kind has data, ascending.
std::vector<int> sectionsWithData(const OrganisationRows& rows);

// Empties T_ERROR (every organisation's rows). Runs before a control run.
void clearErrors(db::Connection& c);

// Appends the rows to T_ERROR in their order, in one transaction.
void writeErrors(db::Connection& c, const std::vector<ErrorRow>& rows);

// One organisation's run on its rows: every rule, then the error rows
// appended. When a rule stops on a value that is no number, the rows made so
// far are written and the DataError passes on. Returns the rows written.
// Does not empty T_ERROR: the caller does that once per run.
int checkOrganisation(db::Connection& c, const Organisation& org, const OrganisationRows& rows);
// The same after loading the organisation's rows.
int checkOrganisation(db::Connection& c, const Organisation& org);

}  // namespace trelon::validation
