/*
 * Decides from section, sub-page and form of study what is to be loaded and stored, without
 * touching the database. postPlan and loadPlan return plain structures for a caller to carry out.
 * In a classifier section, comparing the page with totalsSubPage separates breakdown rows from
 * total rows. A section that matches no branch gets an empty plan.
 */
#include "workspace/core/plans.h"

#include "platform/sections.h"

namespace trelon::ws {

PostPlan postPlan(int s, int page) {
    using D = Dataset;
    if (s == section::S1_2) return {{D::ListFil}, false};
    if (s == section::S1_4) return {{D::ListUch}, false};
    if (s == section::S7_4_DOP) return page == 0 ? PostPlan{{D::PovKval}, true} : PostPlan{{D::DataPovKval}, false};
    if (isClassifierSection(s)) {
        // Breakdown rows feed the totals, so storing them asks for a recomputation; the totals
        // page stores without one.
        if (page != totalsSubPage(s)) return {{D::DataR}, true};
        if (s == section::S2_5_1 || s == section::S2_5_2) return {{D::Data, D::DataAppendix}, false};
        return {{D::Data}, false};
    }
    // Section 1.3 posts at every accepted key already; posting it again
    // stores an edit that a refused post or a paste may have left.
    if (!isBuiltSection(s)) return {};
    if (hasAppendixGrid(s)) return {{D::Data, D::DataAppendix}, false};
    return {{D::Data}, false};
}

LoadPlan loadPlan(int s, int page, int vo) {
    LoadPlan p;
    p.section = s;
    p.subPage = page;
    p.vo = vo;
    if (isBuiltSection(s)) {
        p.loader = Loader::Built;
        p.fixedRows = p.data = true;
    } else if (s == section::S7_4_DOP) {
        p.loader = page == 0 ? Loader::PovProgrammes : Loader::PovTotal;
        p.fixedRows = page != 0;
    } else if (isClassifierSection(s)) {
        if (page == totalsSubPage(s)) {
            p.loader = Loader::ClassifierTotals;
            p.fixedRows = p.data = true;
        } else {
            p.breakdown = breakdownPage(s, page);
            // breakdownPage answers section 0 for a page it does not know, and the loader then
            // stays Nothing.
            if (p.breakdown.section != 0) p.loader = Loader::ClassifierBreakdown;
        }
    }
    return p;
}

QString defaultFieldFormat(Dataset d, int section, int gr) {
    switch (d) {
    case Dataset::DataR:
        // The parameter does not hide the namespace of the same name, since a name before "::" is
        // looked up among namespaces and types only.
        return (section == section::S2_4_1 && gr >= 23) ? QStringLiteral("0.0") : QStringLiteral("0");
    case Dataset::Data: return gr <= 32 ? QStringLiteral("0") : QString();
    case Dataset::DataAppendix: return gr <= 22 ? QStringLiteral("0.0") : QString();
    default: return {};
    }
}

InfoLine infoLine(const QString& caption, int vo) {
    switch (vo) {
    case 1: return {caption + QStringLiteral(". Очная форма обучения"), QStringLiteral("blue")};
    case 3: return {caption + QStringLiteral(". Очно-заочная (вечерняя) форма обучения"), QStringLiteral("teal")};
    case 5: return {caption + QStringLiteral(". Заочная форма обучения"), QStringLiteral("purple")};
    // Any other vo, 0 included, keeps the bare caption.
    default: return {caption, QStringLiteral("maroon")};
    }
}

}  // namespace trelon::ws
