// Wraps an SQLCipher database file in connections, queries, transactions and editable record sets.
// A Connection opens the file with a key, proves the key by a first read and can then hold a
// shared lock on a side file for as long as it lives. Query owns one prepared statement and turns
// engine failures into Error; Transaction nests through savepoints numbered by a depth counter on
// the connection; RecordSet keeps rows in memory and writes edits back by rowid. Those three refer
// to the Connection without owning it, so it must outlive their use. The macro must precede
// sqlite3.h, whose SQLCipher variant declares sqlite3_key only when it is set.
#define SQLITE_HAS_CODEC 1
#include "platform/db.h"

#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/utf8.h"

#include <sqlite3.h>

// The one-block SHA-1 steps of the key derivation.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace trelon::db {

// Compares with primary result codes, which is what errorCode() stores. SQLITE_NOTADB is also what
// SQLCipher reports for a wrong key, so a true result does not prove that the bytes are damaged.
bool Error::damagedFile() const { return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB; }

// ---------------------------------------------------------------------------
// Lock file

QString lockFilePath(const QString& databasePath) {
    const QFileInfo fi(databasePath);
    QString base = fi.fileName();
    // Cuts at the first dot, not the last, and lowers the case: "/data/DB1.old.mdb" gives
    // "/data/db1.ldb". Databases in one folder that share the part before the first dot therefore
    // share one lock file.
    const qsizetype dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0) base.truncate(dot);
    return fi.absolutePath() + QLatin1Char('/') + base.toLower() + QStringLiteral(".ldb");
}

QStringList journalFiles(const QString& database) {
    // SQLite appends these suffixes to the whole file name, extension included: the rollback
    // journal, the write-ahead log and its shared-memory index.
    return {database + QStringLiteral("-journal"), database + QStringLiteral("-wal"), database + QStringLiteral("-shm")};
}

