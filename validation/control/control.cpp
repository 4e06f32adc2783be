/*
 * Runs the rules over one or more organisations and decides whether an output file may be made.
 * Figures are loaded as OrganisationRows, passed through a RuleRun that refills T_ERROR, and the
 * outcome is then read back through a saved protocol query. The control command and the two gates
 * share this path and differ in which organisations they check and which data test comes first.
 * RuleRun must be finished before the protocol is queried, because finish commits the rows and
 * gives the error count. Messages are shown here, while the panel's next action is only returned.
 */
#include "validation/control/control.h"

#include "platform/db.h"
#include "platform/messages.h"
#include "reports/protocol.h"
#include "reports/report_db.h"
#include "validation/store.h"

#include <algorithm>
#include <optional>

namespace trelon::control {

namespace {

struct Institution {
    qint64 id = 0;
    QString name;
};

// The organisations of T_INSTITUTION in ascending ID.
std::vector<Institution> institutions(db::Connection& c) {
    db::Query q = c.prepare(QStringLiteral("SELECT ID, NAME FROM T_INSTITUTION ORDER BY ID"));
    std::vector<Institution> out;
    while (q.next()) out.push_back({q.integerValue(0), q.value(1).toString()});
    return out;
}

// Gives nullopt when T_INSTITUTION has no row with this ID, so a caller can tell an unknown
// organisation from one without figures.
std::optional<Institution> institution(db::Connection& c, qint64 id) {
    db::Query q = c.prepare(QStringLiteral("SELECT ID, NAME FROM T_INSTITUTION WHERE ID = ?1"));
    q.bind(1, id);
    if (!q.next()) return std::nullopt;
    return Institution{q.integerValue(0), q.value(1).toString()};
}

// T_ERROR emptied and refilled organisation by organisation in one
// transaction: a sync per organisation would cost more than the rules. On a
// failure the rows made before it stay for the user to see.
class RuleRun {
public:
    // Members are initialised before the body runs, so t_ already exists when clearErrors is
    // called. Constructing a RuleRun therefore empties T_ERROR even if check is never called.
    RuleRun(db::Connection& c, int form) : c_(c), t_(c), form_(form) { validation::clearErrors(c); }
    void check(qint64 id, validation::OrganisationRows rows) {
        try {
            written_ += validation::checkOrganisation(c_, {id, form_}, std::move(rows));
        } catch (...) {
            // Commits the rows written so far. A db::Error from this commit is swallowed so that
            // the bare throw below still passes on the first exception, which tells the caller
            // what really failed.
            try {
                t_.commit();
            } catch (const db::Error&) {
            }
            throw;
        }
    }
    // The count covers every check call of this run, not just the last one.
    int finish() {
        t_.commit();
        return written_;
    }

private:
    db::Connection& c_;
    db::Transaction t_;
    int form_;
    int written_ = 0;
};

}  // namespace

bool hasFixedRowData(db::Connection& c, qint64 organisation, int form) {
    return validation::loadFigures(c, organisation, form).fixedData;
}

std::vector<RequiredSection> missingRequiredSections(db::Connection& c, const validation::OrganisationRows& rows,
                                                     int form) {
    db::Query q = c.prepare(QStringLiteral(
        "SELECT ID_SECTION, NAME_SHORT FROM T_SECTION WHERE ID_FORM = ?1 AND InRep = 1 ORDER BY ID_SECTION"));
    q.bind(1, form);
    std::vector<RequiredSection> required;
    std::vector<int> ids;
    while (q.next()) {
        required.push_back({q.value(0).toInt(), q.value(1).toString()});
        ids.push_back(required.back().id);
    }
    // Both lists must be ascending: ids is sorted here, and binary_search below relies on the
    // order of filled. With 1, 2 and 3 required and 1 and 3 filled, only 2 is returned.
    std::sort(ids.begin(), ids.end());
    const std::vector<int> filled = validation::sectionsWithData(c, rows, ids);
    std::vector<RequiredSection> missing;
    for (const RequiredSection& r : required)
        if (!std::binary_search(filled.begin(), filled.end(), r.id)) missing.push_back(r);
    return missing;
}

// Loads the figures itself; a caller that already holds the rows uses the other overload and
// spares a second read.
std::vector<RequiredSection> missingRequiredSections(db::Connection& c, qint64 organisation, int form) {
    return missingRequiredSections(c, validation::loadFigures(c, organisation, form), form);
}

QString sectionList(const std::vector<RequiredSection>& sections) {
    QStringList codes;
    for (const RequiredSection& s : sections) codes << s.code;
    return codes.join(QStringLiteral(", "));
}

// An empty list still empties T_ERROR, commits and returns 0.
int runRules(db::Connection& c, const std::vector<qint64>& organisations, int form) {
    validation::FigureReader reader(c, form);
    RuleRun run(c, form);
    for (qint64 id : organisations) run.check(id, reader.read(id));
    return run.finish();
}

// The query yields a row only if an error exists, so a null scalar means there is none.
bool hasErrors(db::Connection& c, int form) {
    return !c.scalar(QStringLiteral("SELECT 1 FROM T_ERROR WHERE Form_ID = ?1 LIMIT 1"), {form}).isNull();
}

bool hasErrors(db::Connection& c, qint64 organisation, int form) {
    return !c.scalar(QStringLiteral("SELECT 1 FROM T_ERROR WHERE ID = ?1 AND Form_ID = ?2 LIMIT 1"),
                     {organisation, form})
                .isNull();
}

report::Dataset openProtocol(db::Connection& c, const QString& savedQuery, const QVariantList& values) {
    db::Query q = c.savedQuery(savedQuery, values);
    return report::readDataset(report::protocol::DatasetName, q);
}

namespace {

PanelChange show(report::Dataset rows) { return {PanelChange::Show, std::move(rows)}; }

report::Dataset organisationProtocol(db::Connection& c, qint64 organisation, int form) {
    return openProtocol(c, ProtocolQuery, {organisation, QString::number(form)});
}

}  // namespace

// Figures are loaded before RuleRun is constructed, so a failed load leaves the old T_ERROR rows
// alone. Without fixed data, finish still commits the emptying, and the default result (Keep)
// leaves the panel as it is.
PanelChange controlRun(db::Connection& c, const Context& ctx) {
    validation::OrganisationRows rows = validation::loadFigures(c, ctx.organisation, ctx.form);
    RuleRun run(c, ctx.form);  // the errors of every organisation go all the same
    if (!rows.fixedData) {
        run.finish();
        msg::errorWarning(text::NoFigures);
        return {};
    }
    run.check(ctx.organisation, std::move(rows));
    run.finish();
    return reportErr(c, ctx);
}

// Only reads what T_ERROR holds, so after a run it must come after finish.
PanelChange reportErr(db::Connection& c, const Context& ctx) {
    report::Dataset rows = organisationProtocol(c, ctx.organisation, ctx.form);
    if (!rows.rows.isEmpty()) return show(std::move(rows));
    msg::notice(text::NoErrors);
    return {PanelChange::Close, {}};
}

GateResult checkOutputXML(db::Connection& c, const Context& ctx, const RowsRead& read) {
    const qint64 head = ctx.parent;
    const std::vector<Institution> all = institutions(c);
    // The head must itself be listed in T_INSTITUTION; an unlisted one is refused with the same
    // notice as one without data.
    const auto headAt = std::find_if(all.begin(), all.end(), [&](const Institution& i) { return i.id == head; });
    validation::FigureReader reader(c, ctx.form);
    validation::OrganisationRows headRows;
    if (headAt != all.end()) headRows = reader.read(head);
    if (headAt == all.end() || !headRows.anyData) {
        msg::notice(text::OutputNoHeadData, msg::Icon::Warning);
        return {};
    }
    // Both refusals above the RuleRun return with pass false and Keep, and leave T_ERROR
    // untouched.
    const std::vector<RequiredSection> missing = missingRequiredSections(c, headRows, ctx.form);
    if (!missing.empty()) {
        msg::notice(text::OutputMissingSections + sectionList(missing), msg::Icon::Warning);
        return {};
    }
    // Exactly the organisations the output file will carry: of T_INSTITUTION, with data.
    RuleRun run(c, ctx.form);
    for (const Institution& o : all) {
        // The head's rows were read for the tests above and are moved in here, so headRows must
        // not be used after this loop.
        validation::OrganisationRows rows = o.id == head ? std::move(headRows) : reader.read(o.id);
        // Called before check, which takes the rows over, and also for organisations without data,
        // which are not checked.
        if (read) read(o.id, o.name, rows);
        if (rows.anyData) run.check(o.id, std::move(rows));
    }
    if (run.finish() > 0) {
        msg::notice(text::OutputErrors, msg::Icon::Warning);
        return {false, show(openProtocol(c, ProtocolQueryAll, {QString::number(ctx.form)}))};
    }
    return {true, {}};
}

GateResult checkOutputXMLforFIL(db::Connection& c, const Context& ctx, const RowsRead& read) {
    const qint64 branch = ctx.organisation;
    const std::optional<Institution> inst = institution(c, branch);
    // An unknown branch gets empty rows without a load. The test below uses anyData, whereas
    // controlRun asks for fixedData.
    validation::OrganisationRows rows =
        inst ? validation::loadFigures(c, branch, ctx.form) : validation::OrganisationRows{};
    if (!inst || !rows.anyData) {
        msg::notice(text::BranchNoData, msg::Icon::Warning);
        return {};
    }
    if (read) read(branch, inst->name, rows);
    RuleRun run(c, ctx.form);
    run.check(branch, std::move(rows));
    const int errors = run.finish();
    if (errors > 0) {
        msg::notice(text::BranchErrors, msg::Icon::Warning);
        return {false, show(organisationProtocol(c, branch, ctx.form))};
    }
    return {true, {}};
}

}  // namespace trelon::control
