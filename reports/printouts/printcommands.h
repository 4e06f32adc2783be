#pragma once
// Toolbar commands of the menu "Печатные формы". The caller posts pending
// edits first. A failure (a saved query, a bad territory code) is shown as the
// standard error message before any preview opens; false then.
#include <QString>

class QWidget;

namespace trelon::db {
class Connection;
}

namespace trelon::printouts {

// "Отчет 1-Трелон": the filled form of the organisation.
bool printReport(db::Connection& c, qint64 organisation, int form, QWidget* parent);
// "Отчет 1-Трелон (доп.)": the additional sections.
bool printAdditionalReport(db::Connection& c, qint64 organisation, int form, QWidget* parent);
// "Показатели самообследования ": `ter` is the organisation's TER as stored.
bool printSelfAssessment(db::Connection& c, qint64 organisation, const QString& ter, QWidget* parent);

}  // namespace trelon::printouts
