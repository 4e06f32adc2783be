// Row commands on a fixture database: which picker opens, the refusals for
// carried-over data, deleting after the question, the list sections.
#include "tests/support/fixturedb.h"
#include "platform/messages.h"
#include "workspace/designed/core/rowcommands.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace trelon;
using namespace trelon::ws::designed;

namespace {

TEST(RowCommandsTest, AddingOpensThePickerOfTheSectionOrRefusesCarriedOverData) {
    // One line per call: the section number, whether the data is carried over, and the picker
    // expected. None stands for a refusal.
    struct Case {
        int tag;
        bool p1;
        Picker picker;
    } cases[] = {
        {8, false, Picker::Classifier},  {9, false, Picker::Speciality}, {10, false, Picker::Classifier},
        {11, false, Picker::Speciality}, {12, false, Picker::Classifier}, {15, false, Picker::Science},
        {16, false, Picker::Classifier}, {17, false, Picker::Classifier}, {37, false, Picker::Classifier},
        {8, true, Picker::None},         {9, true, Picker::None},         {12, true, Picker::None},
        {15, true, Picker::Science},     {16, true, Picker::Classifier},  {17, true, Picker::Classifier},
        {37, true, Picker::Classifier},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so that the count below covers that case alone.
        msg::Recorder rec;
        EXPECT_EQ(addBreakdownPicker(c.tag, c.p1), c.picker) << c.tag << " " << c.p1;
        // A refusal must show exactly one message and a granted request none. Section 9, for
        // example, gives Speciality without a message, but None and one message once the data is
        // carried over.
        ASSERT_EQ(rec.messages().size(), c.picker == Picker::None ? 1u : 0u) << c.tag;
        if (c.picker == Picker::None) {
            EXPECT_EQ(rec.messages()[0].text, "Запрещено изменение загруженной информации из формы № РДН-1");
            EXPECT_EQ(rec.messages()[0].caption, "Сообщение");
            EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Warning);
        }
    }
}

// Works on the record sets directly, without a window. The messages go to rec, so an answer has to
// be queued before a command that asks.
class RowCommandsDbTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        pf.withDatabase(fixture::Head);
        c = pf.open();
        c->exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL) VALUES "
                               "(1000, 18, 1, 8, 2, 101), (1000, 18, 1, 8, 2, 102), (1000, 18, 1, 8, 2, 103)"));
        // Leaves out total rows and sorts by DIC_VAL, so the positions are known: 0 is entry 101,
        // 1 is 102 and 2 is 103.
        rows = std::make_unique<db::RecordSet>(
            *c, QStringLiteral("T_DATA"), QStringLiteral("ID_SECTION = 8 AND ID_ROW = 2 AND DIC_VAL <> 0"),
            QStringLiteral("DIC_VAL"));
        rows->open();
    }
    QString dicVals() {
        // Has no filter on DIC_VAL, so a total row appearing in the section would show up as a 0
        // in the list.
        return c->scalar(QStringLiteral("SELECT group_concat(DIC_VAL) FROM (SELECT DIC_VAL FROM T_DATA WHERE "
                                        "ID_SECTION = 8 ORDER BY DIC_VAL)"))
            .toString();
    }
    // Declared before rows, which is built on this connection. Members are destroyed in reverse
    // order, so the record set goes first.
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<db::RecordSet> rows;
    msg::Recorder rec;
};

TEST_F(RowCommandsDbTest, DeletingAsksAndRemovesExactlyTheCurrentRow) {
    rows->setCurrent(1);
    rec.script({msg::Answer::Cancel});
    EXPECT_FALSE(deleteBreakdownRow(rows.get(), 8, false));
    EXPECT_EQ(dicVals(), "101,102,103");
    rec.script({msg::Answer::Ok});
    EXPECT_TRUE(deleteBreakdownRow(rows.get(), 8, false));
    EXPECT_EQ(dicVals(), "101,103");
    // Nothing was cleared in between, so index 1 is the question that was answered with Ok.
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages()[1].text, "Удалить запись?");
    EXPECT_EQ(rec.messages()[1].buttons, msg::Buttons::OkCancel);
    EXPECT_EQ(rec.messages()[1].icon, msg::Icon::Information);
}

