/*
 * Works the real dialogs and windows through typed characters, clicks, toolbar actions and focus
 * changes, then checks widgets, captured messages and stored rows. What lies outside a dialog,
 * such as opening the main window, ending the program or reloading a section, comes in as hooks
 * that the tests count or log. The dialogs delete themselves some time after they close, so they
 * are held in QPointer and settle() must run before one is expected to be null. The last tests
 * replace the URL opener, so that links and help are recorded instead of launched.
 */
#include "workspace/dialogs/ui/branchdialog.h"
#include "workspace/dialogs/ui/cardeditors.h"
#include "tests/dialogs/cardfixture.h"
#include "workspace/dialogs/ui/commands.h"
#include "workspace/ui/frmdata.h"
#include "workspace/dialogs/ui/frminfo.h"
#include "workspace/dialogs/ui/frmlogo.h"
#include "platform/settings.h"
#include "platform/version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace trelon;
using namespace trelon::dlg;

TRELON_DEFINE_VERSION_MARKER;

namespace {

// Types text character by character, Cyrillic included.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // The character travels as the text of the event, which is what Qt's editors insert, so no
        // key code is needed for it. sendEvent() delivers straight to the widget and returns when
        // it is handled, whether or not the widget has the focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// processEvents() alone does not carry out deleteLater() when no event loop is running, so the
// deferred deletions are sent explicitly. The first pass lets queued work run that may ask for a
// deletion, and the last one handles what the deletions have queued.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// --- first start of a branch's database ---------------------------------------

class FirstStartDialogTest : public test::CardDbTest {
protected:
    void SetUp() override { makeDatabase(fixture::Branch); }
    // The dialog has usually deleted itself by now and is deleted here only if a test ended early
    // or left it open. Both widgets go before the base class takes down what they work on.
    void TearDown() override {
        delete mainWindow_;
        if (dialog_) delete dialog_.data();
        test::CardDbTest::TearDown();
    }
    void open() {
        FirstStartHooks hooks;
        // The hook has to return true, since the return value is how the dialog learns that the
        // main window has opened.
        hooks.openMainWindow = [this] {
            // Stands in for the data-entry window.
            mainWindow_ = new QMainWindow;
            mainWindow_->setObjectName(QStringLiteral("frmData"));
            mainWindow_->show();
            ++windows_;
            return true;
        };
        hooks.endProgram = [this] { ++ended_; };
        dialog_ = showFirstStartDialog(hooks);
        ASSERT_TRUE(dialog_);
    }
    qint64 organisations() {
        return conn().scalar(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")).toLongLong();
    }

    // Becomes null by itself when the dialog is deleted, which is what the tests check after
    // settle().
    QPointer<BranchNameDialog> dialog_;
    // A plain pointer is enough: nothing sets delete-on-close for this window, so closing only
    // hides it and TearDown deletes it.
    QMainWindow* mainWindow_ = nullptr;
    int windows_ = 0;
    int ended_ = 0;
};

// Saving stores the row and opens the main window within the click itself, so both are checked
// before settle(). The end-of-program hook must stay unused, because the dialog disappears here as
// a result of success and not of Cancel.
TEST_F(FirstStartDialogTest, SaveCreatesTheOrganisationAndOpensTheMainWindow) {
    open();
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Форма № 1-Трелон (за 2012 год)"));
    EXPECT_EQ(dialog_->objectName(), QStringLiteral("frmAddFil"));
    typeText(dialog_->memo(), QStringLiteral("Филиал"));
    QTest::keyClick(dialog_->memo(), Qt::Key_Return);  // dropped: one line
    // The name goes on after the dropped Return, so the stored text must join both parts with no
    // line break between them.
    typeText(dialog_->memo(), QStringLiteral(" в Самаре"));
    QTest::mouseClick(dialog_->saveButton(), Qt::LeftButton);

    EXPECT_EQ(windows_, 1);
    ASSERT_NE(mainWindow_, nullptr);
    EXPECT_TRUE(mainWindow_->isVisible());
    EXPECT_EQ(ended_, 0);
    auto q = conn().prepare(QStringLiteral("SELECT ID, PARENT_ID, NAME FROM T_INSTITUTION"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 77770000);
    EXPECT_EQ(q.value(1).toLongLong(), 0);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Филиал в Самаре"));
    q.reset();

    // Gone: it cannot be saved a second time, and closing the main window ends nothing of its own.
    settle();
    EXPECT_TRUE(dialog_.isNull());
    // With the dialog gone, nothing may react to the main window closing: neither counter moves
    // and there is still one row.
    mainWindow_->close();
    settle();
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(windows_, 1);
    EXPECT_EQ(organisations(), 1);
}

TEST_F(FirstStartDialogTest, CancelEndsTheProgramWithNothingWritten) {
    open();
    typeText(dialog_->memo(), QStringLiteral("Филиал"));
    // The typed name is thrown away, and the hook runs once although the dialog is also closed and
    // deleted on this path.
    QTest::mouseClick(dialog_->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(windows_, 0);
    EXPECT_TRUE(dialog_.isNull());
    EXPECT_EQ(organisations(), 0);
}

TEST_F(FirstStartDialogTest, BlankNameKeepsTheDialogOpen) {
    open();
    typeText(dialog_->memo(), QStringLiteral("   "));
    QTest::mouseClick(dialog_->saveButton(), Qt::LeftButton);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, text::EmptyBranchName);
    // A refused name leaves the dialog open for another try, with neither hook called.
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(windows_, 0);
    EXPECT_EQ(organisations(), 0);
}

TEST_F(FirstStartDialogTest, RealMainWindowShowsTheTypedName) {
    // Declared before the hooks because the lambda below fills it by reference during the click on
    // Save.
    QPointer<ws::TfrmData> main;
    FirstStartHooks hooks;
    hooks.openMainWindow = [&main] {
        main = ws::TfrmData::createAndShow();
        return main != nullptr;
    };
    hooks.endProgram = [this] { ++ended_; };
    dialog_ = showFirstStartDialog(hooks);
    typeText(dialog_->memo(), QStringLiteral("Филиал в Казани"));
    QTest::mouseClick(dialog_->saveButton(), Qt::LeftButton);
    ASSERT_NE(main, nullptr);
    // The window reads the organisations while it is being created, so finding the typed name here
    // shows that the row was stored before the hook ran.
    ASSERT_EQ(main->workspace().organisations().size(), 1u);
    EXPECT_EQ(main->workspace().organisations()[0].name, QStringLiteral("Филиал в Казани"));
    EXPECT_EQ(main->TypeDB(), 1);
    settle();
    EXPECT_TRUE(messages_.messages().empty()) << "before closing";
    main->close();  // deletes itself
    settle();
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(ended_, 0);
    EXPECT_TRUE(dialog_.isNull());
    // Each message that closing may have raised is reported as a failure with its text, which
    // tells more than a wrong count would. The check made earlier separates these from messages
    // raised on opening.
    for (const auto& m : messages_.messages()) ADD_FAILURE() << m.caption.toStdString() << ": " << m.text.toStdString();
}

// --- details window -----------------------------------------------------------

class DetailsWindowTest : public test::CardDbTest {
protected:
    void SetUp() override { makeDatabase(fixture::Head, test::kHeadRows); }
    void TearDown() override {
        if (window_) delete window_.data();
        test::CardDbTest::TearDown();
    }
    void open(int typeDB = 0) {
        DetailsHooks hooks;
        hooks.typeDB = typeDB;
        // Both hooks append to one list, so a test can compare their order as well as how often
        // they ran.
        hooks.dbActivate = [this] { calls_ << QStringLiteral("DbActivate"); };
        hooks.reloadSection = [this] { calls_ << QStringLiteral("loadOpenSection"); };
        window_ = openDetailsWindow(nullptr, hooks);
        ASSERT_TRUE(window_);
    }
    // Editors are found by object name, which for fields such as OKPO or Vedomst is the column
    // name. An unknown name gives a null pointer.
    QLineEdit* line(const char* name) { return window_->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Making an item current is what switches the card, just as a click would. The ID is kept in
    // the item's user data, and an ID that is not in the tree leaves the choice as it was.
    void chooseInTree(qint64 id) {
        QTreeWidgetItemIterator it(window_->tree());
        for (; *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) window_->tree()->setCurrentItem(*it);
        }
    }
    // A column name cannot be bound as a parameter, so it is put in through %1 while the ID is
    // bound to ?1. NULL comes back as an empty string.
    QString stored(const char* column, qint64 id) {
        return conn()
            .scalar(QStringLiteral("SELECT %1 FROM T_INSTITUTION WHERE ID = ?1").arg(QLatin1String(column)), {id})
            .toString();
    }

    QPointer<TfrmInfo> window_;
    QStringList calls_;
};

TEST_F(DetailsWindowTest, ShowsTheHeadCardFirst) {
    open();
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Реквизиты"));
    EXPECT_TRUE(window_->isModal());
    // The three organisations appear as one head with its two branches below it.
    EXPECT_EQ(window_->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(window_->tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(line("OKPO")->text(), QStringLiteral("02068000"));
    EXPECT_FALSE(line("NAME")->isEnabled());
    EXPECT_TRUE(window_->addBranchAction()->isVisible());
    EXPECT_FALSE(window_->deleteBranchAction()->isVisible());
    // This field belongs to the reorganisation group, which stays disabled while the stored flag
    // is off.
    EXPECT_FALSE(line("cxDBTextEdit6")->isEnabled());

    // Moving to a branch must refresh the editors and the commands together: the name unlocks and
    // deleting appears.
    chooseInTree(1001);
    EXPECT_EQ(line("NAME")->text(), QStringLiteral("Филиал в Твери"));
    EXPECT_TRUE(line("NAME")->isEnabled());
    EXPECT_TRUE(window_->deleteBranchAction()->isVisible());
}

TEST_F(DetailsWindowTest, EditorsTakeOnlyTheirKeys) {
    open();
    QLineEdit* okpo = line("OKPO");
    okpo->setFocus();
    okpo->clear();
    // A wrong key is dropped alone and typing goes on, so 12a3 leaves 123.
    typeText(okpo, QStringLiteral("12a3"));
    EXPECT_EQ(okpo->text(), QStringLiteral("123"));
    // The 3 characters present and the 6 inserted make 9 for a field of 8. The text is not cut to
    // fit, so the field keeps 123.
    okpo->insert(QStringLiteral("456789"));  // a paste that would not fit is refused whole
    EXPECT_EQ(okpo->text(), QStringLiteral("123"));

    QLineEdit* tel = line("Leader_Tel");
    tel->setFocus();
    typeText(tel, QStringLiteral("(495)x"));
    EXPECT_EQ(tel->text(), QStringLiteral("(495)"));

    auto* full = window_->findChild<OneLineMemo*>(QStringLiteral("NAME_FULL"));
    ASSERT_NE(full, nullptr);
    full->setPlainText(QString(499, QChar(u'ж')));
    full->moveCursor(QTextCursor::End);
    // From 499 characters one of the two letters fits and the other is dropped, which gives
    // exactly 500.
    typeText(full, QStringLiteral("юя"));
    EXPECT_EQ(full->toPlainText().size(), 500);
    QTest::keyClick(full, Qt::Key_Return);
    EXPECT_FALSE(full->toPlainText().contains(QLatin1Char('\n')));
}

TEST_F(DetailsWindowTest, LeavingAFieldPostsIt) {
    open();
    // In an inactive window setFocus() only remembers the widget and sends no focus events, so
    // nothing would be posted on leaving a field. The test therefore waits until the window is
    // active.
    QApplication::setActiveWindow(window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    QLineEdit* okogu = line("OKOGU");
    okogu->setFocus(Qt::TabFocusReason);
    typeText(okogu, QStringLiteral("1322500"));
    auto* date = window_->findChild<QDateEdit*>(QStringLiteral("Data"));
    ASSERT_NE(date, nullptr);
    date->setFocus(Qt::TabFocusReason);
    // Lets work queued by the focus change run before the table is read.
    settle();
    EXPECT_EQ(stored("OKOGU", 1000), QStringLiteral("1322500"));

    date->setDate(QDate(2016, 2, 29));
    line("Vedomst")->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(stored("Data", 1000), QStringLiteral("2016-02-29 00:00:00"));

    // Delete empties the date.
    date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(date, Qt::Key_Delete);
    line("Vedomst")->setFocus(Qt::TabFocusReason);
    settle();
    // stored() turns NULL into an empty string, so this confirms that no date is left but does not
    // tell NULL from empty text.
    EXPECT_EQ(stored("Data", 1000), QString());
}

TEST_F(DetailsWindowTest, ClearedBranchNameIsRefusedAndRestored) {
    open();
    chooseInTree(1001);
    QLineEdit* name = line("NAME");
    name->clear();
    // The event is sent by hand, so this test does not depend on the window being active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(name, &out);
    settle();
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, text::EmptyName);
    // The refusal has to reach the editor too: the stored name comes back on the screen, not only
    // in the table.
    EXPECT_EQ(name->text(), QStringLiteral("Филиал в Твери"));
    EXPECT_EQ(stored("NAME", 1001), QStringLiteral("Филиал в Твери"));
}

TEST_F(DetailsWindowTest, ReorganisationBoxShowsTheNoticeAndEnablesItsFields) {
    open();
    auto* box = window_->findChild<QCheckBox*>(QStringLiteral("cxDBCheckBox1"));
    ASSERT_NE(box, nullptr);
    box->click();
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].caption, QStringLiteral("реорганизация"));
    EXPECT_TRUE(line("cxDBTextEdit6")->isEnabled());
    EXPECT_TRUE(line("cxDBTextEdit8")->isEnabled());
    // Clearing the box disables the fields again but shows no notice, so the count stays at 1.
    box->click();
    EXPECT_EQ(messages_.messages().size(), 1u);
    EXPECT_FALSE(line("cxDBTextEdit6")->isEnabled());
}

TEST_F(DetailsWindowTest, AddAndDeleteBranchFromTheToolbar) {
    open();
    // The action returns while the dialog is still open instead of waiting for it to close, so the
    // test can find it as a child of the window and go on working with it.
    window_->addBranchAction()->trigger();
    auto* dialog = window_->findChild<BranchNameDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmINFOAddFIL"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Введите наименование филиала"));
    typeText(dialog->memo(), QStringLiteral("Филиал в Омске"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(window_->findChild<BranchNameDialog*>(), nullptr);
    // The branch gets 1003, one above the highest ID, and the tree is rebuilt with it as the third
    // child.
    EXPECT_EQ(stored("NAME", 1003), QStringLiteral("Филиал в Омске"));
    EXPECT_EQ(window_->tree()->topLevelItem(0)->childCount(), 3);

    chooseInTree(1003);
    // The answer must be queued before the action is triggered, because the question is asked and
    // answered inside that call.
    messages_.script({msg::Answer::Yes});
    window_->deleteBranchAction()->trigger();
    EXPECT_EQ(messages_.messages().back().text, QStringLiteral("Удалить Филиал в Омске?"));
    EXPECT_EQ(window_->tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM T_INSTITUTION WHERE ID = 1003")).toInt(), 0);
}

TEST_F(DetailsWindowTest, AddBranchDialogRefusesBlankAndCancelWritesNothing) {
    open();
    window_->addBranchAction()->trigger();
    QPointer<BranchNameDialog> dialog = window_->findChild<BranchNameDialog*>();
    ASSERT_TRUE(dialog);
    typeText(dialog->memo(), QStringLiteral("  "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, text::EmptyBranchName);
    // The refusal leaves the dialog usable, so the same one can then be cancelled. Cancelling
    // closes the dialog only, and the details window behind it stays.
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM T_INSTITUTION")).toInt(), 3);

    // A carried-over organisation opens no dialog at all.
    conn().exec(QStringLiteral("UPDATE T_INSTITUTION SET P1 = 1 WHERE ID = 1000"));
    // The row was changed behind the card's back, so the window has to load it again before it can
    // know of the mark.
    window_->reload();
    window_->addBranchAction()->trigger();
    EXPECT_EQ(window_->findChild<BranchNameDialog*>(), nullptr);
    EXPECT_EQ(messages_.messages().back().text,
              QStringLiteral("Запрещено изменение загруженной информации из формы № РДН-1"));
}

TEST_F(DetailsWindowTest, ClosingPostsThenActivatesAndReloads) {
    open();
    QLineEdit* web = line("Website");
    web->setText(QStringLiteral("univ.example"));  // still in the editor: no focus change yet
    // Closing must first collect what is still in the editor and only then post, since no focus
    // change has passed the text on.
    window_->closeAction()->trigger();
    settle();
    EXPECT_TRUE(window_.isNull());
    // Each hook runs once and activation comes before the reload.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("DbActivate"), QStringLiteral("loadOpenSection")}));
    EXPECT_EQ(stored("Website", 1000), QStringLiteral("univ.example"));
}

TEST_F(DetailsWindowTest, BranchDatabaseHidesBranchCommands) {
    // SetUp has already made a head's database. The connection is released before its file is
    // removed, because Windows does not delete a file that is open, and only then is a branch's
    // database written in its place.
    dm_.reset();
    QFile::remove(path(paths::names::Database));
    makeDatabase(fixture::Branch);
    insertOrganisation(conn(), BranchDatabaseOrganisation, 0, QStringLiteral("Филиал"));
    open(1);
    EXPECT_FALSE(window_->addBranchAction()->isVisible());
    EXPECT_FALSE(window_->deleteBranchAction()->isVisible());
    EXPECT_TRUE(line("NAME")->isEnabled());
}

// With the real main window: its activation and reload run when the details
// window closes, so a deleted branch is gone from its organisation list.
TEST_F(DetailsWindowTest, MainWindowForgetsADeletedBranchAfterClosing) {
    auto* main = new ws::TfrmData();
    main->activateAndBuildTabs();
    main->show();
    ASSERT_EQ(main->workspace().organisations().size(), 3u);
    ASSERT_TRUE(main->CheckBrowse());

    DetailsHooks hooks;
    // The type comes from the main window itself, so the details window follows the database that
    // is really open.
    hooks.typeDB = main->TypeDB();
    hooks.dbActivate = [main] { main->DbActivate(); };
    hooks.reloadSection = [main] { main->loadOpenSection(); };
    window_ = openDetailsWindow(main, hooks);
    chooseInTree(1002);
    messages_.script({msg::Answer::Yes});
    window_->deleteBranchAction()->trigger();
    window_->closeAction()->trigger();
    settle();
    EXPECT_TRUE(window_.isNull());

    const auto& orgs = main->workspace().organisations();
    // The deletion went through the details window, so the main window's own list shrinks only
    // because the hooks ran on closing.
    ASSERT_EQ(orgs.size(), 2u);
    for (const auto& o : orgs) EXPECT_NE(o.id, 1002);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 1002")).toInt(), 0);
    // The question about deleting is in the list as well, so only messages with the error caption
    // count as failures.
    for (const auto& m : messages_.messages()) EXPECT_NE(m.caption, msg::caption::Error) << m.text.toStdString();
    main->close();
    delete main;
}

// --- about box and help ---------------------------------------------------------

class OpenerTest : public trelon::test::ProgramFolderTest {
protected:
    // Declared before the override, whose function writes to it. Members are destroyed in reverse
    // order, so the list outlives the override.
    QList<QUrl> opened_;
    const Seam<UrlOpener>::Override opener_{urlOpener(), [this](const QUrl& u) {
                                                opened_ << u;
                                                // Tells the caller that the link was opened,
                                                // although it has only been recorded.
                                                return true;
                                            }};
};

TEST_F(OpenerTest, AboutBoxShowsTheVersionAndOpensItsLinks) {
    // The second round shows that the box can be opened again after the first one has closed and
    // deleted itself.
    for (int round = 0; round < 2; ++round) {
        QPointer<TfrmLogo> box = showAboutBox(nullptr);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("О программе"));
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral(TRELON_FILE_VERSION));
        auto* url = box->findChild<LinkLabel*>(QStringLiteral("lblURL"));
        auto* mail = box->findChild<LinkLabel*>(QStringLiteral("lblEMail"));
        EXPECT_EQ(url->text(), settings::aboutWebText());
        QTest::mouseClick(url, Qt::LeftButton);
        QTest::mouseClick(mail, Qt::LeftButton);
        box->close();
        settle();
        EXPECT_TRUE(box.isNull());
    }
    // Two links in each of two rounds make four, and the entries compared below are those of the
    // first round.
    ASSERT_EQ(opened_.size(), 4);
    // fromUserInput() supplies a scheme when the configured link has none, so the expected address
    // is built the same way as a typed one.
    EXPECT_EQ(opened_[0], QUrl::fromUserInput(settings::aboutWebLink()));
    EXPECT_EQ(opened_[1], QUrl(QStringLiteral("mailto:") + settings::supportEmail()));
}

TEST_F(OpenerTest, HelpOpensTheFileBesideTheProgramOrNothing) {
    // With no help file in the folder the call must do nothing at all, so the opener is not
    // reached.
    openHelp();
    EXPECT_TRUE(opened_.isEmpty());
    // The name is in mixed case here but in lower case in the build's folder, so finding the file
    // must not depend on the case. The address opened has the name as it stands on disk.
    writeFile(QStringLiteral("Help_1-Trelon.HTML"), "<html></html>");
    openHelp();
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(path(QStringLiteral("Help_1-Trelon.HTML"))));
}

TEST(HelpFile, IsLaidOutInTheProgramFolder) {
    // Checks the result of the build and not the code: the folder is a constant fixed at compile
    // time, and the help file must already have been put there.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/help_1-trelon.html")));
}

}  // namespace
