#pragma once
// The control run ("Протокол контроля") and the two gates before output
// files, GUI-free: which organisations are checked, T_ERROR emptied and
// filled in one transaction, the protocol rows, every message. What the
// protocol panel has to do afterwards is returned; protocolpanel.h shows it.
//
// Errors of the database (db::Error) and values that are no number
// (validation::DataError) pass on to the caller; the error rows made so far
// are kept in T_ERROR.
#include "platform/form.h"
#include "reports/report.h"

#include <QString>

#include <functional>
#include <vector>

namespace trelon::db {
class Connection;
}
namespace trelon::validation {
struct OrganisationRows;
}

namespace trelon::control {

using trelon::CurFormID;

// The working context of the main window: the selected organisation.
struct Context {
    qint64 organisation = 0;  // ID
    qint64 parent = 0;        // PARENT_ID (the head organisation for a branch)
    int form = CurFormID;
};

// What the protocol panel does after a command or a gate.
struct PanelChange {
    enum Action { Keep, Show, Close };
    Action action = Keep;
    report::Dataset protocol;  // for Show: the rows of the protocol query
};

struct GateResult {
    bool pass = false;
    PanelChange panel;
};

// The texts of the messages, exactly as the user sees them.
namespace text {
inline const QString NoFigures = QStringLiteral(
    "Невозможно провести проверку по формулам контроля, т.к.\r\n"
    "отсутствуют данные по выбранной образовательной организации.");
inline const QString NoErrors = QStringLiteral("Ошибки в протоколе контроля отсутствуют.");
inline const QString OutputRefused = QStringLiteral("Данные для Ордвест России не формируются.\n\r");
inline const QString OutputNoHeadData =
    OutputRefused + QStringLiteral("Отсутствуют данные по головной образовательной организации.");
inline const QString OutputMissingSections =
    OutputRefused + QStringLiteral("Не заполнены следующие разделы по головной образовательной организации:\n\r");
inline const QString OutputErrors = OutputRefused + QStringLiteral("Наличие ошибок в протоколе контроля.");
inline const QString BranchRefused = QStringLiteral("Данные для головной образовательной организации не формируются.\n\r");
inline const QString BranchNoData = BranchRefused + QStringLiteral("Отсутствуют данные по филиалу.");
inline const QString BranchErrors = BranchRefused + QStringLiteral("Наличие ошибок в протоколе контроля.");
}  // namespace text

// Names of the protocol queries of the database.
inline const QString ProtocolQuery = QStringLiteral("Q_Err_Rep");
inline const QString ProtocolQueryAll = QStringLiteral("Q_Err_Rep_All_OU");

// Each organisation's figures as a gate reads them (its ID and NAME, its
// rows), once per organisation, for the orientation check after the gate.
using RowsRead = std::function<void(qint64 id, const QString& name, const validation::OrganisationRows& rows)>;

// ---- Building blocks ---------------------------------------------------------

// The command's data test: a fixed or total row (DIC_VAL 0) of the form whose
// values, added as the database adds them, come to more than 0.
bool hasFixedRowData(db::Connection& c, qint64 organisation, int form = CurFormID);

// A section that must hold figures before the output file (T_SECTION.InRep).
struct RequiredSection {
    int id = 0;
    QString code;  // NAME_SHORT
    bool operator==(const RequiredSection&) const = default;
};
// The required sections of the form in which the organisation has no row
// with data (rows of any kind and form of study), in section order.
std::vector<RequiredSection> missingRequiredSections(db::Connection& c, qint64 organisation, int form = CurFormID);
std::vector<RequiredSection> missingRequiredSections(db::Connection& c, const validation::OrganisationRows& rows,
                                                     int form = CurFormID);
// "1.1, 2.1"
QString sectionList(const std::vector<RequiredSection>& sections);

// Empties T_ERROR and runs every rule for each organisation in turn, all in
// one transaction. On an error the rows made so far are committed and the
// error passes on. Returns the number of error rows written.
int runRules(db::Connection& c, const std::vector<qint64>& organisations, int form = CurFormID);

// Whether T_ERROR holds rows of the form (of one organisation).
bool hasErrors(db::Connection& c, int form = CurFormID);
bool hasErrors(db::Connection& c, qint64 organisation, int form);

// The rows of a protocol query (Q_Err_Rep: organisation and form as text;
// Q_Err_Rep_All_OU: form as text), copied into the dataset the protocol
// template reads.
report::Dataset openProtocol(db::Connection& c, const QString& savedQuery, const QVariantList& values);

// ---- Commands ----------------------------------------------------------------

// "Протокол контроля" for the selected organisation (after its pending edits
// are posted): T_ERROR emptied, the data test, the rules, then reportErr.
PanelChange controlRun(db::Connection& c, const Context& ctx);

// The selected organisation's protocol, or the notice that it has none (the
// panel then closes).
PanelChange reportErr(db::Connection& c, const Context& ctx);

// Gate before the output file: the head organisation (the selected one's
// PARENT_ID) has data and every required section, and every organisation
// the output file carries passes every rule. On errors the protocol of all
// organisations is to be shown. Once past its data and section tests it
// reads every organisation of T_INSTITUTION once and hands each to `read`.
GateResult checkOutputXML(db::Connection& c, const Context& ctx, const RowsRead& read = {});

// Gate before the branch data file: the selected organisation has data and
// passes every rule; its rows go to `read`.
GateResult checkOutputXMLforFIL(db::Connection& c, const Context& ctx, const RowsRead& read = {});

}  // namespace trelon::control