TEST_F(RowCommandsDbTest, NothingIsDeletedWhileARowIsBeingEditedOrForCarriedOverData) {
    rows->setCurrent(0);
    // Starts an edit and leaves it unposted. The queued Ok shows that the refusal does not hang on
    // the answer.
    rows->setValue(QStringLiteral("GR5"), 4);
    rec.script({msg::Answer::Ok});
    EXPECT_FALSE(deleteBreakdownRow(rows.get(), 8, false));
    EXPECT_EQ(dicVals(), "101,102,103");
    // Ends the edit, so that the next refusal can come from the last argument alone.
    rows->cancel();
    rec.script({msg::Answer::Ok});
    EXPECT_FALSE(deleteBreakdownRow(rows.get(), 8, false, true));  // a cell editor is open
    EXPECT_EQ(dicVals(), "101,102,103");

    rec.clear();
    EXPECT_FALSE(deleteBreakdownRow(rows.get(), 12, true));  // refused without a question
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, kCarriedOverRefusal);
    // Outside 2.4.1 to 2.4.5 carried-over data may be deleted.
    rec.script({msg::Answer::Ok});
    // The number passed in decides whether carried-over data is refused. The rows themselves still
    // belong to section 8.
    EXPECT_TRUE(deleteBreakdownRow(rows.get(), 16, true));
}

TEST_F(RowCommandsDbTest, BranchesAndRepresentationsGoToTheirOwnType) {
    db::RecordSet list(*c, QStringLiteral("T_LIST_FIL"));
    showListFil(list, 1);
    addListFil(list, 1, 1000);
    // Left unposted on purpose: changing the list in the next step has to store the name, not lose
    // it.
    list.setValue(QStringLiteral("Name"), QStringLiteral("Представительство"));
    showListFil(list, 0);  // posts the pending name first
    EXPECT_EQ(list.rowCount(), 0);
    addListFil(list, 0, 1000);
    EXPECT_EQ(list.rowCount(), 1);
    // Ordering by REC lists the rows as they were added. COALESCE is needed because a NULL name
    // would make the joined text NULL, and group_concat would then drop the branch from the
    // result.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(TYPE || ':' || ID || ':' || COALESCE(Name, '-')) FROM "
                                       "(SELECT * FROM T_LIST_FIL ORDER BY REC)"))
                  .toString(),
              "2:1000:Представительство,1:1000:-");
}

TEST_F(RowCommandsDbTest, FoundersAndProgrammesAreAddedOnlyOnTheirFirstSubPage) {
    db::RecordSet founders(*c, QStringLiteral("T_LIST_UCH"));
    // A sub-page other than 0 gives false and adds nothing, which the count of one after both
    // calls confirms.
    EXPECT_FALSE(addFounder(founders, 1, 1000));
    EXPECT_TRUE(addFounder(founders, 0, 1000));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_LIST_UCH WHERE ID = 1000")).toInt(), 1);

    db::RecordSet programmes(*c, QStringLiteral("T_POV_KVAL"), QStringLiteral("DIC_VAL <> 0"));
    programmes.open();
    EXPECT_FALSE(addProgramme(programmes, 1, 1000, 18));
    EXPECT_TRUE(addProgramme(programmes, 0, 1000, 18));
    EXPECT_TRUE(addProgramme(programmes, 0, 1000, 18));
    EXPECT_EQ(programmes.rowCount(), 2);
    // A new programme starts with figures of 0 and with no code or name. A NULL in any of GR4 to
    // GR9 would make the sum NULL and the row would not be counted, so this also checks that the
    // zeros are really stored.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_POV_KVAL WHERE ID = 1000 AND ID_FORM = 18 AND ID_VO = 0 "
                                       "AND ID_SECTION = 44 AND ID_ROW = 1 AND DIC_VAL = 1 AND KOD IS NULL AND NAME IS "
                                       "NULL AND GR4 + GR5 + GR6 + GR7 + GR8 + GR9 = 0"))
                  .toInt(),
              2);
}

}  // namespace
