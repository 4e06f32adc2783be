/*
 * Drives the LoadData window through the replacement of a branch's rows in a head organisation's
 * database. The usual path is connectAndReadBranches, then chooseFile, which unpacks and checks
 * the document and matches its organisation to a branch, then replaceBranchData, which asks and
 * writes. Archives come either from the real exporter run on a second database or from hand-made
 * XML, so both the round trip and single faults can be tried. A msg::Recorder stands in for the
 * user: it supplies scripted answers and keeps the messages for comparison. Snapshots of the
 * branch's rows taken before and after show whether the database changed.
 */
#include "exchange/service/branchmerge.h"
#include "exchange/outputfile.h"
#include "tests/service/servicefixture.h"
#include "platform/settings.h"
#include "platform/zip.h"

#include <QDir>
#include <QRegularExpression>

using namespace trelon;
using namespace trelon::service;
using msg::Answer;

namespace {

using Rows = std::vector<QVariantList>;

// First line shared by the refusals that matching reports. It breaks with \n\r while the
// replacement questions use \r\n, and the texts are compared exactly, so the two orders must not
// be unified here alone.
const QString CannotLoad = QStringLiteral("Невозможно загрузить информацию филиала.\n\r");

// The inherited connection c() prepares and inspects the database, while the window works through
// its own DBconn2(). Both see the same file, so a change made through one can be checked through
// the other.
class MergeTest : public ServiceTest {
protected:
    // Kept as a member because the round-trip test still compares its rows with the merged ones
    // after the file has been written.
    std::unique_ptr<db::Connection> src_;  // the database that writes the branch file
    // Counts runs of the window's afterClose callback, so a test can tell one call from none or
    // two.
    int afterClose_ = 0;

    // 1001 is its own parent, which makes it the head, and 1002 and 1003 are its branches. 1002
    // starts without figures, which decides the wording of the first question. 1003 gets one
    // figure so that a merge reaching beyond its own branch would show.
    void SetUp() override {
        ServiceTest::SetUp();
        c().execScript(QStringLiteral(
            "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1001, 'Голова'), (1002, 1001, 'Старый филиал'),"
            " (1003, 1001, 'Другой филиал');"
            "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1003, 18, 0, 5, 1, 0, 4);"));
    }

    // A head organisation's database elsewhere whose branch 1002 has details, figures and programme rows.
    QString writeBranchFile() {
        // A folder of its own keeps the writing database and its archive apart from the database
        // that receives the merge.
        const QString folder = path(QStringLiteral("src"));
        QDir().mkpath(folder);
        db::OpenOptions o;
        o.path = fixture::makeDatabase(folder, fixture::Head);
        src_ = std::make_unique<db::Connection>(o);
        QString columns;
        // Declares GR3 to GR34 for section 5, 32 entries in all. Each piece ends in a comma and
        // the literal that follows the list begins with one, so the last comma is chopped to keep
        // the SQL valid.
        for (int i = 3; i <= 34; ++i) columns += QStringLiteral(" (18, 5, %1, 2, 'GR%1'),").arg(i);
        columns.chop(1);
        // The column definitions are cleared first so that only the sections declared here
        // describe the export. The data covers the awkward shapes: a row of zeros, fractions,
        // several forms of study, and a programme row in section 44 whose KOD and NAME are NULL.
        src_->execScript(
            QStringLiteral("DELETE FROM T_SECTION; DELETE FROM T_FORM_COL; DELETE FROM T_Form_Col_Appendix;"
                           "INSERT INTO T_SECTION (ID_FORM, ID_TYPE, ID_SECTION) VALUES (18, 2, 5), (18, 2, 9), (18, 1, 44);"
                           "INSERT INTO T_FORM_COL (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field) VALUES") +
            columns +
            QStringLiteral(", (18, 9, 5, 2, 'GR5'), (18, 44, 1, 1, 'KOD'), (18, 44, 4, 2, 'GR4'), (18, 44, 5, 2, 'GR5'),"
                           " (18, 44, 6, 2, 'GR6'), (18, 44, 7, 2, 'GR7'), (18, 44, 8, 2, 'GR8'), (18, 44, 9, 2, 'GR9');"
                           "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1001, 'Голова');"
                           "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, NAME_FULL, OKPO, VID_OU, TER, POST, Data, INN,"
                           " ORG_TYPE, Responsible_Position, Responsible_Fio, Responsible_Tel, P1, Reorg, Doc_Reorg, Year_Reorg)"
                           " VALUES (1002, 1001, 'Филиал', 'Филиал «Северный»', '7654321', 3, '45', 'Адрес', '2015-01-02 13:05:09',"
                           " '7701', 'ОО', 'Проректор', 'Петров П.П.', '+7 (495) 1', 0, 1, 'Приказ 5', '2013');"
                           "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR4, GR34) VALUES"
                           " (1002, 18, 0, 5, 1, 0, 12.5, 3, 1234567.891), (1002, 18, 0, 5, 2, 0, 0, 0, 0),"
                           " (1001, 18, 0, 5, 1, 0, 1, 1, 1);"
                           "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR5) VALUES"
                           " (1002, 18, 1, 9, 1, 4501, 7), (1002, 18, 5, 9, 1, 4501, 0.25);"
                           "INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, NAME, GR4, GR9) VALUES"
                           " (1002, 18, 0, 44, 1, 1, 'A-1', 'Курс', 3, 2), (1002, 18, 0, 44, 1, 0, NULL, NULL, 5, 0);"));
        // The context selects form 18 and branch 1002 under head 1001. The archive name is put
        // together by hand below, so it must stay equal to the one the exporter uses.
        const exchange::WorkContext ctx{src_.get(), 18, exchange::TemplateCode, 0, 1002, 1001};
        exchange::CreateOutputXMLforFIL(ctx, folder);
        return folder + QStringLiteral("/db1trlf.zip");
    }

