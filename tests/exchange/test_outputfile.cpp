/*
 * Checks the XML document built from the database and the password-protected archives it is stored
 * in. The base name ties the parts together: it is the report's name inside the document, the name
 * of the archive and, with .xml, that of the entry. SetUp prepares a small layout and a head with
 * two further organisations, and includes rows and columns that must not be written. The tests
 * compare documents as trees, read archives back with outside programs, and check what happens to
 * an archive that is already there when writing succeeds or fails.
 */
#include "exchange/digest.h"
#include "tests/exchange/fixture.h"
#include "exchange/outputfile.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "platform/zip.h"

#include <QProcess>

using namespace trelon;
using namespace trelon::exchange;

namespace {

// The hour has one digit on purpose: the document is expected to show it as 9:05:07, without a
// leading zero.
const QDateTime Morning(QDate(2026, 12, 21), QTime(9, 5, 7));
// Head's OKPO, form code, date as yyyyMMdd and form year, joined by underscores.
const QString BaseName = QStringLiteral("01234567_0609501_20261221_2014");

class OutputFileTest : public ExchangeDbTest {
protected:
    WorkContext ctx;

    // The base SetUp opens the connection and empties the layout tables, so it must run before ctx
    // takes the pointer and before the layout is inserted.
    void SetUp() override {
        ExchangeDbTest::SetUp();
        ctx.conn = &c();
        ctx.selectedId = 1002;  // a branch is selected: the head is still 1001
        ctx.selectedParentId = 1001;
        // Columns are written in order of ID_COLUMN_NUM, not of insertion, and only those of type
        // 2: section 5 gives GR4, then GR3. In section 23 the appendix columns are merged in,
        // giving GR5, GR6, GR8, GR7. GR10 at number 4 and GR9 at 12 lie outside the main data
        // columns' span of 5 to 7 and are not expected. Section 30, GR9 of section 5 and GR12
        // belong to another form or section.
        c().execScript(QStringLiteral(
            "INSERT INTO T_SECTION (ID_FORM, ID_TYPE, ID_SECTION, NAME_SHORT) VALUES"
            " (18, 2, 5, '2.1'), (18, 2, 7, '2.3'), (18, 2, 23, '3.2.4'), (18, 1, 44, '7.4'), (17, 2, 30, 'x');"
            "INSERT INTO T_FORM_COL (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field) VALUES"
            " (18, 5, 2, 2, 'GR4'), (18, 5, 1, 1, 'ID_ROW'), (18, 5, 3, 2, 'GR3'),"
            " (18, 23, 1, 1, 'ID_ROW'), (18, 23, 5, 2, 'GR5'), (18, 23, 7, 2, 'GR7'),"
            " (18, 44, 1, 1, 'KOD'), (18, 44, 2, 2, 'GR4'), (18, 44, 3, 2, 'GR5'),"
            " (17, 5, 4, 2, 'GR9'), (18, 7, 1, 1, 'ID_ROW');"
            "INSERT INTO T_Form_Col_Appendix (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field) VALUES"
            " (18, 23, 6, 2, 'GR8'), (18, 23, 5, 2, 'GR6'), (18, 23, 12, 2, 'GR9'), (18, 23, 4, 2, 'GR10'),"
            " (18, 23, 8, 1, 'GR11'), (18, 24, 6, 2, 'GR12');"
            "INSERT INTO T_LIST_FIL (ID, Name, TYPE, OKATO, KOD_EDU_PROG_4) VALUES (1001, 'Филиал в Т.', 1, '45', 1);"
            "INSERT INTO T_LIST_UCH (ID, Name, POST, EMAIL) VALUES (1001, 'Учредитель', 'Адрес', 'u@x.ru');"));
        // The name contains the control character 0x01, which XML 1.0 does not allow, so the
        // writer has to drop it. Reorg = 1 is expected as "true", whereas P1 = 0 stays a number.
        c().exec(QStringLiteral(
                     "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, VID_OU, Data, INN, ORG_TYPE, P1, Reorg,"
                     " Responsible_Fio) VALUES (1001, 1001, ?1, '01234567', 2, '2014-09-01', '770', 'ОО', 0, 1, 'Иванов')"),
                 {QStringLiteral("Голова\x01 «А»")});
        // The date has a time of day, which the document must keep; the head's date has none and
        // is written as a date alone.
        c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME, OKPO, Data) VALUES"
                                " (1002, 1001, 'Филиал', '7654321', '2015-01-02 13:05:09')"));
        // Has a programme but no figures. That is not enough to be listed, so the expected
        // document has two institutions and not three.
        institution(3002, 1001, QStringLiteral("Только 7.4"));
        figure(1001, 0, 5, 2, 0, {});                          // written although all zero
        figure(1001, 0, 5, 1, 0, {{3, 12.5}, {4, 3}});
        // GR7 tests how a very small number is written: 1e-6 becomes 1E-6. GR9 has a value but is
        // not among the columns written.
        figure(1001, 0, 23, 1, 0, {{5, 1}, {6, 2}, {7, 1e-6}, {8, 4}, {9, 5}});
        figure(1001, 0, 30, 1, 0, {{3, 1}});                   // section not listed for the form
        figure(1001, 0, 5, 3, 0, {{3, 1}}, 17);                // another form
        programme(1001, 1, QStringLiteral("A-1"), QStringLiteral("Курс"), {{4, 3}, {5, 2}});
        programme(1001, 0, QVariant(), QVariant(), {{4, 5}});  // no code: no KOD attribute
        figure(1002, 0, 5, 1, 0, {{3, 0.25}});
        programme(3002, 1, QStringLiteral("P"), QStringLiteral("Q"), {{4, 9}});
    }

    // The expected digest comes from GetHash, whose text has its own tests. Kind 1 is for the
    // Service element, kind 0 for an institution.
    QString hashOf(qint64 id, int kind) { return MD5(GetHash(c(), id, kind)); }
};

