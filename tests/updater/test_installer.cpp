// The updater's steps: flat unpacking, the signature, the update-info
// archive, and whole installation attempts against a loopback server.
#include "platform/db.h"
#include "tests/support/fixturedb.h"
#include "updater/installer.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "tests/updater/support.h"
#include "tests/support/programfolder.h"
#include "exchange/update/updatecheck.h"
#include "platform/zip.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trelon;
using updater::Outcome;

namespace {
// Folders, hidden and system entries are listed too, so a stray leftover of any such kind breaks a
// comparison. The order is case-sensitive, capitals first, and the expected lists follow it.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class FlatTest : public trelon::test::ProgramFolderTest {
protected:
    // Keeps the archive out of the target folder, so a listing of the target shows just what the
    // extraction left there.
    QTemporaryDir outside_;
    QString zipPath() const { return outside_.path() + QStringLiteral("/p.zip"); }
};

TEST_F(FlatTest, HostileNamesLandFlatInsideTheFolder) {
    writeZip(zipPath(), {{QStringLiteral("../evil"), "1"},
                         {QStringLiteral("/abs/x"), "2"},
                         {QStringLiteral("..\\win"), "3"},
                         {QStringLiteral("a/b/c"), "4"},
                         {QStringLiteral("dir/"), ""},
                         {QStringLiteral(".."), "5"},
                         {QStringLiteral("DB1TRL.mdb"), "figures lost"},
                         {QStringLiteral("plain.txt"), "6"}});
    zip::FlatOptions o;
    o.skipNames = {QStringLiteral("db1trl.mdb")};
    const auto written = zip::extractFlat(zipPath(), pf.path(), o);
    EXPECT_EQ(written.size(), 5u);
    EXPECT_EQ(filesIn(pf.path()), (QStringList{"c", "evil", "plain.txt", "win", "x"}));
    EXPECT_EQ(fileBytes(path("evil")), QByteArray("1"));
    EXPECT_EQ(fileBytes(path("win")), QByteArray("3"));
    // Nothing beside the folder.
    EXPECT_EQ(filesIn(outside_.path()), QStringList{"p.zip"});
}

