/*
 * Checks the organisation card and the first start of a branch's database without any widgets,
 * reading results back both from the objects and with SQL from the tables. A card test writes a
 * database with makeDatabase, builds OrgDetails on the fixture's dm_ and calls reload() before it
 * reads or edits. Edits then gather in the object until post(), choose() or closing() sends them
 * to T_INSTITUTION. Messages for the user land in messages_ in the order they are raised, and
 * script() queues the answers to questions beforehand, so the indexes used there depend on the
 * order of calls.
 */
#include "workspace/dialogs/core/branchname.h"
#include "tests/dialogs/cardfixture.h"
#include "workspace/dialogs/core/orgcard.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

using namespace trelon;
using namespace trelon::dlg;
using trelon::test::CardDbTest;

namespace {

// The text is what the field would hold after the entry, not a single key, so one row can test
// characters and length together.
struct EntryCase {
    const char* field;
    QString text;
    bool allowed;
};

// Each field has its own set of characters: the hyphen that passes in Leader_Tel fails in OKATO,
// and a space passes in OKPO while a letter does not.
TEST(CardEntry, FieldsTakeTheirKeysAndLengthOnly) {
    // Limits are tried on both sides where it matters: NAME takes 255 characters and refuses 256,
    // NAME_FULL takes 500 and refuses 501. The text with a line break is only 10 characters long,
    // so it is the break itself that NAME_FULL refuses.
    const EntryCase cases[] = {
        {"OKPO", QStringLiteral("02068000"), true},
        {"OKPO", QStringLiteral("020680001"), false},  // 9 characters in a field of 8
        {"OKPO", QStringLiteral("12a"), false},
        {"OKPO", QStringLiteral("12 34"), true},
        {"OKATO", QStringLiteral("45-000"), false},
        {"OKOGU", QStringLiteral("1322500"), true},
        {"Leader_Tel", QStringLiteral("(495) 123-45-67"), true},
        {"Leader_Tel", QStringLiteral("+7 495"), false},
        {"Responsible_Tel", QStringLiteral("8(800)"), true},
        {"Vedomst", QStringLiteral("Ордвест (+)"), true},
        {"NAME", QString(255, QChar(u'я')), true},
        {"NAME", QString(256, QChar(u'я')), false},
        {"NAME_FULL", QString(500, QChar(u'ж')), true},
        {"NAME_FULL", QString(501, QChar(u'ж')), false},
        {"NAME_FULL", QStringLiteral("две\nстроки"), false},
        {"POST", QStringLiteral("Москва, ул. Лесная, 1"), true},
        {"Email", QString(51, QChar(u'a')), false},
    };
    for (const EntryCase& c : cases) {
        // Every row fails on this same line, so the field and the start of its text are printed to
        // tell them apart. Cutting at 20 characters keeps the rows of 255 and more readable.
        EXPECT_EQ(entryAllowed(cardField(QString::fromLatin1(c.field)), c.text), c.allowed)
            << c.field << " " << c.text.left(20).toStdString();
    }
}

// Adding depends on the kind of database alone and stays visible with no card loaded. Deleting
// needs a branch's card in the head's database, and the reorganisation fields follow the reorg
// flag. The name is locked only where it belongs to the head or where there is no card.
TEST(CardEntry, LooksFollowKindOfDatabaseAndCard) {
    struct Case {
        int typeDB;
        bool hasCard, isBranch, reorg;
        bool add, del, name, reorgFields;
    } cases[] = {
        {0, true, false, false, true, false, false, false},  // head's card in the head's database
        {0, true, true, true, true, true, true, true},       // a branch's card
        {1, true, true, false, false, false, true, false},   // the one organisation of a branch's database
        {0, false, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const CardLook l = cardLook(c.typeDB, c.hasCard, c.isBranch, c.reorg);
        EXPECT_EQ(l.addBranchVisible, c.add);
        EXPECT_EQ(l.deleteBranchVisible, c.del);
        EXPECT_EQ(l.nameEnabled, c.name);
        EXPECT_EQ(l.reorgFieldsEnabled, c.reorgFields);
    }
}

// --- loading -----------------------------------------------------------------

TEST_F(CardDbTest, ReloadReconnectsAndChoosesTheFirstOrganisation) {
    makeDatabase(fixture::Head, test::kHeadRows);
    dm_->connect();
    // The address is kept for comparison only and never dereferenced. reload() puts another
    // connection object in place, so a reference taken from DBConn() earlier must not be used
    // after it.
    db::Connection* before = &dm_->DBConn();
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    EXPECT_NE(&dm_->DBConn(), before);

    // Fatal on purpose: with fewer than three organisations the indexes below would run past the
    // end. The same holds for the null check before chosen() is dereferenced.
    ASSERT_EQ(d.organisations().size(), 3u);
    EXPECT_EQ(d.organisations()[0].id, 1000);
    EXPECT_EQ(d.organisations()[2].parentId, 1000);
    ASSERT_NE(d.chosen(), nullptr);
    EXPECT_EQ(d.chosen()->id, 1000);
    EXPECT_EQ(d.text(QStringLiteral("NAME")), QStringLiteral("Университет"));
    EXPECT_EQ(d.value(QStringLiteral("KAT_OU")).toInt(), 2);
    EXPECT_EQ(d.date(), QDate(2015, 3, 20));
    EXPECT_FALSE(d.reorg());

    // Lists in the tables' own order.
    const auto& kat = d.list(QStringLiteral("T_TITUL_KAT"));
    ASSERT_EQ(kat.size(), 3u);
    EXPECT_EQ(kat[0].key.toInt(), 1);
    EXPECT_EQ(kat[0].name, QStringLiteral("Университет"));
    EXPECT_EQ(d.list(QStringLiteral("T_REGION"))[1].key.toString(), QStringLiteral("10102"));
    EXPECT_EQ(d.list(QStringLiteral("T_TITUL_VID")).size(), 2u);

    // The first organisation is the head, so this is the first row of the cardLook() table reached
    // through a loaded card: a branch can be added, the card cannot be deleted and its name is
    // locked.
    const CardLook l = d.look();
    EXPECT_TRUE(l.addBranchVisible);
    EXPECT_FALSE(l.deleteBranchVisible);
    EXPECT_FALSE(l.nameEnabled);
    EXPECT_TRUE(messages_.messages().empty());
}

// With the file gone, reload() has to turn the connection error into a single warning and return
// false instead of throwing. No card is left behind, and closing() still returns true because
// there is no edit to post.
TEST_F(CardDbTest, ReloadFailureIsReportedWithAWarning) {
    makeDatabase(fixture::Head, test::kHeadRows);
    QFile::remove(path(paths::names::Database));
    OrgDetails d(*dm_, 0);
    EXPECT_FALSE(d.reload());
    ASSERT_EQ(messages_.messages().size(), 1u);
    const msg::Message& m = messages_.messages()[0];
    EXPECT_EQ(m.caption, msg::caption::Error);
    EXPECT_EQ(m.icon, msg::Icon::Warning);
    EXPECT_TRUE(m.text.startsWith(ConnectErrorPrefix));
    EXPECT_FALSE(d.hasCard());
    EXPECT_TRUE(d.closing());
}

// --- saving ------------------------------------------------------------------

TEST_F(CardDbTest, PostStoresChangesAndDropsUntouchedEdits) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());

