/*
 * Exercises the database layer on files in a temporary directory: opening and keys, parameter
 * binding, saved queries, transactions, record sets, error texts and the lock file. make() creates
 * the database with two tables, and openExisting() opens the same path without leave to create it,
 * so a test that needs a file calls make() first. Both return an owned connection, and letting it
 * go closes it; tests that read raw bytes or watch the lock file depend on when that happens.
 * Results are mostly checked with plain SQL on a connection, apart from the class under test.
 */
#include "platform/db.h"
#include "platform/form.h"
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStandardPaths>

#include <sys/wait.h>
#include <unistd.h>

using namespace trelon::db;

class DbTest : public TempDirTest {
protected:
    QString dbPath() const { return path(QStringLiteral("DB1TRL.mdb")); }
    std::unique_ptr<Connection> make(const QString& key = {}) {
        OpenOptions o;
        o.path = dbPath();
        o.key = key;
        // Creation has to be asked for. IF NOT EXISTS in the script below lets this run on a file
        // that already has its tables, and the default of 0 on GR3 is what later tests see in rows
        // inserted without a figure.
        o.create = true;
        auto c = std::make_unique<Connection>(o);
        c->execScript(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS T_DATA (ID INTEGER, ID_SECTION INTEGER, NAME TEXT, GR3 REAL DEFAULT 0);"
            "CREATE TABLE IF NOT EXISTS T_SAVED_QUERY (NAME TEXT PRIMARY KEY COLLATE NOCASE, KIND INTEGER,"
            " PARAM_COUNT INTEGER, SQL_TEXT TEXT);"));
        return c;
    }
    // Leaves create at its default, so a missing file is an error here and not a new empty
    // database.
    std::unique_ptr<Connection> openExisting(const QString& key = {}) {
        OpenOptions o;
        o.path = dbPath();
        o.key = key;
        return std::make_unique<Connection>(o);
    }
};

TEST_F(DbTest, OpenFailsAtConnectAndChangesNothing) {
    // Missing file: refused, and not created.
    try {
        openExisting();
        FAIL() << "missing file opened";
    } catch (const Error& e) {
        // The refused open must leave the directory as it was; an empty file left behind would
        // look like a database at the next start.
        EXPECT_FALSE(QFile::exists(dbPath()));
    }
    make()->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (1)"));
    // The connection made above was a temporary and is closed by now, so these bytes are the
    // finished file. They are compared again after the attempt with the wrong key.
    const QByteArray before = [&] { QFile f(dbPath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Wrong key: fails at connect, the text never shows either key.
    try {
        openExisting(QStringLiteral("wrong-key-123"));
        FAIL() << "wrong key opened";
    } catch (const Error& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("wrong-key-123")));
        EXPECT_FALSE(e.text().contains(QStringLiteral("qorvu")));
    }
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Not a database.
    writeFile(QStringLiteral("junk.mdb"), QByteArray(4096, 'j'));
    OpenOptions o;
    o.path = path(QStringLiteral("junk.mdb"));
    // The content is checked while connecting, so the constructor itself throws. The refused
    // attempt must not leave a lock file either.
    EXPECT_THROW(Connection c(o), Error);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("junk.ldb"))));
}

TEST(KeyDerivation, Pbkdf2HmacSha1GivesTheKnownKeys) {
    struct Case {
        QByteArray password, salt;
        int iterations, length;
        const char* hex;
    };
    // SHA-1 gives 20 bytes a block: lengths 25 and 32 need a second block cut short, and 16 cuts
    // the first. The strings with a zero byte carry their length explicitly, because otherwise
    // they would end at that byte.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
        // A password longer than the hash's block is hashed first; two blocks of output.
        {QByteArray(70, 'k'), "0123456789abcdef", 1000, 32,
         "459eb562835e45113344b4ee0c720463dd4e9b0478e77ae4dc1a3302985e2ffe"},
    };
    for (const Case& c : cases) {
        // Names the case by its expected output when a comparison in the loop fails.
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex));
    }
}

