/*
 * Runs the validation rules over chosen organisations and turns the outcome into a value for the
 * caller: a panel change and, for the gates, a pass flag. The command and both gates take the same
 * path: test for data, refill T_ERROR through runRules, then read it back to choose between
 * protocol rows, a message or a pass. T_ERROR is the state they share. Each run empties it first,
 * so hasErrors and the protocol queries describe the latest run and must come after it.
 */
#include "control.h"

#include "db.h"
#include "figures.h"
#include "messages.h"
#include "outputset.h"
#include "protocol.h"
#include "report_db.h"
#include "store.h"

#include <set>

namespace trelon::control {

bool hasFixedRowData(db::Connection& c, qint64 organisation, int form) {
    // The one definition of "a row with data" is the output file's.
    for (const exchange::FigureRow& r : exchange::readOrganisationRows(c, organisation, form).data)
        if (r.key.dic == 0 && r.hasPositiveSum()) return true;
    return false;
}

std::vector<RequiredSection> missingRequiredSections(db::Connection& c, qint64 organisation, int form) {
    // A set, because several rows may belong to one section and one row with data is enough to
    // fill it. The key's dic is not tested here, unlike in hasFixedRowData.
    std::set<qint64> filled;
    for (const exchange::FigureRow& r : exchange::readOrganisationRows(c, organisation, form).data)
        if (r.hasPositiveSum()) filled.insert(r.key.section);
    db::Query q = c.prepare(QStringLiteral(
        "SELECT ID_SECTION, NAME_SHORT FROM T_SECTION WHERE ID_FORM = ?1 AND InRep = 1 ORDER BY ID_SECTION"));
    q.bind(1, form);
    std::vector<RequiredSection> missing;
    while (q.next()) {
        const int id = q.value(0).toInt();
        // With required sections 1, 2 and 3 and filled holding 1 and 3, only 2 is returned. An
        // organisation without rows gets the whole required list.
        if (!filled.count(id)) missing.push_back({id, q.value(1).toString()});
    }
    return missing;
}

QString sectionList(const std::vector<RequiredSection>& sections) {
    QStringList codes;
    for (const RequiredSection& s : sections) codes << s.code;
    return codes.join(QStringLiteral(", "));
}

int runRules(db::Connection& c, const std::vector<qint64>& organisations, int form) {
    // One transaction: a sync per organisation would cost more than the rules.
    db::Transaction t(c);
    // Runs before the loop and whatever the list holds, so an empty list clears the table and
    // returns 0; controlRun relies on this.
    validation::clearErrors(c);
    int written = 0;
    try {
        for (qint64 id : organisations) written += validation::checkOrganisation(c, {id, form});
    } catch (...) {
        // The rows made before the failure stay for the user to see.
        try {
            // This commit has its own try so that a second database error is dropped and the
            // rethrow below still passes on the first one, which tells what went wrong.
            t.commit();
        } catch (const db::Error&) {
        }
        throw;
    }
    t.commit();
    return written;
}

bool hasErrors(db::Connection& c, int form) {
    // The query selects the constant 1, so a null result can only mean that no row matched.
    return !c.scalar(QStringLiteral("SELECT 1 FROM T_ERROR WHERE Form_ID = ?1 LIMIT 1"), {form}).isNull();
}

bool hasErrors(db::Connection& c, qint64 organisation, int form) {
    return !c.scalar(QStringLiteral("SELECT 1 FROM T_ERROR WHERE ID = ?1 AND Form_ID = ?2 LIMIT 1"),
                     {organisation, form})
                .isNull();
}

report::Dataset openProtocol(db::Connection& c, const QString& savedQuery, const QVariantList& values) {
    db::Query q = c.savedQuery(savedQuery, values);
    // Both protocol queries are read under one dataset name, so the same template serves a single
    // organisation and all of them.
    return report::readDataset(report::protocol::DatasetName, q);
}

namespace {

PanelChange show(report::Dataset rows) { return {PanelChange::Show, std::move(rows)}; }

report::Dataset organisationProtocol(db::Connection& c, qint64 organisation, int form) {
    return openProtocol(c, ProtocolQuery, {organisation, QString::number(form)});
}

}  // namespace

PanelChange controlRun(db::Connection& c, const Context& ctx) {
    if (!hasFixedRowData(c, ctx.organisation, ctx.form)) {
        runRules(c, {}, ctx.form);  // the errors of every organisation go all the same
        msg::errorWarning(text::NoFigures);
        return {};
    }
    runRules(c, {ctx.organisation}, ctx.form);
    return reportErr(c, ctx);
}

PanelChange reportErr(db::Connection& c, const Context& ctx) {
    report::Dataset rows = organisationProtocol(c, ctx.organisation, ctx.form);
    // The rows themselves decide here, not hasErrors, so the panel is never told to show an empty
    // protocol.
    if (!rows.rows.isEmpty()) return show(std::move(rows));
    msg::notice(text::NoErrors);
    return {PanelChange::Close, {}};
}

GateResult checkOutputXML(db::Connection& c, const Context& ctx) {
    // The parent is used for the data and section tests only; the rules below run over every
    // organisation with data.
    const qint64 head = ctx.parent;
    if (!exchange::organisationHasData(c, head, ctx.form)) {
        msg::notice(text::OutputNoHeadData, msg::Icon::Warning);
        return {};
    }
    const std::vector<RequiredSection> missing = missingRequiredSections(c, head, ctx.form);
    if (!missing.empty()) {
        msg::notice(text::OutputMissingSections + sectionList(missing), msg::Icon::Warning);
        return {};
    }
    // Exactly the organisations the output file will carry.
    runRules(c, exchange::organisationsWithData(c, ctx.form), ctx.form);
    // Asks about the whole form, so an error in one branch also holds back the output file.
    if (hasErrors(c, ctx.form)) {
        msg::notice(text::OutputErrors, msg::Icon::Warning);
        return {false, show(openProtocol(c, ProtocolQueryAll, {QString::number(ctx.form)}))};
    }
    return {true, {}};
}

GateResult checkOutputXMLforFIL(db::Connection& c, const Context& ctx) {
    const qint64 branch = ctx.organisation;
    if (!exchange::organisationHasData(c, branch, ctx.form)) {
        msg::notice(text::BranchNoData, msg::Icon::Warning);
        return {};
    }
    runRules(c, {branch}, ctx.form);
    // runRules has just emptied the table and checked this branch alone, so rows found here come
    // from this run.
    if (hasErrors(c, branch, ctx.form)) {
        msg::notice(text::BranchErrors, msg::Icon::Warning);
        return {false, show(organisationProtocol(c, branch, ctx.form))};
    }
    return {true, {}};
}

}  // namespace trelon::control
