#pragma once
// The database side of the control rules: reading an organisation's figure
// rows and writing error rows into T_ERROR. The control run and the gates
// call these; the rules themselves are in engine.h.
#include "validation/engine.h"

#include <memory>
#include <vector>

namespace trelon::db {
class Connection;
class Query;
}  // namespace trelon::db

namespace trelon::validation {

// A breakdown row 1 to 3 of section 2.4.2, which no rule reads: its key and
// its first-year enrolment (GR5), which the orientation check weighs.
struct EnrolmentRow {
    int vo = 0;
    int row = 0;
    qint64 dicVal = 0;
    bool classified = false;  // dicVal is an entry of T_DIC_SPEC
    double gr5 = 0;
    bool gr5IsNumber = false;
};

// What the gates read of one organisation and form, each row once: the rows
// the rules read, the rows the orientation check weighs, and the data tests.
// The other breakdown rows stay in the database; only the data tests ask of
// them, and only when the rows read do not answer.
struct OrganisationRows {
    qint64 id = 0;
    int form = CurFormID;
    std::vector<FigureRow> fixed;         // DIC_VAL 0, in locate order
    std::vector<FigureRow> specialities;  // section 8, rows up to 2, with a T_DIC_SPEC entry (KOD_NAME)
    std::vector<EnrolmentRow> enrolment;  // breakdown rows 1 to 3 of section 9, likewise ordered
    // A row with data (rowHasDataSql) among the fixed and total rows; among all rows.
    bool fixedData = false;
    bool anyData = false;
    std::vector<int> sectionsRead;  // sections with a row with data among the rows read, ascending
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
    std::unique_ptr<db::Query> rules_, enrolment_, anyData_;
    size_t fixed_ = 0;  // rows of the last organisation
    int form_;
};
OrganisationRows loadFigures(db::Connection& c, qint64 organisation, int form);

// The SQL test of an enrolment row (OrganisationRows::enrolment): a classified
// row under rows 1 to 3 of 2.4.2. `table` names the T_DATA row in the query.
QString enrolmentRowSql(const QString& table);

// Which of `sections` (ascending) hold a row with data of the organisation,
// a row of any kind.
std::vector<int> sectionsWithData(db::Connection& c, const OrganisationRows& rows, const std::vector<int>& sections);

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