// Expected documents are written in UTF-8 and compared with ours tree by tree.
void expectSameTree(const xml::Element& want, const xml::Element& got, const QString& at) {
    // The path grows with each level, as in /Report/Service[0]/Date[4], so a failure names the
    // element that differs.
    const QString here = at + QLatin1Char('/') + want.name;
    ASSERT_EQ(got.name, want.name) << qPrintable(at);
    EXPECT_EQ(got.attributes, want.attributes) << qPrintable(here);
    // Text is compared only where the expected element has no children. In the others it would be
    // the white space between the tags, which differs between the two documents.
    if (want.children.empty()) {
        EXPECT_EQ(got.text, want.text) << qPrintable(here);
    }
    // The loop indexes both lists with the same i, so it may only run when they are equally long.
    // A failed ASSERT ends this call only; the calling level goes on with the next child.
    ASSERT_EQ(got.children.size(), want.children.size()) << qPrintable(here);
    for (size_t i = 0; i < want.children.size(); ++i)
        expectSameTree(want.children[i], got.children[i], here + QStringLiteral("[%1]").arg(i));
}

// Returns what the program printed, or nothing after adding a failure. A program that is not
// installed takes the same path as one that crashes, exceeds 30 s or returns an exit code other
// than 0.
QByteArray readProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// With -p, unzip writes just the entry's content to standard output, so the result can be compared
// byte for byte.
QByteArray unzipEntry(const QString& archive, const QString& entry) {
    return readProcess(QStringLiteral("unzip"),
                       {QStringLiteral("-P"), settings::archivePassword(), QStringLiteral("-p"), archive, entry});
}

// A second independent reader. It also asserts bit 0 of the entry's flags, the ZIP mark for
// encryption, so an entry stored without a password fails here even though its content could be
// read.
QByteArray pythonEntry(const QString& archive, const QString& entry) {
    return readProcess(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                       "assert z.getinfo(sys.argv[2]).flag_bits & 1\n"
                                       "sys.stdout.buffer.write(z.read(sys.argv[2], pwd=sys.argv[3].encode()))"),
                        archive, entry, settings::archivePassword()});
}

