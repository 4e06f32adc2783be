#pragma once
// The specific-orientation check before the output file and before the data
// file for the head organisation: organisations whose first-year enrolment is
// dominated by one group of specialities are listed in T_OU_SPECIFIC and shown
// in one question.
#include "db.h"

#include <QString>

#include <optional>
#include <vector>

namespace trelon::service {

struct SpecificRow {
    qint64 idOu = 0;
    QString nameOu;
    QString kodSpecific;
    QString nameSpecific;
};

// Empties T_OU_SPECIFIC and refills it for every organisation with input rows
// (only `only` when given); returns its rows in table order.
std::vector<SpecificRow> fillSpecific(db::Connection& c, std::optional<qint64> only, int formId = 18);

// The question for the rows found; `forHead` picks the texts of the data file
// for the head organisation.
QString specificQuestion(const std::vector<SpecificRow>& rows, bool forHead);

// Before the output file: every organisation. True to go on (nothing found,
// or OK to the question).
bool SpecificFind(db::Connection& c, int formId = 18);
// Before the data file for the head organisation: the selected organisation only.
bool SpecificFindFil(db::Connection& c, qint64 selectedId, int formId = 18);

}  // namespace trelon::service
