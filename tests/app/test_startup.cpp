/*
 * Runs the whole of TDM::startUp on a prepared program folder and judges it from outside, by its
 * result, the windows opened, the messages shown and the database left behind. The cases follow
 * the program's path: the database is opened and checked, its template version is compared, and
 * then the data decides between the main window, the branch name dialog and the first-start import
 * of the organisation list and the earlier data. A start that ends early must give one message,
 * open no window and store nothing. Each start uses a TDM of its own, which is gone before the
 * test looks at the files.
 */
#include "tests/app/apptest.h"

#include <QDir>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trelon;
using msg::Icon;

namespace {
const QString kPrefix = QStringLiteral("Ошибка подключения к БД - ");
const QString kTemplate = QStringLiteral("Ошибка подключения к БД. Несоответствие шаблона БД.");
// The break inside the text is CR LF and is compared exactly, as everywhere in these messages.
const QString kListMissing = QStringLiteral(
    "Не найден файл со списком образовательных организаций\r\nОбратитесь к разработчикам программного обеспечения.");
}  // namespace

class StartupTest : public AppTest {
protected:
    // One organisation in the table is enough for start-up to skip the first-start import, so
    // tests that are not about importing need no list file.
    void addOrganisation() {
        open()->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (5, 5, 'Вуз')"));
    }
    // The TDM is local, so it is destroyed before the result reaches the test, which may then
    // replace or inspect the database file.
    bool start() {
        TDM dm;
        return dm.startUp();
    }
};

TEST_F(StartupTest, TemplateVersionBelowFourIsRefused) {
    struct Case {
        int major;
        bool emptyVersion;
        bool starts;
    };
    // The limit lies between 3 and 4. A database whose version is empty is treated like version 0
    // and refused.
    for (const Case c : {Case{3, false, false}, Case{0, false, false}, Case{0, true, false}, Case{4, false, true},
                         Case{5, false, true}}) {
        // Two cases trace as 0; the second of them is the one with the empty version.
        SCOPED_TRACE(c.major);
        fixture::Options o;
        o.major = c.major;
        o.emptyVersion = c.emptyVersion;
        makeDb(o);
        // Without an organisation the accepted versions would go on to the import and fail there
        // for want of a list.
        addOrganisation();
        messages.clear();
        // The fixture lives through all rounds, so its counters and messages are reset by hand.
        mainWindows = 0;
        EXPECT_EQ(start(), c.starts);
        EXPECT_EQ(mainWindows, c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_TRUE(messages.messages().empty());
        } else {
            const msg::Message& m = onlyMessage();
            EXPECT_EQ(m.text, kTemplate);
            EXPECT_EQ(m.caption, msg::caption::Error);
            EXPECT_EQ(m.icon, Icon::Error);
        }
        // Checked for refused and accepted starts alike: both must have closed the database by
        // now.
        EXPECT_FALSE(QFile::exists(path(paths::names::DatabaseLock))) << "connection left open";
    }
}