// Names come in the archive's own order, which ARewrittenFileKeepsItsEntryFirst relies on.
std::vector<QString> entryNames(const QString& archive) {
    std::vector<QString> names;
    const zip::Reader reader(archive);
    for (const zip::Entry& e : reader.entries()) names.push_back(e.name);
    return names;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(OutputFileTest, DocumentMatchesTheExpectedTree) {
    const QByteArray bytes = outputDocument(ctx, BaseName, Morning);
    // Written in UTF-8 while our document is windows-1251; parsing both first removes that
    // difference and the one in indentation. The all-zero row 2 of section 5 is expected, but row
    // 3 is not, as it belongs to form 17. Sections without rows still appear, as empty elements.
    // Only the programme with a code has KOD and NAME attributes.
    const QString expected = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report>
  <Service>
    <ReportName>01234567_0609501_20261221_2014</ReportName>
    <CodeTemplate>9999903_2015_P</CodeTemplate>
    <VersionTemplate>1.0</VersionTemplate>
    <Type_DB>0</Type_DB>
    <Date>21.12.2026 9:05:07</Date>
    <Hash>%1</Hash>
  </Service>
  <Institutions>
    <Institution>
      <ID>1001</ID><PARENT_ID>1001</PARENT_ID><NAME>Голова «А»</NAME><NAME_FULL/><OKPO>01234567</OKPO>
      <OKATO/><OKFS/><OKOPF/><OKOGU/><VID_OU>2</VID_OU><KAT_OU/><STATUS_OU/><TYPE_OU/><Vedomst/><TER/><OKIN/>
      <POST/><Leader_Fio/><Leader_Position/><Data>01.09.2014</Data><Leader_Tel/><Website/><Email/><inn>770</inn>
      <org_type>ОО</org_type><Responsible_Position/><Responsible_Fio>Иванов</Responsible_Fio><Responsible_Tel/>
      <P1>0</P1><REORG>true</REORG><DOC_REORG/><YEAR_REORG/><Hash>%2</Hash>
    </Institution>
    <Institution>
      <ID>1002</ID><PARENT_ID>1001</PARENT_ID><NAME>Филиал</NAME><NAME_FULL/><OKPO>7654321</OKPO>
      <OKATO/><OKFS/><OKOPF/><OKOGU/><VID_OU/><KAT_OU/><STATUS_OU/><TYPE_OU/><Vedomst/><TER/><OKIN/>
      <POST/><Leader_Fio/><Leader_Position/><Data>02.01.2015 13:05:09</Data><Leader_Tel/><Website/><Email/><inn/>
      <org_type/><Responsible_Position/><Responsible_Fio/><Responsible_Tel/>
      <P1/><REORG>false</REORG><DOC_REORG/><YEAR_REORG/><Hash>%3</Hash>
    </Institution>
  </Institutions>
  <List_Filials>
    <List><ID>1001</ID><Name>Филиал в Т.</Name><TYPE>1</TYPE><OKATO>45</OKATO><OKSM/>
      <KOD_EDU_PROG_1>false</KOD_EDU_PROG_1><KOD_EDU_PROG_2>false</KOD_EDU_PROG_2>
      <KOD_EDU_PROG_3>false</KOD_EDU_PROG_3><KOD_EDU_PROG_4>true</KOD_EDU_PROG_4>
      <KOD_EDU_PROG_5>false</KOD_EDU_PROG_5><KOD_EDU_PROG_6>false</KOD_EDU_PROG_6>
      <KOD_EDU_PROG_7>false</KOD_EDU_PROG_7><KOD_EDU_PROG_8>false</KOD_EDU_PROG_8>
      <KOD_EDU_PROG_9>false</KOD_EDU_PROG_9><KOD_EDU_PROG_10>false</KOD_EDU_PROG_10>
      <KOD_EDU_PROG_11>false</KOD_EDU_PROG_11><KOD_EDU_PROG_12>false</KOD_EDU_PROG_12></List>
  </List_Filials>
  <List_Uchred>
    <List><ID>1001</ID><Name>Учредитель</Name><POST>Адрес</POST><KOD_TEL/><TEL/><EMAIL>u@x.ru</EMAIL></List>
  </List_Uchred>
  <Data>
    <Sections INSTITUTION_ID="1001">
      <Section ID="5">
        <Row ID="1" VO="0" DIC_VAL="0"><Column Field="GR4">3</Column><Column Field="GR3">12,5</Column></Row>
        <Row ID="2" VO="0" DIC_VAL="0"><Column Field="GR4">0</Column><Column Field="GR3">0</Column></Row>
      </Section>
      <Section ID="7"/>
      <Section ID="23">
        <Row ID="1" VO="0" DIC_VAL="0"><Column Field="GR5">1</Column><Column Field="GR6">2</Column>
          <Column Field="GR8">4</Column><Column Field="GR7">1E-6</Column></Row>
      </Section>
      <Section ID="44">
        <Row ID="1" VO="0" DIC_VAL="0"><Column Field="GR4">5</Column><Column Field="GR5">0</Column></Row>
        <Row ID="1" VO="0" DIC_VAL="1" KOD="A-1" NAME="Курс"><Column Field="GR4">3</Column><Column Field="GR5">2</Column></Row>
      </Section>
    </Sections>
    <Sections INSTITUTION_ID="1002">
      <Section ID="5">
        <Row ID="1" VO="0" DIC_VAL="0"><Column Field="GR4">0</Column><Column Field="GR3">0,25</Column></Row>
      </Section>
      <Section ID="7"/>
      <Section ID="23"/>
      <Section ID="44"/>
    </Sections>
  </Data>
</Report>
)")
                                 .arg(hashOf(1001, 1), hashOf(1001, 0), hashOf(1002, 0));
    // The three digests fill the places in the order Service, 1001, 1002; the first covers the
    // group and the others one organisation.
    expectSameTree(xml::parse(expected.toUtf8(), QStringLiteral("expected")), xml::parse(bytes, QStringLiteral("ours")),
                   QString());

    // The bytes themselves: declaration, two-space indentation, windows-1251 text.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Report>\n  <Service>\n"
                                 "    <ReportName>01234567_0609501_20261221_2014</ReportName>\n"));
    EXPECT_TRUE(bytes.contains("      <Section ID=\"7\"/>\n"));
    // The space after the dropped character stays.
    EXPECT_TRUE(bytes.contains("<NAME>\xc3\xee\xeb\xee\xe2\xe0 \xab\xc0\xbb</NAME>"));  // cp1251, control char dropped
    EXPECT_FALSE(bytes.contains("\x01"));
}

