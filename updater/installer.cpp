/*
 * Reads the facts about a new version from the update-info archive, then downloads, checks and
 * unpacks the package over the program folder. The result of readUpdateInfo feeds install, whose
 * steps depend on their order: lock test, exclusive hold, download into memory, signature check,
 * write to disk, unpacking. The package reaches the disk only after verifyPackage has accepted it.
 * No state survives between calls; readUpdateInfo and verifyPackage throw on failure, while
 * install turns failures of the download, the check and the unpacking into an Outcome.
 */
#include "updater/installer.h"

#include "platform/db.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/proxy.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace trelon::updater {

namespace {

const QString kInUse = QStringLiteral("Невозможно обновить программу.\n\rНаличие активных подключений к БД.");
const QString kNoPackage =
    QStringLiteral("Не найден файл с новой версией программы.\r\nОбратитесь к разработчикам программного обеспечения.");
const QString kInstalled = QStringLiteral("Новая версия программы установлена.");

// Cuts at the last separator of either kind. With no separator both searches give -1, so mid(0)
// returns the whole name; "C:\data\db1trl.mdb" gives "db1trl.mdb".
QString bareName(const QString& name) {
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

// The three deleters let unique_ptr release OpenSSL objects on each exit of verifyPackage,
// including the throws.
struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The user's figures are never replaced by a package: neither the database
// nor a journal beside it, which the next start would roll into the user's
// file. Compared regardless of case.
std::vector<QString> untouchableNames(const QString& dbName) {
    std::vector<QString> names;
    for (const QString& database : {bareName(dbName), paths::names::Database}) {
        // An empty database name protects nothing and must not be turned into journal names; the
        // standard database name is still covered by the second pass.
        if (database.isEmpty()) continue;
        names.push_back(database);
        for (const QString& journal : db::journalFiles(database)) names.push_back(journal);
    }
    // The lock file is in use during the installation, and update.zip is the archive being read,
    // so an entry of either name must not overwrite it.
    for (const QString& other : {lockFileName(dbName), paths::names::DatabaseLock, paths::names::UpdatePackage})
        names.push_back(other);
    return names;
}

}  // namespace

std::optional<UpdateInfo> readUpdateInfo(const QString& folder) {
    const QString path = paths::resolveInFolder(folder, paths::names::UpdateInfoZip);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    UpdateInfo info;
    try {
        const zip::Reader archive(path);
        if (archive.count() == 0) throw zip::Error(QStringLiteral("Архив %1 пуст").arg(QFileInfo(path).fileName()));
        zip::ReadOptions o;
        o.password = settings::archivePassword();
        // Caps the unpacked description at 1 MiB, since it is read whole into memory.
        o.maxSize = 1024 * 1024;
        const QByteArray bytes = archive.read(0, o);
        const xml::Element root = xml::parse(bytes, archive.entries().front().bareName());
        // A missing element yields an empty string, so an incomplete description is not an error
        // here.
        auto text = [&root](const char* name) {
            const xml::Element* e = root.child(QString::fromLatin1(name));
            return e ? e->text : QString();
        };
        info.idForm = text("id_form");
        info.formName = text("FormName");
        info.versionProgram = text("VersionProgram");
        info.url = text("url").trimmed();
        info.dbName = text("DBName");
    } catch (const TextError& e) {
        throw TextError(QStringLiteral("Не удалось прочитать файл с информацией для обновления %1.\r\n%2\r\n"
                                       "Повторите проверку наличия новой версии в программе 1-Трелон.")
                            .arg(QFileInfo(path).fileName(), e.text()));
    }
    // Reached only when parsing succeeded, because the handler above rethrows.
    QFile::remove(path);
    return info;
}

QString lockFileName(const QString& dbName) {
    const QString bare = bareName(dbName);
    const qsizetype dot = bare.indexOf(QLatin1Char('.'));
    return (dot >= 0 ? bare.left(dot) : QString()) + QStringLiteral(".ldb");
}

namespace {
// The shared lock routines derive the lock name from a database path; give
// them one whose stem is ours.
QString lockedPath(const QString& folder, const QString& dbName) {
    // chopped(4) drops the ".ldb" that lockFileName added: "db1trl.mdb" becomes "db1trl.ldb", then
    // "db1trl.mdb" inside the folder. "a.b.mdb" becomes "a.mdb".
    return folder + QLatin1Char('/') + lockFileName(dbName).chopped(4) + QStringLiteral(".mdb");
}
}  // namespace

bool databaseInUse(const QString& folder, const QString& dbName) {
    return db::isDatabaseInUse(lockedPath(folder, dbName));
}

QString signatureUrl(const QString& packageUrl) { return packageUrl + QStringLiteral(".sig"); }

void verifyPackage(const QByteArray& package, const QByteArray& signature, const QString& publicKeyPem) {
    if (publicKeyPem.trimmed().isEmpty()) throw TextError(QStringLiteral("в программе не задан ключ проверки."));
    if (signature.isEmpty()) throw TextError(QStringLiteral("нет подписи пакета."));
    const QByteArray pem = publicKeyPem.toLatin1();
    // The memory BIO reads straight from pem without copying it, so pem must outlive bio.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) throw TextError(QStringLiteral("ключ проверки в программе повреждён."));
    const int type = EVP_PKEY_get_base_id(key.get());
    // OpenSSL requires a null digest for Ed25519 and Ed448, which hash internally; other key types
    // get SHA-256.
    const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) {
        throw TextError(QStringLiteral("не удалось проверить подпись."));
    }
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    size_t(signature.size()), reinterpret_cast<const unsigned char*>(package.constData()),
                                    size_t(package.size()));
    // EVP_DigestVerify may return 0 or a negative number on failure, so anything except 1 is a
    // refusal.
    if (ok != 1) throw TextError(QStringLiteral("подпись не соответствует пакету."));
}

