#pragma once
// The updater's steps without its window: reading the update-info archive,
// the database-in-use refusal, the download, the signature check and the
// flat installation over the program folder.
#include "platform/http.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace trelon::updater {

// What trelon left for us in the update-info archive.
struct UpdateInfo {
    QString idForm;
    QString formName;
    QString versionProgram;
    QString url;
    QString dbName;
};

// Reads the first entry of the update-info archive in `folder` (password of
// the build) into memory and deletes the archive: the facts are used once.
// No archive gives nullopt; an archive that cannot be read throws and stays.
std::optional<UpdateInfo> readUpdateInfo(const QString& folder);

// The lock file name of the database `dbName`: its bare name up to the first
// "." followed by ".ldb" ("db1trl.mdb" -> "db1trl.ldb", "db1trl" -> ".ldb").
QString lockFileName(const QString& dbName);
// True while the database's lock file is held by a running program.
bool databaseInUse(const QString& folder, const QString& dbName);

// Where the detached signature of a package lies: the package address + ".sig".
QString signatureUrl(const QString& packageUrl);
// Checks the detached signature over the exact package bytes against the
// PEM public key (Ed25519 or Ed448 signs the bytes; RSA and EC keys sign
// their SHA-256). Throws TextError with the reason.
void verifyPackage(const QByteArray& package, const QByteArray& signature, const QString& publicKeyPem);

enum class Outcome {
    Installed,   // the new files are in place
    InUse,       // refused: the database is open
    NoPackage,   // update.zip missing after the download
    Unverified,  // refused: no key, no signature or a bad one
    Failed,      // download or unpacking failed (silent)
};

struct InstallOptions {
    QString folder;         // the program folder
    QString publicKeyPem;   // the build setting unless a test gives another
    qint64 maxPackageSize = 512ll * 1024 * 1024;
    http::Progress progress;  // bytes received so far and expected
    std::function<void()> installed;  // runs once the files are in place, before the success message
};

// One installation attempt: proxy, lock test, download of the package and
// its signature, verification, update.zip, flat unpacking, deletion of
// update.zip. Shows the refusals and the success message; a failed download
// or unpacking is silent.
Outcome install(const UpdateInfo& info, http::Client& client, const InstallOptions& options);

}  // namespace trelon::updater
