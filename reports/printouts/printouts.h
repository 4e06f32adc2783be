#pragma once
// What the printouts of the form hand their templates: the cell variables of
// the fixed rows, the title-page variables, the breakdown datasets and the
// digest barcodes. GUI-free; the window only shows the result.
#include "platform/form.h"
#include "reports/report.h"

#include <span>
#include <vector>

namespace trelon::db {
class Connection;
}

namespace trelon::printouts {

inline constexpr int FormId = CurFormID;

// A printed section of a fixed-row layout: columns 3..lastColumn, rows 1..rows.
struct SectionLayout {
    int section;
    int lastColumn;
    int rows;
};
// The printed sections as the database's layout holds them: those of the
// form printout (1.1 to 6.2) and those of the additional one (from 7.1 доп.).
std::vector<SectionLayout> formSections(db::Connection& c, int form = FormId);
std::vector<SectionLayout> dopSections(db::Connection& c, int form = FormId);

inline const QString FormTemplate = QStringLiteral("1-trelon.fr3");
inline const QString DopTemplate = QStringLiteral("1-trelon_dop.fr3");
inline constexpr int FormBarcodes = 31;
inline constexpr int DopBarcodes = 3;

// "R5_S12_C7".
QString cellVariableName(int section, int row, int column);
// A stored value as the form prints it: a positive number in the program's
// number format ("12,5"), anything else (zero, negative, missing) "0".
QString cellText(const QVariant& value);
// "18-0077770000": the form, "-", the organisation padded to 10 digits.
QString barcodeIdText(int form, qint64 organisation);

// One variable per cell of `layout`, from the rows (RAZDEL_ID, STRK, GR...) of
// the saved query `reportQuery` (organisation, form); the first row of a
// section and row counts.
void addCellVariables(db::Connection& c, const QString& reportQuery, qint64 organisation, int form,
                      std::span<const SectionLayout> layout, report::Variables& out);
// One variable per column of Q_Titul, with the value as returned.
void addTitleVariables(db::Connection& c, qint64 organisation, report::Variables& out);

// Everything one run of either printout reads, for the organisation alone.
report::ReportInput formInput(db::Connection& c, qint64 organisation, int form = FormId);
report::ReportInput dopInput(db::Connection& c, qint64 organisation, int form = FormId);

}  // namespace trelon::printouts