    // A branch file holding `document` as its entry.
    QString packed(const QByteArray& document, const QString& password = settings::archivePassword()) {
        // Each call overwrites the same path. A test that needs two archives therefore has to load
        // the first before packing the second, or write to a path of its own.
        const QString p = path(QStringLiteral("hand/db1trlf.zip"));
        QDir().mkpath(path(QStringLiteral("hand")));
        zip::Writer w(p, zip::OpenMode::Truncate);
        w.add(QStringLiteral("db1trlf.xml"), document, password);
        w.commit();
        return p;
    }
    // Both fragments are pasted in without escaping, so callers pass ready XML. Empty arguments
    // give a complete document with empty Institutions and Data elements.
    static QByteArray document(const QString& institutions, const QString& data) {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report><Service/><Institutions>") +
                institutions + QStringLiteral("</Institutions><Data>") + data + QStringLiteral("</Data></Report>"))
            .toUtf8();
    }
    // PARENT_ID is 0 as in a branch's own database; the merge is expected to store the head's
    // identifier instead. The name is not escaped, so it must not contain markup characters.
    static QString institution(qint64 id, const QString& name) {
        return QStringLiteral("<Institution><ID>%1</ID><PARENT_ID>0</PARENT_ID><NAME>%2</NAME></Institution>").arg(id).arg(name);
    }

    // Branches have to be read before a file can match one, so the window is returned already
    // connected. The callback captures the fixture, which must outlive the window.
    std::unique_ptr<LoadData> window() {
        auto w = std::make_unique<LoadData>(1001);
        w->afterClose = [this] { ++afterClose_; };
        w->connectAndReadBranches();
        return w;
    }

    // Returns every row at once, so no open query is left on the connection when the test goes on
    // to write.
    static Rows rows(db::Connection& conn, const QString& sql) {
        db::Query q = conn.prepare(sql);
        return q.all();
    }
    // Flattens an organisation's rows from three tables into one list that can be compared between
    // moments or between databases. Ordering by the key columns removes the effect of insertion
    // order. KOD and NAME are folded from NULL to an empty string because a merged programme row
    // holds empty strings where the source held NULL.
    static Rows branchRows(db::Connection& conn, qint64 id) {
        Rows out = rows(conn, QStringLiteral("SELECT * FROM T_INSTITUTION WHERE ID = %1").arg(id));
        for (const char* sql :
             {"SELECT * FROM T_DATA WHERE ID = %1 ORDER BY ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL",
              "SELECT ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, IFNULL(KOD, ''), IFNULL(NAME, ''), GR4, GR5, GR6,"
              " GR7, GR8, GR9 FROM T_POV_KVAL WHERE ID = %1 ORDER BY DIC_VAL, KOD"}) {
            const Rows more = rows(conn, QString::fromLatin1(sql).arg(id));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
};

}  // namespace

// A round trip: what the exporter wrote for the branch must arrive unchanged, and merging the same
// file again must give the same rows, not double them.
TEST_F(MergeTest, BranchFileOfTheWriterReplacesTheBranchTwice) {
    const QString file = writeBranchFile();
    const Rows other = branchRows(c(), 1003);
    auto w = window();
    msg::Recorder rec;
    w->chooseFile(file);
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_TRUE(w->replaceEnabled());
    EXPECT_TRUE(w->panelVisible());
    ASSERT_EQ(w->file().organisations.size(), 1u);

    // One answer is enough for two messages: the question consumes it, and the success notice that
    // follows is only recorded.
    rec.script({Answer::Yes});
    EXPECT_TRUE(w->replaceBranchData());
    ASSERT_EQ(rec.messages().size(), 2u);
    // The branch's present name in the database comes first and the name from the file second.
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Заменить в БД данные: Старый филиал\r\nна данные: Филиал?"));
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Message);
    EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Warning);
    EXPECT_EQ(rec.messages()[0].buttons, msg::Buttons::YesNo);
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("Филиал заменен в БД"));
    EXPECT_EQ(rec.messages()[1].icon, msg::Icon::Information);
    // Comparing with the source database covers every column at once, including 1234567.891 and
    // the row of zeros, so a figure rounded or a row dropped on the way would show.
    const Rows merged = branchRows(*w->DBconn2(), 1002);
    EXPECT_EQ(merged, branchRows(*src_, 1002));
    // The neighbouring branch must be the same as before the window was opened.
    EXPECT_EQ(branchRows(*w->DBconn2(), 1003), other);

    // The file stays loaded: merging it again asks the second question and replaces, not adds.
    EXPECT_TRUE(w->replaceEnabled());
    rec.clear();
    rec.script({Answer::Yes});
    EXPECT_TRUE(w->replaceBranchData());
    // Both parts of the text have changed: the branch now has figures, which selects the other
    // question, and its name is the one the first merge stored.
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("В БД уже есть данные по: Филиал\r\nЗаменить его данными: Филиал?"));
    EXPECT_EQ(branchRows(*w->DBconn2(), 1002), merged);

    rec.clear();
    // The rename after the second merge makes a refused replacement visible. Had anything been
    // written despite the No, the name would be back to the one in the file.
    rec.script({Answer::No});
    c().exec(QStringLiteral("UPDATE T_INSTITUTION SET NAME = 'Переименован' WHERE ID = 1002"));
    EXPECT_FALSE(w->replaceBranchData());
    EXPECT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT NAME FROM T_INSTITUTION WHERE ID = 1002")).toString(),
              QStringLiteral("Переименован"));
    // Closing runs the callback once and gives up the connection.
    w->finish();
    EXPECT_EQ(afterClose_, 1);
    EXPECT_EQ(w->DBconn2(), nullptr);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("db1trlf.xml"))));  // nothing unpacked into the program folder
}