    // setText() tells whether the text is acceptable, not whether it changed anything. A value
    // equal to the stored one is accepted but starts no edit, so the post() that follows has
    // nothing to write and returns false.
    EXPECT_TRUE(d.setText(QStringLiteral("OKPO"), QStringLiteral("02068000")));  // as stored
    EXPECT_FALSE(d.isEditing());
    EXPECT_FALSE(d.post());

    // Field names are matched without regard to case: okogu here reaches the column read back as
    // OKOGU. Both this change and the telephone number go out with one post().
    EXPECT_TRUE(d.setText(QStringLiteral("okogu"), QStringLiteral("1322500")));
    EXPECT_TRUE(d.setText(QStringLiteral("Leader_Tel"), QStringLiteral("(495) 939-00-00")));
    EXPECT_TRUE(d.post());
    EXPECT_EQ(scalar("SELECT OKOGU FROM T_INSTITUTION WHERE ID = 1000").toString(), QStringLiteral("1322500"));
    EXPECT_EQ(scalar("SELECT Leader_Tel FROM T_INSTITUTION WHERE ID = 1000").toString(),
              QStringLiteral("(495) 939-00-00"));

    // Emptied text is stored as NULL.
    EXPECT_TRUE(d.setText(QStringLiteral("OKPO"), QString()));
    EXPECT_TRUE(d.post());
    // isNull() is needed here, since toString() would give an empty string for NULL and for empty
    // text alike.
    EXPECT_TRUE(scalar("SELECT OKPO FROM T_INSTITUTION WHERE ID = 1000").isNull());
}