TEST_F(OutputFileTest, BaseNameFromHeadOkpoFormAndDate) {
    EXPECT_EQ(outputBaseName(ctx, QDate(2026, 12, 21)), BaseName);
    // A head without OKPO leaves its part empty; a missing form row drops its parts.
    c().exec(QStringLiteral("UPDATE T_INSTITUTION SET OKPO = NULL WHERE ID = 1001"));
    // Here the day and month have one digit, so the name must pad them: 2 January becomes 0102.
    EXPECT_EQ(outputBaseName(ctx, QDate(2026, 1, 2)), QStringLiteral("_0609501_20260102_2014"));
    c().exec(QStringLiteral("DELETE FROM T_FORMS"));
    // Without the form row, code and year go together with their underscores. The part for the
    // OKPO still leaves its underscore, since the head exists and merely has no number.
    EXPECT_EQ(outputBaseName(ctx, QDate(2026, 1, 2)), QStringLiteral("_20260102"));
    // OKPO is user text: a separator or ".." must not reach a path.
    for (const char* okpo : {"12/34", "..", "a\\b"}) {
        c().exec(QStringLiteral("UPDATE T_INSTITUTION SET OKPO = ?1 WHERE ID = 1001"), {QString::fromLatin1(okpo)});
        try {
            // Must throw. ADD_FAILURE is reached only if it returns, and the catch then checks
            // that the message quotes the rejected text, so the user can find it.
            outputBaseName(ctx, QDate(2026, 1, 2));
            ADD_FAILURE() << "accepted " << okpo;
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(okpo))) << e.what();
        }
    }
    // The last OKPO of the loop, a\b, is still in the database, so the full writer has to refuse
    // as well, and before it has created an archive.
    EXPECT_THROW(CreateOutputXML(ctx, pf.path(), Morning), std::exception);
    EXPECT_TRUE(QDir(pf.path()).entryList({QStringLiteral("*.zip")}).isEmpty());
}