// Follows hand-written values into the tables: defaults for what is empty or missing, conversion
// of numbers and dates, and which rows belong to the merged branch.
TEST_F(MergeTest, RowsOfTheFileAsTheyAreMerged) {
    // The branch has to exist before the window reads its list, because matching goes by
    // identifier.
    c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (77770000, 1001, 'Ф')"));
    // An empty GR3 becomes 0, gr4 is recognised in lower case and 2,5 becomes 2.5. Section 6 has
    // no rows. The second block carries organisation 999: its section 5 row must be dropped, while
    // its section 44 row is taken over for the merged branch.
    const QString data = QStringLiteral(
        "<Sections INSTITUTION_ID=\"77770000\"><Section ID=\"5\"><Row ID=\"1\" VO=\"0\" DIC_VAL=\"0\">"
        "<Column Field=\"GR3\"/><Column Field=\"gr4\">2,5</Column><Column Field=\"GR34\">1E-6</Column></Row></Section>"
        "<Section ID=\"6\"/></Sections>"
        "<Sections INSTITUTION_ID=\"999\"><Section ID=\"5\"><Row ID=\"2\" VO=\"0\" DIC_VAL=\"0\"><Column Field=\"GR3\">1</Column>"
        "</Row></Section><Section ID=\"44\"><Row ID=\"1\" VO=\"0\" DIC_VAL=\"1\"><Column Field=\"GR4\">7</Column>"
        "<Column Field=\"GR9\"></Column></Row></Section></Sections>");
    // Tags are in mixed case on purpose. PARENT_ID 0 must turn into 1001, 05.03.2015 into
    // 2015-03-05 and the empty REORG into 0, while OKPO, which is absent, stays NULL.
    const QString inst = QStringLiteral(
        "<Institution><ID>77770000</ID><PARENT_ID>0</PARENT_ID><NAME>Филиал</NAME><Data>05.03.2015</Data><REORG/>"
        "<inn>12</inn><org_type>ОО</org_type><YEAR_REORG>2012</YEAR_REORG></Institution>");
    auto w = window();
    msg::Recorder rec;
    w->chooseFile(packed(document(inst, data)));
    ASSERT_TRUE(w->replaceEnabled());
    rec.script({Answer::Yes});
    ASSERT_TRUE(w->replaceBranchData());
    db::Connection& d = *w->DBconn2();
    EXPECT_EQ(rows(d, QStringLiteral("SELECT PARENT_ID, NAME, Data, Reorg, INN, ORG_TYPE, Year_Reorg, OKPO FROM T_INSTITUTION"
                                     " WHERE ID = 77770000")),
              (Rows{{1001, QStringLiteral("Филиал"), QStringLiteral("2015-03-05"), 0, QStringLiteral("12"),
                     QStringLiteral("ОО"), QStringLiteral("2012"), QVariant()}}));
    // The document does not state a form, yet the row must land under form 18. GR5 has no Column
    // element and reads as 0.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT ID_FORM, ID_SECTION, ID_ROW, GR3, GR4, GR34, GR5 FROM T_DATA WHERE ID = 77770000")),
              (Rows{{18, 5, 1, 0.0, 2.5, 1e-6, 0.0}}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = 999")), 0);
    // This row stood under organisation 999 in the file. Its missing KOD and NAME attributes
    // arrive as empty strings, and the empty GR9 as 0.
    EXPECT_EQ(rows(d, QStringLiteral("SELECT ID_SECTION, DIC_VAL, KOD, NAME, GR4, GR9 FROM T_POV_KVAL WHERE ID = 77770000")),
              (Rows{{44, 1, QString(""), QString(""), 7, 0}}));
}

// Goes through the reasons for having nothing to replace. These are told by a message, or by
// nothing at all, and not by an exception, which is kept for files that cannot be read.
TEST_F(MergeTest, MatchingTellsWhyNothingCanBeReplaced) {
    const QByteArray known = document(institution(1002, QStringLiteral("Филиал")), {});
    auto w = window();
    msg::Recorder rec;
    // A successful choice comes first, so that the next one has to switch replacement off again
    // and cannot pass merely because it was off from the start.
    w->chooseFile(packed(known));
    ASSERT_TRUE(w->replaceEnabled());

    // A branch database's organisation matches only a branch with its identifier.
    w->chooseFile(packed(document(institution(77770000, QStringLiteral("Филиал")), {})));
    EXPECT_FALSE(w->replaceEnabled());
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text,
              CannotLoad + QStringLiteral("В программе для головной образовательной организации данный филиал отсутствует."));
    EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Error);
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Message);
    // Calling the action directly, past the disabled button, must also do nothing.
    EXPECT_FALSE(w->replaceBranchData());

    // Written for a branch without figures: no organisation, no matching, nothing shown.
    rec.clear();
    w->chooseFile(packed(document({}, {})));
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_FALSE(w->replaceEnabled());

    // Only the head has ID equal to PARENT_ID, so this removes all branches. The window reads its
    // list in connectAndReadBranches, which is why that call is repeated before the next file.
    c().exec(QStringLiteral("DELETE FROM T_INSTITUTION WHERE ID <> PARENT_ID"));
    w->connectAndReadBranches();
    w->chooseFile(packed(known));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text,
              CannotLoad + QStringLiteral("В программе для головной образовательной организации филиалы отсутствуют."));
    // Having no branches at all is a warning, while a branch that is missing among existing ones
    // is an error.
    EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Warning);
    EXPECT_FALSE(w->panelVisible());

    rec.clear();
    // A path without a file counts as no choice made: a message appears and no exception is
    // thrown. The text names db1trlf.zip whatever path was given.
    w->chooseFile(path(QStringLiteral("absent.zip")));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Файл db1trlf.zip для объединения не выбран."));
}

