/*
 * Checks backing up and restoring the program database through MakeBackup and restoreBackup, using
 * real files and archives in a temporary program folder. A marker row written before and after
 * each step tells which database is in place, and the hook log shows that the connection was
 * closed and reopened. Bad input is built as archives with wrong, damaged or encrypted contents,
 * and a forked child process plays another user of the database. Refusals come back as result
 * codes with recorded messages, while unreadable archives and unwritable folders end in a
 * TextError.
 */
#include "app/activation.h"
#include "exchange/service/backup.h"
#include "app/dm.h"
#include "tests/service/servicefixture.h"
#include "platform/zip.h"

#include <QDir>
#include <QProcess>

#include <sys/wait.h>
#include <unistd.h>

using namespace trelon;
using namespace trelon::service;
using msg::Icon;

namespace {

const QString InUseBackup = QStringLiteral("Невозможно создать резервную копию БД.\n\rНаличие активных подключений к БД.");
const QString InUseRestore = QStringLiteral("Невозможно восстановить резервную копию БД.\n\rНаличие активных подключений к БД.");
const QString NotRestored = QStringLiteral("Невозможно восстановить резервную копию БД. Резервная БД не восстановлена.");
// Only the beginning of the message: the cause follows it, so tests compare with startsWith.
const QString TestFailed = QStringLiteral("Ошибка подключения к резервной БД. Резервная БД не восстановлена. - ");

class BackupTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Every test starts from this name, so finding it again after a refused or failed restore
        // shows that the database was left as it was.
        marker(QStringLiteral("до копии"));
    }
    // One recognisable organisation row tells which database is in place.
    void marker(const QString& name) {
        // The old row goes first, so a test can set the marker repeatedly without two rows sharing
        // the ID.
        c().exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID = 5001"));
        c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (5001, 5001, ?1)"), {name});
    }
    QString markerName() { return c().scalar(QStringLiteral("SELECT NAME FROM T_INSTITUTION WHERE ID = 5001")).toString(); }

    QString backupFolder() {
        const QString f = path(QStringLiteral("Copy"));
        QDir().mkpath(f);
        return f;
    }
    QString makeBackup() {
        // Runs through the fixture's hooks, so main_ is a new connection afterwards and calls_ has
        // grown by three entries.
        EXPECT_TRUE(MakeBackup(backupFolder(), hooks()));
        return backupFolder() + QStringLiteral("/db1trl.zip");
    }
    // An archive at `name` (in a folder of its own) holding the given entries.
    QString archive(const QString& name, const std::vector<std::pair<QString, QByteArray>>& entries,
                    const QString& password = {}) {
        QDir().mkpath(path(QStringLiteral("archives")));
        const QString p = path(QStringLiteral("archives/") + name);
        // Truncate lets a test build an archive under the same name again without keeping entries
        // from the previous one.
        zip::Writer w(p, zip::OpenMode::Truncate);
        for (const auto& [n, bytes] : entries) w.add(n, bytes, password);
        w.commit();
        return p;
    }
    static QByteArray bytesOf(const QString& file) {
        // An unreadable file gives an empty array and no error of its own.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A database made elsewhere, as bytes.
    QByteArray otherDatabase(fixture::Kind kind, const QString& sql = {}) {
        const QString folder = path(QStringLiteral("other"));
        // The folder is emptied first, so each call starts from a newly made database and not from
        // the one an earlier call changed.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString p = fixture::makeDatabase(folder, kind);
        if (!sql.isEmpty()) {
            db::OpenOptions o;
            o.path = p;
            // The temporary connection ends with this statement, so the file is closed before its
            // bytes are read below.
            db::Connection(o).execScript(sql);
        }
        return bytesOf(p);
    }
};

// Holds a connection to the database in a child process until told to go.
class Holder {
public:
    // Forks a child that opens the database and answers with one byte: 'y' once the connection
    // stands, 'n' if opening threw. The parent blocks on that byte, so when the constructor
    // returns the outcome is settled and ready() can be asked at once. The child then waits on the
    // other pipe, holding the connection.
    explicit Holder(const QString& db) {
        // On failure pid_ stays -1 and ready_ false, so the destructor has no child to wait for.
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            char c = 'n';
            try {
                db::OpenOptions o;
                o.path = db;
                db::Connection conn(o);
                c = 'y';
                (void)!write(toParent_[1], &c, 1);
                (void)!read(toChild_[0], &c, 1);
            } catch (...) {
                (void)!write(toParent_[1], &c, 1);
            }
            // Leaves without running the exit handlers and static destructors copied from the test
            // process. The connection has already been closed at the end of the try block.
            _exit(0);
        }
        char c = 0;
        ready_ = pid_ > 0 && read(toParent_[0], &c, 1) == 1 && c == 'y';
    }
    ~Holder() {
        if (pid_ <= 0) return;
        (void)!write(toChild_[1], "g", 1);
        int status = 0;
        // Waiting for the child to exit means that the database is no longer held once the Holder
        // is gone, which later steps in the same test depend on.
        waitpid(pid_, &status, 0);
    }
    bool ready() const { return ready_; }