TEST_F(DbTest, TheKeyDerivedHereOpensWhatTheEnginesOwnDerivationEncrypted) {
    make(QStringLiteral("another-key"))->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (7)"));
    // The file must exist before its key can be derived: the same password with a missing path
    // gives an empty result, as checked below.
    const QByteArray key = derivedKey(dbPath(), "another-key");
    // 67 characters are x and a quote (2), 64 hex digits for a 32-byte key, and the closing quote
    // (1).
    ASSERT_TRUE(key.startsWith("x'") && key.endsWith("'") && key.size() == 67) << key.toStdString();
    // Given as the key itself, the engine takes it as the page key: it opens
    // the file only if it is the key the engine derived from the password.
    EXPECT_EQ(openExisting(QString::fromLatin1(key))->scalar(QStringLiteral("SELECT ID FROM T_DATA")).toInt(), 7);
    EXPECT_EQ(openExisting(QStringLiteral("another-key"))->scalar(QStringLiteral("SELECT ID FROM T_DATA")).toInt(), 7);
    EXPECT_NE(derivedKey(dbPath(), "other"), key);
    EXPECT_TRUE(derivedKey(path(QStringLiteral("missing.mdb")), "another-key").isEmpty());
    // What a connection keyed so writes, the engine's own derivation reads.
    openExisting(QStringLiteral("another-key"))->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (8)"));
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // The checks above have run by this point. Without the command line tool the test is reported
    // as skipped, not as passed.
    if (cli.isEmpty()) GTEST_SKIP() << "no sqlcipher command";
    QProcess p;
    p.start(cli, {dbPath()});
    // The key has to be the first statement, before anything reads the file. Closing the write
    // channel afterwards ends the tool's input, so that it exits and waitForFinished() can return.
    p.write("PRAGMA key = 'another-key';\nSELECT group_concat(ID) FROM T_DATA;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    // 7 was written by the connection that created the file and 8 by the one that reopened it, so
    // the tool reads both.
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "7,8");
}

// The engine's failures reach the user in Russian, its own text in brackets.
TEST_F(DbTest, EngineFailuresAreToldInRussian) {
    auto c = make();
    // Table u offers one constraint for each kind of failure below. The row with a = 1 is there to
    // be collided with, and the CHECK has a name because the engine quotes it in its message.
    c->execScript(QStringLiteral("CREATE TABLE u (a INTEGER UNIQUE, b TEXT NOT NULL DEFAULT '',"
                                 " c INTEGER CONSTRAINT ck_u_c CHECK (c < 5));"
                                 "INSERT INTO u (a, c) VALUES (1, 1);"));
    // Each statement breaks one rule: 1 is already in a, b is given NULL, 9 is not below 5, and
    // the last one names a column that does not exist.
    struct Case {
        const char* sql;
        const char* text;
    } cases[] = {
        {"INSERT INTO u (a) VALUES (1)", "Такая запись уже есть (UNIQUE constraint failed: u.a)"},
        {"INSERT INTO u (a, b) VALUES (2, NULL)", "Не заполнено обязательное поле (NOT NULL constraint failed: u.b)"},
        {"INSERT INTO u (a, c) VALUES (3, 9)", "Значение не допускается ограничением поля (CHECK constraint failed: ck_u_c)"},
        {"SELECT nothing FROM u", "Ошибка базы данных (no such column: nothing)"},
    };
    for (const Case& k : cases) {
        try {
            c->exec(QString::fromUtf8(k.sql));
            // ADD_FAILURE records the statement and lets the loop go on to the next case, where
            // FAIL would leave the test.
            ADD_FAILURE() << k.sql;
        } catch (const Error& e) {
            EXPECT_EQ(e.text().toStdString(), k.text);
            EXPECT_FALSE(e.damagedFile());
        }
    }
    // Another connection holds the write lock.
    OpenOptions o;
    o.path = dbPath();
    // With no waiting time the second connection reports the lock at once.
    o.busyTimeoutMs = 0;
    Connection other(o);
    // BEGIN IMMEDIATE takes the write lock without writing anything, so the ROLLBACK below has
    // nothing to undo but the lock.
    c->execScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        other.exec(QStringLiteral("INSERT INTO u (a) VALUES (7)"));
        ADD_FAILURE() << "written while locked";
    } catch (const Error& e) {
        EXPECT_EQ(e.text().toStdString(), "База данных занята другой программой (database is locked). "
                                          "Закройте её и повторите попытку.");
    }
    c->execScript(QStringLiteral("ROLLBACK"));

    // A file that is no database, and one damaged in a page.
    c.reset();
    writeFile(QStringLiteral("other.mdb"), QByteArray(4096, 'x'));
    try {
        OpenOptions n;
        n.path = path(QStringLiteral("other.mdb"));
        Connection bad(n);
        ADD_FAILURE() << "no database opened";
    } catch (const Error& e) {
        // The user's text has the explanation, the engine's words in brackets and the path;
        // engineText() gives the engine's words alone.
        EXPECT_EQ(e.text(), QStringLiteral("Файл не является базой данных программы или повреждён (file is encrypted or "
                                           "is not a database). Файл: %1.")
                                .arg(path(QStringLiteral("other.mdb"))))
            << e.text().toStdString();
        EXPECT_TRUE(e.damagedFile());
        EXPECT_EQ(e.engineText(), QStringLiteral("file is encrypted or is not a database"));
    }
    {
        // The block closes this connection before the file is altered by hand. The empty
        // quickCheck() result shows that the file was sound until then.
        auto full = openExisting();
        EXPECT_TRUE(full->quickCheck().isEmpty());
        Transaction t(*full);
        // Values of a start at 10 to stay clear of the 1 already stored. 500 rows make the table
        // spread over many pages, and one transaction spares a commit for each of them.
        for (int i = 0; i < 500; ++i) full->exec(QStringLiteral("INSERT INTO u (a, b) VALUES (?1, 'строка строка строка')"), {i + 10});
        t.commit();
    }
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The place is counted from the end, well away from the start of the file, so the database
    // still opens and the damage shows up when the pages are read.
    f.seek(f.size() - 3000);
    f.write(QByteArray(16, '\xff'));
    f.close();
    auto damaged = openExisting();
    const QStringList found = damaged->quickCheck();
    ASSERT_FALSE(found.isEmpty());
    // The report is kept short, at most three entries of one line each, however much is damaged.
    EXPECT_LE(found.size(), 3);
    for (const QString& line : found) EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    try {
        // Column b is in no index, so the sum has to read the table's own pages, the damaged one
        // included.
        damaged->scalar(QStringLiteral("SELECT sum(length(b)) FROM u"));
        ADD_FAILURE() << "read a damaged page";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Файл базы данных повреждён (database disk image is malformed). "
                                                       "Восстановите резервную копию БД.")))
            << e.text().toStdString();
        EXPECT_TRUE(e.damagedFile());
    }
}