// Feeds chooseFile documents with one fault each. Every one must throw, unload the file chosen
// before it and leave the branch's rows alone.
TEST_F(MergeTest, BrokenFilesLeaveTheDatabaseAsItWas) {
    const QString good = institution(1002, QStringLiteral("Филиал"));
    // The placeholder takes the Column elements of one otherwise valid row. arg() returns a new
    // string, so the cases can alter their copy and leave the template whole.
    const QString row = QStringLiteral("<Sections INSTITUTION_ID=\"1002\"><Section ID=\"5\"><Row ID=\"1\" VO=\"0\" DIC_VAL=\"0\">%1</Row></Section></Sections>");
    struct Case {
        const char* what;
        QByteArray document;
        QString password;
    };
    const QString pw = settings::archivePassword();
    // Some faults look harmless. 1.5 is refused because the decimal sign is a comma, 2015-01-02
    // because dates are written day first, and ID_ROW because it is a real column but part of the
    // key. GR35 lies just past the last field, GR34.
    const std::vector<Case> cases = {
        {"not well formed", "<Report><Institutions>", pw},
        {"another root", "<Other/>", pw},
        {"no Data", "<Report><Institutions/></Report>", pw},
        {"unknown element", document(QStringLiteral("<Institution><ID>1002</ID><Hash>AB</Hash></Institution>"), {}), pw},
        {"identifier no integer", document(QStringLiteral("<Institution><ID>10x2</ID></Institution>"), {}), pw},
        {"bad date", document(QStringLiteral("<Institution><ID>1002</ID><Data>2015-01-02</Data></Institution>"), {}), pw},
        {"attribute no integer", document(good, row.arg(QString()).replace(QStringLiteral("VO=\"0\""), QStringLiteral("VO=\"x\""))), pw},
        {"attribute missing", document(good, row.arg(QString()).remove(QStringLiteral(" DIC_VAL=\"0\""))), pw},
        {"Field names no field", document(good, row.arg(QStringLiteral("<Column Field=\"GR35\">1</Column>"))), pw},
        {"Field names a key", document(good, row.arg(QStringLiteral("<Column Field=\"ID_ROW\">1</Column>"))), pw},
        {"value no number", document(good, row.arg(QStringLiteral("<Column Field=\"GR3\">1.5</Column>"))), pw},
        {"wrong password", document(good, {}), QStringLiteral("другой")},
    };
    const Rows before = branchRows(c(), 1002);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto w = window();
        msg::Recorder rec;
        // A valid file is loaded first, so the failure has something to discard. If it stayed
        // loaded, the user could merge an earlier file while believing it was the new one.
        w->chooseFile(packed(document(good, {})));
        ASSERT_TRUE(w->replaceEnabled());
        EXPECT_THROW(w->chooseFile(packed(k.document, k.password)), std::exception);
        EXPECT_FALSE(w->replaceEnabled());
        EXPECT_TRUE(w->file().organisations.empty());
        EXPECT_FALSE(w->replaceBranchData());
        EXPECT_EQ(branchRows(c(), 1002), before);
    }
    // An archive without entries.
    writeFile(QStringLiteral("empty.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // The 22 bytes just written, a signature and 18 zeros, are a complete ZIP end record that
    // counts zero entries. The container is valid in form but has no document to read.
    auto w = window();
    msg::Recorder rec;
    EXPECT_THROW(w->chooseFile(path(QStringLiteral("empty.zip"))), std::exception);
    EXPECT_EQ(branchRows(c(), 1002), before);
}

// Makes the database fail halfway through the writing, when old rows are already gone and the
// first new one is in, and expects all of it to be undone.
TEST_F(MergeTest, FailedInsertKeepsTheOldBranch) {
    // Has the same key as the first row of the file, so the merge must remove it before inserting.
    // After the failure the figure 99 has to be back.
    c().exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1002, 18, 0, 5, 1, 0, 99)"));
    // The database refuses the second row as it is inserted.
    c().execScript(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON T_DATA WHEN NEW.ID_ROW = 2"
                                  " BEGIN SELECT RAISE(ABORT, 'row refused'); END;"));
    // RAISE(ABORT) undoes only the statement that fired the trigger. The deletions and row 1 come
    // back to their old state only if the whole replacement runs in one transaction that is rolled
    // back.
    const Rows before = branchRows(c(), 1002);
    const QString data = QStringLiteral(
        "<Sections INSTITUTION_ID=\"1002\"><Section ID=\"5\">"
        "<Row ID=\"1\" VO=\"0\" DIC_VAL=\"0\"><Column Field=\"GR3\">1</Column></Row>"
        "<Row ID=\"2\" VO=\"0\" DIC_VAL=\"0\"><Column Field=\"GR3\">1</Column></Row></Section></Sections>");
    auto w = window();
    msg::Recorder rec;
    w->chooseFile(packed(document(institution(1002, QStringLiteral("Новый")), data)));
    rec.script({Answer::Yes});
    // Written as try and catch, since EXPECT_THROW would not give access to the text. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        w->replaceBranchData();
        ADD_FAILURE() << "replaced";
    } catch (const db::Error& e) {
        // What failed and what to do, in Russian, then the engine's own words.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Данные филиала Новый в БД не заменены: "))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("row refused")));
        EXPECT_TRUE(e.text().endsWith(QStringLiteral("В БД остались прежние данные филиала. Устраните причину ошибки и "
                                                     "повторите загрузку.")));
    }
    EXPECT_EQ(branchRows(c(), 1002), before);
    EXPECT_EQ(rec.messages().size(), 1u);  // the question, no success notice
}

