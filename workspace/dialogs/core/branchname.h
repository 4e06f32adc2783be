#pragma once
// Names of new branches: the add-branch dialog of a head organisation's
// database and the first start of a branch's database. GUI-free.
#include "platform/db.h"

#include <QString>

#include <functional>

namespace trelon::dlg {

namespace text {
inline const QString BranchDialogCaption = QStringLiteral("Введите наименование филиала");
inline const QString FirstStartCaption = QStringLiteral("Форма № 1-Трелон (за 2012 год)");
inline const QString EmptyBranchName =
    QStringLiteral("Не введено наименование филиала.\r\nВведите полное наименование филиала.");
}  // namespace text

// The one organisation of a branch's database.
inline constexpr qint64 BranchDatabaseOrganisation = 77770000;
// NAME of T_INSTITUTION.
inline constexpr int OrganisationNameLength = 255;

// False, after the refusal, when the name is blank; it is stored as typed otherwise.
bool acceptBranchName(const QString& name);
// The largest ID of T_INSTITUTION plus 1 (1 for an empty table).
qint64 nextOrganisationId(db::Connection& c);
// Adds an organisation row naming only ID, PARENT_ID and NAME. Throws db::Error.
void insertOrganisation(db::Connection& c, qint64 id, qint64 parentId, const QString& name);

// The first start of a branch's database. Saving stores the organisation once
// and opens the data-entry window; a later save neither stores nor opens again.
class FirstStart {
public:
    using ConnectionFn = std::function<db::Connection&()>;
    FirstStart(ConnectionFn connection, std::function<bool()> openMainWindow);

    enum class Outcome {
        Refused,           // blank name: refusal shown, nothing written
        Failed,            // the database refused: shown, nothing written
        Opened,            // stored, the data-entry window is open
        MainWindowFailed,  // stored, but the data-entry window could not open
        AlreadyDone,       // an earlier save opened the data-entry window
    };
    Outcome save(const QString& name);
    bool stored() const { return stored_; }
    bool done() const { return done_; }

private:
    ConnectionFn connection_;
    std::function<bool()> openMainWindow_;
    bool stored_ = false;
    bool done_ = false;
};

}  // namespace trelon::dlg