TEST_F(DbTest, FileIsEncrypted) {
    make()->exec(QStringLiteral("INSERT INTO T_DATA (ID, NAME) VALUES (1, 'секрет')"));
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An unencrypted SQLite file begins with this text, and would hold the stored name as readable
    // UTF-8.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("секрет").toUtf8()));
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (!cli.isEmpty()) {
        QProcess p;
        p.start(cli, {dbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master;")});
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_FALSE(p.readAllStandardOutput().trimmed() == "2");
    }
    // Reading the name back shows that it is in the file after all, so its absence from the raw
    // bytes is not due to a lost write.
    EXPECT_EQ(openExisting()->scalar(QStringLiteral("SELECT NAME FROM T_DATA")).toString(), QStringLiteral("секрет"));
}

TEST_F(DbTest, NamedParametersBindRegardlessOfCase) {
    auto c = make();
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_SECTION, GR3) VALUES (?1, ?2, ?3)"), {7, 5, 12.5});
    Query q = c->prepare(QStringLiteral("SELECT GR3 FROM T_DATA WHERE ID = :ID AND ID_SECTION = :ID_Section"));
    // bind() takes the name with or without the colon and in any case, and returns the query so
    // that calls can be chained.
    q.bind(QStringLiteral(":id"), 7).bind(QStringLiteral("ID_SECTION"), 5);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("gr3")).toDouble(), 12.5);
    EXPECT_FALSE(q.next());
    EXPECT_THROW(q.bind(QStringLiteral(":nope"), 1), Error);
    // One prepared query is one statement; a second one after the semicolon is refused, not
    // ignored.
    EXPECT_THROW(c->prepare(QStringLiteral("SELECT 1; DROP TABLE T_DATA")), Error);
    // Text is bound as text, never spliced.
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, NAME) VALUES (8, ?1)"), {QStringLiteral("x'); DROP TABLE T_DATA; --")});
    // The row with 7 and the row with the quoted text: the table still exists, and the whole text
    // went in as one value.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM T_DATA")).toInt(), 2);
}