TEST_F(StartupTest, UnopenableDatabaseEndsWithConnectError) {
    struct Case {
        const char* what;
        // Builds the state of the case; it runs after the database of the previous case was
        // removed.
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"missing", [] {}},
        {"not a database", [this] { fixture::writeNonDatabase(pf.path()); }},
        {"wrong password",
         [this] {
             db::OpenOptions o;
             o.path = path(paths::names::Database);
             // Apart from the key this is a proper database with a T_VERSION table, so the key is
             // what makes opening fail.
             o.key = QStringLiteral("another-key");
             o.create = true;
             db::Connection(o).execScript(QStringLiteral("CREATE TABLE T_VERSION (Major_Version INTEGER);"));
         }},
        {"table missing",
         [this] {
             makeDb();
             open()->execScript(QStringLiteral("DROP TABLE T_INSTITUTION;"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case begins without a database, which is all that the "missing" case needs.
        QFile::remove(path(paths::names::Database));
        c.prepare();
        messages.clear();
        EXPECT_FALSE(start());
        const msg::Message& m = onlyMessage();
        EXPECT_TRUE(m.text.startsWith(kPrefix)) << m.text.toStdString();
        // The prefix alone would not tell the user what went wrong, so a reason has to follow it.
        EXPECT_GT(m.text.size(), kPrefix.size());
        EXPECT_EQ(m.icon, Icon::Error);
        // The reason is built from a failed opening with the password, which must not appear in
        // it.
        EXPECT_FALSE(m.text.contains(settings::databasePassword()));
        EXPECT_EQ(mainWindows + branchDialogs, 0);
        // The std::string makes this compare characters; two plain pointers would be compared by
        // address.
        if (c.what == std::string("not a database")) {
            EXPECT_TRUE(m.text.contains(QStringLiteral("Файл не является базой данных программы или повреждён")))
                << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(QStringLiteral("Замените файл DB1TRL.mdb"))) << m.text.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing")))) << "nothing created";
}

TEST_F(StartupTest, AConnectionOpenedAheadStartsAsTheOneOpenedAtStart) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // Each state is prepared once and started twice. That works because none of these starts
    // changes the file: with an organisation present nothing is imported, and the others fail or
    // leave the damage as it is.
    const std::vector<Case> cases = {
        {"organisations", [this] { makeDb(); addOrganisation(); }},
        {"missing", [] {}},
        {"not a database", [this] { fixture::writeNonDatabase(pf.path()); }},
        {"damaged", [this] { makeDamagedDb(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path(paths::names::Database));
        c.prepare();
        struct Outcome {
            bool started;
            int windows;
            QStringList texts;
        };
        // With `ahead` set, the connection is already being opened when start() asks for it, and
        // start-up must take it over without any visible difference.
        const auto run = [this](bool ahead) {
            messages.clear();
            mainWindows = 0;
            if (ahead) TDM::connectAhead();
            const bool started = start();
            QStringList texts;
            for (const auto& m : messages.messages()) texts << m.text;
            return Outcome{started, mainWindows, texts};
        };
        // The two initialisers run from left to right, so the plain start comes first and sets the
        // outcome that the start with connectAhead() has to match.
        const Outcome now = run(false), ahead = run(true);
        EXPECT_EQ(ahead.started, now.started);
        EXPECT_EQ(ahead.windows, now.windows);
        EXPECT_EQ(ahead.texts, now.texts);
        EXPECT_FALSE(QFile::exists(path(paths::names::DatabaseLock)));
    }
}

namespace {

// Runs `work` in a child process that has no right to write what root could
// (as "nobody" when the tests run as root) and returns the text it gave.
QString withoutRootRights(const std::function<QString()>& work) {
    // The child works on a copy of the test's memory, so counters and recorded messages changed
    // there are lost to the parent. The pipe carries back what `work` puts into its text; a failed
    // EXPECT inside `work` would not reach the parent's result.
    int fds[2];
    if (pipe(fds) != 0) return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        // The order matters: once setuid() has given up root, the process may no longer change its
        // groups. If one of the steps fails the child ends with an error and does not run `work`
        // with rights it should not have.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const QByteArray out = work().toUtf8();
        // A short write counts as failure, so a cut text is not taken for a whole one.
        const bool written = ::write(fds[1], out.constData(), size_t(out.size())) == out.size();
        // _exit() leaves out the exit handlers and stream flushing copied from the parent, which
        // would otherwise run a second time in the child.
        _exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    // read() gives 0 once all write ends are closed. The parent closed its own just before;
    // otherwise it would wait here for ever. Reading before waitpid() also keeps a child with much
    // text from blocking on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal or with an error code gives a text that no expected result equals,
    // so the test fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(out) : QStringLiteral("child failed");
}

}  // namespace

// A database that cannot be written gives one message naming the file and
// why, and the program ends before anything is shown.
TEST_F(StartupTest, ADatabaseThatCannotBeWrittenIsNamedWithTheReason) {
    makeDb();
    addOrganisation();
    // Taken while the database can still be opened normally, before any rights are changed.
    const QString before = dump();
    const QString database = path(paths::names::Database);
    // The first case forbids writing the file in a writable folder. The second lets others write
    // the file but not the folder, where SQLite has to create its journal beside the database.
    struct Case {
        const char* what;
        mode_t folder, file;
        QString text;
    } cases[] = {
        {"read-only file", 0777, 0444,
         kPrefix + QStringLiteral("Файл базы данных %1 недоступен для записи (доступ запрещён). "
                                  "Разрешите запись в этот файл и запустите программу снова.")
                       .arg(database)},
        {"read-only folder", 0755, 0666,
         kPrefix + QStringLiteral("Папка %1, где находится файл базы данных DB1TRL.mdb, недоступна для записи "
                                  "(доступ запрещён). Разрешите запись в эту папку и запустите программу снова.")
                       .arg(pf.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(QFile::encodeName(pf.path()).constData(), c.folder);
        ::chmod(QFile::encodeName(database).constData(), c.file);
        const QString shown = withoutRootRights([this] {
            const bool started = start();
            // The first line holds the result, the number of main windows and the number of
            // messages; "0 0 1" is a refused start with no window and one message.
            QString out = QStringLiteral("%1 %2 %3\n").arg(started).arg(mainWindows).arg(messages.messages().size());
            for (const msg::Message& m : messages.messages()) {
                out += QStringLiteral("%1|%2|%3\n").arg(m.caption).arg(int(m.icon)).arg(m.text);
            }
            return out;
        });
        EXPECT_EQ(shown, QStringLiteral("0 0 1\nОшибка|%1|%2\n").arg(int(Icon::Error)).arg(c.text));
    }
    ::chmod(QFile::encodeName(pf.path()).constData(), 0700);
    EXPECT_FALSE(QFile::exists(path(paths::names::DatabaseLock)));
    // The folder rights were given back to the owner above, so the file can be opened here as it
    // was for the first dump.
    EXPECT_TRUE(dump() == before) << "the database changed";
}

// The file is checked when it is connected: damage is named at once, and the
// main window still opens so that the backup can be restored.
TEST_F(StartupTest, ADamagedDatabaseIsNamedAtStart) {
    makeDamagedDb();
    // Raw bytes are compared, not rows: a damaged file may not be readable by query, and bytes
    // also show a change that no row would.
    const QByteArray before = databaseBytes();
    EXPECT_TRUE(start());
    EXPECT_EQ(mainWindows, 1);
    const msg::Message& m = onlyMessage();
    EXPECT_EQ(m.caption, msg::caption::Error);
    EXPECT_EQ(m.icon, Icon::Error);
    // The full path is in the first line of the message, so the user knows which file is meant.
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("База данных повреждена: %1.\r\n").arg(path(paths::names::Database))))
        << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("меню «Сервис», команда «Восстановть резервную копию БД»")))
        << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("Обнаружено: "))) << m.text.toStdString();
    EXPECT_TRUE(databaseBytes() == before) << "the damaged file was written";
}

// The connection opened while Qt starts comes checked: start-up waits for
// the check no longer than for the opening.
TEST_F(StartupTest, TheConnectionOpenedAheadComesChecked) {
    makeDamagedDb();
    TDM::connectAhead();
    TDM dm;
    // connect() takes the connection opened ahead, and the result of its check has to come along
    // with it.
    dm.connect();
    EXPECT_TRUE(dm.damaged());
    dm.disconnect();
    TDM::connectAhead();
    dm.connect();
    EXPECT_TRUE(dm.damaged()) << "every connection opened ahead is checked";
}

TEST_F(StartupTest, MissingDatabaseStaysMissing) {
    EXPECT_FALSE(start());
    // SQLite can create a file that is not there, so this shows that start-up opens without asking
    // for that.
    EXPECT_FALSE(QFile::exists(path(paths::names::Database)));
}

TEST_F(StartupTest, OrganisationsPresentOpenMainWindowWithoutImports) {
    // A branch database would lead to the name dialog if it were empty; with an organisation
    // present the kind does not matter.
    makeDb(fixture::Options{.kind = fixture::Branch});
    addOrganisation();
    // Both import files are unusable. Reading either of them would end the start with a message,
    // so a quiet start shows that they were left alone.
    writeList("<broken");
    writeFile(paths::names::EarlierData, "not a zip");
    open()->execScript(QStringLiteral("DELETE FROM T_TYPE_DB;"));  // not read on this path
    const QString before = dump();
    EXPECT_TRUE(start());
    EXPECT_EQ(mainWindows, 1);
    EXPECT_EQ(branchDialogs, 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(dump(), before);
}

TEST_F(StartupTest, EmptyBranchDatabaseOpensBranchNameDialog) {
    makeDb(fixture::Options{.kind = fixture::Branch});
    // The list is valid, yet it must not be imported for a branch; the empty table at the end
    // confirms it.
    writeList(recordFile(threeOrganisations()));
    EXPECT_TRUE(start());
    EXPECT_EQ(branchDialogs, 1);
    EXPECT_EQ(mainWindows, 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), 0);
}

TEST_F(StartupTest, FirstStartImportsFlagsAndOpensMainWindow) {
    makeDb(fixture::Options{.emptyTypeDb = true});  // an empty kind counts as a head organisation's
    writeList(recordFile(threeOrganisations()));
    // The figures mix decimal comma and point, a lower-case tag, an empty element, a row without
    // figures, and an exponent for another form.
    writeDataZip(recordFile(figureRow(1001, 18, 5, 1, QStringLiteral("<GR3>12,5</GR3><gr4>12.5</gr4><GR5></GR5>")) +
                            figureRow(1001, 18, 5, 2) + figureRow(2001, 17, 1, 1, QStringLiteral("<GR3>1E3</GR3>"))));
    const QStringList filesBefore = QDir(pf.path()).entryList(QDir::Files);
    EXPECT_TRUE(start());
    EXPECT_EQ(mainWindows, 1);
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.messages().empty()) << messages.messages().front().text.toStdString();
    // Nothing extracted into the program folder; the archive stays.
    EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files), filesBefore);

    auto c = open();
    db::Query q = c->prepare(QStringLiteral(
        "SELECT ID, PARENT_ID, NAME, OKPO, Reorg, Data, P1 FROM T_INSTITUTION ORDER BY rowid"));
    std::vector<QVariantList> rows = q.all();
    // ASSERT stops the test here, as the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    // OKPO keeps its leading zero because it is stored as text, "false" becomes 0, and 15.01.2014
    // is stored in ISO form. P1 is the flag for an organisation that has figures in the earlier
    // data.
    EXPECT_EQ(rows[0], (QVariantList{1001, 1001, QStringLiteral("Университет «Север»"), QStringLiteral("01234567"), 0,
                                     QStringLiteral("2014-01-15"), 1}));
    EXPECT_EQ(rows[1][0].toInt(), 1002);
    EXPECT_TRUE(rows[1][2].isNull()) << "an empty NAME element leaves the name empty";
    EXPECT_TRUE(rows[1][6].isNull()) << "no figures, no flag";
    EXPECT_EQ(rows[2][2].toString(), QStringLiteral("Институт"));
    EXPECT_EQ(rows[2][6].toInt(), 1) << "figures of any form count";

    // "12,5" and "12.5" must give the same number, and 1E3 below is 1000.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR3 FROM T_DATA WHERE ID = 1001 AND ID_ROW = 1")).toDouble(), 12.5);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR4 FROM T_DATA WHERE ID = 1001 AND ID_ROW = 1")).toDouble(), 12.5);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR5 FROM T_DATA WHERE ID = 1001 AND ID_ROW = 1")).toDouble(), 0.0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR3 FROM T_DATA WHERE ID = 2001")).toDouble(), 1000.0);
}