TEST_F(OutputFileTest, ArchiveReadsBackWithThePassword) {
    const QString base = CreateOutputXML(ctx, pf.path(), Morning);
    ASSERT_EQ(base, BaseName);
    const QString archive = path(base + QStringLiteral(".zip"));
    const QString entry = base + QStringLiteral(".xml");
    // Built again with the same time, so it must equal the stored entry byte for byte.
    const QByteArray doc = outputDocument(ctx, base, Morning);
    EXPECT_EQ(entryNames(archive), std::vector<QString>{entry});
    EXPECT_EQ(unzipEntry(archive, entry), doc);
    EXPECT_EQ(pythonEntry(archive, entry), doc);
    // Shows that the password really protects the entry: a wrong one must give an error, not
    // damaged data.
    zip::ReadOptions wrong;
    wrong.password = QStringLiteral("not the password");
    EXPECT_THROW(zip::Reader(archive).read(entry, wrong), zip::Error);
    // An independent reader: Python opens the archive, parses the XML and finds
    // every digest equal to the MD5 of the data string, folded to 7 bits.
    QFile strings(path(QStringLiteral("strings.txt")));
    ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
    // One line per digest, with its key and data string separated by a tab. The file is closed
    // before Python starts, so that everything is on disk by then.
    strings.write(QStringLiteral("service\t%1\n1001\t%2\n1002\t%3\n")
                      .arg(GetHash(c(), 1001, 1), GetHash(c(), 1001, 0), GetHash(c(), 1002, 0))
                      .toUtf8());
    strings.close();
    // Python folds by character, not by UTF-16 unit, so it writes two question marks for a
    // character above 0xFFFF to match our digest. A failed assert makes Python exit with an error,
    // which readProcess reports; "ok" shows that the script ran to its end.
    const QByteArray checked = readProcess(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile, hashlib, xml.etree.ElementTree as E\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "root = E.fromstring(z.read(z.namelist()[0], pwd=sys.argv[2].encode()))\n"
                        "data = dict(l.split('\\t', 1) for l in open(sys.argv[3], encoding='utf-8').read().split('\\n') if l)\n"
                        "fold = lambda s: ''.join(c if ord(c) < 128 else '?' * (2 if ord(c) > 0xFFFF else 1) for c in s)\n"
                        "md5 = lambda s: hashlib.md5(fold(s).encode('ascii')).hexdigest().upper()\n"
                        "assert root.find('Service/Hash').text == md5(data['service'])\n"
                        "insts = root.findall('Institutions/Institution')\n"
                        "assert len(insts) == 2\n"
                        "for i in insts: assert i.find('Hash').text == md5(data[i.find('ID').text]), i.find('ID').text\n"
                        "print('ok')"),
         archive, settings::archivePassword(), strings.fileName()});
    EXPECT_EQ(checked.trimmed(), QByteArray("ok"));
}

TEST_F(OutputFileTest, SameDayReplacesTheEntryAnotherDayAddsAnArchive) {
    {  // an archive of that name with another entry already exists
        zip::Writer w(path(BaseName + QStringLiteral(".zip")));
        w.add(QStringLiteral("readme.txt"), "keep me");
        // The base name has only digits and underscores, so just the extension differs in case.
        // The entry must be replaced all the same, or the archive would hold two documents.
        w.add(BaseName.toUpper() + QStringLiteral(".XML"), "old");
        w.commit();
    }
    CreateOutputXML(ctx, pf.path(), Morning);
    // Changes the data between the two writes, so the second document differs in more than its
    // time.
    figure(1002, 0, 5, 2, 0, {{3, 8}});
    // One hour later is still the same day, hence the same name and the same archive.
    CreateOutputXML(ctx, pf.path(), Morning.addSecs(3600));
    const QString archive = path(BaseName + QStringLiteral(".zip"));
    auto names = entryNames(archive);
    // Sorted because only the set of entries matters in this test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{BaseName + QStringLiteral(".xml"), QStringLiteral("readme.txt")}));
    EXPECT_EQ(unzipEntry(archive, BaseName + QStringLiteral(".xml")),
              outputDocument(ctx, BaseName, Morning.addSecs(3600)));

    // The date is part of the name, so the next day gives a second archive and the first one
    // stays.
    EXPECT_EQ(CreateOutputXML(ctx, pf.path(), Morning.addDays(1)), QStringLiteral("01234567_0609501_20261222_2014"));
    EXPECT_EQ(QDir(pf.path()).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name),
              (QStringList{BaseName + QStringLiteral(".zip"), QStringLiteral("01234567_0609501_20261222_2014.zip")}));
}

