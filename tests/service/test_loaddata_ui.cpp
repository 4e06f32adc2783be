/*
 * Drives the branch loading window and the restore command as a user would, with the file dialog
 * replaced by a function and message boxes by a recorder. Each test starts with a head
 * organisation, one branch and a password-protected archive describing that branch. Choosing the
 * archive fills the table and enables replacement, and the result is then read back from the
 * database.
 */
#include "exchange/service/frmloaddata.h"
#include "tests/service/servicefixture.h"
#include "platform/settings.h"
#include "platform/zip.h"

#include <QAction>
#include <QFrame>
#include <QTableWidget>
#include <QTimer>

using namespace trelon;
using namespace trelon::service;

namespace {

class LoadDataUiTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Organisation 1001 is its own parent and so the head. Branch 1002 has the same ID as the
        // one in the archive but another name, which makes the replacement visible.
        c().execScript(QStringLiteral(
            "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1001, 'Голова'), (1002, 1001, 'Старый');"));
        zip::Writer w(path(QStringLiteral("db1trlf.zip")), zip::OpenMode::Truncate);
        w.add(QStringLiteral("db1trlf.xml"),
              QStringLiteral("<Report><Institutions><Institution><ID>1002</ID><NAME>Филиал</NAME><OKPO>123</OKPO>"
                             "<Data>02.01.2015 13:05:09</Data></Institution></Institutions><Data/></Report>")
                  .toUtf8(),
              settings::archivePassword());
        w.commit();
    }
    // Whatever chooser a test installs goes with it.
    const Seam<FileChooser>::Override chooser_{fileChooser(), {}};
};

}  // namespace

TEST_F(LoadDataUiTest, WindowShowsTheMatchedBranch) {
    int closed = 0;
    QStringList asked;
    fileChooser().set([&](QWidget*, const QString& name, const QString& filter) {
        asked << name << filter;
        return path(QStringLiteral("db1trlf.zip"));
    });
    TfrmLoadData w(1001, [&] { ++closed; });
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Объединение данных филиала"));
    // Replacing stays disabled and the panel hidden until a file has been read and matched.
    EXPECT_FALSE(w.dxBarButtonReloadDataOU->isEnabled());
    EXPECT_TRUE(w.Panel3->isHidden());
    EXPECT_EQ(w.dxBarButtonReloadDataOU->toolTip(), QStringLiteral("Заменить филиал"));

    msg::Recorder rec;
    w.dxBarButtonChooseFile->trigger();
    EXPECT_EQ(asked, (QStringList{"db1trlf.zip", "Архив ZIP (db1trlf.zip)"}));
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_TRUE(w.dxBarButtonReloadDataOU->isEnabled());
    EXPECT_FALSE(w.Panel3->isHidden());
    // Asserted, not just expected, because item() returns null for a missing row and the lines
    // below dereference it.
    ASSERT_EQ(w.DBGrid_OU_FROM_XML->rowCount(), 1);
    EXPECT_EQ(w.DBGrid_OU_FROM_XML->horizontalHeaderItem(0)->text(), QStringLiteral("Наименование филиала"));
    EXPECT_EQ(w.DBGrid_OU_FROM_XML->item(0, 0)->text(), QStringLiteral("Филиал"));
    EXPECT_EQ(w.DBGrid_OU_FROM_XML->item(0, 1)->text(), QStringLiteral("123"));
    EXPECT_EQ(w.DBGrid_OU_FROM_XML->item(0, 6)->text(), QStringLiteral("02.01.2015 13:05:09"));

    // The first message is the question, answered Yes from this script, and the second is the
    // notice of success.
    rec.script({msg::Answer::Yes});
    w.dxBarButtonReloadDataOU->trigger();
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("Филиал заменен в БД"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_INSTITUTION WHERE ID = 1002 AND NAME = 'Филиал'")), 1);

    w.dxBaButtonClose->trigger();
    // The window doesn't have to be destroyed for this: the close command calls the function
    // passed to the constructor, once.
    EXPECT_EQ(closed, 1);
}

TEST_F(LoadDataUiTest, RestoreCommandStopsWhenTheDialogIsCancelled) {
    QStringList asked;
    fileChooser().set([&](QWidget*, const QString& name, const QString& filter) {
        asked << name << filter;
        // An empty path stands for a cancelled dialog. Only CheckBrowse has run by then, so the
        // database stays connected.
        return QString();
    });
    msg::Recorder rec;
    chooseAndRestoreBackup(nullptr, hooks());
    EXPECT_EQ(asked, (QStringList{"db1trl.zip", "Архив ZIP (db1trl.zip)"}));
    EXPECT_EQ(calls_, QStringList{"CheckBrowse"});
    EXPECT_TRUE(rec.messages().empty());
}

// Run by hand with --gtest_also_run_disabled_tests; writes the window to /tmp.
TEST_F(LoadDataUiTest, DISABLED_Screens) {
    fileChooser().set([&](QWidget*, const QString&, const QString&) { return path(QStringLiteral("db1trlf.zip")); });
    TfrmLoadData w(1001, {});
    w.show();
    msg::Recorder rec;
    w.dxBarButtonChooseFile->trigger();
    w.grab().save(QStringLiteral("/tmp/frmLoadData.png"));
}
