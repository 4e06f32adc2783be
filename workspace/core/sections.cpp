/*
 * Answers questions about a section number: its kind, its sub-pages, the classifier behind a
 * breakdown page and the names of its designed controls. The functions are lookups without
 * changing state. totalsSubPage puts the totals after the breakdown pages, so in a classifier
 * section its result is also the number of breakdown pages, and breakdownPage answers for exactly
 * the pages below it.
 */
#include "workspace/core/sections.h"

namespace trelon::ws {

using namespace section;

bool isBuiltSection(int s) { return section::isBuilt(s); }

bool hasAppendixGrid(int s) { return section::hasAppendix(s); }

// The range tests need the constants of each group to be consecutive: a section numbered between
// S2_4_1 and S2_4_5 would count as a classifier section too.
bool isClassifierSection(int s) { return (s >= S2_4_1 && s <= S2_4_5) || (s >= S2_5_1 && s <= S2_5_3) || s == S5_5; }

bool hasFormOfStudy(int s) { return s >= S2_4_1 && s <= S2_4_5; }

int totalsSubPage(int s) {
    if (s >= S2_4_1 && s <= S2_4_4) return 3;
    if (s == S2_4_5) return 4;
    // S7_4_DOP has a totals page although isClassifierSection refuses it, so postPlan and loadPlan
    // test it on its own.
    if ((s >= S2_5_1 && s <= S2_5_3) || s == S5_5 || s == S7_4_DOP) return 1;
    return -1;
}

// The -1 of a section without sub-pages turns into a count of 0.
int subPageCount(int s) { return totalsSubPage(s) + 1; }

int formOfStudyOfItem(int item) {
    switch (item) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 5;
    default: return -1;
    }
}

BreakdownPage breakdownPage(int s, int page) {
    static const QString levels[] = {QStringLiteral("Бакалавриат"), QStringLiteral("Специалитет"),
                                     QStringLiteral("Магистратура")};
    BreakdownPage p;
    if (s >= S2_4_1 && s <= S2_4_4 && page >= 0 && page <= 2) {
        const int first = (s == S2_4_1 || s == S2_4_3) ? 3 : 1;
        // The query values depend on section and page: S2_4_1 page 1 gives {3, 3, 65}, S2_4_2 page
        // 2 gives {1, 3, 68}. The fixed row is page + 1, so page 0 belongs to row 1.
        p = {s, page, levels[page], QStringLiteral("Q_DIC_NPS"), {first, 3, 62 + 3 * page}, page + 1};
    } else if (s == S2_4_5 && page >= 0 && page <= 3) {
        static const int rows[] = {2, 3, 5, 6};
        static const char* captions[] = {"На условиях общего приема", "На условиях общего приема (др.иностр.гос)",
                                         "По международным договорам (бывш. СНГ)",
                                         "По международным договорам (др.иностр.гос.)"};
        // The fixed row comes from the table, not from the page: page 2 gives Q_Republic_Str_5 and
        // row 5. The same rows 2, 3, 5 and 6 stand in totalsSteps for section 12 and have to agree
        // with these.
        p = {s, page, QString::fromUtf8(captions[page]), QStringLiteral("Q_Republic_Str_%1").arg(rows[page]), {},
             rows[page]};
    } else if (s == S2_5_1 && page == 0) {
        p = {s, 0, QStringLiteral("Направления подготовки, специальности (стр.02)"), QStringLiteral("Q_DIC_NAUKA"), {}, 2};
    } else if (s == S2_5_2 && page == 0) {
        p = {s, 0, QStringLiteral("Отрасли науки (стр.02)"), QStringLiteral("Q_DIC_NAUKA_1"), {}, 2};
    } else if (s == S2_5_3 && page == 0) {
        p = {s, 0, QStringLiteral("Специальности (стр.02)"), QStringLiteral("Q_DIC_NAUKA"), {}, 2};
    } else if (s == S5_5 && page == 0) {
        p = {s, 0, QStringLiteral("Укрупненные группы НП(С)"), QStringLiteral("Q_DIC_UGS"), {}, 1};
    }
    return p;
}

const std::vector<DesignedSheet>& designedSheets() {
    static const std::vector<DesignedSheet> sheets = {
        {S1_2, "TS_1_2", "Раздел 1.2"},
        {S1_4, "TS_1_4", "Раздел 1.4"},
        {S2_4_1, "TS_2_4_1", "Раздел 2.4.1"},
        {S2_4_2, "TS_2_4_2", "Раздел 2.4.2"},
        {S2_4_3, "TS_2_4_3", "Раздел 2.4.3"},
        {S2_4_4, "TS_2_4_4", "Раздел 2.4.4"},
        {S2_4_5, "TS_2_4_5", "Раздел 2.4.5"},
        {S2_5_1, "TS_2_5_1", "Раздел  2.5.1"},
        {S2_5_2, "TS_2_5_2", "Раздел  2.5.2"},
        {S2_5_3, "TS_2_5_3", "Раздел  2.5.3"},
        {S5_5, "TS_5_5", "Раздел 5.5"},
        {S7_1_DOP, "TS_7_1_DOP", "Раздел 7.1 (Доп.)"},
        {S7_2_DOP, "TS_7_2_DOP", "Раздел 7.2 (Доп.)"},
        {S7_3_DOP, "TS_7_3_DOP", "Раздел 7.3 (Доп.)"},
        {S7_4_DOP, "TS_7_4_DOP", "Раздел 7.4 (Доп.)"},
    };
    return sheets;
}

const DesignedSheet* designedSheet(int s) {
    for (const auto& d : designedSheets()) {
        // The pointer leads into the static list and stays valid while the program runs.
        if (d.section == s) return &d;
    }
    return nullptr;
}

QString subPageControlName(int s) {
    switch (s) {
    case S1_2: return QStringLiteral("PC_ADD_FIL");
    case S1_4: return QStringLiteral("PC_ADD_UCH");
    case S2_4_1: return QStringLiteral("PC_2_4_1");
    case S2_4_2: return QStringLiteral("PC_2_4_2");
    case S2_4_3: return QStringLiteral("PC_2_4_3");
    case S2_4_4: return QStringLiteral("PC_2_4_4");
    case S2_4_5: return QStringLiteral("PC_2_4_5");
    case S2_5_1: return QStringLiteral("PC_2_5_1");
    case S2_5_2: return QStringLiteral("PC_2_5_2");
    case S2_5_3: return QStringLiteral("PC_2_5_3");
    case S5_5: return QStringLiteral("PC_5_5");
    case S7_4_DOP: return QStringLiteral("PC_ADD_POV_KVAL");
    // A section may have a designed sheet and still no control name: S7_1_DOP ends here with an
    // empty string.
    default: return {};
    }
}

}  // namespace trelon::ws