// The form number binds by name after the positional values; a text where the
// engine would give it a positional value's place is refused, not run wrongly.
TEST_F(DbTest, FormStatementsBindTheFormNumberByName) {
    auto c = make();
    c->execScript(QStringLiteral("ALTER TABLE T_DATA ADD COLUMN ID_FORM INTEGER;"));
    // Rows 1 and 3 get the current form number and row 2 gets 17, so a statement that forgot the
    // form number would find a different set of rows.
    c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_SECTION) VALUES (1, ?1, 5), (2, 17, 5), (3, ?1, 6)"),
            {trelon::CurFormID});
    // Section 5 has rows 1 and 2; the form number leaves row 1.
    EXPECT_EQ(trelon::formScalar(*c, QStringLiteral("SELECT group_concat(ID) FROM T_DATA WHERE ID_SECTION = ?1 "
                                                    "AND ID_FORM = :ID_FORM"), {5}).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(trelon::formScalar(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID_FORM = :ID_FORM")).toInt(), 2);
    EXPECT_EQ(trelon::formQuery(*c, QStringLiteral("UPDATE T_DATA SET GR3 = ?1 WHERE ID_FORM = :ID_FORM"), {2.5}).exec(), 2);
    // A text without :ID_FORM is accepted and simply not narrowed, so it counts both rows of
    // section 5.
    EXPECT_EQ(trelon::formScalar(*c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID_SECTION = ?1"), {5}).toInt(), 2);
    // SQLite gives a named parameter the next free number. Here :ID_FORM comes first and takes 1,
    // the same place as ?1, and both would share one value. With ?1 written first, as above, the
    // name gets 2.
    EXPECT_THROW(trelon::formQuery(*c, QStringLiteral("SELECT ID FROM T_DATA WHERE ID_FORM = :ID_FORM AND ID_SECTION = ?1"),
                                   {5}),
                 Error);
}

TEST_F(DbTest, CaseInsensitiveNames) {
    auto c = make();
    // The answer is the name as the schema spells it, whatever case was asked for; an unknown
    // table gives an empty string.
    EXPECT_EQ(c->tableName(QStringLiteral("t_data")), QStringLiteral("T_DATA"));
    EXPECT_EQ(c->columnName(QStringLiteral("T_Data"), QStringLiteral("id_section")), QStringLiteral("ID_SECTION"));
    EXPECT_TRUE(c->tableName(QStringLiteral("T_NONE")).isEmpty());
}

TEST_F(DbTest, SavedQueriesByNameWithPositionalValues) {
    auto c = make();
    c->exec(QStringLiteral("INSERT INTO T_SAVED_QUERY VALUES ('Q_Rows', 1, 2, "
                           "'SELECT ID, GR3 FROM T_DATA WHERE ID = ?1 AND ID_SECTION = ?2 ORDER BY ID')"));
    c->exec(QStringLiteral("INSERT INTO T_SAVED_QUERY VALUES ('Q_Add', 2, 2, "
                           "'INSERT INTO T_DATA (ID, ID_SECTION) VALUES (?1, ?2)')"));
    // Declares one parameter while its text uses two. That mismatch is what the Q_Bad check below
    // runs into, even though the caller passes the declared number.
    c->exec(QStringLiteral("INSERT INTO T_SAVED_QUERY VALUES ('Q_Bad', 1, 1, 'SELECT ?1, ?2')"));
    // An action query returns the number of rows it changed.
    EXPECT_EQ(c->execSavedQuery(QStringLiteral("q_add"), {3, 9}), 1);
    Query q = c->savedQuery(QStringLiteral("Q_ROWS"), {3, 9});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), 3);
    EXPECT_EQ(q.value(1).toDouble(), 0.0);  // DEFAULT 0
    // selectFrom() takes either a saved query or a table by name. It expects a bare name, so a
    // text with a second statement in it is an error.
    Query viaSelect = c->selectFrom(QStringLiteral("Q_Rows"), {3, 9});
    EXPECT_TRUE(viaSelect.next());
    Query table = c->selectFrom(QStringLiteral("t_data"));
    EXPECT_TRUE(table.next());
    EXPECT_THROW(c->savedQuery(QStringLiteral("Q_Rows"), {3}), Error);
    EXPECT_THROW(c->savedQuery(QStringLiteral("Q_Bad"), {1}), Error);
    EXPECT_THROW(c->savedQuery(QStringLiteral("Q_Missing")), Error);
    EXPECT_THROW(c->selectFrom(QStringLiteral("T_DATA; DROP TABLE T_DATA")), Error);
}

TEST_F(DbTest, TransactionsRollBackUnlessCommitted) {
    auto c = make();
    {
        Transaction t(*c);
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (1)"));
        {
            Transaction inner(*c);
            c->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (2)"));
        }  // inner rolled back
        // The inner transaction ended without a commit and undid just its own row. The outer one
        // is unaffected and keeps row 1.
        t.commit();
    }
    {
        Transaction t(*c);
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID) VALUES (3)"));
    }
    // Row 2 went with the inner transaction and row 3 with the block that never committed, which
    // leaves row 1.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(ID) FROM T_DATA")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(c->inTransaction());
}

// Stored text comes back as it was stored, to the character: a leading
// U+FEFF is part of the value (a byte order mark belongs to files, not to
// the engine's text), and a record set posting it unchanged changes nothing.
TEST_F(DbTest, TextReadsBackAsStored) {
    auto c = make();
    const QString bom(QChar(0xFEFF));
    const QString texts[] = {bom + QStringLiteral("Имя"), bom + bom + QStringLiteral("x"), bom,
                             QStringLiteral("a") + bom, QStringLiteral("Университет"), QString()};
    for (int i = 0; i < int(std::size(texts)); ++i)
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_SECTION, NAME) VALUES (9, ?1, ?2)"), {i, texts[i]});
    Query q = c->prepare(QStringLiteral("SELECT NAME, length(NAME) FROM T_DATA WHERE ID = 9 ORDER BY ID_SECTION"));
    for (const QString& t : texts) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), t);
        // length() counts characters and QString counts UTF-16 units. They agree here because no
        // character in the list needs a surrogate pair; for the null string both come to 0.
        EXPECT_EQ(q.value(0).toString().size(), q.value(1).toInt()) << "as many characters as the engine counts";
    }
    RecordSet rs(*c, QStringLiteral("T_DATA"), QStringLiteral("ID = 9"), QStringLiteral("ID_SECTION"));
    rs.open();
    EXPECT_EQ(rs.value(0, QStringLiteral("NAME")).toString(), texts[0]);
    rs.setCurrent(0);
    // Setting the value just read is not a change, so post() returns false. Had reading dropped
    // the leading mark, the comparison would see a difference and rewrite the row.
    rs.setValue(QStringLiteral("NAME"), texts[0]);
    EXPECT_FALSE(rs.post()) << "the value read is the value stored";
}