namespace {
// Tells whether the path still leads to the file behind the descriptor. A file can be unlinked and
// created anew under the same name while the old one stays open; device and inode then differ. A
// missing path counts as a different file.
bool sameFile(int fd, const QString& path) {
    struct stat a {}, b {};
    if (fstat(fd, &a) != 0) return false;
    if (::stat(QFile::encodeName(path).constData(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

// One shared hold per lock file and process, counted by shared_ptr.
class LockHold {
public:
    LockHold(const QString& lockPath, int timeoutMs) : path_(lockPath) {
        // The deadline is tested after a failed attempt, so a timeout of 0 still tries once. The
        // clock is a steady one, so a change of the system time neither shortens nor prolongs the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        const QByteArray native = QFile::encodeName(lockPath);
        for (;;) {
            // O_CLOEXEC matters because flock() belongs to the open file, not to the process: a
            // child program that inherited the descriptor would keep the lock after this process
            // had closed it.
            fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                throw Error(QStringLiteral("Не удалось создать файл блокировки %1 (%2). "
                                           "Разрешите запись в папку программы и повторите попытку.")
                                .arg(QDir::toNativeSeparators(lockPath), systemReason(errno)));
            }
            // A non-blocking request in a loop, since a blocking flock() could not be bounded by
            // the deadline. Shared holds get along with each other; only an exclusive holder makes
            // this fail.
            if (flock(fd_, LOCK_SH | LOCK_NB) == 0) {
                if (sameFile(fd_, lockPath)) return;
                // Removed by its last holder between our open and lock: take the new one.
                ::close(fd_);
                fd_ = -1;
                continue;
            }
            ::close(fd_);
            fd_ = -1;
            // The destructor does not run for a constructor that throws, so the descriptor has to
            // be closed before this point.
            if (std::chrono::steady_clock::now() >= deadline) {
                throw Error(QStringLiteral("База данных используется другой программой (%1). "
                                           "Закройте другую программу или копию этой программы, которая работает "
                                           "с базой данных, и повторите попытку.")
                                .arg(QDir::toNativeSeparators(lockPath)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~LockHold() {
        if (fd_ < 0) return;
        // Turning the shared lock into an exclusive one succeeds only when nobody else holds it,
        // so just the last holder removes the file. sameFile() keeps it from deleting a newer file
        // of that name. The unlink comes before the close, while the lock still stands: whoever
        // had opened the old file finds the mismatch after locking and opens the new one.
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && sameFile(fd_, path_)) {
            ::unlink(QFile::encodeName(path_).constData());
        }
        ::close(fd_);
    }

    static std::shared_ptr<LockHold> acquire(const QString& lockPath, int timeoutMs) {
        static QMutex mutex;
        // Weak pointers let the table find a live hold without prolonging it: when the last
        // connection lets go, the hold ends and the next request builds a new one. The mutex stays
        // locked during the wait for the file, so other threads asking for a hold wait as well. If
        // the constructor throws, the table is unchanged.
        static QHash<QString, std::weak_ptr<LockHold>> holds;
        QMutexLocker guard(&mutex);
        if (auto existing = holds.value(lockPath).lock()) return existing;
        auto hold = std::make_shared<LockHold>(lockPath, timeoutMs);
        holds.insert(lockPath, hold);
        return hold;
    }

private:
    QString path_;
    int fd_ = -1;
};

bool isDatabaseInUse(const QString& databasePath) {
    const QByteArray native = QFile::encodeName(lockFilePath(databasePath));
    // Opened without O_CREAT, so that asking leaves no lock file behind.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // no lock file at all
    // A shared hold of this very process counts too, because flock() treats separately opened
    // descriptors as rivals. The answer holds for this moment only; to keep others out, take an
    // ExclusiveUse.
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops our lock
    return busy;
}

// Does not throw: when the lock cannot be had, fd_ stays at -1. A busy lock ends the attempts at
// once; the three rounds are for a lock file that was removed between opening and locking.
ExclusiveUse::ExclusiveUse(const QString& databasePath) : path_(lockFilePath(databasePath)) {
    const QByteArray native = QFile::encodeName(path_);
    for (int attempt = 0; attempt < 3; ++attempt) {
        fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (sameFile(fd_, path_)) return;
        ::close(fd_);
        fd_ = -1;
    }
}

ExclusiveUse::~ExclusiveUse() {
    // Without the lock the file belongs to others and is left alone. With it, the name is removed
    // before the descriptor is closed, so nobody can lock the old file and take it for the current
    // one.
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

// ---------------------------------------------------------------------------
// Connection

namespace {

void roundEvenFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    // A NULL digit count reads as 0, because the engine converts NULL to zero here. Only a NULL
    // first argument makes the result NULL.
    const int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (n < 0 || n > 15) {
        sqlite3_result_error(ctx, "ROUND_EVEN: digits out of range", -1);
        return;
    }
    sqlite3_result_double(ctx, num::roundEven(x, n));
}

// The engine's failure in the user's words, what to do where there is
// something to do, and the engine's own text in brackets.
QString errorText(sqlite3* db) {
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db);
    QString what, advice;
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff gives 19, SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        what = QStringLiteral("Файл базы данных повреждён");
        advice = QStringLiteral("Восстановите резервную копию БД.");
        break;
    case SQLITE_NOTADB: what = QStringLiteral("Файл не является базой данных программы или повреждён"); break;
    case SQLITE_READONLY:
        what = QStringLiteral("Нет права на запись в базу данных");
        advice = QStringLiteral("Разрешите запись в файл базы данных и в его папку.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("База данных занята другой программой");
        advice = QStringLiteral("Закройте её и повторите попытку.");
        break;
    case SQLITE_FULL:
        what = QStringLiteral("Недостаточно места на диске");
        advice = QStringLiteral("Освободите место и повторите попытку.");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("Ошибка чтения или записи файла базы данных");
        advice = QStringLiteral("Проверьте диск и повторите попытку.");
        break;
    case SQLITE_CANTOPEN: what = QStringLiteral("Не удаётся открыть файл базы данных"); break;
    case SQLITE_NOMEM:
        what = QStringLiteral("Недостаточно памяти");
        advice = QStringLiteral("Закройте другие программы и повторите попытку.");
        break;
    case SQLITE_CONSTRAINT:
        // Looks at the full extended code, since the primary one does not say which kind of
        // constraint was broken.
        switch (code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY: what = QStringLiteral("Такая запись уже есть"); break;
        case SQLITE_CONSTRAINT_NOTNULL: what = QStringLiteral("Не заполнено обязательное поле"); break;
        case SQLITE_CONSTRAINT_TRIGGER: what = QStringLiteral("Изменение отклонено базой данных"); break;
        default: what = QStringLiteral("Значение не допускается ограничением поля"); break;
        }
        break;
    default: what = QStringLiteral("Ошибка базы данных"); break;
    }
    return advice.isEmpty() ? QStringLiteral("%1 (%2)").arg(what, engine)
                            : QStringLiteral("%1 (%2). %3").arg(what, engine, advice);
}

int errorCode(sqlite3* db) { return sqlite3_errcode(db) & 0xff; }

// A failure to open, with the file it concerns.
QString withFile(const QString& text, const QString& path) {
    // errorText() ends in a full stop when it gives advice and in a bracket when it does not; the
    // separator evens this out.
    return text + (text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) +
           QStringLiteral("Файл: %1.").arg(QDir::toNativeSeparators(path));
}

// Reads the message and code from the connection, so it must be called before the handle is closed
// and before another engine call replaces them.
[[noreturn]] void failEngine(sqlite3* db, const QString& prefix = {}) {
    throw Error(prefix + errorText(db), errorCode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// Accepts blanks and stray semicolons after the first statement: "SELECT 1; ;" passes, while a
// second statement, or a comment after the semicolon, does not.
bool onlyBlanks(const char* tail) {
    for (; tail && *tail; ++tail) {
        if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
    }
    return true;
}

}  // namespace

namespace {

// The engine writes the file and, beside it, its journal.
void checkWritable(const QString& path) {
    const QFileInfo file(path);
    // SQLite may open a write-protected file read-only even when asked for write access, and the
    // trouble would then show only at the first write. Testing beforehand brings it forward to the
    // opening.
    if (::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) != 0) {
        throw Error(QStringLiteral("Файл базы данных %1 недоступен для записи (%2). "
                                   "Разрешите запись в этот файл и запустите программу снова.")
                        .arg(QDir::toNativeSeparators(file.absoluteFilePath()), systemReason(errno)));
    }
    if (::access(QFile::encodeName(file.absolutePath()).constData(), W_OK) != 0) {
        throw Error(QStringLiteral("Папка %1, где находится файл базы данных %2, недоступна для записи (%3). "
                                   "Разрешите запись в эту папку и запустите программу снова.")
                        .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName(), systemReason(errno)));
    }
}

// Iterations SQLCipher's key derivation runs by default; 0 when it cannot say.
int defaultKdfIterations() {
    static const int iterations = [] {
        sqlite3* db = nullptr;
        int n = 0;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA cipher_default_kdf_iter", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            // Reached on the failure paths too; both finalize and close accept a null pointer.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }();
    return iterations;
}

}  // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    unsigned char k[SHA_CBLOCK] = {};
    // HMAC works with a key of exactly one 64-byte block: a longer password is replaced by its
    // 20-byte hash, a shorter one keeps the zeros that k was filled with.
    if (password.size() > SHA_CBLOCK) {
        SHA1(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()), k);
    } else {
        std::memcpy(k, password.constData(), size_t(password.size()));
    }
    unsigned char pad[SHA_CBLOCK];
    SHA_CTX inner, outer;
    // Each HMAC starts by hashing a padded key block, once for the inner and once for the outer
    // hash. Those two states are computed here once and copied for every round, which spares two
    // of the four block operations per round.
    for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = k[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, sizeof pad);
    for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = k[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, sizeof pad);
    using Digest = std::array<unsigned char, SHA_DIGEST_LENGTH>;
    // Block n of the output (from 1).
    const auto outputBlock = [&](quint32 n) {
        // The block number goes in as four bytes, highest first: block 1 is 00 00 00 01.
        const unsigned char index[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                        static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        Digest u, t;
        SHA_CTX c = inner;
        SHA1_Update(&c, salt.constData(), size_t(salt.size()));
        SHA1_Update(&c, index, sizeof index);
        SHA1_Final(u.data(), &c);
        c = outer;
        SHA1_Update(&c, u.data(), u.size());
        SHA1_Final(u.data(), &c);
        t = u;
        // After the key block each hash takes one 20-byte message: one padded block.
        unsigned char block[SHA_CBLOCK] = {};
        block[SHA_DIGEST_LENGTH] = 0x80;
        // The length field counts the key block hashed earlier as well: (64 + 20) * 8 = 672 bits,
        // or 0x02A0, stored as the bytes 02 and A0. The length bytes above these two stay zero.
        const unsigned bits = (SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8;
        block[SHA_CBLOCK - 2] = static_cast<unsigned char>(bits >> 8);
        block[SHA_CBLOCK - 1] = static_cast<unsigned char>(bits);
        // Replaces u with its hash, going on from the given state. Only the first 20 bytes of
        // block are overwritten, so the padding set above serves every round. SHA1_Transform
        // neither pads nor finishes, so the five state words are the digest and are written out
        // highest byte first.
        const auto hash = [&](const SHA_CTX& start) {
            std::memcpy(block, u.data(), u.size());
            SHA_CTX h = start;
            SHA1_Transform(&h, block);
            const SHA_LONG words[5] = {h.h0, h.h1, h.h2, h.h3, h.h4};
            for (int i = 0; i < 5; ++i) {
                for (int b = 0; b < 4; ++b) u[size_t(4 * i + b)] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
            }
        };
        // Starts at 1 because the first round, the one with the salt, is already in u and t. The
        // two calls form one HMAC, and their order matters.
        for (int i = 1; i < iterations; ++i) {
            hash(inner);
            hash(outer);
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        return t;
    };
    // The blocks do not depend on each other: all but the first on threads of their own.
    const int blocks = (length + SHA_DIGEST_LENGTH - 1) / SHA_DIGEST_LENGTH;
    // Sized before the threads start, so each one writes to an element of its own and the storage
    // does not move under them.
    std::vector<Digest> out(size_t(std::max(blocks, 0)));
    std::vector<std::thread> threads;
    for (int n = 2; n <= blocks; ++n) threads.emplace_back([&, n] { out[size_t(n - 1)] = outputBlock(quint32(n)); });
    if (blocks > 0) out[0] = outputBlock(1);
    // All blocks must be finished before they are read, and a std::thread destroyed without being
    // joined would end the program.
    for (auto& th : threads) th.join();
    QByteArray key;
    for (const Digest& d : out) key.append(reinterpret_cast<const char*>(d.data()), int(d.size()));
    // Two blocks make 40 bytes; for a 32-byte key the last 8 are dropped.
    key.truncate(length);
    return key;
}

QByteArray derivedKey(const QString& path, const QByteArray& password) {
    const int iterations = defaultKdfIterations();
    QFile f(path);
    // An empty result is not an error here: the constructor then hands the password itself to the
    // engine.
    if (iterations <= 0 || !f.open(QIODevice::ReadOnly)) return {};
    // SQLCipher keeps its salt in the first 16 bytes of the file, so a shorter file has no key to
    // derive.
    const QByteArray salt = f.read(16);
    if (salt.size() != 16) return {};
    // A blob literal of 64 hex digits is SQLCipher's form for a ready 32-byte key and makes it
    // skip its own derivation.
    return "x'" + pbkdf2HmacSha1(password, salt, iterations, 32).toHex().toUpper() + "'";
}

Connection::Connection(const OpenOptions& options) : path_(options.path) {
    if (!options.create && !QFileInfo(path_).isFile()) {
        throw Error(QStringLiteral("Файл базы данных не найден: %1. "
                                   "Восстановите его из резервной копии или установите программу заново.")
                        .arg(QDir::toNativeSeparators(path_)));
    }
    // Skipped when creating, since the file need not exist yet.
    if (options.requireWritable && !options.create) checkWritable(path_);
    const QByteArray password = (options.key.isEmpty() ? settings::databasePassword() : options.key).toUtf8();
    // SQLCipher derives the page key from the password through OpenSSL's EVP
    // layer, four times slower than the hashing itself and the costliest step
    // of every start. The same key derived here opens the same file; should
    // it not, the password is given as before and says what is wrong.
    const QByteArray derived = options.create ? QByteArray() : derivedKey(path_, password);
    // The first attempt reports a failed test read by returning false, so that the password gets
    // its turn; the second one throws. A new database has no salt to read yet and goes straight to
    // the password.
    if (derived.isEmpty() || !openKeyed(options, derived, false)) openKeyed(options, password, true);
    // From here on db_ is open, and ~Connection() does not run if this constructor throws, so the
    // handler has to close it. A negative cache_size counts KiB: 65536 of them are 64 MiB.
    try {
        // Every page read is decrypted; a larger cache keeps the form's pages
        // decrypted across the many reads of one command.
        execScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA cache_size=-65536;"));
        if (options.holdLock) lock_ = LockHold::acquire(lockFilePath(path_), options.busyTimeoutMs);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

// Returns with db_ open and readable, or leaves it closed and null. throwOnFailure concerns the
// test read only: a failure to open the file or to set the key throws in both modes.
bool Connection::openKeyed(const OpenOptions& options, const QByteArray& key, bool throwOnFailure) {
    const int flags = SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    const QByteArray native = QFile::encodeName(path_);
    if (sqlite3_open_v2(native.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed; a null handle means there was no memory for one. The text is copied before the
        // close that would destroy it.
        const QString text = db_ ? errorText(db_) : QStringLiteral("Недостаточно памяти");
        const int code = db_ ? errorCode(db_) : SQLITE_NOMEM;
        const QString engine = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(withFile(text, path_), code, engine);
    }
    // Must come before anything reads the file. Setting a key does not test it; the read further
    // down does.
    if (sqlite3_key(db_, key.constData(), int(key.size())) != SQLITE_OK) {
        const QString text = errorText(db_);
        const int code = errorCode(db_);
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(text, code, engine);
    }
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    // SQL functions belong to one connection, so each connection registers this one again.
    sqlite3_create_function_v2(db_, "ROUND_EVEN", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               roundEvenFunction, nullptr, nullptr, nullptr);
    try {
        // A wrong key or a file that is no database fails on the first read.
        try {
            scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const Error& e) {
            throw Error(withFile(e.text(), path_), e.engineCode(), e.engineText());
        }
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        if (throwOnFailure) throw;
        return false;
    }
    return true;
}

OpenOptions Connection::programDatabase() {
    OpenOptions o;
    o.path = paths::inProgramFolder(paths::names::Database);
    o.requireWritable = true;
    return o;
}

std::unique_ptr<Connection> Connection::openProgramDatabase() { return std::make_unique<Connection>(programDatabase()); }

Connection::~Connection() {
    // Unlike sqlite3_close, the v2 form accepts statements that are not finalized yet and
    // completes the closing after the last of them. The lock is released afterwards, because
    // dropping the last hold removes the lock file.
    if (db_) sqlite3_close_v2(db_);
    lock_.reset();
}

void Connection::fail(const QString& what) { failEngine(db_, what); }

Query Connection::prepare(const QString& sql) {
    // tail will point into this buffer, so it has to live until the onlyBlanks() test.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) failEngine(db_);
    // SQLite reports success with no statement for a text that is empty or holds only comments.
    if (!stmt) throw Error(QStringLiteral("Пустой текст запроса"));
    if (!onlyBlanks(tail)) {
        sqlite3_finalize(stmt);
        throw Error(QStringLiteral("Текст запроса содержит более одной инструкции"));
    }
    return Query(this, stmt, QString());
}

void Connection::execScript(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The copy of the message is not needed, as failEngine() reads it from the connection.
        // Statements before the failed one keep their effect unless a transaction encloses them.
        sqlite3_free(err);
        failEngine(db_);
    }
}

int Connection::exec(const QString& sql, const QVariantList& values) {
    Query q = prepare(sql);
    q.bindAll(values);
    return q.exec();
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values) {
    Query q = prepare(sql);
    q.bindAll(values);
    // Stays invalid both when there is no row and when the value is NULL; a caller that must tell
    // the two apart needs a Query.
    QVariant v;
    if (q.next()) v = q.value(0);
    q.reset();
    return v;
}

QStringList Connection::quickCheck(int maxProblems) {
    QStringList problems;
    try {
        Query q = prepare(QStringLiteral("PRAGMA quick_check(%1)").arg(std::max(1, maxProblems)));
        while (q.next() && problems.size() < maxProblems) {
            // One result may hold several lines under a heading naming the schema.
            for (const QString& line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***")) &&
                    problems.size() < maxProblems)
                    problems << line.trimmed();
            }
        }
    } catch (const Error& e) {
        // A file too damaged for the check to run counts as a finding instead of an exception, so
        // an empty list means that the check ran and found nothing.
        problems << e.text();
    }
    return problems;
}

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
// Autocommit is off while a transaction is open, so one begun by plain SQL is seen as well.
bool Connection::inTransaction() const { return !sqlite3_get_autocommit(db_); }

QString Connection::tableName(const QString& anyCase) {
    // Returns the declared spelling. The second comparison respects case and yields 1 or 0, so an
    // exact match sorts first.
    Query q = prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE "
        "ORDER BY name = ?1 DESC LIMIT 1"));
    q.bind(1, anyCase);
    return q.next() ? q.value(0).toString() : QString();
}

QStringList Connection::columnNames(const QString& table) {
    const QString declared = tableName(table);
    if (declared.isEmpty()) throw Error(QStringLiteral("Таблица %1 не найдена").arg(table));
    QString quoted = declared;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    Query q = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    QStringList out;
    while (q.next()) out << q.value(1).toString();
    return out;
}

QString Connection::columnName(const QString& table, const QString& anyCase) {
    for (const QString& c : columnNames(table)) {
        if (c.compare(anyCase, Qt::CaseInsensitive) == 0) return c;
    }
    return QString();
}

Connection::SavedDef Connection::findSaved(const QString& name) {
    SavedDef def;
    // A database without this table simply has no saved queries: the empty name in the result is
    // the sign for "not found" that both callers test.
    if (tableName(QStringLiteral("T_SAVED_QUERY")).isEmpty()) return def;
    Query q = prepare(QStringLiteral(
        "SELECT NAME, KIND, PARAM_COUNT, SQL_TEXT FROM T_SAVED_QUERY WHERE NAME = ?1 COLLATE NOCASE LIMIT 1"));
    q.bind(1, name);
    if (q.next()) {
        def.name = q.value(0).toString();
        def.kind = q.value(1).toInt();
        def.paramCount = q.value(2).toInt();
        def.sql = q.value(3).toString();
    }
    q.reset();
    return def;
}

bool Connection::hasSavedQuery(const QString& name) { return !findSaved(name).name.isEmpty(); }

Query Connection::savedQuery(const QString& name, const QVariantList& values) {
    const SavedDef def = findSaved(name);
    if (def.name.isEmpty()) throw Error(QStringLiteral("Запрос %1 не найден в базе данных").arg(name));
    // The number of values is checked against the stored description here, and the description
    // against the SQL text after preparing. Without both, a missing value would silently be bound
    // as NULL.
    if (values.size() != def.paramCount) {
        throw Error(QStringLiteral("Запрос %1: ожидается параметров %2, передано %3")
                        .arg(def.name).arg(def.paramCount).arg(values.size()));
    }
    // The lambda lets the try block enclose the initialisation of q, so that a syntax error in the
    // stored text names the query.
    Query q = [&] {
        try {
            return prepare(def.sql);
        } catch (const Error& e) {
            throw Error(QStringLiteral("Запрос %1: %2").arg(def.name, e.text()));
        }
    }();
    if (q.parameterCount() != def.paramCount) {
        throw Error(QStringLiteral("Запрос %1: число параметров в тексте (%2) не совпадает с описанием (%3)")
                        .arg(def.name).arg(q.parameterCount()).arg(def.paramCount));
    }
    // Set before the query runs, so that failures in next() carry the name.
    q.label_ = def.name;
    q.bindAll(values);
    return q;
}

Query Connection::selectFrom(const QString& name, const QVariantList& values) {
    // A saved query takes precedence over a table or view of the same name, and only a saved query
    // accepts values.
    if (hasSavedQuery(name)) return savedQuery(name, values);
    const QString declared = tableName(name);
    if (declared.isEmpty()) throw Error(QStringLiteral("Запрос или таблица %1 не найдены").arg(name));
    if (!values.isEmpty()) throw Error(QStringLiteral("Таблица %1 не принимает параметров").arg(declared));
    QString quoted = declared;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    Query q = prepare(QStringLiteral("SELECT * FROM \"%1\"").arg(quoted));
    q.label_ = declared;
    return q;
}

int Connection::execSavedQuery(const QString& name, const QVariantList& values) {
    Query q = savedQuery(name, values);
    return q.exec();
}

// ---------------------------------------------------------------------------
// Query

Query::Query(Connection* c, sqlite3_stmt* s, QString label) : conn_(c), stmt_(s), label_(std::move(label)) {}
Query::Query(Query&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_), label_(std::move(o.label_)), done_(o.done_) {
    // Ownership of the statement moves: with a null pointer left behind, only one of the two
    // objects finalizes it.
    o.stmt_ = nullptr;
}
Query& Query::operator=(Query&& o) noexcept {
    // Assigning to itself would finalize the very statement that is to be kept.
    if (this != &o) {
        if (stmt_) sqlite3_finalize(stmt_);
        conn_ = o.conn_;
        stmt_ = o.stmt_;
        label_ = std::move(o.label_);
        done_ = o.done_;
        o.stmt_ = nullptr;
    }
    return *this;
}
Query::~Query() {
    if (stmt_) sqlite3_finalize(stmt_);
}

int Query::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

int Query::parameterIndex(const QString& name) const {
    // The colon may be left out, but the case must match exactly, unlike in bind() by name. The
    // result is 0 when there is no such parameter.
    const QString wanted = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    return sqlite3_bind_parameter_index(stmt_, wanted.toUtf8().constData());
}

void Query::bindValue(int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt_, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // SQLite integers are signed 64-bit; a larger value would turn negative when
            // converted, so it is refused.
            if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                throw Error(QStringLiteral("Значение параметра вне допустимого диапазона"));
            }
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes the engine copy the bytes at once. The buffers here and below
            // are gone before the statement runs.
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(stmt_, index,
                                   v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            // A plain date is stored with midnight, so dates and times in one column sort and
            // compare correctly as text.
            rc = sqlite3_bind_text(stmt_, index,
                                   v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK) failEngine(conn_->handle());
}

Query& Query::bind(const QString& name, const QVariant& value) {
    const QString wanted = name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ||
                                   name.startsWith(QLatin1Char('$'))
                               ? name.mid(1)
                               : name;
    bool found = false;
    // Walks through all parameters because the engine's own lookup respects case. Names that
    // differ only in case, such as :Id and :ID, are separate parameters to the engine, and both
    // get the value.
    for (int i = 1; i <= parameterCount(); ++i) {
        const char* n = sqlite3_bind_parameter_name(stmt_, i);
        // Positional parameters are skipped: a plain "?" has no name, and "?3" has a name that
        // starts with the question mark.
        if (!n || !*n || n[0] == '?') continue;
        if (QString::fromUtf8(n + 1).compare(wanted, Qt::CaseInsensitive) == 0) {
            bindValue(i, value);
            found = true;
        }
    }
    if (!found) throw Error(QStringLiteral("Параметр %1 не найден в тексте запроса").arg(name));
    return *this;
}

Query& Query::bind(int position, const QVariant& value) {
    if (position < 1 || position > parameterCount()) {
        throw Error(QStringLiteral("Номер параметра %1 вне диапазона").arg(position));
    }
    bindValue(position, value);
    return *this;
}

Query& Query::bindAll(const QVariantList& values) {
    if (values.size() > parameterCount()) {
        throw Error(QStringLiteral("Передано параметров %1, ожидается %2").arg(values.size()).arg(parameterCount()));
    }
    // Fewer values than parameters are accepted; the rest keep their earlier binding, or NULL if
    // they had none.
    for (int i = 0; i < values.size(); ++i) bindValue(i + 1, values[i]);
    return *this;
}

bool Query::next() {
    // After the end, or after a failure, a further call runs the statement again from its first
    // row, so a reading loop must stop at the first false.
    if (done_) {
        sqlite3_reset(stmt_);
        done_ = false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt_);  // releases the read lock, keeps the bindings
        done_ = true;
        return false;
    }
    // The reset leaves the failed step's error on the connection, so failEngine() still finds it,
    // and the statement no longer holds its locks.
    sqlite3_reset(stmt_);
    done_ = true;
    failEngine(conn_->handle(), label_.isEmpty() ? QString() : QStringLiteral("Запрос %1: ").arg(label_));
}

int Query::exec() {
    // Steps to the end, as a statement that returns rows is complete only then. The count is that
    // of the connection's latest INSERT, UPDATE or DELETE, so after another kind of statement it
    // says nothing about this one.
    while (next()) {
    }
    return sqlite3_changes(conn_->handle());
}

void Query::reset() {
    // Bindings survive a reset, so the query can run again with the same values or with only some
    // replaced.
    sqlite3_reset(stmt_);
    done_ = false;
}

int Query::columnCount() const { return sqlite3_column_count(stmt_); }

QString Query::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

int Query::columnIndex(const QString& name) const {
    // Takes the first match, so where a join yields two columns of one name, the second is reached
    // by index only.
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QVariant Query::value(int i) const {
    // Goes by the type of the value in this row, not by the column's declaration, so one column
    // can give different types from row to row. NULL gives an invalid QVariant.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT:
        return QVariant(utf8Text(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                 sqlite3_column_bytes(stmt_, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)),
                                   sqlite3_column_bytes(stmt_, i)));
    default:
        return QVariant();
    }
}

bool Query::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
bool Query::isNumber(int i) const {
    const int type = sqlite3_column_type(stmt_, i);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}
// The engine converts here: NULL and text that does not start with a number read as 0, so ask
// isNull() or isNumber() first where that matters.
double Query::doubleValue(int i) const { return sqlite3_column_double(stmt_, i); }
qint64 Query::integerValue(int i) const { return sqlite3_column_int64(stmt_, i); }

int Query::requiredColumn(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0) {
        throw Error(label_.isEmpty() ? QStringLiteral("Поле %1 не найдено").arg(name)
                                     : QStringLiteral("Запрос %1: поле %2 не найдено").arg(label_, name));
    }
    return i;
}

QVariant Query::value(const QString& name) const { return value(requiredColumn(name)); }

std::vector<QVariantList> Query::all() {
    std::vector<QVariantList> rows;
    // Starts after the row the query stands on, so rows already stepped over are not in the
    // result.
    while (next()) {
        QVariantList row;
        for (int i = 0; i < columnCount(); ++i) row << value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection& c) : c_(c) {
    // The outermost level takes the write lock right away, so a rival writer is met here and not
    // halfway through the work. Inside an open transaction, even one begun by plain SQL, a
    // savepoint is used, as SQLite does not nest BEGIN.
    if (c_.txDepth_ == 0 && !c_.inTransaction()) {
        c_.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        savepoint_ = QStringLiteral("sp%1").arg(c_.txDepth_);
        c_.execScript(QStringLiteral("SAVEPOINT %1").arg(savepoint_));
    }
    // Raised only after the statement succeeded: if it throws, the object never exists and its
    // destructor will not lower the counter. The first nested level is named "sp1".
    ++c_.txDepth_;
}

Transaction::~Transaction() {
    // A transaction that was not committed is undone here, so leaving the scope through an
    // exception discards its changes.
    if (!open_) return;
    --c_.txDepth_;
    try {
        if (savepoint_.isEmpty()) {
            c_.execScript(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place; RELEASE then
            // removes it.
            c_.execScript(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(savepoint_));
        }
    } catch (...) {
        // Nothing to do: the engine already rolled back.
    }
}

void Transaction::commit() {
    if (!open_) return;
    c_.execScript(savepoint_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE %1").arg(savepoint_));
    // Cleared only after the engine has accepted the commit. If that throws, for example because
    // the database is busy, the destructor still rolls back.
    open_ = false;
    --c_.txDepth_;
}

// ---------------------------------------------------------------------------
// RecordSet

namespace {
QString quoteIdent(const QString& name) {
    QString q = name;
    // Doubling inner quotes keeps a name such as a"b in one piece: it becomes "a""b".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // NULL equals only NULL, so clearing a field counts as a change.
    if (an || bn) return an == bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        // Text never equals a number: replacing 1 by "1" is written to the database, while 1 and
        // 1.0 are the same.
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray) {
        return a.toByteArray() == b.toByteArray();
    }
    return a.toDouble() == b.toDouble();
}

FieldType typeFromDecl(const char* decl) {
    // A computed column has no declared type and counts as text, as do declarations that match
    // none of the tests, such as DATE.
    if (!decl) return FieldType::Text;
    const QString d = QString::fromUtf8(decl).toUpper();
    if (d.contains(QLatin1String("INT"))) return FieldType::Integer;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return FieldType::Real;
    if (d.contains(QLatin1String("BLOB"))) return FieldType::Blob;
    return FieldType::Text;
}
}  // namespace

RecordSet::RecordSet(Connection& c, const QString& table, const QString& where, const QString& orderBy) : c_(&c) {
    table_ = c.tableName(table);
    if (table_.isEmpty()) throw Error(QStringLiteral("Таблица %1 не найдена").arg(table));
    writable_ = true;
    // Only builds the SQL; nothing is read before open(). The rowid in front identifies each row
    // for later updates and deletes. The condition and the order are inserted as SQL text, so
    // values belong in param().
    sql_ = QStringLiteral("SELECT rowid, * FROM %1").arg(quoteIdent(table_));
    if (!where.isEmpty()) sql_ += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) sql_ += QStringLiteral(" ORDER BY ") + orderBy;
}

RecordSet RecordSet::readOnly(Connection& c, const QString& sql) {
    RecordSet r;
    r.c_ = &c;
    // Without a rowid in front, load() numbers the rows itself.
    r.sql_ = sql;
    return r;
}

RecordSet& RecordSet::param(const QString& name, const QVariant& value) {
    // Takes effect at the next open() or refresh(), since load() prepares the query anew and binds
    // the values each time.
    params_.insert(name, value);
    return *this;
}

void RecordSet::load() {
    Query q = c_->prepare(sql_);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it) q.bind(it.key(), it.value());
    // In a writable set column 0 is the rowid, which is kept in rowIds_ and is not a field.
    const int offset = writable_ ? 1 : 0;
    std::vector<Field> stored;
    for (int i = offset; i < q.columnCount(); ++i) {
        Field f;
        f.name = q.columnName(i);
        f.type = typeFromDecl(sqlite3_column_decltype(q.stmt_, i));
        stored.push_back(f);
    }
    rows_.clear();
    rowIds_.clear();
    while (q.next()) {
        Row row;
        for (int i = offset; i < q.columnCount(); ++i) row << q.value(i);
        rows_.push_back(std::move(row));
        // The row has just been added, so a read-only set counts from 1. Such a number is a
        // position, not an identity: after a refresh it can stand for another record.
        rowIds_.push_back(writable_ ? q.value(0).toLongLong() : qint64(rows_.size()));
    }
    // Formats and lookup fields set by the caller survive a reread of the same columns.
    bool same = int(stored.size()) == storedFields_;
    for (size_t i = 0; same && i < stored.size(); ++i) same = fields_[i].name == stored[i].name;
    if (same) return;
    // With different columns the old formats and lookup fields are dropped, so the caller has to
    // add them again. lookups_ runs parallel to fields_, with an empty function for each stored
    // field.
    fields_ = std::move(stored);
    storedFields_ = int(fields_.size());
    lookups_.assign(fields_.size(), Lookup());
}

void RecordSet::open() {
    load();
    open_ = true;
    editing_ = false;
    applyFilter();
    current_ = visible_.empty() ? -1 : 0;
}

void RecordSet::refresh() {
    if (editing_) post();
    // The position is remembered by row id, because the order and number of rows can change with
    // the reread. If the row is gone, the first visible one becomes current.
    const qint64 keep = current_ >= 0 ? rowId(current_) : -1;
    load();
    applyFilter();
    current_ = visible_.empty() ? -1 : 0;
    for (int i = 0; i < rowCount(); ++i) {
        if (rowId(i) == keep) current_ = i;
    }
}

void RecordSet::close() {
    rows_.clear();
    rowIds_.clear();
    visible_.clear();
    current_ = -1;
    editing_ = false;
    open_ = false;
}

int RecordSet::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

QVariant RecordSet::value(int row, int field) const {
    // An index out of range gives an invalid value instead of an exception, so reading with
    // current_ at -1 is harmless.
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount()) return QVariant();
    // Row numbers count visible rows; visible_ translates them into positions in rows_.
    const Row& r = rows_[size_t(visible_[size_t(row)])];
    if (field < storedFields_) return r[field];
    const Field& f = fields_[size_t(field)];
    // Computed at each read from the key in memory, so it follows an edit that has not been posted
    // yet.
    return lookups_[size_t(field)] ? lookups_[size_t(field)](r[f.lookupKey]) : QVariant();
}

QVariant RecordSet::value(int row, const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("Поле %1 не найдено").arg(field));
    return value(row, i);
}

// Does not check its argument: the row must be below rowCount() and not negative.
qint64 RecordSet::rowId(int row) const { return rowIds_[size_t(visible_[size_t(row)])]; }

void RecordSet::applyFilter() {
    visible_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        // The predicate gets stored fields only. current_ is not adjusted here, so each caller
        // sets it afterwards.
        if (!filter_ || filter_(rows_[i])) visible_.push_back(int(i));
    }
}

void RecordSet::setFilter(Predicate p) {
    // Posted first because an open edit is tied to current_, which the new filter may move or
    // hide.
    if (editing_) post();
    const qint64 keep = current_ >= 0 && current_ < rowCount() ? rowId(current_) : -1;
    filter_ = std::move(p);
    applyFilter();
    current_ = visible_.empty() ? -1 : 0;
    for (int i = 0; i < rowCount(); ++i) {
        if (rowId(i) == keep) current_ = i;
    }
}

void RecordSet::addLookupField(const QString& name, const QString& keyField, Lookup lookup) {
    const int key = fieldIndex(keyField);
    // The key must be a stored field, so fields have to be loaded first, and one lookup cannot
    // build on another.
    if (key < 0 || key >= storedFields_) throw Error(QStringLiteral("Поле %1 не найдено").arg(keyField));
    Field f;
    f.name = name;
    f.type = FieldType::Text;
    f.lookupKey = key;
    fields_.push_back(f);
    lookups_.push_back(std::move(lookup));
}

void RecordSet::setCurrent(int row) {
    if (row == current_) return;
    // Leaving a row saves it. If that throws, current_ has not moved and the edit is still open.
    if (editing_) post();
    current_ = (row >= 0 && row < rowCount()) ? row : -1;
}

void RecordSet::setValue(const QString& field, const QVariant& value) {
    const int i = fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("Поле %1 не найдено").arg(field));
    setValue(i, value);
}

void RecordSet::setValue(int field, const QVariant& value) {
    if (current_ < 0) throw Error(QStringLiteral("Нет текущей записи"));
    if (field < 0 || field >= storedFields_) throw Error(QStringLiteral("Поле только для чтения"));
    if (!writable_) throw Error(QStringLiteral("Набор данных только для чтения"));
    Row& r = rows_[size_t(visible_[size_t(current_)])];
    if (!editing_) {
        // The first change to a row keeps a copy, which cancel() restores and post() compares
        // with. Later changes in the same edit leave that copy alone.
        before_ = r;
        editing_ = true;
    }
    r[field] = value;
}

QVariant RecordSet::oldValue(int field) const {
    if (editing_ && field >= 0 && field < storedFields_) return before_[field];
    return value(current_, field);
}

bool RecordSet::post() {
    if (!editing_) return false;
    // Runs before the comparison, so fields the handler sets through setValue() are saved in the
    // same UPDATE.
    if (beforePost) beforePost(*this);
    const Row& r = rows_[size_t(visible_[size_t(current_)])];
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < storedFields_; ++i) {
        if (!sameValue(r[i], before_[i])) {
            // Only changed fields are written. With two of them the text becomes "A" = ?1, "B" =
            // ?2 and the row id, added last, is ?3.
            sets << QStringLiteral("%1 = ?%2").arg(quoteIdent(fields_[size_t(i)].name)).arg(values.size() + 1);
            values << r[i];
        }
    }
    // An edit that ended at the original values needs no UPDATE; false tells the caller that
    // nothing was written.
    if (sets.isEmpty()) {
        editing_ = false;
        return false;
    }
    values << rowId(current_);
    c_->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                 .arg(quoteIdent(table_), sets.join(QStringLiteral(", ")))
                 .arg(values.size()),
             values);
    // Not reached when the UPDATE throws, so the edit stays open and can be corrected or
    // cancelled.
    editing_ = false;
    return true;
}

