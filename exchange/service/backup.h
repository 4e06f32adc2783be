#pragma once
// Backup of the database into db1trl.zip and its restore. Both close the
// program's connection first and refuse while anyone else has the database
// open. GUI-free: the main window supplies posting, disconnecting and
// reconnecting through hooks.
#include <QString>

#include <functional>

namespace trelon::service {

struct DatabaseHooks {
    std::function<void()> checkBrowse;  // post the pending edits of the open section
    std::function<void()> disconnect;   // close DBConn and every dataset on it
    std::function<void()> reconnect;    // DbActivate, then reload the open section
};

// The program folder's database, in the spelling it has on disk.
QString databasePath();

// MakeBackup: writes <BackupPath>/db1trl.zip holding db1trl.mdb. False after
// the refusal message when the database is in use. Every exit reconnects; a
// failure to write throws after reconnecting and leaves an old archive as it was.
bool MakeBackup(const QString& BackupPath, const DatabaseHooks& hooks);

enum class RestoreResult { NotChosen, InUse, Invalid, Restored };

// The restore of the archive the user chose (steps after the file dialog).
// The database file is replaced only by a copy that was unpacked, opened and
// found to hold form 18; until then the old one stays untouched. Every exit
// reconnects; an unreadable archive throws after reconnecting.
RestoreResult restoreBackup(const QString& archivePath, const DatabaseHooks& hooks);

}  // namespace trelon::service