TEST_F(FlatTest, ReplacesInAnyCaseAndKeepsModes) {
    writeFile(QStringLiteral("Trelon"), "old program");
    ::chmod(QFile::encodeName(path("Trelon")).constData(), 0750);
    writeZip(zipPath(), {{QStringLiteral("trelon"), "first"}, {QStringLiteral("bin/TRELON"), "new program"},
                         {QStringLiteral("readme.txt"), "new"}});
    zip::extractFlat(zipPath(), pf.path());
    // The later of two same names wins, under the existing spelling.
    EXPECT_EQ(filesIn(pf.path()), (QStringList{"Trelon", "readme.txt"}));
    EXPECT_EQ(fileBytes(path("Trelon")), QByteArray("new program"));
    struct stat st {};
    ::stat(QFile::encodeName(path("Trelon")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    ::stat(QFile::encodeName(path("readme.txt")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FlatTest, RefusedArchivesChangeNothing) {
    writeFile(QStringLiteral("keep.txt"), "old");
    // A link entry and a control character, made by an independent writer.
    const QString linkZip = outside_.path() + QStringLiteral("/link.zip");
    const int rc = QProcess::execute(QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import zipfile,sys\n"
                        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                        "z.writestr('keep.txt','new')\n"
                        "i=zipfile.ZipInfo('link'); i.create_system=3; i.external_attr=(0o120777<<16)\n"
                        "z.writestr(i,'/etc/passwd'); z.close()\n"
                        "z=zipfile.ZipFile(sys.argv[2],'w')\n"
                        "z.writestr('keep.txt','new'); z.writestr('bad\\x01имя','x'); z.close()"),
         linkZip, zipPath()});
    ASSERT_EQ(rc, 0);
    const QString dirZip = outside_.path() + QStringLiteral("/dir.zip");
    QDir(pf.path()).mkdir(QStringLiteral("sub"));
    writeZip(dirZip, {{QStringLiteral("keep.txt"), "new"}, {QStringLiteral("sub"), "a file over a folder"}});
    const QString longZip = outside_.path() + QStringLiteral("/long.zip");
    writeZip(longZip, {{QString(300, QLatin1Char('n')), "x"}});
    for (const QString& archive : {linkZip, zipPath(), dirZip, longZip}) {
        EXPECT_THROW(zip::extractFlat(archive, pf.path()), zip::Error) << archive.toStdString();
        EXPECT_EQ(fileBytes(path("keep.txt")), QByteArray("old"));
        EXPECT_EQ(filesIn(pf.path()), (QStringList{"keep.txt", "sub"}));
    }
    zip::FlatOptions few;
    few.maxEntries = 1;
    EXPECT_THROW(zip::extractFlat(dirZip, pf.path(), few), zip::Error);
    writeFile(QStringLiteral("damaged.zip"), "PK\x03\x04 not really");
    EXPECT_THROW(zip::extractFlat(path("damaged.zip"), pf.path()), zip::Error);
}

TEST_F(FlatTest, AFolderInTheWayStopsBeforeAnyChange) {
    writeFile(QStringLiteral("a.txt"), "old a");
    writeFile(QStringLiteral("b.txt"), "old b");
    writeZip(zipPath(), {{QStringLiteral("a.txt"), "new a"}, {QStringLiteral("b.txt"), "new b"}});
    QDir(pf.path()).mkdir(QStringLiteral("B.TXT"));
    QFile::remove(path("b.txt"));
    EXPECT_THROW(zip::extractFlat(zipPath(), pf.path()), zip::Error);
    EXPECT_EQ(fileBytes(path("a.txt")), QByteArray("old a"));
    EXPECT_EQ(filesIn(pf.path()), (QStringList{"B.TXT", "a.txt"}));
}

// The folder part is dropped first, then the name is cut at its first dot and .ldb is added. So
// a.b.c gives a.ldb, not a.b.ldb, and a name without a dot gives just .ldb. The case of the kept
// part doesn't change.
TEST(LockFileName, FollowsTheDatabaseName) {
    EXPECT_EQ(updater::lockFileName(QStringLiteral("db1trl.mdb")), QStringLiteral("db1trl.ldb"));
    EXPECT_EQ(updater::lockFileName(QStringLiteral("DB1TRL.MDB")), QStringLiteral("DB1TRL.ldb"));
    EXPECT_EQ(updater::lockFileName(QStringLiteral("db1trl")), QStringLiteral(".ldb"));
    EXPECT_EQ(updater::lockFileName(QStringLiteral("a.b.c")), QStringLiteral("a.ldb"));
    EXPECT_EQ(updater::lockFileName(QStringLiteral("../x/db.mdb")), QStringLiteral("db.ldb"));
}

TEST(Signature, OnlyTheMakersKeyPasses) {
    const QByteArray package = "PK package bytes";
    // Both key types run through the same checks. After the good case, each check spoils one input
    // and leaves the others valid, so a refusal can be traced to that input.
    for (const char* type : {"ED25519", "RSA"}) {
        const testkeys::KeyPair makers = testkeys::make(type);
        const testkeys::KeyPair other = testkeys::make(type);
        const QByteArray good = makers.sign(package);
        EXPECT_NO_THROW(updater::verifyPackage(package, good, makers.publicPem)) << type;
        EXPECT_THROW(updater::verifyPackage(package + "x", good, makers.publicPem), TextError) << type;
        EXPECT_THROW(updater::verifyPackage(package, other.sign(package), makers.publicPem), TextError) << type;
        QByteArray flipped = good;
        // Flips a single bit and keeps the length, so the signature fails by its content and not
        // by its size.
        flipped[3] = char(flipped[3] ^ 1);
        EXPECT_THROW(updater::verifyPackage(package, flipped, makers.publicPem), TextError) << type;
        EXPECT_THROW(updater::verifyPackage(package, {}, makers.publicPem), TextError) << type;
        EXPECT_THROW(updater::verifyPackage(package, good, {}), TextError) << type;
        EXPECT_THROW(updater::verifyPackage(package, good, QStringLiteral("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")),
                     TextError);
    }
}

class UpdateInfoTest : public trelon::test::ProgramFolderTest {};

TEST_F(UpdateInfoTest, IsReadOnceAndDeleted) {
    EXPECT_FALSE(updater::readUpdateInfo(pf.path()).has_value());
    exchange::UpdateInfoFacts f;
    f.formName = QStringLiteral("Форма № 1-Трелон (за 2014 год)");
    f.dbName = QStringLiteral("db1trl.mdb");
    f.url = QStringLiteral("http://127.0.0.1:9/pkg/p.zip");
    f.versionProgram = QStringLiteral("1.2.3.4");
    f.now = QDateTime(QDate(2026, 12, 21), QTime(9, 5, 7));
    exchange::CreateUpdateFile(pf.path(), f);
    // The updater opens it under its own spelling.
    ASSERT_TRUE(QFile::rename(path("Updateinfo.zip"), path("updateinfo.zip")));
    const auto info = updater::readUpdateInfo(pf.path());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->idForm, QStringLiteral("18"));
    EXPECT_EQ(info->formName, f.formName);
    EXPECT_EQ(info->versionProgram, f.versionProgram);
    EXPECT_EQ(info->url, f.url);
    EXPECT_EQ(info->dbName, f.dbName);
    // Nothing left behind: neither the archive nor an extracted document.
    EXPECT_TRUE(filesIn(pf.path()).isEmpty());
    EXPECT_FALSE(updater::readUpdateInfo(pf.path()).has_value());
}

TEST_F(UpdateInfoTest, MissingElementsGiveEmptyTexts) {
    {
        zip::Writer w(path("Updateinfo.zip"));
        w.add(QStringLiteral("Updateinfo.xml"), "<?xml version=\"1.0\"?><Info><FormName>F</FormName></Info>",
              settings::archivePassword());
        w.commit();
    }
    const auto info = updater::readUpdateInfo(pf.path());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->formName, QStringLiteral("F"));
    EXPECT_TRUE(info->url.isEmpty());
    EXPECT_TRUE(info->dbName.isEmpty());
}

