// The protocol from rows of a real database through the shipped template.
#include "reports/protocol.h"
#include "tests/reports/protocol_fixture.h"
#include "reports/report_db.h"
#include "tests/reports/report_test_util.h"

#include "platform/db.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

using namespace trelon;
using namespace trelon::report;

namespace {

class ProtocolTest : public trelon::test::ProgramFolderTest {
protected:
    // Each test starts with the shipped template already in its program folder; the test of a
    // missing template therefore has to remove the file first.
    void SetUp() override { pf.withShipped(paths::names::ReportProtocol); }
};

TEST_F(ProtocolTest, RowsOfAQueryBecomeTheProtocol) {
    db::OpenOptions o;
    o.path = path("DB1TRL.mdb");
    o.create = true;
    db::Connection c(o);
    c.execScript(
        "CREATE TABLE T_ERR (ID INTEGER, SECTION_ID INTEGER, STRK INTEGER, NAME TEXT, ERR TEXT);"
        "INSERT INTO T_ERR VALUES (5, 0, 0, 'Правило [PAGE] между разделами', '1 <> 2');"
        "INSERT INTO T_ERR VALUES (5, 5, 3, 'Строка 3 >= строки 4', '7 < 9');");
    // The aliases have to give the names of protocol::Columns in the same order, since the lists
    // are compared whole. CASE has no ELSE, so the row with SECTION_ID 0 gets NULL for Section and
    // Section_name; it is expected under the heading for checks between sections, while SECTION_ID
    // 5 becomes "Раздел 2.1".
    db::Query q = c.prepare(
        "SELECT ID AS PARENT_ID, ID, 18 AS Form_ID, 'Университет' AS INSTITUTION,"
        " CASE SECTION_ID WHEN 5 THEN '2.1' END AS Section,"
        " CASE SECTION_ID WHEN 5 THEN 'Численность студентов' END AS Section_name,"
        " 1 AS VO, 'очное обучение' AS VO_NAME, STRK AS strk, NAME AS err_name, ERR AS err_value"
        " FROM T_ERR ORDER BY SECTION_ID, STRK");
    // The shipped template repeats over T_Control, yet the rows are read under another name:
    // prepare must bind them whatever the dataset is called.
    Dataset rows = readDataset("whatever", q);
    EXPECT_EQ(rows.columns, protocol::Columns);
    ASSERT_EQ(rows.rows.size(), 2);
    c.execScript("DROP TABLE T_ERR;");  // no statement of the report holds the table any more

    msg::Recorder rec;
    std::optional<PreparedReport> shown = protocol::prepare(std::move(rows));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(rec.messages().empty());
    const PreparedReport& r = *shown;
    ASSERT_EQ(r.pages.size(), 1);
    const QStringList t = rt::texts(r);
    // contains() on a string list matches whole items, so each expected text must be one complete
    // printed object. "[PAGE]" comes from the data and must be printed as it stands, although the
    // same brackets are a placeholder in a template.
    for (const char* expected : {"Протокол контроля", "Организация: Университет", "Контроль между разделами",
                                 "Правило [PAGE] между разделами", "1 <> 2", "Раздел 2.1. Численность студентов",
                                 "3", "Строка 3 >= строки 4", "7 < 9", "Страница 1 из 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(t.contains("0"));  // a rule that compares rows has no row
}

// A sheet that goes on with an organisation and a section says so under the column header.
TEST_F(ProtocolTest, ContinuationSheetsRepeatTheirHeadingsMarkedAsContinued) {
    std::optional<PreparedReport> shown = protocol::prepare(::fixture::protocolInput(1, 60).datasets.first());
    ASSERT_TRUE(shown);
    // More than two sheets are needed so that the loop below checks at least two continuations.
    ASSERT_GT(shown->pages.size(), 2);
    const QStringList first = rt::texts(*shown, 0);
    EXPECT_TRUE(first.contains("Организация: ФГБОУ ВО \"Северный государственный университет\""));
    EXPECT_TRUE(first.contains("Контроль между разделами"));
    for (int p = 1; p < shown->pages.size(); ++p) {
        const QStringList t = rt::texts(*shown, p);
        // Positions are counted from the last column title: the organisation is expected two items
        // on and the section three. value() gives an empty string past the end, so a short sheet
        // fails the check instead of reading out of range.
        const int head = int(t.indexOf("Формула контроля"));
        ASSERT_GE(head, 0) << "sheet " << p + 1;
        EXPECT_EQ(t.value(head + 2), "Организация: ФГБОУ ВО \"Северный государственный университет\" (продолжение)");
        EXPECT_TRUE(t.value(head + 3).endsWith(" (продолжение)")) << t.value(head + 3).toStdString();
    }
}

TEST_F(ProtocolTest, MissingOrBrokenTemplateIsReportedNotShownEmpty) {
    ASSERT_TRUE(QFile::remove(pf.path(paths::names::ReportProtocol)));
    // The columns are right and there are no rows, so only the template can be the cause of the
    // two refusals.
    Dataset rows{"T_Control", protocol::Columns, {}};
    msg::Recorder rec;
    EXPECT_FALSE(protocol::prepare(rows));
    writeFile("RezultProverka.fr3", "<report-template version=\"1\">\n<page>\n<band h=\"x\"/></page></report-template>");
    EXPECT_FALSE(protocol::prepare(rows));
    // One message for each failed call, in call order; the texts below are picked by index and
    // rely on this.
    ASSERT_EQ(rec.messages().size(), 2u);
    for (const auto& m : rec.messages()) {
        EXPECT_EQ(m.caption, msg::caption::Error);
        EXPECT_EQ(m.icon, msg::Icon::Error);
    }
    EXPECT_EQ(rec.messages()[0].text,
              QStringLiteral("Не удалось открыть шаблон отчета \"%1\": файл не найден").arg(path("RezultProverka.fr3")));
    EXPECT_EQ(rec.messages()[1].text, QStringLiteral("Ошибка в шаблоне отчета \"%1\" (строка 3): неверное значение "
                                                     "атрибута h: \"x\"").arg(path("RezultProverka.fr3")));
}

}  // namespace
