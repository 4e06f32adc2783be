#pragma once
// The control protocol as a report: the rows of the protocol query shown
// through the template of the program folder.
#include "reports/report.h"

namespace trelon::report::protocol {

// The dataset the template reads, and the columns it expects.
inline const QString DatasetName = QStringLiteral("T_Control");
inline const QStringList Columns{"PARENT_ID", "ID",      "Form_ID", "INSTITUTION", "Section",  "Section_name",
                                 "VO",        "VO_NAME", "strk",    "err_name",    "err_value"};

// Lays the rows out with the protocol template read afresh from the program
// folder; `rows` is renamed to the dataset the template reads. A missing or
// broken template is reported to the user and gives no report.
std::optional<PreparedReport> prepare(Dataset rows);

}  // namespace trelon::report::protocol
