// Exports: plain text against a small expected file, RTF escaping, PDF read
// back with pdftotext, barcodes decoded from a rendering.
#include "tests/reports/protocol_fixture.h"
#include "reports/report.h"
#include "reports/report_internal.h"
#include "tests/reports/report_test_util.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace trelon::report;

namespace {

const QString ShippedProtocol = QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/RezultProverka.fr3");

// Returns standard output only, read as UTF-8. A program that cannot start yields an empty string,
// so callers notice it through their checks of the text.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    // Waits at most 60,000 ms, so a tool that hangs cannot hold up the test run for good.
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Looks the tool up on the PATH; tests that need an external program skip themselves when it is
// absent.
bool have(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// A sample for the eye: TRELON_REPORT_SAMPLES=<folder> keeps the files.
void keep(const QString& name, const QByteArray& bytes) {
    // Unset and empty are treated alike: nothing is written.
    const QString dir = qEnvironmentVariable("TRELON_REPORT_SAMPLES");
    if (!dir.isEmpty()) writeFile(dir + u'/' + name, bytes, nullptr);
}

// The defaults equal those of fixture::protocolInput, and the plain text test depends on it: it
// compares protocol() with the rows of a separate protocolInput() call.
PreparedReport protocol(int orgs = 2, int perSection = 3) {
    QStringList warnings;
    // An empty warning list shows that the names the shipped template uses are all found in the
    // fixture's input.
    auto r = layoutReport(*loadTemplate(ShippedProtocol), fixture::protocolInput(orgs, perSection), &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    return r;
}

TEST(ReportTextExport, SmallReportMatchesExpectedText) {
    ReportInput in;
    auto& d = in.addDataset("d", {"org", "name", "val"});
    d.rows = {{QStringLiteral("Альфа"), "a1", 1}, {QStringLiteral("Альфа"), "a2", 22.5},
              {QStringLiteral("Бета"), QStringLiteral("б1 длинное имя, шире своей графы"), 3}};
    // The group band is 8.4 mm high with its text in the lower half, yet the expected text has no
    // blank line above the organisation. The name cell has wrap="0", so the long name runs past
    // its column instead of taking a second line.
    const QByteArray t =
        "<page><overlay top=\"4.2\" bottom=\"4.2\"><text x=\"0\" y=\"0\" w=\"60\" h=\"4.2\" align=\"center\">Заголовок</text>"
        "<text x=\"0\" y=\"200\" w=\"60\" h=\"4.2\" align=\"right\">[PAGE]/[PAGES]</text></overlay>"
        "<repeat dataset=\"d\"><header><band h=\"4.2\" cols=\"20,20,20\"><c col=\"1\" frame=\"1\">Имя</c>"
        "<c col=\"3\" align=\"right\" frame=\"1\">Значение</c></band></header>"
        "<group by=\"org\"><band h=\"8.4\"><text x=\"0\" y=\"4.2\" w=\"60\" h=\"4.2\">[org]</text></band></group>"
        "<band h=\"4.2\" cols=\"20,20,20\"><c col=\"1\" wrap=\"0\">[name]</c><c col=\"3\" align=\"right\">[val]</c></band>"
        "</repeat><break/><band h=\"4.2\"><text w=\"60\">Конец</text></band></page>";
    PreparedReport r = layoutReport(*rt::tpl(t, "margins=\"0,0,0,0\" size=\"8\" pad=\"0\""), in);
    // Overrides the pitch so that the expected text does not depend on measured fonts. At 2 mm the
    // 60 mm width is 30 characters: the 9-letter title gets (30 - 9) / 2 = 10 blanks, and the
    // 8-letter value heading starts at 22, which is 3 letters and 19 blanks.
    r.charWidthMm = 2;
    // Pitch 2 mm: columns are x / 2; alignment is applied in characters; the long
    // name pushes its value one blank right. On sheet 2 the blank columns left of
    // the centred title and before the page number collapse to one blank each.
    const QString expected = QString(10, ' ') + "Заголовок\r\n" +
                             "Имя" + QString(19, ' ') + "Значение\r\n"
                             "Альфа\r\n"
                             "a1" + QString(27, ' ') + "1\r\n" +
                             "a2" + QString(24, ' ') + "22,5\r\n"
                             "Бета\r\n"
                             "б1 длинное имя, шире своей графы 3\r\n" +
                             QString(27, ' ') + "1/2\r\n"
                             "\f" + QString(6, ' ') + "Заголовок\r\n"
                             "Конец\r\n" + QString(16, ' ') + "2/2\r\n";
    const QByteArray got = exportText(r);
    EXPECT_EQ(rt::fromCp1251(got).toStdString(), expected.toStdString());
}

TEST(ReportTextExport, WindowsCodePage) {
    // Cyrillic А and Latin A look alike but have different codes, 0xC0 here and 0x41 below. A
    // character outside the code page gives -1.
    EXPECT_EQ(cp1251Byte(u'А'), 0xC0);
    EXPECT_EQ(cp1251Byte(u'я'), 0xFF);
    EXPECT_EQ(cp1251Byte(u'Ё'), 0xA8);
    EXPECT_EQ(cp1251Byte(u'ё'), 0xB8);
    EXPECT_EQ(cp1251Byte(u'№'), 0xB9);
    EXPECT_EQ(cp1251Byte(u'—'), 0x97);
    EXPECT_EQ(cp1251Byte(u'A'), 0x41);
    EXPECT_EQ(cp1251Byte(u'ä'), -1);
    ReportInput in;
    in.variables.set("v", QStringLiteral("Ёж № ä\tи"));
    auto r = layoutReport(*rt::tpl("<page><band h=\"5\"><text w=\"100\">[v]</text></band></page>"), in);
    // The -1 of the character ä becomes a question mark in the output, and the tab becomes a plain
    // blank, so a value cannot shift the columns.
    EXPECT_EQ(exportText(r), QByteArray("\xA8\xE6 \xB9 ? \xE8\r\n"));
}

TEST(ReportTextExport, ProtocolKeepsEveryRuleTextWhole) {
    const QByteArray text = exportText(protocol());
    keep("protocol.txt", text);
    const QString back = rt::fromCp1251(text);
    EXPECT_TRUE(back.contains("Протокол контроля"));
    EXPECT_TRUE(back.contains("Организация: ФГБОУ ВО \"Северный государственный университет\""));
    // Wrapped rule texts are split at blanks; joined they give the rule back whole.
    const auto rows = fixture::protocolInput().dataset("T_Control")->rows;
    QString flat = back;
    // Line ends and the padding between columns all shrink to one blank, so the searches below do
    // not depend on column positions.
    flat.replace(QRegularExpression("\\s+"), " ");
    for (const auto& row : rows) {
        // The rule is looked for word by word, because text of neighbouring columns can stand
        // between two of its wrapped lines. The values in row[10] must be found in one piece.
        for (const QString& word : row[9].toString().split(' ')) EXPECT_TRUE(flat.contains(word)) << word.toStdString();
        EXPECT_TRUE(flat.contains(row[10].toString())) << row[10].toString().toStdString();
    }
    EXPECT_FALSE(back.contains("\n\r\n"));  // no empty lines
}

TEST(ReportRtfExport, TextIsEscapedAndCyrillicSurvives) {
    ReportInput in;
    // The value holds braces and backslashes that would be RTF control words if written raw. They
    // have to arrive as visible text.
    in.variables.set("name", QStringLiteral("Вуз {\\field{\\*\\fldinst INCLUDEPICTURE x}}"));
    const QByteArray t = "<page><band h=\"10\"><text w=\"100\" frame=\"1\" bold=\"1\">[name]</text>"
                         "<line x1=\"0\" y1=\"9\" x2=\"100\" y2=\"9\"/><box x=\"0\" y=\"0\" w=\"10\" h=\"5\"/>"
                         "<barcode name=\"Barcode1\" x=\"110\" w=\"60\" h=\"9\"/></band></page><page>"
                         "<band h=\"5\"><text w=\"50\">Второй лист</text></band></page>";
    in.barcodes.set("Barcode1", QStringLiteral("ABC"));
    const QByteArray rtf = exportRtf(layoutReport(*rt::tpl(t), in));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl"));
    EXPECT_TRUE(rtf.contains("\\u1042\\'c2\\u1091\\'f3\\u1079\\'e7 \\{\\\\field\\{\\\\*\\\\fldinst INCLUDEPICTURE x\\}\\}"));
    EXPECT_FALSE(rtf.contains("\\pict"));
    EXPECT_TRUE(rtf.contains("\\page"));
    EXPECT_TRUE(rtf.contains("{\\sv 20}") && rtf.contains("{\\sv 1}"));
    // Braces balance once escaped ones are left out.
    int depth = 0, minDepth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // A backslash takes the next character with it, so \{ and \} do not count as group braces.
        if (rtf[i] == '\\') { ++i; continue; }
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}') --depth;
        // Records -1 if the depth is 0 anywhere before the last byte. For "{a}{b}" that happens at
        // the first closing brace. The final brace is exempt because i + 1 equals the size there,
        // so even a line end after it would fail the test.
        if (i + 1 < rtf.size()) minDepth = std::min(minDepth, depth == 0 ? -1 : 0);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(minDepth, 0);  // the outer group closes only at the end
    // The skip comes after the checks on the raw bytes, so those run on machines without unrtf
    // too.
    if (!have("unrtf")) GTEST_SKIP() << "unrtf not installed";
    QTemporaryDir dir;
    const QString path = dir.path() + "/t.rtf";
    ASSERT_TRUE(writeFile(path, rtf, nullptr));
    QString html = run("unrtf", {"--html", "--quiet", path});
    static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    // Turns numeric entities back into characters, for instance &#1042; into В. Each pass replaces
    // every occurrence of the entity found and then searches again from the start.
    for (auto m = entity.match(html); m.hasMatch(); m = entity.match(html))
        html.replace(m.captured(0), QString(QChar(m.captured(1).toInt())));
    EXPECT_TRUE(html.contains(QStringLiteral("Вуз {\\field{\\*\\fldinst INCLUDEPICTURE x}}"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Второй лист")));
}

TEST(ReportPdfExport, ProtocolReadsBackWithPdftotext) {
    if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
    const PreparedReport r = protocol(3, 8);
    // 3 organisations x 3 sections x 8 errors give 72 rows. Without a second sheet the check for a
    // header on every sheet would prove nothing.
    ASSERT_GE(r.pages.size(), 2);
    const QByteArray pdf = exportPdf(r);
    keep("protocol.pdf", pdf);
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.pdf";
    ASSERT_TRUE(writeFile(path, pdf, nullptr));
    const QString info = run("pdfinfo", {path});
    // The line end in the pattern keeps a count of 3 from matching 30.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r.pages.size()))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Протокол контроля\\n"))));
    // A4 in points: 297 / 25.4 x 72 = 842 and 210 / 25.4 x 72 = 595.
    EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << info.toStdString();  // landscape
    for (int p = 1; p <= r.pages.size(); ++p) {
        // The same number for -f and -l reads a single sheet, so a heading found there cannot come
        // from another one. The final "-" sends the text to standard output.
        const QString page = run("pdftotext", {"-layout", "-f", QString::number(p), "-l", QString::number(p), path, "-"});
        EXPECT_TRUE(page.contains(QStringLiteral("Протокол контроля")));
        EXPECT_TRUE(page.contains(QStringLiteral("Формула контроля")));  // header on every sheet
        EXPECT_TRUE(page.contains(QStringLiteral("Страница %1 из %2").arg(p).arg(r.pages.size()))) << page.toStdString();
    }
    const QString all = run("pdftotext", {"-layout", path, "-"});
    // Branch 2 is the third organisation, so this needs protocol(3, ...). The value 37,5 checked
    // below is 35 + i for i = 2.
    EXPECT_TRUE(all.contains(QStringLiteral("Организация: Филиал № 2 университета в г. Озёрске")));
    EXPECT_TRUE(all.contains(QStringLiteral("Контроль между разделами")));
    EXPECT_TRUE(all.contains(QStringLiteral("Раздел 4.7. Распределение численности персонала")));
    EXPECT_TRUE(all.contains(QStringLiteral("гр.5 = 37,5; гр.4 = 30")));
}

TEST(ReportPdfExport, Code39DecodesFromA300DpiRendering) {
    if (!have("pdftoppm") || !have("zbarimg")) GTEST_SKIP() << "poppler-utils or zbar-tools not installed";
    const QByteArray t = "<page><band h=\"30\"><barcode name=\"Barcode1\" x=\"10\" y=\"5\" w=\"110\" h=\"10\"/></band>"
                         "<band h=\"30\"><barcode name=\"BarCode_ID\" x=\"10\" w=\"50\" h=\"10\" show-text=\"1\"/></band></page>";
    ReportInput in;
    // 32 characters in 110 mm are the tight case: the width is about 1,299 pixels at 300 dpi, less
    // than 3 pixels for each module.
    in.barcodes.set("Barcode1", QStringLiteral("0CC175B9C0F1B6A831C399E269772661"));
    in.barcodes.set("BarCode_ID", QStringLiteral("18-0077770000"));
    const QByteArray pdf = exportPdf(layoutReport(*rt::tpl(t, "margins=\"10,10,10,10\""), in));
    keep("barcodes.pdf", pdf);
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/b.pdf", pdf, nullptr));
    run("pdftoppm", {"-r", "300", "-png", dir.path() + "/b.pdf", dir.path() + "/b"});
    // pdftoppm adds the page number to the name it is given, hence the pattern. A second picture
    // would mean that the two bands no longer share a sheet.
    const QStringList pngs = QDir(dir.path()).entryList({"b*.png"});
    ASSERT_EQ(pngs.size(), 1);
    QStringList decoded = run("zbarimg", {"--raw", "-q", dir.path() + "/" + pngs[0]}).split('\n', Qt::SkipEmptyParts);
    // The decoder's order need not follow the sheet, so both sides are compared sorted.
    decoded.sort();
    EXPECT_EQ(decoded, QStringList({"0CC175B9C0F1B6A831C399E269772661", "18-0077770000"}));
    const QString text = run("pdftotext", {dir.path() + "/b.pdf", "-"});
    EXPECT_TRUE(text.contains("18-0077770000"));  // the human-readable line
}

TEST(ReportPainting, BitmapAt300DpiKeepsBarcodesReadable) {
    if (!have("zbarimg")) GTEST_SKIP() << "zbar-tools not installed";
    // The turned and framed cells come before the barcode, so a rotation or pen left over from
    // them would spoil the code that is read back.
    const QByteArray t =
        "<page><band h=\"40\" cols=\"10,60,10\">"
        "<c col=\"1\" frame=\"1\" rotate=\"90\" valign=\"center\" align=\"center\">Графа 3</c>"
        "<c col=\"2\" frame=\"tb\" align=\"right\" valign=\"bottom\" size=\"12\" bold=\"1\">Итого: 12,5</c>"
        "<c col=\"3\" frame=\"1\">X</c>"
        "<barcode name=\"Barcode7\" x=\"90\" y=\"2\" w=\"105\" h=\"12\"/></band></page>";
    ReportInput in;
    in.barcodes.set("Barcode7", QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    const PreparedReport r = layoutReport(*rt::tpl(t, "margins=\"5,5,5,5\""), in);
    // 210 mm at 300 dpi is 2,480 pixels. Only the top 60 mm of the sheet are painted, enough for
    // the 5 mm margin and the 40 mm band.
    QImage img(int(210 / 25.4 * 300), int(60 / 25.4 * 300), QImage::Format_RGB32);
    // The resolution is set to match the pixel size, because a painter takes its dpi from the
    // device. 300 / 0.0254 gives 11,811 dots per metre.
    img.setDotsPerMeterX(int(300 / 0.0254));
    img.setDotsPerMeterY(int(300 / 0.0254));
    // A new QImage has undefined contents, so it needs a background before painting.
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&img);
        paintPage(p, r, 0);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(img.save(dir.path() + "/r.png"));
    keep("raster.png", [&] { QFile f(dir.path() + "/r.png"); f.open(QIODevice::ReadOnly); return f.readAll(); }());
    EXPECT_EQ(run("zbarimg", {"--raw", "-q", dir.path() + "/r.png"}).trimmed(), "D41D8CD98F00B204E9800998ECF8427E");
}

// A screen of 96 dpi that notes where each run of text ends, in its own pixels.
class TextEnds : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        QList<std::pair<QString, double>> ends;  // text, right edge
        QTransform transform;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& st) override {
            // The state carries a new transform only when this flag is set; otherwise the last one
            // stays in force and must be kept.
            if (st.state() & QPaintEngine::DirtyTransform) transform = st.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& t) override {
            // The position and width are in the painter's coordinates. Mapping the right end of
            // the run gives device pixels, whatever scale the painting code set.
            ends.append({t.text(), transform.map(QPointF(p.x() + t.width(), p.y())).x()});
        }
        Type type() const override { return QPaintEngine::User; }
    };
    Engine engine;
    // The base class asks for a mutable engine from a const method, so the member's constness is
    // cast away.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine); }
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        // An A4 sheet in landscape at 96 dpi: 297 / 25.4 x 96 = 1,123 and 210 / 25.4 x 96 = 794.
        case PdmWidth: return 1123;
        case PdmHeight: return 794;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// A screen draws each line as wide as it was measured when the report was
// laid out, so a line that fills its box on paper stays inside it on screen.
TEST(ReportPainting, AScreenDrawsLinesAsWideAsOnPaper) {
    const QString text = QStringLiteral("Нарушение порядка предоставления статистической информации влечет ответственность");
    trelon::report::detail::Measure m;
    TextStyle st;
    st.size = 8;
    // Measured in millimetres with the size the template's root gives, 8, so it is comparable with
    // the laid-out text.
    const double width = m.width(st, text);
    const QByteArray t = QStringLiteral("<page><band h=\"6\"><text x=\"10\" w=\"%1\" wrap=\"0\">%2</text></band></page>")
                             .arg(width + 0.01).arg(text).toUtf8();
    const PreparedReport r = layoutReport(*rt::tpl(t), ReportInput{});
    TextEnds screen;
    {
        QPainter p(&screen);
        paintPage(p, r, 0);
    }
    // The line must arrive as one run, or its right edge would not be the end of the whole text.
    ASSERT_EQ(screen.engine.ends.size(), 1);
    const double pxPerMm = 96 / 25.4;
    // Margins are 0, so the text starts 10 mm from the sheet's edge. The tolerance is a fifth of a
    // pixel.
    EXPECT_NEAR(screen.engine.ends[0].second, (10 + width) * pxPerMm, 0.2);
}

}  // namespace