TEST_F(UpdateInfoTest, AnUnreadableArchiveThrowsAndStays) {
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"not a zip", {}},
        {{}, QStringLiteral("wrong password")},
        {"<Info><unclosed></Info>", settings::archivePassword()},
    };
    for (const auto& [content, password] : cases) {
        if (password.isNull()) {
            writeFile(QStringLiteral("Updateinfo.zip"), content);
        } else {
            zip::Writer w(path("Updateinfo.zip"), zip::OpenMode::Truncate);
            w.add(QStringLiteral("Updateinfo.xml"), content.isEmpty() ? QByteArray("<Info/>") : content, password);
            w.commit();
        }
        try {
            updater::readUpdateInfo(pf.path());
            ADD_FAILURE() << "read";
        } catch (const TextError& e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("Не удалось прочитать файл с информацией для обновления Updateinfo.zip.\r\n")))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(
                QStringLiteral("\r\nПовторите проверку наличия новой версии в программе 1-Трелон.")));
        }
        EXPECT_TRUE(QFileInfo::exists(path("Updateinfo.zip")));
    }
}

// Whole attempts against the loopback server.
class InstallTest : public trelon::test::ProgramFolderTest {
protected:
    // Declared before client_, so the proxy settings are cleared before the client is built and
    // restored after it is gone.
    NoProxyEnv clean_;
    LocalServer server_;
    http::Client client_;
    msg::Recorder messages_;
    testkeys::KeyPair key_ = testkeys::make("ED25519");
    // Kept in memory so that tests can sign it again with another key and compare its size with
    // the reported progress.
    QByteArray package_;
    std::vector<std::pair<qint64, qint64>> progress_;

