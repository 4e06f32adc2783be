#pragma once
// The section catalogue as the workspace needs it: which loader a section
// takes, its sub-pages, where breakdown rows live, the designed tab sheets.
#include "platform/form.h"
#include "platform/sections.h"
#include <QString>

#include <vector>

namespace trelon::ws {

inline constexpr int kFormId = CurFormID;
inline constexpr int kSectionCount = section::Count;
inline const QString kWindowCaption = QStringLiteral("Форма № 1-Трелон (за 2014 год)");

// Sections whose tab and grid are built from the layout tables.
bool isBuiltSection(int section);
// Sections with an appendix grid.
bool hasAppendixGrid(int section);
// Classifier sections with breakdown sub-pages and "Итоговые строки" last.
bool isClassifierSection(int section);
// Sections 8 to 12 hold their figures per form of study.
bool hasFormOfStudy(int section);
// Page index of "Итоговые строки" in a classifier section (and section 44);
// -1 for sections without sub-pages.
int totalsSubPage(int section);
int subPageCount(int section);

// Form of study of a chooser item: 0 -> 1, 1 -> 3, 2 -> 5; -1 when none.
int formOfStudyOfItem(int item);

// The classifier offered on a breakdown sub-page and the fixed row its rows
// belong to.
struct BreakdownPage {
    int section = 0;
    int subPage = 0;
    QString caption;
    QString query;        // saved query of the classifier entries
    std::vector<int> queryValues;
    int fixedRow = 0;     // ID_ROW of the breakdown rows
};
// The breakdown page, or a page with section 0 when (section, subPage) is none.
BreakdownPage breakdownPage(int section, int subPage);

// Designed tab sheets: object name and caption.
struct DesignedSheet {
    int section;
    const char* objectName;
    const char* caption;
};
const std::vector<DesignedSheet>& designedSheets();
// The designed sheet of a section, or nullptr.
const DesignedSheet* designedSheet(int section);

// Object names of the sub-page controls of the designed sections.
QString subPageControlName(int section);

}  // namespace trelon::ws