// A refusal must leave no trace: the old text stays and no edit begins. The three refusals are for
// 9 characters in a field of 8, for a letter among digits, and for 256 characters in Vedomst.
TEST_F(CardDbTest, TextTheFieldCannotHoldIsRefusedAtEntry) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    EXPECT_FALSE(d.setText(QStringLiteral("OKPO"), QStringLiteral("020680001")));
    EXPECT_FALSE(d.setText(QStringLiteral("OKPO"), QStringLiteral("02O68")));
    EXPECT_FALSE(d.setText(QStringLiteral("Vedomst"), QString(256, QChar(u'x'))));
    EXPECT_FALSE(d.isEditing());
    EXPECT_EQ(d.text(QStringLiteral("OKPO")), QStringLiteral("02068000"));
}

TEST_F(CardDbTest, ListsDateAndReorganisationWaitForTheNextPost) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());

    // List fields are set by the key of the chosen entry, not by its name, and the key may be a
    // number or text.
    d.setListValue(QStringLiteral("TYPE_OU"), qint64(2));
    d.setListValue(QStringLiteral("TER"), QStringLiteral("71000"));
    d.setDate(QDate(2015, 3, 20));  // the stored day: no change
    d.clickReorg(false);
    EXPECT_TRUE(messages_.messages().empty());
    // TYPE_OU was set a few steps earlier, yet the row still holds NULL, which shows that the
    // setters do not write by themselves.
    EXPECT_TRUE(scalar("SELECT TYPE_OU FROM T_INSTITUTION WHERE ID = 1000").isNull());

    d.setDate(QDate(2016, 1, 31));
    d.clickReorg(true);
    ASSERT_EQ(messages_.messages().size(), 1u);
    const msg::Message& m = messages_.messages()[0];
    EXPECT_EQ(m.caption, QStringLiteral("реорганизация"));
    EXPECT_EQ(m.icon, msg::Icon::Information);
    // Only the two ends of the notice are compared. The address at its end is taken from the
    // settings, so the test holds when that setting changes.
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Укажите год реорганизации и документ о реорганизации.\n\rКопию")));
    EXPECT_TRUE(m.text.endsWith(QStringLiteral("на электронную почту ") + settings::supportEmail()));
    // The look follows the flag in the pending edit, before anything is posted, so the user can
    // fill in the reorganisation fields at once.
    EXPECT_TRUE(d.look().reorgFieldsEnabled);

    EXPECT_TRUE(d.post());
    auto q = conn().prepare(QStringLiteral("SELECT TYPE_OU, TER, Data, Reorg FROM T_INSTITUTION WHERE ID = 1000"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("71000"));
    // The column holds a date with a time, so a bare day is written with midnight: 31 January 2016
    // becomes 2016-01-31 00:00:00.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2016-01-31 00:00:00"));
    EXPECT_EQ(q.value(3).toInt(), 1);

    // An invalid QDate and an invalid QVariant both mean that nothing is chosen, and each must
    // reach the table as NULL rather than as a zero or an empty string.
    d.setDate(QDate());
    d.setListValue(QStringLiteral("TYPE_OU"), QVariant());
    EXPECT_TRUE(d.post());
    EXPECT_TRUE(scalar("SELECT Data FROM T_INSTITUTION WHERE ID = 1000").isNull());
    EXPECT_TRUE(scalar("SELECT TYPE_OU FROM T_INSTITUTION WHERE ID = 1000").isNull());
}

