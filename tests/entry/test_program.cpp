// The real program, started as a user would start it from a fresh program folder.
#include "tests/app/apptest.h"

#include <QProcess>
#include <QRegularExpression>

using namespace trelon;

// A test fills the program folder first, with a database and perhaps a list file, and then calls
// runProgram, because the program reads both at start-up. What it printed is compared with the
// expected text.
class ProgramTest : public AppTest {
protected:
    // Copies the built program into the temporary folder, which then is its
    // program folder, and runs it until start-up is over (or, with
    // TRELON_QUIT_AFTER_PAINT, until its window is drawn).
    QString runProgram(int* exitCode, const QString& hook = QStringLiteral("TRELON_QUIT_AFTER_START")) {
        const QString exe = pf.withShipped(QStringLiteral("trelon"));
        // The bit is added to the permissions the copy already has, so the copy can be started
        // even if copying lost the owner's execute permission.
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt's offscreen platform draws into memory, so the test needs no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(hook, QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::tempPath());  // not the program folder
        p.start(exe, {});
        // False also comes back when the program could not be started at all. After 60 s the
        // process is killed and waited for, so that p is not destroyed while it still runs.
        // ADD_FAILURE does not leave the function, so the caller still gets an exit code and the
        // output so far.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "trelon did not end";
        }
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(ProgramTest, FreshHeadDatabaseWithOrganisationListOpensMainWindow) {
    makeDb();
    writeList(recordFile(threeOrganisations()));
    int rc = -1;
    const QString windows = runProgram(&rc);
    EXPECT_EQ(rc, 0);
    // The whole output is compared, so a second printed line would fail the test too.
    EXPECT_EQ(windows, QStringLiteral("frmData\tФорма № 1-Трелон (за 2014 год)\n"));
    EXPECT_FALSE(QFile::exists(path(paths::names::DatabaseLock))) << "closing the window closes the database";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), 3);
}

TEST_F(ProgramTest, FreshBranchDatabaseOpensBranchNameDialog) {
    makeDb(fixture::Options{.kind = fixture::Branch});
    int rc = -1;
    const QString windows = runProgram(&rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(windows, QStringLiteral("frmAddFil\tФорма № 1-Трелон (за 2012 год)\n"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")), 0);
}

TEST_F(ProgramTest, AskedToReportTheFirstDrawingItEndsOnceTheMainWindowIsDrawn) {
    makeDb();
    open()->exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (5, 5, 'Вуз')"));
    int rc = -1;
    const QString out = runProgram(&rc, QStringLiteral("TRELON_QUIT_AFTER_PAINT"));
    EXPECT_EQ(rc, 0);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^painted (\\d+) (\\d+)\n$")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    // The bound is low on purpose of units: 80 MB printed as 80 instead of about 80000 would fail,
    // as would zero.
    EXPECT_GT(m.captured(1).toLongLong(), 1000) << "peak memory in kB";
    EXPECT_GT(m.captured(2).toLongLong(), 1000) << "processor time in µs";
    EXPECT_FALSE(QFile::exists(path(paths::names::DatabaseLock))) << "closing the window closes the database";
}
