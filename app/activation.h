#pragma once
// Activation of the database: reconnect, kind of database, release
// migrations, layout repairs and the shared datasets.
#include "platform/db.h"

#include <functional>
#include <optional>

namespace trelon {

class TDM;

// Kind of database stored in T_TYPE_DB.
enum DatabaseKind : int { HeadDatabase = 0, BranchDatabase = 1 };

struct Activation {
    bool ok = false;              // every step ran
    std::optional<int> typeDB;    // T_TYPE_DB's value, once it was read
    bool damaged = false;         // the file is damaged: reconnected, nothing read or written
};

// The file is damaged (TDM::damaged): activation stops after the reconnect.
class DamagedDatabase : public db::Error {
public:
    using db::Error::Error;
};

// What an activation does with a connection that is already open.
enum class Reconnect {
    Always,      // close it and connect anew (sees what other connections did)
    UnlessOpen,  // keep it: right after start-up opened and keyed it
};

// Reconnects DM's connection, reads the kind, applies the pending release
// migrations and the repairs, opens the data module's shared datasets and then
// calls openWindowDatasets (the main window's own). A failure is shown as
// "Ошибка подключения к БД - " + its text with the warning icon; the steps
// already done stay done, and the caller carries on. A damaged file, whose
// message start-up showed, stops after the reconnect without another one.
Activation activateDatabase(TDM& dm, const std::function<void(db::Connection&)>& openWindowDatasets = {},
                            Reconnect reconnect = Reconnect::Always);

// The same steps without the report: throws db::Error at the first failure
// (DamagedDatabase for a damaged file) and returns the kind; `typeDB` gets
// the kind as soon as it is read.
int activateDataModule(TDM& dm, std::optional<int>* typeDB = nullptr, Reconnect reconnect = Reconnect::Always);

// The steps, for callers and tests that drive them one by one. Each throws db::Error.
int readTypeDB(db::Connection& c);
// 20 -> 21 -> 22; each migration with its level update in one transaction.
// Returns the migrations applied.
int applyReleaseMigrations(db::Connection& c);
// The layout repairs; repeating them changes nothing.
void applyRepairs(db::Connection& c);

}  // namespace trelon