// Limits must be enforced while the file is read, so that the user gets a line number and a reason
// instead of a database error after confirming.
TEST_F(MergeTest, ValuesTheTablesCannotHoldAreRefusedWhileReading) {
    // The last character is a surrogate pair, so the string has 256 UTF-16 units but 255
    // characters. A check based on QString::size() would refuse it.
    const QString longName = QString(254, QChar(0x0416)) + QStringLiteral("😀");  // 255 characters
    const auto inst = [](const QString& fields) {
        return QStringLiteral("<Institution><ID>1002</ID><PARENT_ID>0</PARENT_ID>%1</Institution>").arg(fields);
    };
    // Hides the fixture's rows() within this test. The identifier and section defaults are the
    // ones whose rows get merged into T_DATA.
    const auto rows = [](const QString& content, qint64 id = 1002, int section = 5) {
        return QStringLiteral("<Sections INSTITUTION_ID=\"%1\"><Section ID=\"%2\">%3</Section></Sections>")
            .arg(id)
            .arg(section)
            .arg(content);
    };
    const auto row = [](int id, const QString& attrs = {}, const QString& columns = {}) {
        return QStringLiteral("\n<Row ID=\"%1\" VO=\"0\" DIC_VAL=\"0\"%2>%3</Row>").arg(id).arg(attrs, columns);
    };
    // The refusal is the part of the message after the entry's name, beginning with the line
    // number.
    struct Case {
        const char* what;
        QString institution;
        QString data;
        const char* refusal;  // nullptr: merged
    };
    // Faults in section 5 of organisation 999 are tolerated because those rows are skipped, but a
    // long KOD in section 44 is refused even there, since such rows are merged whatever
    // organisation they stand under. 1,5E308 still fits a double and is refused by the limit of
    // 1E308. The integer cases lie one step outside the 32-bit range.
    const std::vector<Case> cases = {
        {"name too long", inst(QStringLiteral("<NAME>%1Ж</NAME>").arg(longName)), {},
         "строка 3: значение элемента NAME длиннее 255 символов (256)"},
        {"OKPO too long", inst(QStringLiteral("\n<OKPO>123456789</OKPO>")), {},
         "строка 4: значение элемента OKPO длиннее 8 символов (9)"},
        {"integer out of range", inst(QStringLiteral("<VID_OU>2147483648</VID_OU>")), {},
         "строка 3: значение 2147483648 элемента VID_OU вне допустимого диапазона от -2147483648 до 2147483647"},
        {"row twice", inst({}), rows(row(1) + row(2) + row(1)),
         "строка 7: строка данных (раздел 5, строка 1, форма обучения 0, DIC_VAL 0) повторяется: она уже есть в строке 5 "
         "файла"},
        {"rows twice of another organisation", inst({}), rows(row(1) + row(1), 999), nullptr},
        {"section out of range", inst({}), rows(row(1), 1002, 70000),
         "строка 5: строка данных (раздел 70000, строка 1, форма обучения 0, DIC_VAL 0): номер раздела вне допустимого "
         "диапазона от 0 до 65535"},
        {"section out of range of another organisation", inst({}), rows(row(1), 999, 70000), nullptr},
        {"form of study out of range", inst({}),
         rows(QStringLiteral("\n<Row ID=\"1\" VO=\"-2147483649\" DIC_VAL=\"0\"/>")),
         "строка 5: строка данных (раздел 5, строка 1, форма обучения -2147483649, DIC_VAL 0): форма обучения вне "
         "допустимого диапазона"},
        {"figure too large", inst({}), rows(row(1, {}, QStringLiteral("<Column Field=\"GR7\">1,5E308</Column>"))),
         "строка 5: строка данных (раздел 5, строка 1, форма обучения 0, DIC_VAL 0): значение поля GR7 по модулю больше "
         "1E308"},
        {"programme code too long", inst({}), rows(row(1, QStringLiteral(" KOD=\"%1\"").arg(QString(51, u'К'))), 999, 44),
         "строка 5: строка данных (раздел 44, строка 1, форма обучения 0, DIC_VAL 0): атрибут KOD длиннее 50 символов (51)"},
        {"programme name too long", inst({}),
         rows(row(1, QStringLiteral(" NAME=\"%1\"").arg(QString(256, u'Н'))), 1002, 44),
         "строка 5: строка данных (раздел 44, строка 1, форма обучения 0, DIC_VAL 0): атрибут NAME длиннее 255 символов "
         "(256)"},
        {"programme value out of range", inst({}),
         rows(row(1, {}, QStringLiteral("<Column Field=\"GR9\">-2147483649</Column>")), 1002, 44),
         "строка 5: строка данных (раздел 44, строка 1, форма обучения 0, DIC_VAL 0): значение поля GR9 вне допустимого "
         "диапазона от -2147483648 до 2147483647"},
        {"longest name, a surrogate pair counting one", inst(QStringLiteral("<NAME>%1</NAME>").arg(longName)), {}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken anew for each case, because the cases without a refusal really do change the
        // branch.
        const Rows before = branchRows(c(), 1002);
        const QByteArray doc = (QStringLiteral("<Report>\n<Institutions>\n") + k.institution +
                                QStringLiteral("</Institutions>\n<Data>") + k.data + QStringLiteral("</Data></Report>"))
                                   .toUtf8();
        auto w = window();
        msg::Recorder rec;
        if (!k.refusal) {
            w->chooseFile(packed(doc));
            rec.script({Answer::Yes});
            EXPECT_TRUE(w->replaceBranchData());
            continue;
        }
        try {
            w->chooseFile(packed(doc));
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(QStringLiteral("Данные филиала не загружены из файла "))) << e.what();
            // The expected text includes the entry name and line, so a refusal for another reason
            // or at another place does not pass.
            EXPECT_TRUE(text.contains(QStringLiteral("Файл db1trlf.xml, ") + QString::fromUtf8(k.refusal))) << e.what();
            EXPECT_TRUE(text.endsWith(QStringLiteral("База данных не изменена. Выберите файл db1trlf.zip, сформированный "
                                                     "программой филиала, или попросите филиал сформировать его заново.")));
        }
        // Refused before the question: nothing was asked, nothing is loaded, nothing changed.
        EXPECT_TRUE(rec.messages().empty());
        EXPECT_TRUE(w->file().organisations.empty());
        EXPECT_FALSE(w->replaceEnabled());
        EXPECT_TRUE(branchRows(c(), 1002) == before);
    }
    // Relies on the longest name being the last case in the list. It also shows that the surrogate
    // pair was stored whole.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT NAME FROM T_INSTITUTION WHERE ID = 1002")).toString(), longName);
}