    void SetUp() override {
        ASSERT_TRUE(server_.ok());
        writeFile(QStringLiteral("trelon"), "old program");
        writeFile(QStringLiteral("DB1TRL.mdb"), "the user's figures");
        QTemporaryDir d;
        writeZip(d.path() + QStringLiteral("/p.zip"),
                 {{QStringLiteral("trelon"), QByteArray(200000, 'n')}, {QStringLiteral("sub/1-trelon.fr3"), "report"},
                  {QStringLiteral("db1trl.mdb"), "empty database"}});
        package_ = fileBytes(d.path() + QStringLiteral("/p.zip"));
        server_.serve(QStringLiteral("p.zip"), package_);
        server_.serve(QStringLiteral("p.zip.sig"), key_.sign(package_));
    }
    updater::UpdateInfo info(const QString& urlPath = QStringLiteral("/pkg/p.zip")) const {
        return {QStringLiteral("18"), QStringLiteral("F"), QStringLiteral("1.0.0.2"), server_.url(urlPath),
                QStringLiteral("db1trl.mdb")};
    }
    Outcome run(const updater::UpdateInfo& i, const QString& key) {
        updater::InstallOptions o;
        o.folder = pf.path();
        o.publicKeyPem = key;
        o.progress = [this](qint64 a, qint64 b) { progress_.emplace_back(a, b); };
        return updater::install(i, client_, o);
    }
    void expectUntouched() {
        EXPECT_EQ(fileBytes(path("trelon")), QByteArray("old program"));
        EXPECT_EQ(filesIn(pf.path()), (QStringList{"DB1TRL.mdb", "trelon"}));
    }
};

TEST_F(InstallTest, AGoodSignatureInstallsFlatAndKeepsTheDatabase) {
    EXPECT_EQ(run(info(QStringLiteral("/r/2/pkg/p.zip")), key_.publicPem), Outcome::Installed);
    EXPECT_EQ(fileBytes(path("trelon")), QByteArray(200000, 'n'));
    EXPECT_EQ(fileBytes(path("1-trelon.fr3")), QByteArray("report"));
    EXPECT_EQ(fileBytes(path("DB1TRL.mdb")), QByteArray("the user's figures"));
    EXPECT_EQ(filesIn(pf.path()), (QStringList{"1-trelon.fr3", "DB1TRL.mdb", "trelon"}));
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, QStringLiteral("Новая версия программы установлена."));
    EXPECT_EQ(messages_.messages()[0].caption, QStringLiteral("Сообщение"));
    // Progress never goes back and never passes the total.
    ASSERT_FALSE(progress_.empty());
    for (size_t i = 1; i < progress_.size(); ++i) EXPECT_GE(progress_[i].first, progress_[i - 1].first);
    for (const auto& [now, total] : progress_) EXPECT_TRUE(total <= 0 || now <= total) << now << " of " << total;
    EXPECT_EQ(progress_.back().first, package_.size());
}

