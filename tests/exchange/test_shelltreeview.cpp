/*
 * Drives an exchange command from a toolbar action through its check hook and the modal folder
 * chooser to the archive on disk. A test arms a step with whenChooserShown before it calls click,
 * because click returns only once the chooser is closed and the step runs while click is still
 * waiting. The hooks record into the fixture's lists, and the tests compare those lists, the
 * recorded messages and the folders afterwards.
 */
#include "tests/exchange/fixture.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "exchange/shelltreeview.h"
#include "platform/zip.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <functional>

using namespace trelon;
using namespace trelon::exchange;

namespace {

// A head organisation's database with one organisation with figures, in the
// program folder.
class ShellTViewTest : public ExchangeDbTest {
protected:
    WorkContext ctx;
    // Folders handed to openFolder, recorded instead of being opened on the desktop.
    QStringList opened;
    QStringList gates;

    void SetUp() override {
        ExchangeDbTest::SetUp();
        c().execScript(QStringLiteral("INSERT INTO T_SECTION (ID_FORM, ID_TYPE, ID_SECTION) VALUES (18, 2, 5);"
                                      "INSERT INTO T_FORM_COL (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field)"
                                      " VALUES (18, 5, 1, 2, 'GR3');"));
        // The code 01234567 comes back as the first part of the archive name. The organisation is
        // its own parent, which is why ctx below has 1001 for both ids.
        institution(1001, 1001, QStringLiteral("Голова"), QStringLiteral("01234567"));
        figure(1001, 0, 5, 1, 0, {{3, 4}});
        ctx.conn = &c();
        ctx.selectedId = 1001;
        ctx.selectedParentId = 1001;
    }

    OperationHooks hooks() {
        OperationHooks h;
        // Both checks answer true so the operation goes on to the chooser; the recorded name tells
        // which of the two was asked.
        h.checkOutputXML = [this] { gates << QStringLiteral("CheckOutputXML"); return true; };
        h.checkOutputXMLforFIL = [this] { gates << QStringLiteral("CheckOutputXMLforFIL"); return true; };
        h.showChooser = [this] {
            ChooserActions a = writerActions([this] { return ctx; });
            // Only the opening of the folder is replaced. The other writer actions stay as
            // writerActions made them, so real files are written.
            a.openFolder = [this](const QString& f) { opened << f; };
            showShellTView(a);
        };
        return h;
    }

    // Runs `step` on the chooser once it is shown modally.
    void whenChooserShown(std::function<void(TfrmShellTView&)> step) {
        // The timer cannot fire before an event loop runs, and the first one to run is the
        // chooser's own, inside click. The step is captured by value because this method has
        // returned by then.
        QTimer::singleShot(0, [step] {
            QTRY_VERIFY_WITH_TIMEOUT(frmShellTView && frmShellTView->isVisible(), 5000);
            step(*frmShellTView);
        });
    }

    // The toolbar command with its tag, as the main window binds it.
    void click(int tag) {
        QToolBar bar;
        QAction* action = bar.addAction(QStringLiteral("command"));
        action->setProperty("Tag", tag);
        const OperationHooks h = hooks();
        QObject::connect(action, &QAction::triggered, action, [action, h] { runExchangeOperation(action, h); });
        // A direct connection runs the operation inside trigger(), so its results can be checked
        // as soon as click returns.
        action->trigger();
    }
};

}  // namespace

TEST_F(ShellTViewTest, OutputFileFromTheToolbarThroughTheChooserToTheArchive) {
    msg::Recorder rec;
    QString title, chosen;
    const QString folder = path(QStringLiteral("Outputdata"));
    whenChooserShown([&](TfrmShellTView& dlg) {
        // Title and path are copied out here because the dialog is gone by the time click returns.
        title = dlg.windowTitle();
        chosen = dlg.selectedPath();
        EXPECT_EQ(dlg.findChild<QTreeView*>(QStringLiteral("cxShellTreeView1"))->model()->columnCount(), 4);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    click(OutputFile);
    EXPECT_EQ(gates, QStringList{QStringLiteral("CheckOutputXML")});
    EXPECT_EQ(title, folder);
    EXPECT_EQ(chosen, folder);
    EXPECT_EQ(PendingOperation, 2);

    // Run on 5 March 2025, this gives 01234567_0609501_20250305_2014; only the date part varies.
    const QString base = QStringLiteral("01234567_0609501_%1_2014").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    const QString archive = folder + QLatin1Char('/') + base + QStringLiteral(".zip");
    ASSERT_TRUE(QFileInfo::exists(archive));
    zip::ReadOptions o;
    o.password = settings::archivePassword();
    EXPECT_TRUE(zip::Reader(archive).read(base + QStringLiteral(".xml"), o).contains("<Hash>"));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Данные для Ордвест России сформированы.\r\nПроверьте наличие файла ") +
                                          base + QStringLiteral(".zip в папке\r\n") + folder);
    EXPECT_EQ(opened, QStringList{folder});
    // Deferred deletes wait for an event loop, and none runs in the test body, so they are
    // delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmShellTView, nullptr);  // freed on close
}

TEST_F(ShellTViewTest, BranchFileIntoAnotherFolderAndCancel) {
    msg::Recorder rec;
    QDir().mkdir(path(QStringLiteral("elsewhere")));
    whenChooserShown([&](TfrmShellTView& dlg) {
        // Leaves the preselected folder, so the file has to follow the selection and not the
        // default.
        dlg.selectPath(path(QStringLiteral("elsewhere")));
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    click(DataForHead);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere/db1trlf.zip"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("SubmitData"))).isDir());  // the start folder
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("elsewhere"))});

    // Cancel writes nothing, though the default folder is made.
    rec.clear();
    whenChooserShown([](TfrmShellTView& dlg) {
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    click(OutputFile);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Outputdata"))).isDir());
    EXPECT_TRUE(QDir(path(QStringLiteral("Outputdata"))).isEmpty());
    EXPECT_TRUE(rec.messages().empty());
}

TEST_F(ShellTViewTest, WriterFailureShowsTheErrorAndTheChooserStaysOpen) {
    msg::Recorder rec;
    // The OKPO is part of the archive name, so a slash in it makes the writer fail.
    c().exec(QStringLiteral("UPDATE T_INSTITUTION SET OKPO = '1/2' WHERE ID = 1001"));
    bool stillOpen = false;
    whenChooserShown([&](TfrmShellTView& dlg) {
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        // Visibility is read between the two clicks: after the failed OK and before Close, which
        // must follow or click would never return.
        stillOpen = dlg.isVisible();
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    click(OutputFile);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Error);
    EXPECT_TRUE(rec.messages()[0].text.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(opened.isEmpty());
}
