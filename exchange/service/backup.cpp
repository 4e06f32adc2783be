#include "exchange/service/backup.h"

#include "platform/db.h"
#include "platform/error.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace trelon::service {
namespace {

using paths::names::BackupEntry;

// Largest database an archive may hand us; it is held in memory while unpacked.
constexpr qint64 DatabaseCap = 1ll << 30;

const QString InUseLine = QStringLiteral("Наличие активных подключений к БД.");

class Error : public TextError {
public:
    using TextError::TextError;
};

QString textOf(const std::exception& e) {
    if (const auto* t = dynamic_cast<const TextError*>(&e)) return t->text();
    return QString::fromUtf8(e.what());
}

// Reconnects once, on the way out of every exit of a command.
class Reconnect {
public:
    // Keeps a reference, so the hooks must outlive the guard; here they are the caller's argument
    // and do.
    explicit Reconnect(const DatabaseHooks& h) : h_(h) {}
    ~Reconnect() {
        try {
            now();
        } catch (const std::exception& e) {
            // An exception leaving a destructor would end the program, so the error is shown
            // instead.
            msg::standardError(textOf(e));
        }
    }
    void now() {
        if (done_) return;
        // Set before the hook runs: a reconnect that throws out of an explicit now() is not tried
        // again by the destructor.
        done_ = true;
        if (h_.reconnect) h_.reconnect();
    }

private:
    const DatabaseHooks& h_;
    bool done_ = false;
};

void closeDatabase(const DatabaseHooks& h) {
    // Pending edits are posted first, while the connection they need is still open.
    if (h.checkBrowse) h.checkBrowse();
    if (h.disconnect) h.disconnect();
}

void removeFile(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Не удалось удалить файл %1 (%2). Закройте программы, которые его используют, "
                                   "и повторите попытку.")
                        .arg(QDir::toNativeSeparators(path), systemReason()));
}

// A database file together with what SQLite may keep beside it.
void removeDatabaseFiles(const QString& path, bool withDatabase) {
    for (const QString& journal : db::journalFiles(path)) removeFile(journal);
    if (withDatabase) removeFile(path);
}

// Unpacks every entry named db1trl.mdb (any folder, any case) to `target`; the last one wins.
void unpackDatabase(const QString& archivePath, const QString& target) {
    const zip::Reader archive(archivePath);
    for (const zip::Entry& e : archive.entries()) {
        if (e.isFolder || e.bareName().compare(BackupEntry, Qt::CaseInsensitive) != 0) continue;
        zip::ReadOptions o;
        o.maxSize = DatabaseCap;
        const QByteArray bytes = archive.read(e.index, o);
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw Error(QStringLiteral("Не удалось записать файл %1 (%2). Разрешите запись в папку программы, "
                                       "освободите место на диске и повторите попытку.")
                            .arg(QDir::toNativeSeparators(target), systemReason()));
    }
}

// Opens the copy with the program's own connection layer; true when it holds our form.
enum class Test { Valid, Foreign, Failed };
Test testCopy(const QString& path) {
    const QString failed = QStringLiteral("Ошибка подключения к резервной БД. Резервная БД не восстановлена. - ");
    auto damaged = [&](const QString& found) {
        msg::errorWarning(failed + QStringLiteral("База данных в резервной копии повреждена или не является базой "
                                                  "данных программы (%1). Выберите другую резервную копию.")
                                       .arg(found));
        return Test::Failed;
    };
    try {
        db::OpenOptions o;
        o.path = path;
        o.holdLock = false;  // nobody else knows this file
        db::Connection c(o);
        // A damaged copy would replace the database with one that fails later.
        if (const QStringList damage = c.quickCheck(); !damage.isEmpty()) return damaged(damage.join(QStringLiteral("; ")));
        return c.scalar(QStringLiteral("SELECT count(*) FROM T_FORMS WHERE ID = ?1"), {CurFormID}).toLongLong() > 0
                   ? Test::Valid
                   : Test::Foreign;
    } catch (const db::Error& e) {
        if (e.damagedFile()) return damaged(e.engineText());
        msg::errorWarning(failed + e.text());
        return Test::Failed;
    } catch (const std::exception& e) {
        msg::errorWarning(failed + textOf(e));
        return Test::Failed;
    }
}

void replaceFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QStringLiteral("Не удалось заменить файл %1 (%2). Разрешите запись в папку программы и повторите "
                                   "попытку.")
                        .arg(QDir::toNativeSeparators(to), systemReason()));
}

}  // namespace

QString databasePath() { return paths::inProgramFolder(paths::names::Database); }

bool MakeBackup(const QString& BackupPath, const DatabaseHooks& hooks) {
    closeDatabase(hooks);
    Reconnect again(hooks);
    {
        const db::ExclusiveUse use(databasePath());
        if (!use.acquired()) {
            msg::notice(QStringLiteral("Невозможно создать резервную копию БД.\n\r") + InUseLine, msg::Icon::Error);
            return false;
        }
        try {
            zip::Writer archive(BackupPath + QLatin1Char('/') + paths::names::BackupZip);
            archive.addFile(BackupEntry, databasePath());
            archive.commit();
        } catch (const TextError& e) {
            throw Error(QStringLiteral("Невозможно создать резервную копию БД в папке %1.\r\n%2\r\n"
                                       "Выберите другую папку и повторите попытку.")
                            .arg(QDir::toNativeSeparators(BackupPath), e.text()));
        }
    }
    return true;
}

RestoreResult restoreBackup(const QString& archivePath, const DatabaseHooks& hooks) {
    if (!QFileInfo(archivePath).isFile()) {
        msg::notice(QStringLiteral("Файл db1trl.zip не выбран."));
        return RestoreResult::NotChosen;
    }
    closeDatabase(hooks);
    Reconnect again(hooks);
    {
        const db::ExclusiveUse use(databasePath());
        if (!use.acquired()) {
            msg::notice(QStringLiteral("Невозможно восстановить резервную копию БД.\n\r") + InUseLine, msg::Icon::Error);
            return RestoreResult::InUse;
        }
        try {
            const QString copyFolder = paths::inProgramFolder(paths::names::FolderCopy);
            QDir().mkdir(copyFolder);
            const QString copy = paths::resolveInFolder(copyFolder, BackupEntry);
            // A copy left by an earlier restore must never pass for this archive.
            removeDatabaseFiles(copy, true);
            unpackDatabase(archivePath, copy);

            const Test test = testCopy(copy);
            if (test != Test::Valid) {
                if (test == Test::Foreign) removeFile(copy);
                msg::errorWarning(
                    QStringLiteral("Невозможно восстановить резервную копию БД. Резервная БД не восстановлена."));
                return RestoreResult::Invalid;
            }
            // What was tested is what gets installed; the old file stays until the rename.
            const QString target = databasePath();
            removeDatabaseFiles(target, false);
            replaceFile(copy, target);
        } catch (const zip::Error& e) {
            // Only the chosen archive is read here.
            throw Error(QStringLiteral("Невозможно восстановить резервную копию БД.\r\n%1\r\n"
                                       "Выберите другой файл резервной копии.")
                            .arg(e.text()));
        } catch (const TextError& e) {
            throw Error(QStringLiteral("Невозможно восстановить резервную копию БД.\r\n") + e.text());
        }
    }
    again.now();
    msg::notice(QStringLiteral("Резервная копия БД восстановлена"));
    return RestoreResult::Restored;
}

}  // namespace trelon::service