// A package that arrives but can't be verified ends as Unverified, even when just the signature
// file is missing. A package that can't be fetched ends as Failed.
TEST_F(InstallTest, RefusalsAndFailuresReplaceNothing) {
    const testkeys::KeyPair other = testkeys::make("ED25519");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString urlPath;
        QString key;
        Outcome outcome;
        bool message;  // an error message is shown (an unverified package fails as silently as a download)
    } cases[] = {
        {"bad signature", [&] { server_.serve(QStringLiteral("p.zip.sig"), other.sign(package_)); },
         QStringLiteral("/pkg/p.zip"), key_.publicPem, Outcome::Unverified, false},
        {"missing signature", [&] { server_.unserve(QStringLiteral("p.zip.sig")); }, QStringLiteral("/pkg/p.zip"),
         key_.publicPem, Outcome::Unverified, false},
        {"no key in the build", [] {}, QStringLiteral("/pkg/p.zip"), QString(), Outcome::Unverified, false},
        {"failed download", [] {}, QStringLiteral("/pkg/none.zip"), key_.publicPem, Outcome::Failed, false},
        {"server error", [] {}, QStringLiteral("/status/500"), key_.publicPem, Outcome::Failed, false},
        {"redirect loop", [] {}, QStringLiteral("/loop"), key_.publicPem, Outcome::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases replace or remove the signature, so a good one is served again before the
        // case makes its own change.
        server_.serve(QStringLiteral("p.zip.sig"), key_.sign(package_));
        c.arrange();
        messages_.clear();
        EXPECT_EQ(run(info(c.urlPath), c.key), c.outcome);
        expectUntouched();
        ASSERT_EQ(messages_.messages().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages_.messages()[0].caption, QStringLiteral("Ошибка"));
            EXPECT_TRUE(messages_.messages()[0].text.startsWith(QStringLiteral("Невозможно обновить программу.")));
        }
    }
    // An empty address fails quietly too.
    messages_.clear();
    // Everything but the address stays valid, so the address alone causes the failure.
    updater::UpdateInfo empty = info();
    empty.url.clear();
    EXPECT_EQ(run(empty, key_.publicPem), Outcome::Failed);
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(InstallTest, TheDatabaseInUseStopsBeforeAnyDownload) {
    db::ExclusiveUse open(path("DB1TRL.mdb"));  // another program holds the lock
    // Without the lock the installation would go ahead, and the checks below would say nothing
    // about a database in use.
    ASSERT_TRUE(open.acquired());
    // Cleared so that an empty log below proves that this attempt sent no request.
    server_.clearLog();
    EXPECT_EQ(run(info(), key_.publicPem), Outcome::InUse);
    EXPECT_TRUE(server_.log().empty());
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, QStringLiteral("Невозможно обновить программу.\n\rНаличие активных подключений к БД."));
    EXPECT_EQ(messages_.messages()[0].caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(messages_.messages()[0].icon, msg::Icon::Error);
    EXPECT_EQ(fileBytes(path("trelon")), QByteArray("old program"));
}

namespace {

void insertFigures(db::Connection& c, int first, int count) {
    for (int row = first; row < first + count; ++row) {
        c.exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                              "VALUES (5, 18, 0, 5, ?1, 0, 7)"),
               {row});
    }
}