// Tries every bounded text column at its limit and one character past it, taking the limits from
// the schema itself, so the reader and the table cannot drift apart unnoticed.
TEST_F(MergeTest, EveryFieldTakesWhatItsColumnHolds) {
    // Text fields of the organisation and the characters their columns hold,
    // as the database's own checks bound them.
    std::vector<std::pair<QString, int>> fields;
    // SQLite keeps the CREATE TABLE text in sqlite_master, and the length checks are picked out of
    // it. A column added with such a check is covered without touching this test.
    const QString table = c().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T_INSTITUTION'")).toString();
    static const QRegularExpression bound(QStringLiteral("length\\((\\w+)\\) <= (\\d+)"));
    for (auto m = bound.globalMatch(table); m.hasNext();) {
        const auto one = m.next();
        // Tags are matched whatever their case.
        const QString tag = fields.size() % 2 ? one.captured(1).toLower() : one.captured(1).toUpper();
        fields.emplace_back(tag, one.captured(2).toInt());
    }
    // Guards against an empty run: if the checks were worded differently, the expression would
    // match nothing and the loops below would pass without testing a field.
    ASSERT_GE(fields.size(), 20u);
    QString fits;
    // The filling letter takes two bytes in UTF-8, so a limit counted in bytes would refuse values
    // that fit.
    for (const auto& [field, n] : fields) fits += QStringLiteral("<%1>%2</%1>").arg(field, QString(n, u'я'));
    auto w = window();
    msg::Recorder rec;
    // All fields are sent together at full length, and NAME_FULL is given 5000 characters, which
    // must be accepted too.
    w->chooseFile(packed(document(QStringLiteral("<Institution><ID>1002</ID>%1<NAME_FULL>%2</NAME_FULL></Institution>")
                                      .arg(fits, QString(5000, u'п')),
                                  {})));
    rec.script({Answer::Yes});
    ASSERT_TRUE(w->replaceBranchData());
    // The stored length is checked first, which would reveal silent shortening. Then the field is
    // sent alone with one character more, so that no other field can be the cause of the refusal.
    for (const auto& [field, n] : fields) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT length(%1) FROM T_INSTITUTION WHERE ID = 1002").arg(field)).toInt(), n);
        rec.clear();
        const QString one =
            QStringLiteral("<Institution><ID>1002</ID><%1>%2</%1></Institution>").arg(field, QString(n + 1, u'я'));
        EXPECT_THROW(w->chooseFile(packed(document(one, {}))), std::exception);
        EXPECT_TRUE(rec.messages().empty());
    }
}

