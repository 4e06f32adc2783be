// Reading templates: the shipped protocol, every kind of refusal with its line,
// and the lookup in the program folder.
#include "reports/report.h"
#include "reports/report_template.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

using namespace trelon::report;

namespace {

// Names the template in the build's program folder, so this test reads it directly and needs no
// fixture.
const QString ShippedProtocol = QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/RezultProverka.fr3");

TEST(ReportTemplate, ShippedProtocolParses) {
    TemplatePtr t = loadTemplate(ShippedProtocol);
    EXPECT_EQ(t->orientation, QPageLayout::Landscape);
    EXPECT_EQ(t->pageSize.id(), QPageSize::A4);
    EXPECT_EQ(t->datasetNames(), QStringList{"T_Control"});
    EXPECT_TRUE(t->barcodeNames().isEmpty());
    ASSERT_EQ(t->pages.size(), 1u);
    ASSERT_EQ(t->pages[0].flow.size(), 1u);
    // ASSERT on the sizes above stops the test before an empty list is indexed. The groups run
    // from outer to inner: a change of ID encloses a change of Section.
    const RepeatTpl& r = *t->pages[0].flow[0].repeat;
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0].by, "ID");
    EXPECT_EQ(r.groups[1].by, "Section");
}

TEST(ReportTemplate, GoodTemplateWithEveryElement) {
    // The root element is in capitals, Orientation has a capital letter, and the style is used as
    // "Title" but defined as "title". The checks below thus also hold the parser to ignoring case
    // in all three.
    const QByteArray xml = R"x(<?xml version="1.0" encoding="UTF-8"?>
<REPORT-TEMPLATE version="1" page="a3" Orientation="landscape" margins="5,6,7,8.5" font="DejaVu Sans Condensed" size="7">
  <set name="P_YEAR">2014</set>
  <page>
    <overlay top="10" bottom="5">
      <text x="0" y="0" w="100" h="5" style="Title">[P_YEAR]</text>
      <barcode name="Barcode1" x="150" y="0" w="100" h="9" check="mod43" show-text="1"/>
    </overlay>
    <band h="6" cols="60,8,10*20"><c col="3" span="20" style="title">x</c></band>
    <break/>
    <repeat dataset="frDS_R8" if="SPEC_R8!=000000">
      <group by="VO"><band h="5"><line x1="0" y1="0" x2="10" y2="0"/><box x="0" y="0" w="5" h="5"/></band></group>
      <band h="5" grow="1"><text x="0" w="20" rotate="90" wrap="0" align="right" valign="bottom" frame="lb">[SPEC_R8]</text></band>
    </repeat>
    <table>
      <header><band h="5"><text w="50" if="CONTINUED=0" else="Раздел (продолжение)">Раздел</text></band></header>
      <band h="5"/>
      <repeat dataset="frDS_R9"><band h="5"/></repeat>
    </table>
  </page>
  <style name="title" bold="yes" italic="true" size="12"/>
</REPORT-TEMPLATE>)x";
    TemplatePtr t = parseTemplate(xml, "good.fr3");
    EXPECT_EQ(t->pageSize.id(), QPageSize::A3);
    EXPECT_EQ(t->margins, QMarginsF(5, 6, 7, 8.5));
    EXPECT_EQ(t->defaults.font, "DejaVu Sans Condensed");
    ASSERT_EQ(t->sets.size(), 1u);
    EXPECT_EQ(t->sets[0].text, "2014");
    const PageTpl& p = t->pages[0];
    EXPECT_EQ(p.overlayTop, 10);
    EXPECT_TRUE(p.overlay[0].style.bold);  // a style may be defined after its use
    EXPECT_EQ(p.overlay[0].style.size, 12);
    EXPECT_TRUE(p.overlay[1].mod43);
    // Band, break, repeat and table make the four nodes, in document order. The overlay is kept
    // apart from the flow and does not count.
    ASSERT_EQ(p.flow.size(), 4u);
    const BandTpl& grid = p.flow[0].band;
    // "60,8,10*20" is two single widths followed by the width 10 repeated 20 times: 2 + 20 = 22
    // columns.
    EXPECT_EQ(grid.cols.size(), 22);
    // Columns are numbered from 1 in the template and from 0 in the parsed object, so col="3" is
    // stored as 2. With span 20 the cell covers indexes 2 to 21, exactly up to the last column.
    EXPECT_EQ(grid.objects[0].col, 2);
    EXPECT_EQ(grid.objects[0].span, 20);
    EXPECT_EQ(p.flow[1].kind, FlowNode::Kind::Break);
    const RepeatTpl& r = *p.flow[2].repeat;
    // "SPEC_R8!=000000" is split into a name and a value, with "!=" kept as the negate flag.
    EXPECT_EQ(r.cond.terms[0].name, "SPEC_R8");
    EXPECT_TRUE(r.cond.terms[0].negate);
    // The band inside <group> belongs to the group, so the first band of the body is the one with
    // the rotated text.
    const ObjectTpl& cell = r.body[0].objects[0];
    EXPECT_EQ(cell.style.rotate, 90);
    EXPECT_EQ(cell.style.frame, "lb");
    EXPECT_FALSE(cell.style.wrap);
    const TableTpl& table = *p.flow[3].table;
    // The header is held outside the table's flow, which leaves the plain band and the nested
    // repeat as its two nodes.
    EXPECT_EQ(table.header.size(), 1u);
    ASSERT_EQ(table.flow.size(), 2u);
    EXPECT_EQ(table.flow[1].kind, FlowNode::Kind::Repeat);
    EXPECT_EQ(t->barcodeNames(), QStringList{"Barcode1"});
    // The second name comes from a repeat inside a table, so the search for datasets has to go
    // down into tables as well as through the page's own flow.
    EXPECT_EQ(t->datasetNames(), QStringList({"frDS_R8", "frDS_R9"}));
}