TEST_F(CardDbTest, EmptyNameIsRefusedAndTheStoredNameComesBack) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    // A branch is chosen first because the head's name is locked on its own card.
    d.choose(1001);
    EXPECT_TRUE(d.look().nameEnabled);
    EXPECT_TRUE(d.look().deleteBranchVisible);

    EXPECT_TRUE(d.setText(QStringLiteral("NAME"), QString()));
    EXPECT_TRUE(d.setText(QStringLiteral("Vedomst"), QStringLiteral("Ордвест")));
    // An empty name does not hold up the other fields. The name goes back to the stored one with
    // an error message, while Vedomst is written by the same call, which is why it still returns
    // true.
    EXPECT_TRUE(d.post(true));
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, text::EmptyName);
    EXPECT_EQ(messages_.messages()[0].icon, msg::Icon::Error);
    EXPECT_EQ(d.text(QStringLiteral("NAME")), QStringLiteral("Филиал в Твери"));
    EXPECT_EQ(scalar("SELECT NAME FROM T_INSTITUTION WHERE ID = 1001").toString(), QStringLiteral("Филиал в Твери"));
    EXPECT_EQ(scalar("SELECT Vedomst FROM T_INSTITUTION WHERE ID = 1001").toString(), QStringLiteral("Ордвест"));

    // Also when the card is left without leaving the name field.
    messages_.clear();
    d.setText(QStringLiteral("NAME"), QString());
    // closing() goes through the same refusal as post(): one message, the stored name kept, and
    // true as the result, because the restored name leaves nothing that would hold the card open.
    EXPECT_TRUE(d.closing());
    EXPECT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(scalar("SELECT NAME FROM T_INSTITUTION WHERE ID = 1001").toString(), QStringLiteral("Филиал в Твери"));
}

TEST_F(CardDbTest, ChoosingAnotherCardPostsThePendingChange) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.setText(QStringLiteral("Email"), QStringLiteral("rector@univ.example"));
    // The pending edit belongs to 1000, so it has to be posted before the choice moves to 1002.
    // Without that order the address would be lost or would end up on the wrong row.
    d.choose(1002);
    EXPECT_EQ(d.text(QStringLiteral("NAME")), QStringLiteral("Филиал в Туле"));
    EXPECT_EQ(scalar("SELECT Email FROM T_INSTITUTION WHERE ID = 1000").toString(),
              QStringLiteral("rector@univ.example"));
}

TEST_F(CardDbTest, ARefusedPostOnCloseIsReportedAndCancelled) {
    makeDatabase(fixture::Head, test::kHeadRows);
    // An ordinary trigger is part of the database, not of the connection, so it still acts after
    // reload() has reconnected. It fires for one value of Vedomst only and lets other updates
    // pass.
    conn().execScript(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON T_INSTITUTION WHEN NEW.Vedomst = 'нельзя' "
        "BEGIN SELECT RAISE(ABORT, 'отказано'); END;"));
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.setText(QStringLiteral("Vedomst"), QStringLiteral("нельзя"));
    // post() lets the error through and keeps the edit, so the caller can decide what to do.
    // closing() instead reports it once, cancels the edit and returns false, which is why the
    // second closing() succeeds.
    EXPECT_THROW(d.post(), db::Error);
    EXPECT_TRUE(d.isEditing());
    EXPECT_FALSE(d.closing());
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_TRUE(messages_.messages()[0].text.contains(QStringLiteral("отказано")));
    EXPECT_FALSE(d.isEditing());
    EXPECT_TRUE(d.closing());
    EXPECT_TRUE(scalar("SELECT Vedomst FROM T_INSTITUTION WHERE ID = 1000").isNull());
}

// --- branches ----------------------------------------------------------------

