#pragma once
// The specific-orientation check before the output file and before the data
// file for the head organisation: organisations whose first-year enrolment is
// dominated by one group of specialities are listed in T_OU_SPECIFIC and shown
// in one question.
#include "platform/db.h"
#include "platform/form.h"
#include "validation/store.h"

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

// What the check weighs of one organisation: its breakdown rows 1 to 3 of
// section 2.4.2, in the order of form of study, row, classifier value and rowid.
struct Enrolment {
    qint64 id = 0;
    QString name;  // T_INSTITUTION.NAME
    std::vector<validation::EnrolmentRow> rows;
};

// The enrolment of organisations as a gate reads their figures, so that the
// check after it reads no figure again. Organisations without such rows are left out.
class EnrolmentReading {
public:
    void add(qint64 id, const QString& name, const validation::OrganisationRows& rows);
    const std::vector<Enrolment>& organisations() const { return organisations_; }

private:
    std::vector<Enrolment> organisations_;
};

// The same read from the database for organisations of T_INSTITUTION (only
// `only` when given), in ascending ID.
std::vector<Enrolment> readEnrolment(db::Connection& c, std::optional<qint64> only, int formId = CurFormID);

// Empties T_OU_SPECIFIC and refills it for the organisations given, in their
// order; returns its rows in table order.
std::vector<SpecificRow> fillSpecific(db::Connection& c, const std::vector<Enrolment>& organisations);
// The same for every organisation with input rows (only `only` when given).
std::vector<SpecificRow> fillSpecific(db::Connection& c, std::optional<qint64> only, int formId = CurFormID);

// The question for the rows found; `forHead` picks the texts of the data file
// for the head organisation.
QString specificQuestion(const std::vector<SpecificRow>& rows, bool forHead);

// Before the output file: every organisation. True to go on (nothing found,
// or OK to the question). `read`: what the gate before it read, else the
// figures are read here.
bool SpecificFind(db::Connection& c, const EnrolmentReading* read = nullptr, int formId = CurFormID);
// Before the data file for the head organisation: the selected organisation only.
bool SpecificFindFil(db::Connection& c, qint64 selectedId, const EnrolmentReading* read = nullptr, int formId = CurFormID);

}  // namespace trelon::service