// The archive of earlier data is optional, while the list is not: without the archive all three
// organisations are stored and P1 stays NULL.
TEST_F(StartupTest, FirstStartWithoutEarlierDataFlagsNothing) {
    makeDb();
    writeList(recordFile(threeOrganisations()));
    EXPECT_TRUE(start());
    EXPECT_EQ(mainWindows, 1);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION WHERE P1 IS NOT NULL")), 0);
}

TEST_F(StartupTest, MissingOrganisationListEndsWithItsMessage) {
    makeDb();
    // The archive is good, so an empty T_DATA at the end shows that no figures are stored when the
    // list is missing.
    writeDataZip(recordFile(figureRow(1001, 18, 5, 1)));
    EXPECT_FALSE(start());
    const msg::Message& m = onlyMessage();
    EXPECT_EQ(m.text, kListMissing);
    EXPECT_EQ(m.caption, msg::caption::Error);
    EXPECT_EQ(m.icon, Icon::Error);
    EXPECT_EQ(mainWindows, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DATA")), 0);
}

namespace {
// Gives records with the IDs 1 to `count`, all under organisation 1, for the tests of the
// permitted number.
QString organisations(int count) {
    QString out;
    for (int i = 1; i <= count; ++i) out += QStringLiteral("<o><ID>%1</ID><PARENT_ID>1</PARENT_ID></o>").arg(i);
    return out;
}
}  // namespace

// A list the program cannot use is refused like a missing one: its message,
// no window, nothing stored.
TEST_F(StartupTest, AnEmptyOrOversizedListIsRefusedBeforeAnythingIsStored) {
    const QString ask = QStringLiteral("\r\nОбратитесь к разработчикам программного обеспечения.");
    const QString file = QStringLiteral("Файл со списком образовательных организаций InfoScriptGenerate.xml");
    struct Case {
        const char* what;
        QByteArray list;
        QString text;
    };
    // A comment or loose text in the root element is no record. The cap plus one gives the 5001 of
    // the message. The last file is as many blanks as the cap has bytes plus the records
    // themselves, so it is over by so little that its size still rounds to 32,0.
    const std::vector<Case> cases = {
        {"no records", recordFile(QString()), file + QStringLiteral(" не содержит ни одной организации.") + ask},
        {"only a comment", recordFile(QStringLiteral(" <!-- пусто --> текст ")),
         file + QStringLiteral(" не содержит ни одной организации.") + ask},
        {"more organisations than the window holds", recordFile(organisations(TDM::InstitutionCountCap + 1)),
         file + QStringLiteral(" содержит организаций: 5001, допустимо не более 5000.") + ask},
        {"a file larger than the import holds",
         recordFile(threeOrganisations() + QString(int(TDM::InstitutionListCap), QLatin1Char(' '))),
         file + QStringLiteral(" слишком велик: 32,0 МБ, допустимо не более 32 МБ.") + ask},
    };
    makeDb();
    // A usable archive is present throughout, so figures stored ahead of the check on the list
    // would change the dump.
    writeDataZip(recordFile(figureRow(1, 18, 5, 1)));
    // One dump serves all cases, since each has to leave the database as the one before did.
    const QString before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeList(c.list);
        messages.clear();
        EXPECT_FALSE(start());
        EXPECT_EQ(mainWindows, 0);
        const msg::Message& m = onlyMessage();
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.caption, msg::caption::Error);
        EXPECT_EQ(m.icon, Icon::Error);
        EXPECT_TRUE(dump() == before) << "the database changed";
    }
    // As many as the window holds are taken.
    writeList(recordFile(organisations(TDM::InstitutionCountCap)));
    messages.clear();
    EXPECT_TRUE(start());
    EXPECT_TRUE(messages.messages().empty());
    // The cap itself is allowed: 5000 organisations are stored, and into the same database that
    // saw all the refusals above.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), TDM::InstitutionCountCap);
}

