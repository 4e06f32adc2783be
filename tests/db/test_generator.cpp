#include "dbtest.h"
#include "generator.h"

#include <QDir>
#include <QFile>

using namespace trelon;

class GeneratorTest : public FixtureDbTest {};

TEST_F(GeneratorTest, BuiltFilesHoldKindVersionFormAndSections) {
    struct Case {
        QString file;
        int kind;
    };
    for (const Case& k : {Case{QStringLiteral(TRELON_BUILD_DIR "/program/DB1TRL.mdb"), 0},
                          Case{QStringLiteral(TRELON_BUILD_DIR "/db/branch/DB1TRL.mdb"), 1}}) {
        SCOPED_TRACE(k.file.toStdString());
        auto c = open(k.file);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT TYPE_DB FROM T_TYPE_DB")).toInt(), k.kind);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_TYPE_DB")), 1);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION WHERE Major_Version = 4 AND Release_Version = 22")), 1);
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_VERSION")), 1);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT OKUD || '/' || YEAR FROM T_FORMS WHERE ID = 18")).toString(),
                  QStringLiteral("9999903/2014"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_SECTION WHERE ID_FORM = 18")), 44);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(ID_SECTION) FROM (SELECT ID_SECTION FROM T_SECTION "
                                           "WHERE ID_TYPE <> 2 ORDER BY ID_SECTION)")).toString(),
                  QStringLiteral("2,4,8,9,10,11,12,15,16,17,37,44"));
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(ID_SECTION) FROM (SELECT ID_SECTION FROM T_SECTION_Appendix "
                                           "WHERE ID_TYPE = 2 ORDER BY ID_SECTION)")).toString(),
                  QStringLiteral("19,23,24,25,32,33,34,39"));
        EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM T_SAVED_QUERY")), 30);
        for (const char* t : {"T_INSTITUTION", "T_DATA", "T_POV_KVAL", "T_LIST_FIL", "T_LIST_UCH", "T_ERROR", "T_OU_SPECIFIC"}) {
            EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))), 0) << t;
        }
    }
}