TEST_F(CardDbTest, AddedBranchGetsNextIdAndTheHeadAsParent) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.choose(1001);  // a branch chosen: the parent is still the head
    ASSERT_TRUE(d.branchCommandsAllowed());
    // The new ID is one above the highest: 1000 to 1002 are taken, so the branch gets 1003. Its
    // name is stored as typed, leading spaces included.
    EXPECT_TRUE(d.addBranch(QStringLiteral("  Филиал в Омске")));
    auto q = conn().prepare(QStringLiteral("SELECT ID, PARENT_ID, NAME, OKPO FROM T_INSTITUTION WHERE ID = 1003"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 1000);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("  Филиал в Омске"));
    EXPECT_TRUE(q.value(3).isNull());
    q.reset();
    // Reloaded: the new branch is listed and the first organisation chosen.
    EXPECT_EQ(d.organisations().size(), 4u);
    EXPECT_EQ(d.chosen()->id, 1000);
}

TEST_F(CardDbTest, BlankBranchNameIsRefused) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    // Blank means nothing but white space, tabs included. The check comes before any write, so the
    // count stays at 3.
    EXPECT_FALSE(d.addBranch(QStringLiteral(" \t ")));
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text,
              QStringLiteral("Не введено наименование филиала.\r\nВведите полное наименование филиала."));
    EXPECT_EQ(messages_.messages()[0].icon, msg::Icon::Error);
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION"), 3);
}

TEST_F(CardDbTest, CarriedOverOrganisationRefusesBranchCommands) {
    makeDatabase(fixture::Head, test::kHeadRows);
    // The mark is set before reload() so that the card reads it together with the rest of the row.
    conn().exec(QStringLiteral("UPDATE T_INSTITUTION SET P1 = 1 WHERE ID = 1002"));
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.choose(1002);
    // The refusal comes before the question: the single message is the warning, and no answer had
    // to be scripted.
    EXPECT_FALSE(d.deleteBranch());
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, QStringLiteral("Запрещено изменение загруженной информации из формы № РДН-1"));
    EXPECT_EQ(messages_.messages()[0].caption, msg::caption::Message);
    EXPECT_EQ(messages_.messages()[0].icon, msg::Icon::Warning);
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION"), 3);
}

