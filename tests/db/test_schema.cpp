#include "dbtest.h"

using namespace trelon;

class FixtureTest : public FixtureDbTest {};

TEST_F(FixtureTest, VariantsHoldWhatTheyPromise) {
    struct Case {
        const char* name;
        fixture::Options options;
        int typeRows, typeDb, versionRows, major, release, nauka;
    };
    auto opts = [](auto f) {
        fixture::Options o;
        f(o);
        return o;
    };
    const Case cases[] = {
        {"head", opts([](auto&) {}), 1, 0, 1, 4, 22, 1},
        {"branch", opts([](auto& o) { o.kind = fixture::Branch; }), 1, 1, 1, 4, 22, 1},
        {"release 20", opts([](auto& o) { o.release = 20; }), 1, 0, 1, 4, 20, 1},
        {"release 21", opts([](auto& o) { o.release = 21; }), 1, 0, 1, 4, 21, 1},
        {"template 3", opts([](auto& o) { o.major = 3; }), 1, 0, 1, 3, 22, 1},
        {"no kind", opts([](auto& o) { o.emptyTypeDb = true; }), 0, -1, 1, 4, 22, 1},
        {"no version", opts([](auto& o) { o.emptyVersion = true; }), 1, 0, 0, -1, -1, 1},
        {"nauka twice", opts([](auto& o) { o.naukaDuplicates = 2; }), 1, 0, 1, 4, 22, 2},
        {"nauka three times", opts([](auto& o) { o.naukaDuplicates = 3; }), 1, 0, 1, 4, 22, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = open(fixture::makeDatabase(tmp_.path(), k.options));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB")), k.typeRows);
        if (k.typeRows) {
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB")).toInt(), k.typeDb);
        }
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION")), k.versionRows);
        if (k.versionRows) {
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT Major_Version FROM T_VERSION")).toInt(), k.major);
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT Release_Version FROM T_VERSION")).toInt(), k.release);
        }
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_DIC_NAUKA WHERE ID_DIC = 9440701")), k.nauka);
        // Before level 22 the layout is the one the migrations and repairs expect.
        const bool old = k.versionRows && k.release < 22;
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT Field FROM T_Form_Col_Appendix WHERE ID_SECTION = 15 AND ID_COLUMN_NUM = 3")).toString(),
                  old ? QStringLiteral("GR4") : QStringLiteral("GR5"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_Cell_ReadOnly_ORD WHERE ID_Form = 18 AND ID_Section = 26 "
                                           "AND ID_Row = 17 AND ID_Col = 3")),
                  old ? 1 : 0);
        c.reset();
        QFile::remove(path(QStringLiteral("DB1TRL.mdb")));
    }
}

TEST_F(FixtureTest, NonDatabaseAndOtherNames) {
    const QString bad = fixture::writeNonDatabase(tmp_.path());
    EXPECT_THROW(open(bad), db::Error);
    fixture::Options o;
    o.fileName = QStringLiteral("copy.mdb");
    const QString copy = fixture::makeDatabase(tmp_.path(), o);
    EXPECT_TRUE(copy.endsWith(QLatin1String("/copy.mdb")));
    EXPECT_EQ(count(*open(copy), QStringLiteral("SELECT count(*) FROM T_FORMS WHERE ID = 18")), 1);
    // A missing file stays missing: the layer refuses it without creating it.
    EXPECT_THROW(open(path(QStringLiteral("none.mdb"))), db::Error);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.mdb"))));
}
