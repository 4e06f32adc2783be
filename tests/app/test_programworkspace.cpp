// The workspace the program gives its main window, over the data module.
#include "apptest.h"
#include "programworkspace.h"

using namespace trelon;

class ProgramWorkspaceTest : public AppTest {
protected:
    TDM dm;
};

// The workspace must report the kind even when activate returns false. In the last case the layout
// repair fails after the kind was read, so typeDB still gives 1 for a branch.
TEST_F(ProgramWorkspaceTest, ActivationKeepsTheKindReadBeforeAFailingStep) {
    struct Case {
        const char* what;
        fixture::Kind kind;
        const char* sql;  // run before activating
        bool ok;
        int typeDB;
    };
    const Case cases[] = {
        {"head, activation passes", fixture::Head, "", true, 0},
        {"branch, activation passes", fixture::Branch, "", true, 1},
        {"branch, a repair fails", fixture::Branch, "DROP TABLE T_FORM_ROW;", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDb(fixture::Options{.kind = c.kind});
        // An empty text means that the database is used as seeded.
        if (*c.sql) open()->execScript(QString::fromUtf8(c.sql));
        messages.clear();
        // A new workspace for each case, so no kind can carry over from the one before.
        const std::unique_ptr<ws::Workspace> w = makeProgramWorkspace();
        EXPECT_EQ(w->activate(), c.ok);
        EXPECT_EQ(w->typeDB(), c.typeDB);
        // A failure gives exactly one message and a success none, hence the clear before each
        // case.
        EXPECT_EQ(messages.messages().size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_TRUE(messages.messages().front().text.startsWith(QStringLiteral("Ошибка подключения к БД - ")));
            EXPECT_EQ(messages.messages().front().icon, msg::Icon::Warning);
        }
        // Releases the database before the next case replaces the file.
        w->close();
    }
}