// Patches a small archive so that it only claims to be huge, which tests the size limit without
// creating 600 MB of data.
TEST_F(MergeTest, DocumentOverTheCapIsRefusedNamingTheFileAndTheLimit) {
    // An archive whose entry claims 600 MB: both headers carry the size.
    QFile f(packed(document(institution(1002, QStringLiteral("Филиал")), {})));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Above the limit of 536870912 bytes, which is 512 times 1024 times 1024.
    const quint32 claimed = 600u * 1000 * 1000;
    // In the ZIP format the uncompressed size stands 22 bytes into the local header and 24 bytes
    // into the central directory entry. Both are changed, so the claim holds whichever one a
    // reader consults.
    for (const auto& [signature, offset] : {std::pair<QByteArray, int>{QByteArray("PK\x03\x04", 4), 22},
                                            std::pair<QByteArray, int>{QByteArray("PK\x01\x02", 4), 24}}) {
        const qsizetype at = bytes.indexOf(signature);
        ASSERT_GE(at, 0);
        // ZIP numbers are stored lowest byte first: 600000000 is 0x23C34600 and is written as 00
        // 46 C3 23.
        for (int b = 0; b < 4; ++b) bytes[at + offset + b] = char(claimed >> (8 * b) & 0xFF);
    }
    // Reading left the position at the end of the file, so without this the patched bytes would be
    // appended. Their count is unchanged, so they overwrite the old content exactly, and closing
    // flushes them before the window opens the archive.
    f.seek(0);
    f.write(bytes);
    f.close();
    auto w = window();
    msg::Recorder rec;
    try {
        w->chooseFile(f.fileName());
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Данные филиала не загружены из файла "))) << e.what();
        EXPECT_TRUE(text.contains(QStringLiteral("db1trlf.xml"))) << e.what();
        // The limit is expected in the text in bytes, so changing the limit means changing this
        // number as well.
        EXPECT_TRUE(text.contains(QStringLiteral("536870912"))) << e.what();
    }
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_FALSE(w->replaceEnabled());
}

// Each archive holds one good and one broken document, so success or failure tells which of the
// two was read.
TEST_F(MergeTest, ReadsTheEntryNamedForTheDocumentElseTheFirst) {
    const QByteArray good = document(institution(1002, QStringLiteral("Филиал")), {});
    const QByteArray broken = "<Report><Institutions>";
    const QString pw = settings::archivePassword();
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> entries;
        const char* refusal;  // the entry named in the message; nullptr: read
    };
    // The upper-case name in the first case shows that the entry is found regardless of case and
    // position. In the second, a broken named entry must be reported and not replaced by the good
    // one before it.
    const std::vector<Case> cases = {
        {"named entry second", {{QStringLiteral("readme.xml"), broken}, {QStringLiteral("DB1TRLF.XML"), good}}, nullptr},
        {"named entry broken", {{QStringLiteral("readme.xml"), good}, {QStringLiteral("db1trlf.xml"), broken}}, "db1trlf.xml"},
        {"no named entry: the first", {{QStringLiteral("branch.xml"), good}, {QStringLiteral("other.xml"), broken}}, nullptr},
        {"first entry broken", {{QStringLiteral("branch.xml"), broken}, {QStringLiteral("other.xml"), good}}, "branch.xml"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString p = path(QStringLiteral("entries.zip"));
        QFile::remove(p);
        zip::Writer z(p, zip::OpenMode::Truncate);
        for (const auto& [name, bytes] : k.entries) z.add(name, bytes, pw);
        z.commit();
        auto w = window();
        msg::Recorder rec;
        if (!k.refusal) {
            w->chooseFile(p);
            EXPECT_TRUE(w->replaceEnabled());
            continue;
        }
        try {
            w->chooseFile(p);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            // The message must name the entry actually read, which need not be db1trlf.xml.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Документ %1 ").arg(QLatin1String(k.refusal))))
                << e.what();
        }
    }
}

