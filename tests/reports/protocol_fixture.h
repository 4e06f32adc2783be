/*
 * Builds a report input with one dataset whose rows follow the column order of the protocol. Rows
 * are appended organisation by organisation, and within each one section by section, so rows that
 * belong to one group stand next to each other.
 */
#pragma once
// Rows shaped like the protocol query's result, for the shipped template.
#include "reports/protocol.h"
#include "reports/report.h"

namespace fixture {

inline void addError(trelon::report::Dataset& d, int id, const QString& org, const QVariant& section,
                     const QVariant& sectionName, int vo, const QString& voName, int row, const QString& rule,
                     const QString& values) {
    // Values are matched to protocol::Columns by position. The export test relies on index 9 being
    // the rule and index 10 the values.
    d.rows.append(QVariantList{id, id, 18, org, section, sectionName, vo, voName, row, rule, values});
}

// `perSection` errors in each of three sections for each of `orgs` organisations.
inline trelon::report::ReportInput protocolInput(int orgs = 2, int perSection = 3) {
    trelon::report::ReportInput in;
    auto& d = in.addDataset(trelon::report::protocol::DatasetName, trelon::report::protocol::Columns);
    const QString voNames[] = {QStringLiteral("очное обучение"), QStringLiteral("очно-заочное (вечернее) обучение"),
                               QStringLiteral("заочное обучение")};
    for (int o = 0; o < orgs; ++o) {
        const int id = 10000001 + o;
        const QString org = o == 0 ? QStringLiteral("ФГБОУ ВО \"Северный государственный университет\"")
                                   : QStringLiteral("Филиал № %1 университета в г. Озёрске").arg(o);
        // Null section and section name, with row 0, stand for errors that belong to no single
        // section.
        for (int i = 0; i < perSection; ++i)
            addError(d, id, org, QVariant(), QVariant(), 0, QString(), 0,
                     QStringLiteral("Раздел 2.1 строка 1 гр.7 = Раздел 2.2 строка 1 гр.3 (правило %1)").arg(i + 1),
                     QStringLiteral("%1 <> %2").arg(120 + i).arg(118));
        // The code 1 + 2 * (i % 3) runs 1, 3, 5 in step with voNames: i = 4 gives code 3 and the
        // second name. The long rule text is there to wrap in its column.
        for (int i = 0; i < perSection; ++i)
            addError(d, id, org, QStringLiteral("2.1"),
                     QStringLiteral("Численность студентов, обучающихся по программам бакалавриата, специалитета, "
                                    "магистратуры"),
                     1 + 2 * (i % 3), voNames[i % 3], i + 1,
                     QStringLiteral("Строка %1 гр.5 должна быть не больше строки %1 гр.4 и не больше суммы строк "
                                    "2-4 по графе 4 (контроль выполняется по каждой форме обучения отдельно)")
                         .arg(i + 1),
                     QStringLiteral("гр.5 = %1,5; гр.4 = %2").arg(35 + i).arg(30));
        for (int i = 0; i < perSection; ++i)
            addError(d, id, org, QStringLiteral("4.7"), QStringLiteral("Распределение численности персонала"), 0,
                     QString(), 3 + i, QStringLiteral("Строка %1 >= строки %2").arg(3 + i).arg(4 + i),
                     QStringLiteral("%1 < %2").arg(5 + i).arg(7 + i));
    }
    return in;
}

}  // namespace fixture