// One refused template: its text, the line that must be reported, counted from 1, and a UTF-8
// fragment that the detail must contain.
struct Broken {
    const char* xml;
    int line;
    const char* detail;
};

TEST(ReportTemplate, BrokenTemplatesNameLineAndFault) {
    const Broken cases[] = {
        {"<report version=\"1\"><page/></report>", 1, "корневой элемент должен быть <report-template>"},
        {"<report-template version=\"2\"><page/></report-template>", 1, "неподдерживаемая версия"},
        {"<report-template version=\"1\">\n<page>\n<frame/>\n</page></report-template>", 3, "неизвестный элемент <frame>"},
        {"<report-template version=\"1\"><page>\n<band h=\"5\" height=\"3\"/></page></report-template>", 2,
         "неизвестный атрибут height у <band>"},
        {"<report-template version=\"1\"><page>\n\n<band h=\"abc\"/></page></report-template>", 3,
         "неверное значение атрибута h: \"abc\""},
        {"<report-template version=\"1\"><page><band/></page></report-template>", 1, "нет обязательного атрибута h"},
        {"<report-template version=\"1\"><page><band h=\"5\"><c col=\"1\">x</c></band></page></report-template>", 1,
         "<c> допускается только"},
        {"<report-template version=\"1\"><page><band h=\"5\" cols=\"10,10\">\n<c col=\"3\">x</c></band></page></report-template>",
         2, "неверное значение атрибута col"},
        {"<report-template version=\"1\"><page><band h=\"5\"><text w=\"5\" style=\"big\">x</text></band></page></report-template>",
         1, "неизвестный стиль big"},
        {"<report-template version=\"1\">\n<set name=\"x\">1</set></report-template>", 1, "нет ни одной страницы"},
        {"<report-template version=\"1\"><page>\n<repeat dataset=\"d\"><header/></repeat></page></report-template>", 2,
         "нет строки <band>"},
        {"<report-template version=\"1\"><page><band h=\"5\">\n<text w=\"5\" if=\"=1\">x</text></band></page></report-template>",
         2, "неверное значение атрибута if"},
        {"<report-template version=\"1\"><page><band h=\"5\">\n<barcode name=\"B\" w=\"50\" type=\"qr\"/></band></page></report-template>",
         2, "неверное значение атрибута type"},
        {"<report-template version=\"1\" orientation=\"sideways\"><page/></report-template>", 1,
         "неверное значение атрибута orientation"},
        {"<report-template version=\"1\"><page><table>\n<break/></table></page></report-template>", 2,
         "в <table> допускаются только <header>, <band> и <repeat>, а не <break>"},
        {"<report-template version=\"1\"><page><table><band h=\"5\"/>\n<header/></table></page></report-template>", 2,
         "<header> должен быть один и стоять первым в <table>"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.xml);
        try {
            parseTemplate(QByteArray(c.xml), "bad.fr3");
            // Reached only if the parser accepted the sample. ADD_FAILURE lets the loop go on, so
            // one run shows every sample that got through, each named by the trace above.
            ADD_FAILURE() << "accepted";
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.kind(), TemplateError::Kind::Content);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.detail))) << e.detail().toStdString();
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка в шаблоне отчета \"bad.fr3\" (строка %1): ").arg(c.line)))
                << e.text().toStdString();
        }
    }
}