private:
    int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace

TEST_F(BackupTest, RoundTripRestoresTheBackedUpDatabase) {
    msg::Recorder rec;
    const QString zipPath = makeBackup();
    EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate"}));
    EXPECT_TRUE(rec.messages().empty());  // the chooser tells the user
    {
        const zip::Reader r(zipPath);
        ASSERT_EQ(r.count(), 1);
        EXPECT_EQ(r.entries()[0].name, QStringLiteral("db1trl.mdb"));
        // The entry carries no password, which is what lets the plain Python reader below open it.
        EXPECT_FALSE(r.entries()[0].encrypted);
    }
    {
        // Any zip reader takes it: the entry is the database file as it was closed.
        main_.reset();
        // Our connection is closed for this comparison, so the file on disk is complete and does
        // not change while it is read.
        QProcess py;
        py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys, zipfile; sys.stdout.buffer.write("
                                                            "zipfile.ZipFile(sys.argv[1]).read('db1trl.mdb'))"),
                                             zipPath});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0);
        EXPECT_TRUE(py.readAllStandardOutput() == bytesOf(dbPath()));
        connectMain();
    }
    // Three names follow one another: this one goes into the second backup, and a later one is
    // written only to the live database. Getting this one back after the restore proves that the
    // archive holds the second backup and not the first.
    marker(QStringLiteral("после копии"));
    // A second backup into the same folder replaces the entry.
    const QString again = makeBackup();
    EXPECT_EQ(zip::Reader(again).count(), 1);
    marker(QStringLiteral("испорчено"));
    // SQLite looks for a rollback journal by the database's file name, so one left beside the
    // replaced file would be taken as belonging to the restored database.
    writeFile(QStringLiteral("DB1TRL.mdb-journal"), "stale journal");

    // The backups have logged their own hook calls, so the log is emptied to show those of the
    // restore alone.
    calls_.clear();
    EXPECT_EQ(restoreBackup(again, hooks()), RestoreResult::Restored);
    EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate"}));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Message);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Резервная копия БД восстановлена"));
    EXPECT_EQ(rec.messages()[0].icon, Icon::Information);
    EXPECT_EQ(markerName(), QStringLiteral("после копии"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("DB1TRL.mdb-journal"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Copy/db1trl.mdb"))));  // the tested copy was installed
    // The listing ignores case, so a second database left in the program folder under another
    // spelling would show up too.
    EXPECT_EQ(QDir(pf.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::IgnoreCase),
              QStringList{QStringLiteral("DB1TRL.mdb")});
}

TEST_F(BackupTest, RestoreKeepsTheSpellingOfTheDatabaseFileAndTakesItsKind) {
    main_.reset();
    // The connection is closed before the rename. On a file system that tells case apart this is a
    // different name, and the restore has to install the new contents under it.
    ASSERT_TRUE(QFile::rename(dbPath(), path(QStringLiteral("db1trl.MDB"))));
    connectMain();
    // The entry sits in a subfolder and is spelled in capitals, yet it is accepted: neither the
    // folder nor the case of the entry name matters.
    const QString p = archive(QStringLiteral("db1trl.zip"), {{QStringLiteral("old/DB1TRL.MDB"), otherDatabase(fixture::Branch)}});
    msg::Recorder rec;
    EXPECT_EQ(restoreBackup(p, hooks()), RestoreResult::Restored);
    EXPECT_EQ(QDir(pf.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::IgnoreCase),
              QStringList{QStringLiteral("db1trl.MDB")});
    // The fixture began with a head organisation's database, so the type read here must have come
    // from the restored branch file.
    EXPECT_EQ(count(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB")), 1);
}

TEST_F(BackupTest, ForeignOrDamagedArchivesLeaveTheDatabaseAlone) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> entries;
        bool staleCopy;          // a valid copy from an earlier restore lies in Copy
        QStringList texts;       // messages after the connection error's prefix is cut
        // Whether the unpacked Copy/db1trl.mdb is still there after the refusal.
        bool copyStays;
        QString cause = {};      // what the failed test's message names
    };
    // A sound database that lacks form 18. It opens without trouble, so the refusal comes without
    // the connection error.
    const QByteArray foreign = otherDatabase(fixture::Head, QStringLiteral("DELETE FROM T_FORMS WHERE ID = 18;"));
    const QByteArray valid = otherDatabase(fixture::Head);
    QByteArray damaged = otherDatabase(fixture::Head, QStringLiteral("UPDATE T_FORM_ROW SET NAME_ROW = NAME_ROW || '*';"));
    // Inverts eight bytes near the end and keeps the length: in a file of 100000 bytes these are
    // 97000 to 97007. The beginning of the file stays intact, so looking at the header alone would
    // not reveal the damage.
    for (qsizetype i = damaged.size() - 3000; i < damaged.size() - 2992; ++i) damaged[i] = char(~damaged[i]);
    // The first case puts a valid copy where the archive's entry would be unpacked. Were it taken
    // for the archive's content, the restore would succeed with a database the archive never held.
    const std::vector<Case> cases = {
        {"no entry db1trl.mdb, stale copy", {{QStringLiteral("readme.txt"), "x"}}, true, {TestFailed, NotRestored}, false},
        {"no entry db1trl.mdb", {{QStringLiteral("readme.txt"), "x"}}, false, {TestFailed, NotRestored}, false},
        {"another form", {{QStringLiteral("db1trl.mdb"), foreign}}, false, {NotRestored}, false},
        {"no database", {{QStringLiteral("db1trl.mdb"), QByteArray(8192, 'z')}}, false, {TestFailed, NotRestored}, true},
        {"a damaged database", {{QStringLiteral("db1trl.mdb"), damaged}}, false, {TestFailed, NotRestored}, true,
         QStringLiteral("повреждена")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.staleCopy) {
            QDir().mkpath(path(QStringLiteral("Copy")));
            writeFile(QStringLiteral("Copy/db1trl.mdb"), valid);
        }
        const QString p = archive(QStringLiteral("db1trl.zip"), k.entries);
        msg::Recorder rec;
        calls_.clear();
        // Contents that fail the test give a result code, not an exception, and the hooks still
        // run to the end.
        EXPECT_EQ(restoreBackup(p, hooks()), RestoreResult::Invalid);
        EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate"}));
        QStringList texts;
        QString failed;
        for (const auto& m : rec.messages()) {
            EXPECT_EQ(m.caption, msg::caption::Error);
            EXPECT_EQ(m.icon, Icon::Warning);
            // The text after the prefix differs by cause, so the list keeps just the prefix, while
            // the full text goes to `failed` for the check of the cause.
            const bool testFailed = m.text.startsWith(TestFailed);
            texts << (testFailed ? TestFailed : m.text);
            failed += testFailed ? m.text : QString();
        }
        EXPECT_EQ(texts, k.texts);
        EXPECT_TRUE(failed.contains(k.cause)) << failed.toStdString();
        EXPECT_EQ(markerName(), QStringLiteral("до копии"));
        EXPECT_EQ(QFile::exists(path(QStringLiteral("Copy/db1trl.mdb"))), k.copyStays);
        // Some cases leave their copy behind, and it must not become a stale copy for the next
        // one.
        QFile::remove(path(QStringLiteral("Copy/db1trl.mdb")));
    }
}

TEST_F(BackupTest, UnreadableArchivesFailAndStillReconnect) {
    const QString garbage = path(QStringLiteral("garbage.zip"));
    // Starts with the letters of a zip signature but has no archive structure after them.
    writeFile(QStringLiteral("garbage.zip"), "PK no archive at all");
    // The archive itself is well formed, but its entry is encrypted and restoreBackup is given no
    // password.
    const QString locked = archive(QStringLiteral("locked.zip"), {{QStringLiteral("db1trl.mdb"), otherDatabase(fixture::Head)}},
                                   QStringLiteral("secret"));
    for (const QString& p : {garbage, locked}) {
        SCOPED_TRACE(p.toStdString());
        calls_.clear();
        msg::Recorder rec;
        try {
            restoreBackup(p, hooks());
            ADD_FAILURE() << "restored";
        } catch (const TextError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Невозможно восстановить резервную копию БД.\r\nАрхив ")))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(QStringLiteral("\r\nВыберите другой файл резервной копии.")))
                << e.text().toStdString();
        }
        // The reconnect hook has to run before the exception gets here, since markerName() below
        // needs an open connection.
        EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate"}));
        EXPECT_EQ(markerName(), QStringLiteral("до копии"));
    }
}

TEST_F(BackupTest, MissingArchiveIsNotChosen) {
    msg::Recorder rec;
    EXPECT_EQ(restoreBackup(path(QStringLiteral("nowhere/db1trl.zip")), hooks()), RestoreResult::NotChosen);
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Файл db1trl.zip не выбран."));
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Message);
    EXPECT_EQ(rec.messages()[0].icon, Icon::Information);
    // The missing file is noticed before any hook runs, so the connection is never dropped.
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(BackupTest, DatabaseInUseElsewhereIsRefusedAStaleLockFileIsNot) {
    const QString zipPath = makeBackup();
    marker(QStringLiteral("в работе"));
    {
        main_.reset();  // the child must not inherit our own hold of the lock file
        Holder other(dbPath());
        ASSERT_TRUE(other.ready());
        connectMain();
        msg::Recorder rec;
        calls_.clear();
        EXPECT_FALSE(MakeBackup(path(QStringLiteral("elsewhere")), hooks()));
        EXPECT_EQ(restoreBackup(zipPath, hooks()), RestoreResult::InUse);
        ASSERT_EQ(rec.messages().size(), 2u);
        EXPECT_EQ(rec.messages()[0].text, InUseBackup);
        EXPECT_EQ(rec.messages()[1].text, InUseRestore);
        for (const auto& m : rec.messages()) {
            EXPECT_EQ(m.caption, msg::caption::Message);
            EXPECT_EQ(m.icon, Icon::Error);
        }
        // Both refusals go through the whole cycle: the program's own connection is closed and
        // opened again even though nothing is copied.
        EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate", "CheckBrowse", "disconnect", "DbActivate"}));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("elsewhere/db1trl.zip"))));
        EXPECT_EQ(markerName(), QStringLiteral("в работе"));
    }
    // A lock file left behind by a crash blocks nothing.
    main_.reset();
    // The file exists but no process holds it, because the Holder's child has ended with the block
    // above.
    writeFile(QStringLiteral("db1trl.ldb"), {});
    calls_.clear();
    msg::Recorder rec;
    EXPECT_EQ(restoreBackup(zipPath, hooks()), RestoreResult::Restored);
    // main_ was null before the restore. The query works because the reconnect hook opened the
    // restored database.
    EXPECT_EQ(markerName(), QStringLiteral("до копии"));
}

TEST_F(BackupTest, UnwritableFolderFailsAfterReconnecting) {
    writeFile(QStringLiteral("not-a-folder"), "x");
    // A regular file stands where the folder should be, so writing there fails whatever rights the
    // test runs with.
    const QString folder = path(QStringLiteral("not-a-folder"));
    try {
        MakeBackup(folder, hooks());
        ADD_FAILURE() << "written";
    } catch (const TextError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Невозможно создать резервную копию БД в папке %1.\r\n").arg(folder)))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith(QStringLiteral("\r\nВыберите другую папку и повторите попытку.")))
            << e.text().toStdString();
    }
    EXPECT_EQ(calls_, (QStringList{"CheckBrowse", "disconnect", "DbActivate"}));
    EXPECT_EQ(markerName(), QStringLiteral("до копии"));
}

TEST_F(BackupTest, RestoredBranchDatabaseIsActivatedAsABranchDatabase) {
    const QString p = archive(QStringLiteral("db1trl.zip"), {{QStringLiteral("db1trl.mdb"), otherDatabase(fixture::Branch)}});
    // Closed so that TDM is the only user of the database. An extra connection would make the
    // restore answer InUse.
    main_.reset();
    TDM dm;
    ASSERT_TRUE(activateDatabase(dm).ok);
    std::optional<int> kind;
    DatabaseHooks h;
    h.disconnect = [&] { dm.disconnect(); };
    // kind stays empty unless this hook runs, so the comparison below proves both that activation
    // took place and what type it found.
    h.reconnect = [&] { kind = activateDatabase(dm).typeDB; };
    msg::Recorder rec;
    EXPECT_EQ(restoreBackup(p, h), RestoreResult::Restored);
    EXPECT_EQ(kind, std::optional<int>(BranchDatabase));
    EXPECT_TRUE(dm.isConnected());
    dm.disconnect();
    connectMain();
}
