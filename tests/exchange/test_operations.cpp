/*
 * Tests the path of an exchange command from its tag to the finished file, with recording
 * functions in place of the real work. First the dispatcher: it runs the checks that belong to a
 * tag, stores the tag in the global PendingOperation and opens the chooser. Then the chooser: it
 * proposes a folder for the pending operation and, on OK, calls the writer, closes itself, shows a
 * notice and opens the folder. Since PendingOperation is global, the table test sets it again
 * before each case.
 */
#include "platform/messages.h"
#include "exchange/operations.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <QDir>

#include <stdexcept>

using namespace trelon;
using namespace trelon::exchange;

namespace {

// Records the order of the hooks the dispatcher calls.
struct Script {
    QStringList calls;
    // What the two output checks answer; orientation does the same for the two SpecificFind hooks.
    // Both are read when a hook is called, so they may be changed after hooks() has been called.
    bool gate = true;
    bool orientation = true;

    // The hooks hold a pointer to this Script, so it must outlive them and must not be moved or
    // copied in their stead.
    OperationHooks hooks() {
        OperationHooks h;
        h.checkBrowse = [this] { calls << QStringLiteral("CheckBrowse"); };
        h.checkOutputXML = [this] { calls << QStringLiteral("CheckOutputXML"); return gate; };
        h.checkOutputXMLforFIL = [this] { calls << QStringLiteral("CheckOutputXMLforFIL"); return gate; };
        h.specificFind = [this] { calls << QStringLiteral("SpecificFind"); return orientation; };
        h.specificFindFil = [this] { calls << QStringLiteral("SpecificFindFil"); return orientation; };
        h.sendXMLtoServer = [this] { calls << QStringLiteral("SendXMLtoServer"); };
        // Writes down PendingOperation at the moment the chooser opens, which shows that the
        // dispatcher has set it before that call and not after.
        h.showChooser = [this] { calls << QStringLiteral("chooser %1").arg(PendingOperation); };
        return h;
    }
};

}  // namespace

TEST(Dispatcher, EachTagRunsItsGatesThenTheChooser) {
    struct Case {
        int tag;
        bool gate, orientation;
        const char* calls;
        int pending;  // after the command, starting from 9
    };
    // A refused check ends the command and leaves the pending operation at 9. Tag 3 sends directly
    // and tag 4 has no check to ask, so its case with both answers false still reaches the
    // chooser. The unknown tag 7 gets no further than CheckBrowse.
    const Case cases[] = {
        {1, true, true, "CheckBrowse CheckOutputXMLforFIL SpecificFindFil chooser 1", 1},
        {2, true, true, "CheckBrowse CheckOutputXML SpecificFind chooser 2", 2},
        {3, true, true, "CheckBrowse CheckOutputXML SendXMLtoServer", 9},
        {4, true, true, "CheckBrowse chooser 4", 4},
        {1, false, true, "CheckBrowse CheckOutputXMLforFIL", 9},
        {2, false, true, "CheckBrowse CheckOutputXML", 9},
        {2, true, false, "CheckBrowse CheckOutputXML SpecificFind", 9},  // "Отмена" of the question
        {1, true, false, "CheckBrowse CheckOutputXMLforFIL SpecificFindFil", 9},
        {3, false, true, "CheckBrowse CheckOutputXML", 9},
        {4, false, false, "CheckBrowse chooser 4", 4},
        {7, true, true, "CheckBrowse", 9},
    };
    for (const Case& c : cases) {
        Script s;
        s.gate = c.gate;
        s.orientation = c.orientation;
        // 9 is none of the tags in the table, so a value left untouched can be told from one that
        // was set.
        PendingOperation = 9;
        runExchangeOperation(c.tag, s.hooks());
        EXPECT_EQ(s.calls.join(QLatin1Char(' ')), QString::fromLatin1(c.calls)) << "tag " << c.tag;
        EXPECT_EQ(PendingOperation, c.pending) << "tag " << c.tag;
    }
}

TEST(Dispatcher, OrientationStandInAndMissingGate) {
    Script s;
    OperationHooks h = s.hooks();
    // An unset specificFind counts as consent, while an unset output check is an error. Otherwise
    // a forgotten check would let a file be written without it.
    h.specificFind = nullptr;  // not wired yet: the command goes on
    runExchangeOperation(OutputFile, h);
    EXPECT_EQ(s.calls.join(QLatin1Char(' ')), QStringLiteral("CheckBrowse CheckOutputXML chooser 2"));
    h.checkOutputXML = nullptr;  // a gate is never skipped silently
    EXPECT_THROW(runExchangeOperation(OutputFile, h), std::logic_error);
}