TEST_F(CardDbTest, DeletingABranchRemovesItsFiguresOnly) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.choose(1002);
    // The answers are used up in order: the first deleteBranch() gets No and must change nothing,
    // the second gets Yes. The question of the second call is therefore message 1.
    messages_.script({msg::Answer::No, msg::Answer::Yes});
    EXPECT_FALSE(d.deleteBranch());
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION WHERE ID = 1002"), 1);

    EXPECT_TRUE(d.deleteBranch());
    ASSERT_EQ(messages_.messages().size(), 2u);
    EXPECT_EQ(messages_.messages()[1].text, QStringLiteral("Удалить Филиал в Туле?"));
    EXPECT_EQ(messages_.messages()[1].buttons, msg::Buttons::YesNo);
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION WHERE ID = 1002"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM T_DATA WHERE ID = 1002"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM T_POV_KVAL WHERE ID = 1002"), 0);
    // The head has rows in the same tables, so these counts would drop if the deletion were not
    // limited to the ID of the branch.
    EXPECT_EQ(count("SELECT count(*) FROM T_DATA WHERE ID = 1000"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM T_POV_KVAL WHERE ID = 1000"), 1);
    EXPECT_EQ(d.organisations().size(), 2u);
    EXPECT_EQ(d.chosen()->id, 1000);
}

TEST_F(CardDbTest, ADeletionThatFailsPartWayLeavesEverything) {
    makeDatabase(fixture::Head, test::kHeadRows);
    // The trigger stops the deletion at one row of T_POV_KVAL, so the error arises inside the
    // sequence of deletions and not before it.
    conn().execScript(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON T_POV_KVAL WHEN OLD.KOD = '02' "
        "BEGIN SELECT RAISE(ABORT, 'запись защищена'); END;"));
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    d.choose(1002);
    messages_.script({msg::Answer::Yes});
    EXPECT_THROW(d.deleteBranch(), db::Error);
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION WHERE ID = 1002"), 1);
    // All the deletions form one transaction, so rows removed before the error come back and 1002
    // keeps both its T_DATA rows. The transaction must also be closed, because SQLite refuses to
    // begin another inside an open one.
    EXPECT_EQ(count("SELECT count(*) FROM T_DATA WHERE ID = 1002"), 2);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(CardDbTest, HeadCardCannotBeDeleted) {
    makeDatabase(fixture::Head, test::kHeadRows);
    OrgDetails d(*dm_, 0);
    ASSERT_TRUE(d.reload());
    // For the head the command returns false without a question or a message.
    EXPECT_FALSE(d.deleteBranch());
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(CardDbTest, BranchDatabaseKeepsItsNameEditable) {
    makeDatabase(fixture::Branch);
    insertOrganisation(conn(), BranchDatabaseOrganisation, 0, QStringLiteral("Филиал"));
    OrgDetails d(*dm_, 1);
    ASSERT_TRUE(d.reload());
    // Type 1 gives the third row of the cardLook() table: neither branch command is shown and the
    // name can be edited, whereas the head's card under type 0 offers adding and locks the name.
    const CardLook l = d.look();
    EXPECT_FALSE(l.addBranchVisible);
    EXPECT_FALSE(l.deleteBranchVisible);
    EXPECT_TRUE(l.nameEnabled);
}

TEST_F(CardDbTest, NextIdOfAnEmptyTableIsOne) {
    makeDatabase(fixture::Branch);
    // An empty table has no highest ID, and numbering then begins at 1. With 41 present the next
    // is 42.
    EXPECT_EQ(nextOrganisationId(conn()), 1);
    insertOrganisation(conn(), 41, 41, QStringLiteral("x"));
    EXPECT_EQ(nextOrganisationId(conn()), 42);
}

// --- first start of a branch's database ---------------------------------------

TEST_F(CardDbTest, FirstStartStoresOnceAndOpensOneWindow) {
    makeDatabase(fixture::Branch);
    int windows = 0;
    bool windowOpens = false;
    // Both dependencies are passed as functions. The window function captures by reference, so
    // changing windowOpens between calls turns a failed opening into a successful one on the same
    // object.
    FirstStart flow([this]() -> db::Connection& { return conn(); }, [&] {
        ++windows;
        return windowOpens;
    });

    EXPECT_EQ(flow.save(QStringLiteral("   ")), FirstStart::Outcome::Refused);
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(messages_.messages().size(), 1u);

    // The data-entry window fails: the row stays, a retry opens without storing again.
    EXPECT_EQ(flow.save(QStringLiteral(" Филиал в Самаре")), FirstStart::Outcome::MainWindowFailed);
    windowOpens = true;
    // The row was stored by the call before, so this one only opens the window and ignores its
    // text. Storing again would either clash with the existing ID or replace the first name.
    EXPECT_EQ(flow.save(QStringLiteral("другое")), FirstStart::Outcome::Opened);
    EXPECT_EQ(flow.save(QStringLiteral("другое")), FirstStart::Outcome::AlreadyDone);
    // Only the failed opening and the retry reach the function. The refused name and the call
    // after success do not.
    EXPECT_EQ(windows, 2);
    auto q = conn().prepare(QStringLiteral("SELECT ID, PARENT_ID, NAME FROM T_INSTITUTION"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 77770000);
    EXPECT_EQ(q.value(1).toLongLong(), 0);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral(" Филиал в Самаре"));
    EXPECT_FALSE(q.next());
}

TEST_F(CardDbTest, FirstStartRefusedByTheDatabaseOpensNothing) {
    makeDatabase(fixture::Branch);
    // The ID that the first start wants is taken, so its insert fails in the database.
    insertOrganisation(conn(), BranchDatabaseOrganisation, 0, QStringLiteral("уже есть"));
    int windows = 0;
    // This function would report success if it were called, so a count of 0 proves that a failed
    // insert stops the flow before the window.
    FirstStart flow([this]() -> db::Connection& { return conn(); }, [&] { return ++windows > 0; });
    EXPECT_EQ(flow.save(QStringLiteral("Филиал")), FirstStart::Outcome::Failed);
    EXPECT_EQ(windows, 0);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].caption, msg::caption::Error);
    EXPECT_EQ(count("SELECT count(*) FROM T_INSTITUTION"), 1);
}

}  // namespace