// A reader that takes the first entry finds the rewritten document there.
TEST_F(OutputFileTest, ARewrittenFileKeepsItsEntryFirst) {
    // Both writers go through the same steps. The archive and entry names are listed because the
    // branch file has a fixed name without a date.
    const struct {
        QString archive, entry;
        std::function<void()> write;
    } cases[] = {
        {BaseName + QStringLiteral(".zip"), BaseName + QStringLiteral(".xml"),
         [this] { CreateOutputXML(ctx, pf.path(), Morning); }},
        {QStringLiteral("db1trlf.zip"), QStringLiteral("db1trlf.xml"),
         [this] { CreateOutputXMLforFIL(ctx, pf.path(), Morning); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        {
            // The document's entry is put in front of another one. If a rewrite removed it and
            // added the new one at the end, readme.txt would become the first entry.
            zip::Writer w(path(c.archive));
            w.add(c.entry, "old", settings::archivePassword());
            w.add(QStringLiteral("readme.txt"), "keep me");
            w.commit();
        }
        c.write();
        EXPECT_EQ(entryNames(path(c.archive)), (std::vector<QString>{c.entry, QStringLiteral("readme.txt")}));
        // Reads by position, as a reader that does not look at names would, and compares with what
        // unzip finds by name.
        zip::ReadOptions o;
        o.password = settings::archivePassword();
        EXPECT_EQ(zip::Reader(path(c.archive)).read(0, o), unzipEntry(path(c.archive), c.entry));
        EXPECT_NE(unzipEntry(path(c.archive), c.entry), QByteArray("old"));
    }
}

TEST_F(OutputFileTest, FailuresLeaveTheOldArchiveAsItWas) {
    CreateOutputXML(ctx, pf.path(), Morning);
    const QString archive = path(BaseName + QStringLiteral(".zip"));
    // The bytes are kept and compared after each failure, so even a rewrite with the same entries
    // would be noticed.
    const QByteArray before = fileBytes(archive);

    // A missing figure value in a written column names where it is.
    figure(1002, 0, 5, 3, 0, {{4, QVariant()}});
    try {
        CreateOutputXML(ctx, pf.path(), Morning);
        ADD_FAILURE() << "missing value written";
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        // The message must name column, organisation, section and row, which together lead the
        // user to the figure.
        EXPECT_TRUE(text.contains(QStringLiteral("GR4")) && text.contains(QStringLiteral("1002")) &&
                    text.contains(QStringLiteral("раздел 5")) && text.contains(QStringLiteral("строка 3")))
            << e.what();
    }
    EXPECT_EQ(fileBytes(archive), before);
    // Removes the cause of the first failure, so that the next call can fail only because of the
    // layout.
    c().exec(QStringLiteral("DELETE FROM T_DATA WHERE GR4 IS NULL"));

    // A layout column naming no field of the figure row.
    c().exec(QStringLiteral("INSERT INTO T_FORM_COL (ID_FORM, ID_SECTION, ID_COLUMN_NUM, ID_Type_Col, Field)"
                            " VALUES (18, 5, 9, 2, 'GR35')"));
    EXPECT_THROW(CreateOutputXML(ctx, pf.path(), Morning), std::exception);
    EXPECT_EQ(fileBytes(archive), before);
    c().exec(QStringLiteral("DELETE FROM T_FORM_COL WHERE Field = 'GR35'"));

    // A folder that isn't there.
    EXPECT_THROW(CreateOutputXML(ctx, path(QStringLiteral("missing")), Morning), std::exception);
    // Hidden files are listed too, so a temporary file left by one of the failed writes would show
    // up here. The .ldb file is the lock of the open database.
    EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{BaseName + QStringLiteral(".zip"), QStringLiteral("DB1TRL.mdb"), QStringLiteral("db1trl.ldb")}));
}

