/*
 * Checks and stores the name of a new organisation, and runs the first start as two steps: insert
 * the row, then open the window. FirstStart remembers each finished step, so another save resumes
 * at the one that failed.
 */
#include "workspace/dialogs/core/branchname.h"

#include "platform/messages.h"

namespace trelon::dlg {

bool acceptBranchName(const QString& name) {
    if (!name.trimmed().isEmpty()) return true;
    msg::error(text::EmptyBranchName);
    return false;
}

qint64 nextOrganisationId(db::Connection& c) {
    const QVariant max = c.scalar(QStringLiteral("SELECT MAX(ID) FROM T_INSTITUTION"));
    // Reading the number does not reserve it; addBranch() therefore reads and inserts within one
    // transaction.
    return (max.isNull() ? 0 : max.toLongLong()) + 1;
}

void insertOrganisation(db::Connection& c, qint64 id, qint64 parentId, const QString& name) {
    c.exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?2, ?3)"),
           {id, parentId, name});
}

FirstStart::FirstStart(ConnectionFn connection, std::function<bool()> openMainWindow)
    : connection_(std::move(connection)), openMainWindow_(std::move(openMainWindow)) {}

FirstStart::Outcome FirstStart::save(const QString& name) {
    if (done_) return Outcome::AlreadyDone;
    // After MainWindowFailed the row is already there under its fixed id, so a retry skips the
    // insert and ignores the name passed.
    if (!stored_) {
        if (!acceptBranchName(name)) return Outcome::Refused;
        try {
            insertOrganisation(connection_(), BranchDatabaseOrganisation, 0, name);
        } catch (const db::Error& e) {
            msg::standardError(e.text());
            return Outcome::Failed;
        }
        stored_ = true;
    }
    // The window reports its own failures; an escaping one ends up here.
    bool opened = false;
    msg::guarded([&] { opened = openMainWindow_ && openMainWindow_(); });
    // Still false when the callback is empty, returned false or threw.
    if (!opened) return Outcome::MainWindowFailed;
    done_ = true;
    return Outcome::Opened;
}

}  // namespace trelon::dlg