// The database's rows, or why it could not be read.
QString contents(const QString& database) {
    try {
        return fixture::dump(database);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

// A rollback journal left by a write that was killed half-way in another copy
// of the shipped database lies in the package.
TEST_F(InstallTest, NeitherTheDatabaseNorItsJournalsAreReplaced) {
    QTemporaryDir other;
    const QString shipped = fixture::makeDatabase(other.path());
    QFile::remove(path("DB1TRL.mdb"));
    ASSERT_TRUE(QFile::copy(shipped, path("DB1TRL.mdb")));
    {
        db::OpenOptions o;
        o.path = path("DB1TRL.mdb");
        db::Connection user(o);
        insertFigures(user, 1, 6);
    }
    const QString before = contents(path("DB1TRL.mdb"));
    ASSERT_TRUE(before.contains(QStringLiteral("5|18|0|5|6|0|7|")));

    // The other copy writes many rows with a tiny cache, so that pages reach
    // the file before the commit, and dies as if killed.
    const pid_t child = fork();
    if (child == 0) {
        try {
            db::OpenOptions o;
            o.path = shipped;
            o.holdLock = false;
            db::Connection c(o);
            c.execScript(QStringLiteral("PRAGMA cache_size = 2; BEGIN;"));
            insertFigures(c, 100, 2000);
            _exit(0);  // with the transaction open
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QByteArray journal = fileBytes(shipped + QStringLiteral("-journal"));
    ASSERT_FALSE(journal.isEmpty());
    {
        // The journal is hot: beside a copy of the user's database it is rolled in.
        QTemporaryDir probe;
        const QString copy = probe.path() + QStringLiteral("/DB1TRL.mdb");
        ASSERT_TRUE(QFile::copy(path("DB1TRL.mdb"), copy));
        QFile j(copy + QStringLiteral("-journal"));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(journal);
        j.close();
        EXPECT_TRUE(contents(copy) != before) << "the journal was not rolled in";
    }

    QTemporaryDir d;
    writeZip(d.path() + QStringLiteral("/p.zip"),
             {{QStringLiteral("trelon"), "new program"},
              {QStringLiteral("DB1TRL.mdb-journal"), journal},
              {QStringLiteral("db1trl.MDB-WAL"), journal},
              {QStringLiteral("bin/Db1Trl.mdb-shm"), "index"},
              {QStringLiteral("DB1TRL.LDB"), "lock"},
              {QStringLiteral("db1trl.mdb"), "empty database"}});
    package_ = fileBytes(d.path() + QStringLiteral("/p.zip"));
    server_.serve(QStringLiteral("p.zip"), package_);
    server_.serve(QStringLiteral("p.zip.sig"), key_.sign(package_));
    EXPECT_EQ(run(info(), key_.publicPem), Outcome::Installed);
    EXPECT_EQ(fileBytes(path("trelon")), QByteArray("new program"));
    EXPECT_EQ(filesIn(pf.path()), (QStringList{"DB1TRL.mdb", "trelon"}));
    EXPECT_TRUE(contents(path("DB1TRL.mdb")) == before) << "the user's database changed";
}

TEST_F(InstallTest, AStaleLockFileDoesNotCount) {
    // The name is the one lockFileName() gives for db1trl.mdb. No one holds a lock on the file,
    // and its mere presence must not block the update.
    writeFile(QStringLiteral("db1trl.ldb"), "");
    EXPECT_EQ(run(info(), key_.publicPem), Outcome::Installed);
}

TEST_F(InstallTest, TheDownloadGoesThroughTheSystemProxy) {
    // Set over the cleared environment of clean_. The proxy is the same loopback server, so its
    // log shows how each request arrived. The variable is unset again when the test ends.
    EnvVar proxy("http_proxy", server_.base().toUtf8());
    server_.clearLog();
    EXPECT_EQ(run(info(), key_.publicPem), Outcome::Installed);
    const auto log = server_.log();
    // One request for the package and one for its signature; both have to go through the proxy.
    ASSERT_EQ(log.size(), 2u);
    for (const QJsonObject& e : log) EXPECT_TRUE(e[QStringLiteral("proxied")].toBool());
}

// The release recipe of updater/README.md, run with the openssl tool.
TEST_F(UpdateInfoTest, ThePackagesSignedByTheReleaseRecipeVerify) {
    writeFile(QStringLiteral("update.zip"), "PK some package");
    auto run = [this](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(pf.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(run({"genpkey", "-algorithm", "ed25519", "-out", "maker.pem"}));
    ASSERT_TRUE(run({"pkey", "-in", "maker.pem", "-pubout", "-out", "maker.pub"}));
    ASSERT_TRUE(run({"pkeyutl", "-sign", "-inkey", "maker.pem", "-rawin", "-in", "update.zip", "-out", "update.zip.sig"}));
    const QString pub = QString::fromLatin1(fileBytes(path("maker.pub")));
    EXPECT_NO_THROW(updater::verifyPackage(fileBytes(path("update.zip")), fileBytes(path("update.zip.sig")), pub));
    EXPECT_THROW(updater::verifyPackage("PK another package", fileBytes(path("update.zip.sig")), pub), TextError);
}