TEST_F(OutputFileTest, NoOrganisationWithFigures) {
    // GR3 to GR9 are all the columns SetUp gives values to, so no row has a total above zero
    // afterwards.
    c().exec(QStringLiteral("UPDATE T_DATA SET GR3 = 0, GR4 = 0, GR5 = 0, GR6 = 0, GR7 = 0, GR8 = 0, GR9 = 0"));
    const xml::Element r =
        xml::parse(outputDocument(ctx, BaseName, QDateTime(Morning.date(), QTime(0, 0))), QStringLiteral("ours"));
    // The five parts of the document are there even when no institution is listed. ASSERT guards
    // the child() pointers used below.
    ASSERT_EQ(r.children.size(), 5u);
    EXPECT_TRUE(r.child(QStringLiteral("Institutions"))->children.empty());
    EXPECT_TRUE(r.child(QStringLiteral("Data"))->children.empty());
    // The list of branches is kept under the head's ID and does not depend on figures.
    EXPECT_EQ(r.child(QStringLiteral("List_Filials"))->children.size(), 1u);
    // Midnight leaves the time out.
    EXPECT_EQ(r.child(QStringLiteral("Service"))->child(QStringLiteral("Date"))->text, QStringLiteral("21.12.2026"));
}

TEST_F(OutputFileTest, BranchFileCarriesTheSelectedOrganisationOnly) {
    // The selected organisation is still branch 1002 from SetUp. For this file it is the one
    // written, whereas the head's file starts from its parent.
    ctx.typeDb = 1;
    c().exec(QStringLiteral("UPDATE T_INSTITUTION SET ORG_TYPE = 'Ф', INN = '99', Responsible_Tel = '123' WHERE ID = 1002"));
    EXPECT_EQ(CreateOutputXMLforFIL(ctx, pf.path(), Morning), QStringLiteral("db1trlf"));
    const QByteArray doc = unzipEntry(path(QStringLiteral("db1trlf.zip")), QStringLiteral("db1trlf.xml"));
    const xml::Element r = xml::parse(doc, QStringLiteral("branch"));
    // The head's file has five parts; this one lacks the lists of branches and founders.
    ASSERT_EQ(r.children.size(), 3u);
    EXPECT_EQ(r.children[0].name, QStringLiteral("Service"));
    EXPECT_EQ(r.children[1].name, QStringLiteral("Institutions"));
    EXPECT_EQ(r.children[2].name, QStringLiteral("Data"));
    const xml::Element& service = r.children[0];
    ASSERT_EQ(service.children.size(), 5u);
    EXPECT_EQ(service.child(QStringLiteral("ReportName"))->text, QStringLiteral("db1trlf"));
    EXPECT_EQ(service.child(QStringLiteral("Type_DB"))->text, QStringLiteral("1"));
    ASSERT_EQ(r.children[1].children.size(), 1u);
    const xml::Element& inst = r.children[1].children[0];
    // One element fewer than the 33 in the head's file, where the digest comes last. The positions
    // are checked because the order is fixed: 23 is inn, 24 is ORG_TYPE, here in capitals unlike
    // the head's org_type, and 27 is the telephone.
    ASSERT_EQ(inst.children.size(), 32u);
    EXPECT_EQ(inst.children[0].text, QStringLiteral("1002"));
    EXPECT_EQ(inst.children[23].name, QStringLiteral("inn"));
    EXPECT_EQ(inst.children[23].text, QStringLiteral("99"));
    EXPECT_EQ(inst.children[24].name, QStringLiteral("ORG_TYPE"));
    EXPECT_EQ(inst.children[24].text, QStringLiteral("Ф"));
    EXPECT_EQ(inst.children[27].text, QStringLiteral("123"));
    ASSERT_EQ(r.children[2].children.size(), 1u);
    EXPECT_EQ(r.children[2].children[0].attribute(QStringLiteral("INSTITUTION_ID")), QStringLiteral("1002"));
    // Sections 5, 7, 23 and 44 of the layout, with or without rows.
    EXPECT_EQ(r.children[2].children[0].children.size(), 4u);
    EXPECT_EQ(pythonEntry(path(QStringLiteral("db1trlf.zip")), QStringLiteral("db1trlf.xml")), doc);

    // A second file replaces the entry; a branch without figures gives empty lists.
    c().exec(QStringLiteral("UPDATE T_DATA SET GR3 = 0 WHERE ID = 1002"));
    CreateOutputXMLforFIL(ctx, pf.path(), Morning);
    // Writing again must replace the entry, not add a second one of the same name.
    EXPECT_EQ(entryNames(path(QStringLiteral("db1trlf.zip"))), std::vector<QString>{QStringLiteral("db1trlf.xml")});
    const xml::Element empty =
        xml::parse(unzipEntry(path(QStringLiteral("db1trlf.zip")), QStringLiteral("db1trlf.xml")), QStringLiteral("b"));
    EXPECT_TRUE(empty.children[1].children.empty());
    EXPECT_TRUE(empty.children[2].children.empty());
}

