/*
 * Tests the import of XML records into database tables from the bottom up: first the column
 * descriptions read from a table's declaration, then the conversion of single texts by those
 * descriptions, and last whole record files stored through both. The tests share one connection to
 * a freshly built database. Refusals are expected as db::Error, and the texts are checked because
 * they are what leads the user to the bad record.
 */
#include "tests/app/apptest.h"
#include "app/recordimport.h"

using namespace trelon;
using records::Column;
using records::ColumnKind;

class RecordImportTest : public AppTest {
protected:
    // The base class prepares the program folder first; the database is built in it and only then
    // can the connection be opened.
    void SetUp() override {
        AppTest::SetUp();
        makeDb();
        c = open();
    }
    // Returns a reference into `cols`, so the caller's vector must outlive it. Names are compared
    // with their exact case here. A missing column fails the test but still gives a usable empty
    // description.
    const Column& column(const std::vector<Column>& cols, const QString& name) {
        for (const Column& col : cols) {
            if (col.name == name) return col;
        }
        static const Column none;
        ADD_FAILURE() << "no column " << name.toStdString();
        return none;
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(RecordImportTest, ColumnKindsComeFromTheDeclarations) {
    // The table name is given in another case than the one used elsewhere, and must still be
    // found.
    const auto cols = records::tableColumns(*c, QStringLiteral("t_institution"));
    EXPECT_EQ(column(cols, QStringLiteral("ID")).kind, ColumnKind::Integer);
    // A column is required when a record cannot leave it out. Reorg below is not, because its
    // default fills the gap.
    EXPECT_TRUE(column(cols, QStringLiteral("ID")).required);
    EXPECT_FALSE(column(cols, QStringLiteral("PARENT_ID")).required);
    EXPECT_EQ(column(cols, QStringLiteral("Reorg")).kind, ColumnKind::Boolean);
    EXPECT_FALSE(column(cols, QStringLiteral("Reorg")).required) << "has a default";
    EXPECT_EQ(column(cols, QStringLiteral("Data")).kind, ColumnKind::Date);
    EXPECT_EQ(column(cols, QStringLiteral("OKPO")).kind, ColumnKind::Text);
    EXPECT_EQ(column(cols, QStringLiteral("OKPO")).maxLength, 8);
    // -1 stands for a text column without a length limit.
    EXPECT_EQ(column(cols, QStringLiteral("NAME_FULL")).maxLength, -1);
    const auto data = records::tableColumns(*c, QStringLiteral("T_Data"));
    EXPECT_EQ(column(data, QStringLiteral("GR3")).kind, ColumnKind::Real);
    EXPECT_FALSE(column(data, QStringLiteral("GR3")).required);
    EXPECT_TRUE(column(data, QStringLiteral("ID_SECTION")).required);
    EXPECT_THROW(records::tableColumns(*c, QStringLiteral("NO_TABLE")), db::Error);
}

TEST_F(RecordImportTest, ConvertsTextsByColumnKind) {
    const Column integer{QStringLiteral("I"), ColumnKind::Integer};
    const Column boolean{QStringLiteral("B"), ColumnKind::Boolean};
    const Column real{QStringLiteral("R"), ColumnKind::Real};
    const Column date{QStringLiteral("D"), ColumnKind::Date};
    // The 3 is the greatest length, used by the last three cases.
    const Column text{QStringLiteral("T"), ColumnKind::Text, 3};
    struct Case {
        const Column* column;
        QString text;
        QVariant expected;  // invalid: refused
    };
    // Points worth keeping: numbers may have blanks around them and either decimal sign, but no
    // blanks inside; values too large for the type are refused, not cut; any accepted date is
    // stored in ISO form, and a time of midnight is dropped. Text is not trimmed, so the blank in
    // " аб" counts towards the limit of 3.
    const std::vector<Case> cases = {
        {&integer, QStringLiteral("12"), qint64(12)},
        {&integer, QStringLiteral(" -7\n"), qint64(-7)},
        {&integer, QStringLiteral("+5"), qint64(5)},
        {&integer, QStringLiteral("12a"), {}},
        {&integer, QStringLiteral("1.5"), {}},
        {&integer, QStringLiteral("99999999999999999999"), {}},
        {&boolean, QStringLiteral("TRUE"), qint64(1)},
        {&boolean, QStringLiteral("false"), qint64(0)},
        {&boolean, QStringLiteral("-1"), qint64(1)},
        {&boolean, QStringLiteral("0"), qint64(0)},
        {&boolean, QStringLiteral("да"), {}},
        {&real, QStringLiteral("12,5"), 12.5},
        {&real, QStringLiteral("12.5"), 12.5},
        {&real, QStringLiteral("-1,5E-3"), -0.0015},
        {&real, QStringLiteral("7"), 7.0},
        {&real, QStringLiteral("1 000"), {}},
        {&real, QStringLiteral("abc"), {}},
        {&real, QStringLiteral("1e999"), {}},
        {&date, QStringLiteral("2014-01-15"), QStringLiteral("2014-01-15")},
        {&date, QStringLiteral("15.01.2014"), QStringLiteral("2014-01-15")},
        {&date, QStringLiteral("5.1.2014 9:30"), QStringLiteral("2014-01-05 09:30:00")},
        {&date, QStringLiteral("2014-01-15T10:30:05"), QStringLiteral("2014-01-15 10:30:05")},
        {&date, QStringLiteral("15.01.2014 00:00:00"), QStringLiteral("2014-01-15")},
        {&date, QStringLiteral("31.02.2014"), {}},
        {&date, QStringLiteral("2014-01-15 25:00"), {}},
        {&text, QStringLiteral(" аб"), QStringLiteral(" аб")},
        {&text, QStringLiteral("😀😀😀"), QStringLiteral("😀😀😀")},  // characters, not UTF-16 units
        {&text, QStringLiteral("абвг"), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        if (k.expected.isValid()) {
            const QVariant v = records::convert(*k.column, k.text);
            EXPECT_EQ(v, k.expected);
            // QVariant compares numbers by value across types, so a plain int 12 would pass the
            // check above; the type has to be compared separately.
            EXPECT_EQ(v.typeId(), k.expected.typeId());
        } else {
            try {
                records::convert(*k.column, k.text);
                ADD_FAILURE() << "accepted";
            } catch (const db::Error& e) {
                // The error must quote the refused text as it stood in the file.
                EXPECT_TRUE(e.text().contains(k.text)) << e.text().toStdString();
            }
        }
    }
}

TEST_F(RecordImportTest, ImportsRecordsWhateverTheirNames) {
    // Covers in one list: record elements of any name, column names in any case, a column given
    // twice (the later value wins), an empty element stored as NULL, and an unknown column that is
    // tolerated because it is empty.
    const xml::Element root = xml::parse(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                       "<a x=\"1\"><Id>10</Id><name>Первый</name><NAME>Второе имя</NAME><okpo></okpo>"
                       "<Unknown_But_Empty/></a>"
                       "<b><ID>11</ID><NAME>'); DROP TABLE T_DATA; --</NAME></b></list>")
            .toUtf8(),
        QStringLiteral("list.xml"));
    EXPECT_EQ(records::importRecords(*c, QStringLiteral("T_INSTITUTION"), root, QStringLiteral("list.xml")), 2);
    // Sorting by rowid gives the order of insertion, which is the order in the file.
    EXPECT_EQ(c->prepare(QStringLiteral("SELECT ID, NAME, OKPO FROM T_INSTITUTION ORDER BY rowid")).all(),
              (std::vector<QVariantList>{{10, QStringLiteral("Второе имя"), QVariant()},
                                         {11, QStringLiteral("'); DROP TABLE T_DATA; --"), QVariant()}}));
    // The second name is itself SQL. It has to arrive as plain data, with the table it mentions
    // still there.
    EXPECT_FALSE(c->tableName(QStringLiteral("T_DATA")).isEmpty());
}

TEST_F(RecordImportTest, ErrorsNameFileRecordColumnAndValue) {
    // The first record is good and the second has nine characters in a column of eight, so the
    // message must count records from 1 and say 2.
    const xml::Element root = xml::parse(
        "<list><o><ID>1</ID></o><o><ID>2</ID><OKPO>123456789</OKPO></o></list>", QStringLiteral("list.xml"));
    try {
        records::importRecords(*c, QStringLiteral("T_INSTITUTION"), root, QStringLiteral("list.xml"));
        FAIL() << "accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Файл list.xml, запись 2 (ID 2): поле OKPO: значение «123456789» длиннее 8 "
                                           "символов"));
    }
}