TEST(ReportTemplate, MalformedXmlAndDocumentTypesAreRefused) {
    for (auto [xml, expected] : {std::pair{"<report-template version=\"1\">\n<page>\n<band h=\"5\">\n</page>", "(строка 4)"},
                                 std::pair{"<!DOCTYPE r [<!ENTITY a \"aaaa\">]>\n<report-template version=\"1\"><page/>"
                                           "</report-template>", "DTD"}}) {
        try {
            parseTemplate(QByteArray(xml), "bad.fr3");
            ADD_FAILURE() << "accepted " << xml;
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.kind(), TemplateError::Kind::Syntax);
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка в шаблоне отчета: Документ bad.fr3 "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(expected))) << e.text().toStdString();
        }
    }
}

// Unlike the protocol's fixture, this one puts no template in the folder: a test that needs one
// writes it itself.
class ProgramFolderTemplate : public trelon::test::ProgramFolderTest {};

TEST_F(ProgramFolderTemplate, MissingTemplateIsAnErrorNotAnEmptyReport) {
    try {
        prepareFromProgramFolder(QStringLiteral("RezultProverka.fr3"), ReportInput{});
        FAIL() << "no error";
    } catch (const TemplateError& e) {
        // A file that cannot be found has its own kind, apart from Syntax and Content, and its
        // text gives the full path in the program folder.
        EXPECT_EQ(e.kind(), TemplateError::Kind::Open);
        EXPECT_EQ(e.text(), QStringLiteral("Не удалось открыть шаблон отчета \"%1\": файл не найден")
                                .arg(path("RezultProverka.fr3")));
    }
}

// The standard guard of a command shows a template's failure in the user's words.
TEST_F(ProgramFolderTemplate, TheStandardGuardShowsTheTemplatesOwnText) {
    trelon::msg::Recorder rec;
    // The lambda lets the TemplateError escape; guarded has to catch it, return false and pass on
    // the error's own text as a single message.
    EXPECT_FALSE(trelon::msg::guarded([] { prepareFromProgramFolder(QStringLiteral("RezultProverka.fr3"), ReportInput{}); }));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].caption, trelon::msg::caption::Error);
    EXPECT_EQ(rec.messages()[0].text, QStringLiteral("Не удалось открыть шаблон отчета \"%1\": файл не найден")
                                          .arg(path("RezultProverka.fr3")));
}

TEST_F(ProgramFolderTemplate, ReadAfreshEachTimeWhateverTheCase) {
    const QByteArray a = "<report-template version=\"1\"><page><band h=\"5\"><text w=\"50\">first</text></band></page></report-template>";
    // The file is written as "rezultproverka.FR3" and asked for as "RezultProverka.fr3", so the
    // lookup must ignore case even where the file system does not.
    writeFile("rezultproverka.FR3", a);
    auto first = prepareFromProgramFolder(QStringLiteral("RezultProverka.fr3"), ReportInput{});
    // The band stands outside any repeat, so it is printed even though the ReportInput is empty.
    EXPECT_EQ(first.pages[0].items[0].text, "first");
    QByteArray b = a;
    b.replace("first", "second");
    // The same file is overwritten between the two calls. A template cached by name would still
    // give "first" below.
    writeFile("rezultproverka.FR3", b);
    auto second = prepareFromProgramFolder(QStringLiteral("RezultProverka.fr3"), ReportInput{});
    EXPECT_EQ(second.pages[0].items[0].text, "second");
}

}  // namespace