TEST_F(DbTest, RecordSetEditPostCancelAppendDelete) {
    auto c = make();
    for (int i = 1; i <= 4; ++i) c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_SECTION, GR3) VALUES (1, ?1, ?2)"), {i, i * 1.5});
    RecordSet rs(*c, QStringLiteral("t_data"), QStringLiteral("ID = :ID"), QStringLiteral("ID_SECTION"));
    rs.param(QStringLiteral(":ID"), 1).open();
    ASSERT_EQ(rs.rowCount(), 4);
    EXPECT_EQ(rs.field(rs.fieldIndex(QStringLiteral("gr3"))).type, FieldType::Real);
    // From here on row numbers refer to the filtered view: rows 0 and 1 are sections 1 and 2, with
    // GR3 of 1.5 and 3.0.
    rs.setFilter([&](const RecordSet::Row& r) { return r[rs.fieldIndex(QStringLiteral("ID_SECTION"))].toInt() <= 2; });
    EXPECT_EQ(rs.rowCount(), 2);
    rs.setCurrent(1);
    rs.setValue(QStringLiteral("GR3"), 99.0);
    EXPECT_EQ(rs.oldValue(rs.fieldIndex(QStringLiteral("GR3"))).toDouble(), 3.0);
    // cancel() brings back 3.0 and keeps the row current, so the next setValue() edits section 2
    // again.
    rs.cancel();
    EXPECT_EQ(rs.value(1, QStringLiteral("GR3")).toDouble(), 3.0);
    rs.setValue(QStringLiteral("GR3"), 42.0);
    rs.setCurrent(0);  // moving posts
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT GR3 FROM T_DATA WHERE ID_SECTION = 2")).toDouble(), 42.0);
    // Row 0 is section 1, whose GR3 is already 1 * 1.5 = 1.5.
    rs.setValue(QStringLiteral("GR3"), 1.5);  // unchanged value: nothing to store
    EXPECT_FALSE(rs.post());
    // Section 0 passes the filter, so the visible count goes from 2 to 3 and the new row is
    // current. GR3 was not given and reads as the column's default.
    rs.append({{QStringLiteral("ID"), 1}, {QStringLiteral("id_section"), 0}});
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(rs.value(rs.current(), QStringLiteral("GR3")).toDouble(), 0.0);
    rs.deleteCurrent();
    // Just the appended row is gone. The two rows hidden by the filter still count, which makes 4.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM T_DATA")).toInt(), 4);
    EXPECT_THROW(rs.append({{QStringLiteral("NOPE"), 1}}), Error);
    rs.addLookupField(QStringLiteral("Dic_Val_Name"), QStringLiteral("ID_SECTION"),
                      [](const QVariant& k) { return QVariant(QStringLiteral("S%1").arg(k.toInt())); });
    // The lookup is computed from the row's key field: section 1 becomes S1. It must survive
    // refresh(), which reads the rows again.
    EXPECT_EQ(rs.value(0, QStringLiteral("dic_val_name")).toString(), QStringLiteral("S1"));
    rs.refresh();
    EXPECT_EQ(rs.value(0, QStringLiteral("Dic_Val_Name")).toString(), QStringLiteral("S1"));
}