// Gives each test a program folder of its own, so folders made by one test cannot affect another.
class ChooserTest : public trelon::test::ProgramFolderTest {};

TEST_F(ChooserTest, StartFolderIsCreatedBesideTheProgram) {
    EXPECT_EQ(chooserStartFolder(1), path(QStringLiteral("SubmitData")));
    EXPECT_EQ(chooserStartFolder(2), path(QStringLiteral("Outputdata")));
    QDir().mkdir(path(QStringLiteral("copy")));  // an existing folder in another case is used
    EXPECT_EQ(chooserStartFolder(4), path(QStringLiteral("copy")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("SubmitData"))).isDir());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Outputdata"))).isDir());
    // The complete list shows that no second folder differing from "copy" only in case was made.
    // The capitals come first because QDir::Name sorts by case.
    EXPECT_EQ(QDir(pf.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Outputdata"), QStringLiteral("SubmitData"), QStringLiteral("copy")}));
    // Operations without a chooser, 0 and 3, get an empty path, and the list above was taken
    // before they were asked.
    EXPECT_EQ(chooserStartFolder(0), QString());
    EXPECT_EQ(chooserStartFolder(3), QString());
}

TEST_F(ChooserTest, OkWritesClosesTellsAndOpensTheFolder) {
    struct Case {
        quint8 pending;
        const char* notice;
    };
    // For 1 and 2 the file name in the notice is what the writer returned plus ".zip". makeBackup
    // returns only success or failure, so the name for 4 does not come from it.
    const Case cases[] = {
        {1, "Данные для головной образовательной организации сформированы.\r\nПроверьте наличие файла db1trlf.zip"
            " в папке\r\n/f"},
        {2, "Данные для Ордвест России сформированы.\r\nПроверьте наличие файла 1_2_3_4.zip в папке\r\n/f"},
        {4, "Копия БД 1-Трелон сформирована.\r\nПроверьте наличие файла db1trl.zip в папке\r\n/f"},
    };
    for (const Case& c : cases) {
        QStringList calls;
        ChooserActions a;
        a.createOutputXMLforFIL = [&](const QString& f) { calls << QStringLiteral("fil ") + f; return QStringLiteral("db1trlf"); };
        a.createOutputXML = [&](const QString& f) { calls << QStringLiteral("xml ") + f; return QStringLiteral("1_2_3_4"); };
        a.makeBackup = [&](const QString& f) { calls << QStringLiteral("backup ") + f; return true; };
        a.openFolder = [&](const QString& f) { calls << QStringLiteral("open ") + f; };
        // Collects the messages instead of showing them, so it has to exist before chooserOk is
        // called.
        msg::Recorder rec;
        chooserOk(c.pending, QStringLiteral("/f"), a, [&] { calls << QStringLiteral("close"); });
        ASSERT_EQ(rec.messages().size(), 1u);
        EXPECT_EQ(rec.messages()[0].caption, msg::caption::Message);
        EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Information);
        EXPECT_EQ(rec.messages()[0].text, QString::fromUtf8(c.notice));
        // Three calls: the writer, then close, then opening the folder. ASSERT is used because the
        // next lines index into the list.
        ASSERT_EQ(calls.size(), 3);
        EXPECT_EQ(calls[1], QStringLiteral("close"));
        EXPECT_EQ(calls[2], QStringLiteral("open /f"));
    }
}

TEST_F(ChooserTest, FailedWriterKeepsTheChooserOpenAndFailedBackupSaysNothing) {
    QStringList calls;
    ChooserActions a;
    // The exception must pass through chooserOk before anything is closed or opened, so the user
    // can choose another folder. createOutputXMLforFIL stays unset, as operations 2 and 4 have no
    // use for it.
    a.createOutputXML = [](const QString&) -> QString { throw std::runtime_error("disk full"); };
    a.makeBackup = [](const QString&) { return false; };
    a.openFolder = [&](const QString& f) { calls << QStringLiteral("open ") + f; };
    msg::Recorder rec;
    EXPECT_THROW(chooserOk(2, QStringLiteral("/f"), a, [&] { calls << QStringLiteral("close"); }), std::runtime_error);
    EXPECT_TRUE(calls.isEmpty());
    // A backup that returns false still closes the chooser, but no notice appears and no folder is
    // opened. The empty recorder covers this call and the failed one before it.
    chooserOk(4, QStringLiteral("/f"), a, [&] { calls << QStringLiteral("close"); });
    EXPECT_EQ(calls, QStringList{QStringLiteral("close")});
    EXPECT_TRUE(rec.messages().empty());
}
