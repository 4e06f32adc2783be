/*
 * Connects three print commands to their templates and input builders. Each command passes show()
 * a lambda, which show() runs inside msg::guarded() before handing the finished input to the
 * preview dialog, so query errors and preview errors take one path.
 */
#include "reports/printouts/printcommands.h"

#include "platform/messages.h"
#include "reports/printouts/printouts.h"
#include "reports/report_view.h"
#include "reports/printouts/selfassessment.h"

namespace trelon::printouts {

namespace {

// The input is built in full before the preview, so a failing query shows no window.
template <typename Build>
bool show(const QString& templateName, QWidget* parent, Build build) {
    bool shown = false;
    const bool ok = msg::guarded([&] {
        const report::ReportInput input = build();
        shown = report::ReportPreviewDialog::showFromProgramFolder(templateName, input, parent);
    });
    // False has two sources: guarded() reported a failure, or the preview ran and itself returned
    // false.
    return ok && shown;
}

}  // namespace

bool printReport(db::Connection& c, qint64 organisation, int form, QWidget* parent) {
    return show(FormTemplate, parent, [&] { return formInput(c, organisation, form); });
}

bool printAdditionalReport(db::Connection& c, qint64 organisation, int form, QWidget* parent) {
    return show(DopTemplate, parent, [&] { return dopInput(c, organisation, form); });
}

bool printSelfAssessment(db::Connection& c, qint64 organisation, const QString& ter, QWidget* parent) {
    return show(SelfTemplate, parent, [&] { return selfInput(c, organisation, ter); });
}

}  // namespace trelon::printouts