// Takes the database file away while the window connects, then brings it back and shows that the
// same window recovers.
TEST_F(MergeTest, FailedConnectionAtShowIsReportedAndTheWindowGoesOn) {
    const QByteArray known = document(institution(1002, QStringLiteral("Филиал")), {});
    // The fixture's own connection has to be closed first, as Windows does not let an open
    // database file be renamed.
    main_.reset();
    const QString away = path(QStringLiteral("away.mdb"));
    ASSERT_TRUE(QFile::rename(dbPath(), away));
    // Has to exist before the connection attempt, because the failure is reported as a message at
    // that moment and not thrown.
    msg::Recorder rec;
    auto w = std::make_unique<LoadData>(1001);
    w->connectAndReadBranches();
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, msg::caption::Error);
    EXPECT_EQ(rec.messages()[0].icon, msg::Icon::Warning);
    EXPECT_TRUE(rec.messages()[0].text.startsWith(QStringLiteral("Ошибка подключения к БД - ")));
    // The prefix alone is not enough; a reason must follow it.
    EXPECT_GT(rec.messages()[0].text.size(), QStringLiteral("Ошибка подключения к БД - ").size());
    EXPECT_EQ(w->DBconn2(), nullptr);

    // Without a connection there is no branch to match.
    rec.clear();
    // With no connection the list of branches is empty, so the answer is the one given when the
    // head has no branches.
    w->chooseFile(packed(known));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text,
              CannotLoad + QStringLiteral("В программе для головной образовательной организации филиалы отсутствуют."));
    EXPECT_FALSE(w->replaceEnabled());

    // Shown again once the database is back, the same file matches.
    ASSERT_TRUE(QFile::rename(away, dbPath()));
    rec.clear();
    w->connectAndReadBranches();
    w->chooseFile(packed(known));
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_TRUE(w->replaceEnabled());
    // The window lets go of the database before the fixture takes back the connection it gave up
    // at the start.
    w->finish();
    connectMain();
}

// Pins down when a branch counts as having figures, both through hasFigures and through the
// question the window then chooses.
TEST_F(MergeTest, FiguresMeanARowOfAnyFormAddingUpToMoreThanZero) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, int, double, double>> rows;  // ID_FORM, ID_ROW, GR3, GR34 of branch 1002
        bool has;
    };
    // The sum is taken per row, not per branch. 5 and -5 in one row cancel out and count as
    // nothing, while rows of -3 and 0.5 count because the second is positive, although together
    // they make -2.5. Rows of form 17 count just like those of form 18.
    const std::vector<Case> cases = {
        {"no rows", {}, false},
        {"zeros", {{18, 1, 0, 0}}, false},
        {"cancelling values", {{18, 1, 5, -5}}, false},
        {"negative row beside a positive one", {{18, 1, -3, 0}, {18, 2, 0, 0.5}}, true},
        {"another form", {{17, 1, 0, 2}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears what the previous case inserted, since the cases reuse the same row keys.
        c().exec(QStringLiteral("DELETE FROM T_DATA WHERE ID = 1002"));
        for (const auto& [form, row, gr3, gr34] : k.rows)
            c().exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3, GR34)"
                                    " VALUES (1002, ?1, 0, 5, ?2, 0, ?3, ?4)"),
                     {form, row, gr3, gr34});
        EXPECT_EQ(hasFigures(c(), 1002), k.has);
        EXPECT_FALSE(hasFigures(c(), 1004));  // an organisation without rows
        auto w = window();
        msg::Recorder rec;
        w->chooseFile(packed(document(institution(1002, QStringLiteral("Из файла")), {})));
        // Answering No leaves the branch's name and rows untouched, so the next case still finds
        // the old name in its question.
        rec.script({Answer::No});
        EXPECT_FALSE(w->replaceBranchData());
        ASSERT_EQ(rec.messages().size(), 1u);
        EXPECT_EQ(rec.messages()[0].text,
                  k.has ? QStringLiteral("В БД уже есть данные по: Старый филиал\r\nЗаменить его данными: Из файла?")
                        : QStringLiteral("Заменить в БД данные: Старый филиал\r\nна данные: Из файла?"));
    }
}