void RecordSet::cancel() {
    if (!editing_) return;
    rows_[size_t(visible_[size_t(current_)])] = before_;
    editing_ = false;
}

void RecordSet::append(const QVariantMap& values) {
    if (!writable_) throw Error(QStringLiteral("Набор данных только для чтения"));
    if (editing_) post();
    QStringList cols, marks;
    QVariantList binds;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Resolves the name to the declared spelling and refuses unknown fields before anything is
        // inserted.
        const QString declared = c_->columnName(table_, it.key());
        if (declared.isEmpty()) throw Error(QStringLiteral("Поле %1 не найдено в таблице %2").arg(it.key(), table_));
        cols << quoteIdent(declared);
        binds << it.value();
        marks << QStringLiteral("?%1").arg(binds.size());
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table_))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdent(table_), cols.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")));
    c_->exec(sql, binds);
    // Read straight after the INSERT, before another one on this connection can change it.
    const qint64 id = c_->lastInsertRowId();
    // Reads the record back, since defaults and triggers may have filled fields that were not
    // given.
    Query q = c_->prepare(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?1").arg(quoteIdent(table_)));
    q.bind(1, id);
    if (!q.next()) throw Error(QStringLiteral("Добавленная запись не найдена"));
    Row row;
    for (int i = 1; i < q.columnCount(); ++i) row << q.value(i);
    q.reset();
    // The new row goes to the end whatever the set's order is; a refresh() puts it in its place.
    // If the filter hides it, there is no current row afterwards.
    rows_.push_back(row);
    rowIds_.push_back(id);
    applyFilter();
    current_ = -1;
    for (int i = 0; i < rowCount(); ++i) {
        if (rowId(i) == id) current_ = i;
    }
}

void RecordSet::deleteCurrent() {
    if (!writable_) throw Error(QStringLiteral("Набор данных только для чтения"));
    if (current_ < 0) return;
    // The changes would vanish with the row, so they are dropped, not saved.
    if (editing_) cancel();
    const qint64 id = rowId(current_);
    c_->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteIdent(table_)), {id});
    // Taken before applyFilter() rebuilds visible_. Erasing at the same position in both vectors
    // keeps rows and row ids paired.
    const size_t raw = size_t(visible_[size_t(current_)]);
    rows_.erase(rows_.begin() + long(raw));
    rowIds_.erase(rowIds_.begin() + long(raw));
    const int was = current_;
    applyFilter();
    // The row after the deleted one becomes current, or the new last one: deleting index 4 of 5
    // rows gives min(4, 3) = 3.
    current_ = rowCount() == 0 ? -1 : std::min(was, rowCount() - 1);
}

}  // namespace trelon::db
