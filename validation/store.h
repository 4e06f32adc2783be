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

// A row with a classifier value that no rule reads: its key and its
// first-year enrolment (GR5), which the orientation check weighs.
struct BreakdownRow {
    int vo = 0;
    int section = 0;
    int row = 0;
    qint64 dicVal = 0;
    bool classified = false;  // dicVal is an entry of T_DIC_SPEC
    double gr5 = 0;
    bool gr5IsNumber = false;
};

// Every figure row of one organisation and form, read once: what the rules
// read, what the data tests count and what the orientation check weighs.
struct OrganisationRows {
    std::vector<FigureRow> fixed;         // DIC_VAL 0, in locate order
    std::vector<FigureRow> specialities;  // section 8, rows up to 2, with a T_DIC_SPEC entry (KOD_NAME)
    std::vector<BreakdownRow> breakdown;  // every other row with a classifier value, likewise ordered
    // The data tests: a row with data (rowHasDataSql) among the fixed and
    // total rows, among all rows, and the sections that have one, ascending.
    bool fixedData = false;
    bool anyData = false;
    std::vector<int> sectionsWithData;
};

// Reads organisations' rows of the form, ordered by form of study, section,
// row, classifier value and rowid. A value that is no number (NULL, text) is
// marked, not converted: a rule that reads it stops the run.
class FigureReader {
public:
    FigureReader(db::Connection& c, int form);
    ~FigureReader();
    FigureReader(const FigureReader&) = delete;
    FigureReader& operator=(const FigureReader&) = delete;
    OrganisationRows read(qint64 organisation);

private:
    std::unique_ptr<db::Query> rules_, others_;
    size_t fixed_ = 0, breakdown_ = 0;  // sizes of the last organisation's rows
};
OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form);

// Empties T_ERROR (every organisation's rows). Runs before a control run.
void clearErrors(db::Connection& c);

// Appends the rows to T_ERROR in their order, in one transaction.
void writeErrors(db::Connection& c, const std::vector<ErrorRow>& rows);

// One organisation's run on its rows: every rule, then the error rows
// appended. When a rule stops on a value that is no number, the rows made so
// far are written and the DataError passes on. Returns the rows written.
// Does not empty T_ERROR: the caller does that once per run.
int checkOrganisation(db::Connection& c, const Organisation& org, OrganisationRows rows);
// The same after loading the organisation's rows.
int checkOrganisation(db::Connection& c, const Organisation& org);

}  // namespace trelon::validation
