// The workspace the program gives its main window: the one over the data module.
#include "tests/app/apptest.h"
#include "workspace/core/controller.h"

using namespace trelon;

// Tests activation of a default-constructed Workspace on generated database files, sound,
// incomplete and damaged. The fixture holds the data module and the tests put the file in place,
// then check the result of activate(), the kind it read and the messages recorded. The second test
// also takes one workspace through the whole path from a damaged file to its replacement, where
// releasing, disconnecting, swapping the file and activating again have to follow in that order.
class ProgramWorkspaceTest : public AppTest {
protected:
    // Not handed to the workspaces built below; they reach the data module by themselves.
    TDM dm;
};

TEST_F(ProgramWorkspaceTest, ActivationKeepsTheKindReadBeforeAFailingStep) {
    struct Case {
        const char* what;
        fixture::Kind kind;
        const char* sql;  // run before activating
        bool ok;
        int typeDB;
    };
    // In the third case activation fails, yet typeDB() must be 1: the kind is read before the step
    // that needs the dropped table, and the failure does not reset it.
    const Case cases[] = {
        {"head, activation passes", fixture::Head, "", true, 0},
        {"branch, activation passes", fixture::Branch, "", true, 1},
        {"branch, a repair fails", fixture::Branch, "DROP TABLE T_FORM_ROW;", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDb(fixture::Options{.kind = c.kind});
        // An empty string means no preparation, tested by its first character.
        if (*c.sql) open()->execScript(QString::fromUtf8(c.sql));
        messages.clear();
        // A new workspace per case, so the kind cannot be left over from the case before.
        const std::unique_ptr<ws::Workspace> w = std::make_unique<ws::Workspace>();
        EXPECT_EQ(w->activate(), c.ok);
        EXPECT_EQ(w->typeDB(), c.typeDB);
        EXPECT_EQ(messages.messages().size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_TRUE(messages.messages().front().text.startsWith(QStringLiteral("Ошибка подключения к БД - ")));
            EXPECT_EQ(messages.messages().front().icon, msg::Icon::Warning);
        }
        w->close();
    }
}

// Until a sound file replaces it, the damaged one is neither read nor written:
// no organisation, no section, and only the commands that cannot change it.
TEST_F(ProgramWorkspaceTest, ADamagedDatabaseIsLeftAloneUntilItIsReplaced) {
    makeDb();
    // Inserted before the copy is taken, so the restored file can be recognised by its one
    // organisation.
    open()->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (5, 5, 'Вуз')"));
    const QString good = path(QStringLiteral("good.mdb"));
    ASSERT_TRUE(QFile::copy(path(paths::names::Database), good));
    // The sound copy is kept aside, and the name is freed for the damaged file.
    QFile::remove(path(paths::names::Database));
    makeDamagedDb();
    const QByteArray before = databaseBytes();

    dm.connect();
    // Connecting alone does not settle it; this check has to run first for the module to know of
    // the damage.
    ASSERT_FALSE(dm.checkIntegrity());
    const std::unique_ptr<ws::Workspace> w = std::make_unique<ws::Workspace>();
    EXPECT_FALSE(w->activate());
    EXPECT_TRUE(messages.messages().empty()) << "start-up named the damage already";
    EXPECT_TRUE(w->organisations().empty());
    EXPECT_EQ(w->selectedOrganisation(), nullptr);
    w->buildPlan();
    // With no organisation selected, opening a section must simply do nothing harmful, whatever
    // kind of section it is.
    for (const int section : {1, 5, 8, 44}) EXPECT_NO_THROW(w->openSection(section));
    // Nothing was loaded, so nothing is pending and the commit succeeds.
    EXPECT_TRUE(w->commitPending());

    const struct {
        const char* command;
        bool runs;
    } commands[] = {
        {"dxBarButtonInfo", false},           {"dxBarButtonMakeXML", false},
        {"dxBarButtonMakeXMLAndSend", false}, {"dxBarButtonMakeForMainInst", false},
        {"dxBarButtonLoadDataFil", false},    {"dxBarButton_MakeBackup", false},
        {"dxBarButtonReport", false},         {"dxBarButtonReportDop", false},
        {"dxBarLargeButton2", false},         {"dxBarButtonControl", false},
        {"dxBarButtonLoadFromBackup", true},  {"dxBarButtonHelp", true},
        {"dxBarButtonAbout", true},           {"dxBarButtonCheckUpdate", true},
        {"dxBarLargeButton9", true},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        messages.clear();
        // Asking is not silent for a refused command: it reports the damage once. An allowed one
        // leaves no message.
        EXPECT_EQ(w->commandAllowed(QString::fromLatin1(c.command)), c.runs);
        if (c.runs) {
            EXPECT_TRUE(messages.messages().empty());
        } else {
            const msg::Message& m = onlyMessage();
            EXPECT_EQ(m.caption, msg::caption::Error);
            EXPECT_EQ(m.text, dm.damageMessage());
        }
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files in full on a mismatch.
    EXPECT_TRUE(databaseBytes() == before) << "the damaged file was written";

    // The restore puts a sound file in its place and reconnects.
    w->release();
    dm.disconnect();
    QFile::remove(path(paths::names::Database));
    ASSERT_TRUE(QFile::copy(good, path(paths::names::Database)));
    messages.clear();
    // The same workspace recovers: activate() connects again without a call to dm.connect() and
    // clears the damaged state.
    EXPECT_TRUE(w->activate());
    EXPECT_FALSE(dm.damaged());
    ASSERT_EQ(w->organisations().size(), 1u);
    EXPECT_TRUE(w->commandAllowed(QStringLiteral("dxBarButtonInfo")));
    EXPECT_TRUE(messages.messages().empty());
    w->close();
}