Outcome install(const UpdateInfo& info, http::Client& client, const InstallOptions& options) {
    bool proxyEnabled = false;
    QString proxyServer;
    int proxyPort = 0;
    // The proxy is looked up for the package address and set before the first request; the
    // signature request reuses the same client.
    proxy::GetProxyData(proxyEnabled, proxyServer, proxyPort, info.url);
    if (proxyEnabled) client.setProxy(proxyServer, proxyPort);

    if (databaseInUse(options.folder, info.dbName)) {
        msg::notice(kInUse, msg::Icon::Error);
        return Outcome::InUse;
    }
    // Held until the files are in place, so that trelon cannot open the
    // database halfway through.
    const db::ExclusiveUse hold(lockedPath(options.folder, info.dbName));
    // A package that cannot be verified counts as a failed download: silent.
    if (options.publicKeyPem.trimmed().isEmpty()) return Outcome::Unverified;

    const QString packagePath = paths::resolveInFolder(options.folder, paths::names::UpdatePackage);
    try {
        QByteArray package;
        {
            http::Options o;
            o.maxBytes = options.maxPackageSize;
            package = client.get(info.url, o, options.progress);
        }
        // A last report with received equal to expected brings the progress to its end even if the
        // download gave no total.
        if (options.progress) options.progress(package.size(), package.size());
        QByteArray signature;
        try {
            http::Options o;
            // A detached signature is tiny, so 16 KiB bounds what a wrong answer can cost.
            o.maxBytes = 16 * 1024;
            signature = client.get(signatureUrl(info.url), o);
        } catch (const http::Error&) {
            signature.clear();  // reported as a missing signature below
        }
        try {
            verifyPackage(package, signature, options.publicKeyPem);
        } catch (const TextError&) {
            // The reason carried by the exception is dropped; the caller learns only the outcome.
            return Outcome::Unverified;
        }

        {
            QSaveFile out(packagePath);
            // QSaveFile writes to a temporary file and renames it on commit, so a short write
            // leaves no half-written package under the final name.
            if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() || !out.commit()) {
                return Outcome::Failed;
            }
        }
        package = QByteArray();  // released once written
        if (!QFileInfo(packagePath).isFile()) {
            msg::error(kNoPackage);
            return Outcome::NoPackage;
        }

        zip::FlatOptions flat;
        flat.skipNames = untouchableNames(info.dbName);
        zip::extractFlat(packagePath, options.folder, flat);
        QFile::remove(packagePath);
    } catch (const std::exception&) {
        return Outcome::Failed;  // silent, as a failed download
    }
    // Runs while the database is still held, since hold is released when install returns.
    if (options.installed) options.installed();
    msg::notice(kInstalled);
    return Outcome::Installed;
}

}  // namespace trelon::updater