TEST_F(DbTest, LockFileLifecycle) {
    const QString ldb = path(QStringLiteral("db1trl.ldb"));
    // The lock file stands beside the database, with the base name in lower case and the extension
    // replaced: DB1TRL.mdb gives db1trl.ldb.
    EXPECT_EQ(lockFilePath(dbPath()), ldb);
    make().reset();
    EXPECT_FALSE(QFile::exists(ldb));
    {
        auto a = openExisting();
        auto b = openExisting();  // same process: one shared hold
        EXPECT_TRUE(QFile::exists(ldb));
        EXPECT_TRUE(isDatabaseInUse(dbPath()));
        // A hold within the same process also counts, so exclusive use is refused while a and b
        // are open.
        ExclusiveUse ex(dbPath());
        EXPECT_FALSE(ex.acquired());
    }
    // The file disappears when the last holder closes, without any separate cleanup.
    EXPECT_FALSE(QFile::exists(ldb));
    EXPECT_FALSE(isDatabaseInUse(dbPath()));
}

TEST_F(DbTest, AnotherProcessAndAStaleLockFile) {
    make().reset();
    const QString ldb = path(QStringLiteral("db1trl.ldb"));
    // One pipe for each direction: the child reports through toParent that the database is open,
    // then waits on toChild until the parent has made its checks.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    // The parent has no connection open at this point. An SQLite connection must not be carried
    // across a fork, so the child opens its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c = 0;
        try {
            auto conn = openExisting();
            c = 'y';
            (void)!write(toParent[1], &c, 1);
            (void)!read(toChild[0], &c, 1);
            _exit(0);  // like a crash: no destructors, the lock file stays
        } catch (...) {
            // Reporting the failure lets the parent's read return, so the test fails on the
            // comparison with 'y' and does not hang.
            c = 'n';
            (void)!write(toParent[1], &c, 1);
        }
        _exit(1);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(isDatabaseInUse(dbPath()));
    {
        ExclusiveUse ex(dbPath());
        EXPECT_FALSE(ex.acquired());
    }
    {
        auto mine = openExisting();  // shared use is allowed alongside
        EXPECT_EQ(mine->scalar(QStringLiteral("SELECT count(*) FROM T_DATA")).toInt(), 0);
    }
    EXPECT_TRUE(QFile::exists(ldb));  // the child still holds it
    (void)!write(toChild[1], "g", 1);
    int status = 0;
    // Once the child has been waited for, the system has dropped the locks it held, and the checks
    // below see a lock file with no owner.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(QFile::exists(ldb));  // left behind by the "crash"
    // The file exists and yet the database is not in use: presence of the lock file alone does not
    // count as a hold.
    EXPECT_FALSE(isDatabaseInUse(dbPath()));
    {
        ExclusiveUse ex(dbPath());
        EXPECT_TRUE(ex.acquired());
        OpenOptions o;
        o.path = dbPath();
        // A short wait keeps the expected refusal quick.
        o.busyTimeoutMs = 100;
        EXPECT_THROW(Connection blocked(o), Error);  // exclusive use keeps others out
    }
    // Ending the exclusive use also removed the file the child had left, and the next connection
    // creates a new one.
    EXPECT_FALSE(QFile::exists(ldb));
    auto again = openExisting();
    EXPECT_TRUE(QFile::exists(ldb));
}

TEST_F(DbTest, RoundEvenInSql) {
    auto c = make();
    // A tie goes to the even neighbour: 2.5 gives 2, where SQLite's own ROUND gives 3.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT ROUND_EVEN(2.5, 0)")).toDouble(), 2.0);
    // 0.125 is exact in binary, so this is a true tie between 0.12 and 0.13, and the even last
    // digit wins.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT ROUND_EVEN(0.125, 2)")).toDouble(), 0.12);
    EXPECT_TRUE(c->scalar(QStringLiteral("SELECT ROUND_EVEN(NULL, 2)")).isNull());
}
