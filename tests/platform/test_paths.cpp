/*
 * Checks how file names are matched to what is on disk whatever their case, how the program folder
 * can be redirected, and which names count as bare. The files are made in the temporary folder of
 * the fixture.
 */
#include "platform/paths.h"
#include "tests/support/tempdir.h"

using namespace trelon::paths;

class PathsTest : public TempDirTest {};

TEST_F(PathsTest, ResolvesRegardlessOfCase) {
    writeFile(QStringLiteral("updateinfo.zip"), "x");
    writeFile(QStringLiteral("DB1TRL.mdb"), "x");
    // Folders are matched in the same way as files.
    QDir(tmp_.path()).mkdir(QStringLiteral("copy"));
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("Updateinfo.zip")), path(QStringLiteral("updateinfo.zip")));
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("db1trl.mdb")), path(QStringLiteral("DB1TRL.mdb")));
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("Copy")), path(QStringLiteral("copy")));
    // Missing: the given spelling, for creation.
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("SendData")), path(QStringLiteral("SendData")));
}

TEST_F(PathsTest, ExactSpellingWinsThenSortedOrder) {
    writeFile(QStringLiteral("db1trl.mdb"), "a");
    writeFile(QStringLiteral("Db1Trl.mdb"), "b");
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("db1trl.mdb")), path(QStringLiteral("db1trl.mdb")));
    // Neither file is spelled this way, so the first in sorted order wins: "D" sorts before "d".
    // The two files can exist side by side only on a case-sensitive file system.
    EXPECT_EQ(resolveInFolder(tmp_.path(), QStringLiteral("DB1TRL.MDB")), path(QStringLiteral("Db1Trl.mdb")));
}

TEST_F(PathsTest, ProgramFolderOverride) {
    setProgramFolderOverride(tmp_.path());
    writeFile(QStringLiteral("db1trl.mdb"), "x");
    EXPECT_EQ(inProgramFolder(names::Database), path(QStringLiteral("db1trl.mdb")));
    // A null string lifts the override.
    setProgramFolderOverride(QString());
    EXPECT_NE(programFolder(), tmp_.path());
}

TEST(Paths, BareFileNames) {
    EXPECT_TRUE(isBareFileName(QStringLiteral("DB1TRL.mdb")));
    // Both kinds of slash are refused on every platform.
    for (const char* bad : {"", ".", "..", "../DB1TRL.mdb", "a/b", "a\\b"}) {
        EXPECT_FALSE(isBareFileName(QString::fromUtf8(bad))) << bad;
    }
}
