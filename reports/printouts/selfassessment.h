#pragma once
// Self-assessment indicators: base sums over one organisation's figures, the
// indicators worked out from them, and the regional average salary.
#include "reports/report.h"

#include <QHash>
#include <QList>

namespace trelon::db {
class Connection;
}

namespace trelon::printouts {

inline const QString SelfTemplate = QStringLiteral("SELF.fr3");
inline const QString SelfDataset = QStringLiteral("frDS_Self");

// Regional average salary of a territory code; 0 for a code outside the table.
double regionalSalary(qint64 territory);
// TER read as a whole number; an empty or other text throws TextError.
qint64 territoryNumber(const QString& ter);

struct SelfBranch {
    QString name;
    double f1_1 = 0;     // students of rows 4 of 2.4.2 and 2.4.4
    double f2_17_1 = 0;  // weighted staff of 4.7 rows 2, 3, 8, 9
    double f2_17_2 = 0;  // weighted staff of 4.7 rows 1 and 7
};

struct SelfData {
    bool head = false;
    QString name, region, post, vedomst;
    QHash<QString, double> sums;  // base sums by their names ("1-1", "НПР", ...)
    double groups = 0;            // enlarged groups taught (indicator 5.5)
    double coveredGroups = 0;
    QList<SelfBranch> branches;
};

// Reads the organisation's own rows (its branches only for their columns).
SelfData readSelfData(db::Connection& c, qint64 organisation);

// The rows of frDS_Self: one per branch, or one with "-" for a branch's
// columns. `zpRegion` gives the template's p_zarplata.
report::Dataset selfRows(const SelfData& d, double zpRegion);

// Everything the template reads. Throws TextError for a TER that is no whole number.
report::ReportInput selfInput(db::Connection& c, qint64 organisation, const QString& ter);

}  // namespace trelon::printouts