namespace {

// The shipped layout: every section of the form with its own columns.
class ShippedLayoutTest : public ExchangeDbTest {
protected:
    // Must happen in the constructor: the test framework calls SetUp afterwards, and that is where
    // the layout would be deleted.
    ShippedLayoutTest() { shippedLayout_ = true; }
};

}  // namespace

TEST_F(ShippedLayoutTest, EverySectionIsWrittenWithItsDataColumns) {
    institution(1001, 1001, QStringLiteral("Голова"), QStringLiteral("01234567"));
    Values all;
    // Each figure column has the same value above zero, so a column missing from the output can
    // only be due to the layout.
    for (int n = 3; n <= 34; ++n) all[n] = 1.5;
    for (int s = 1; s <= 43; ++s)
        if (s != 2 && s != 4) figure(1001, s >= 8 && s <= 12 ? 1 : 0, s, 1, 0, all);  // 1.2 and 1.4 are lists
    // GR4 and GR9 are the first and the last programme column, which shows that values reach the
    // right places.
    programme(1001, 1, QStringLiteral("K"), QStringLiteral("N"), {{4, 1}, {9, 2}});
    WorkContext ctx;
    ctx.conn = &c();
    ctx.selectedId = ctx.selectedParentId = 1001;
    const xml::Element r = xml::parse(outputDocument(ctx, BaseName, Morning), QStringLiteral("ours"));
    const xml::Element& sections = r.child(QStringLiteral("Data"))->children.at(0);
    // Checked before the loop, which reads section s at index s - 1.
    ASSERT_EQ(sections.children.size(), 44u);
    for (int s = 1; s <= 44; ++s) {
        const xml::Element& section = sections.children[size_t(s - 1)];
        EXPECT_EQ(section.attribute(QStringLiteral("ID")), QString::number(s));
        QStringList want;
        // The expected columns are read from the layout itself, so the test follows the database
        // it was given.
        db::Query q = c().prepare(QStringLiteral(
            "SELECT Field FROM T_FORM_COL WHERE ID_FORM = 18 AND ID_SECTION = ?1 AND ID_Type_Col = 2 ORDER BY ID_COLUMN_NUM"));
        q.bind(1, s);
        while (q.next()) want << q.value(0).toString();
        // The table above gives only part of section 23's columns; the rest come from the
        // appendix, and merged they run from GR3 to GR11.
        if (s == 23) want = QStringList{QStringLiteral("GR3"), QStringLiteral("GR4"), QStringLiteral("GR5"),
                                        QStringLiteral("GR6"), QStringLiteral("GR7"), QStringLiteral("GR8"),
                                        QStringLiteral("GR9"), QStringLiteral("GR10"), QStringLiteral("GR11")};
        const bool rows = s != 2 && s != 4;
        ASSERT_EQ(section.children.size(), rows ? 1u : 0u) << "section " << s;
        if (!rows) continue;
        QStringList got;
        for (const xml::Element& col : section.children[0].children) {
            got << col.attribute(QStringLiteral("Field"));
            // got already includes the current column, so its size is the position counted from 1:
            // the first is GR4 with 1, the sixth GR9 with 2, and those between are 0. In other
            // sections each column is expected as 1,5.
            const QString programmeValue = got.size() == 1 ? QStringLiteral("1") : got.size() == 6 ? QStringLiteral("2")
                                                                                                   : QStringLiteral("0");
            EXPECT_EQ(col.text, s == 44 ? programmeValue : QStringLiteral("1,5"));
        }
        EXPECT_EQ(got, want) << "section " << s;
    }
}