TEST_F(StartupTest, EarlierDataEntryNamedLikeTheDatabaseReplacesNothing) {
    makeDb();
    writeList(recordFile(threeOrganisations()));
    // The entry bears the database's file name. Its content must be read as data and not unpacked
    // over the real file; the single figure row below shows that it was imported.
    writeDataZip(recordFile(figureRow(1001, 18, 5, 1)), settings::archivePassword(), paths::names::Database);
    EXPECT_TRUE(start());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DATA")), 1);
}

// Every bad import file ends the first start with the failure's text and
// leaves the database as it was, so the next start tries again.
TEST_F(StartupTest, FailedFirstStartStoresNothing) {
    // Bad records are appended to this good list, so three organisations have been read before the
    // failure and a partial import would show in the dump.
    const QString good = threeOrganisations();
    const QByteArray goodData = recordFile(figureRow(1001, 18, 5, 1));
    struct Case {
        const char* what;
        QByteArray list;
        // Left empty for the cases about the list, which then run without an archive.
        std::function<void()> zip;  // writes Export_Data.zip when set
        QString expected;                       // part of the message
    };
    const std::vector<Case> cases = {
        {"malformed list", recordFile(good).chopped(5), {}, QStringLiteral("InfoScriptGenerate.xml")},
        {"list with DTD",
         cp1251(QStringLiteral("<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d><o><ID>&x;</ID></o></d>")),
         {}, QStringLiteral("DTD")},
        {"unknown column", recordFile(good + QStringLiteral("<o><ID>3</ID><NO_SUCH>1</NO_SUCH></o>")), {},
         QStringLiteral("NO_SUCH")},
        {"OKPO too long", recordFile(good + QStringLiteral("<o><ID>3</ID><OKPO>123456789</OKPO></o>")), {},
         QStringLiteral("OKPO")},
        {"ID not a number", recordFile(good + QStringLiteral("<o><ID>12a</ID></o>")), {}, QStringLiteral("12a")},
        {"missing ID", recordFile(good + QStringLiteral("<o><NAME>Без кода</NAME></o>")), {}, QStringLiteral("ID")},
        {"record without columns", recordFile(good + QStringLiteral("<o/>")), {}, QStringLiteral("ID")},
        {"duplicate ID", recordFile(good + QStringLiteral("<o><ID>1001</ID></o>")), {}, QStringLiteral("1001")},
        {"wrong archive password", recordFile(good),
         [&, this] { writeDataZip(goodData, QStringLiteral("not the password")); },
         QStringLiteral("Export_Data.zip")},
        {"damaged archive", recordFile(good),
         [this] { writeFile(paths::names::EarlierData, QByteArray("PK\x03\x04", 4) + QByteArray(300, 'x')); },
         QStringLiteral("Export_Data.zip")},
        {"empty archive", recordFile(good),
         [this] {
             // Committing without adding an entry gives an archive with nothing in it.
             zip::Writer(path(paths::names::EarlierData), zip::OpenMode::Truncate).commit();
         },
         QStringLiteral("Export_Data.zip")},
        {"entry in a folder", recordFile(good),
         [&, this] {
             // Data and password are right here; the folder in the entry's name is the reason for
             // the refusal.
             writeDataZip(goodData, settings::archivePassword(), QStringLiteral("data/Export_Data.xml"));
         },
         QStringLiteral("папке")},
        {"figure not a number", recordFile(good),
         [this] { writeDataZip(recordFile(figureRow(1001, 18, 5, 1, QStringLiteral("<GR3>abc</GR3>")))); },
         QStringLiteral("GR3")},
        {"figure column unknown", recordFile(good),
         [this] { writeDataZip(recordFile(figureRow(1001, 18, 5, 1, QStringLiteral("<GR99>1</GR99>")))); },
         QStringLiteral("GR99")},
        {"duplicate figure row", recordFile(good),
         [this] { writeDataZip(recordFile(figureRow(1001, 18, 5, 1) + figureRow(1001, 18, 5, 1))); }, {}},
        {"data not XML", recordFile(good), [this] { writeDataZip("garbage"); }, {}},
    };
    // One fresh database, copied for every case.
    const QString fresh = pf.withDatabase(fixture::Options{.fileName = QStringLiteral("fresh.mdb")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::copy does not overwrite, so the previous database has to go first.
        QFile::remove(path(paths::names::Database));
        ASSERT_TRUE(QFile::copy(fresh, path(paths::names::Database)));
        // An archive left from the previous case would otherwise be imported by a case that has
        // none of its own.
        QFile::remove(path(paths::names::EarlierData));
        writeList(c.list);
        if (c.zip) c.zip();
        const QString before = dump();
        messages.clear();
        mainWindows = 0;
        EXPECT_FALSE(start());
        EXPECT_EQ(mainWindows, 0);
        const msg::Message& m = onlyMessage();
        EXPECT_TRUE(m.text.startsWith(kPrefix)) << m.text.toStdString();
        // Beyond the reason, the message has to say that the data were not loaded.
        EXPECT_TRUE(m.text.contains(QStringLiteral("не загружены"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(c.expected)) << m.text.toStdString();
        EXPECT_EQ(m.icon, Icon::Error);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(StartupTest, FirstStartSucceedsOnceTheFileIsMended) {
    makeDb();
    // The bad record comes last, after three good ones. Because nothing of them is stored, the
    // second start still finds an empty table and imports again, ending with 3 rows and no
    // duplicate IDs.
    writeList(recordFile(threeOrganisations() + QStringLiteral("<o><ID>12a</ID></o>")));
    EXPECT_FALSE(start());
    writeList(recordFile(threeOrganisations()));
    messages.clear();
    EXPECT_TRUE(start());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), 3);
}

TEST_F(StartupTest, ShippedOrganisationListImports) {
    makeDb();
    // Uses the list from the source tree, so an edit there that the import cannot read fails this
    // test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELON_SOURCE_DIR "/app/InfoScriptGenerate.xml"),
                            path(paths::names::InstitutionList)));
    EXPECT_TRUE(start());
    EXPECT_TRUE(messages.messages().empty());
    // The number is tied to the records of that list and has to be changed along with those under
    // 1001.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION WHERE PARENT_ID = 1001")), 2);
}
