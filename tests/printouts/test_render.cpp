// The shipped templates over fixture data: they parse, every name resolves,
// the cell references stay inside the printed bounds, and the PDF reads.
#include "db/mkdb/generator.h"
#include "exchange/digest.h"
#include "tests/exchange/fixture.h"
#include "platform/paths.h"
#include "reports/printouts/printouts.h"
#include "reports/printouts/selfassessment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

using namespace trelon;

namespace {

// Checks the shipped templates both as text and as finished printouts of a small organisation. The
// text checks read the files from the program folder and compare their cell references, barcodes
// and bytes with the layout and the generator. The rendering checks prepare a report, export it to
// PDF and read it back with pdftotext, pdftoppm and zbarimg, which must be installed along with
// python3. The barcode check reads the PDF that the text extraction wrote, so it has to come after
// it.
QString programFile(const QString& name) { return QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/") + name; }

// A file that cannot be opened reads as empty, which the reference count and the page count below
// turn into failures.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a head organisation, one branch and a few figures whose values the tests look for in the
// printed text.
class ShippedTemplates : public ExchangeDbTest {
protected:
    void SetUp() override {
        shippedLayout_ = true;
        ExchangeDbTest::SetUp();
        pf.withTemplates();
        institution(100, 100, QStringLiteral("Университет «Северный»"), QStringLiteral("01234567"));
        institution(101, 100, QStringLiteral("Филиал"));
        c().exec(QStringLiteral("UPDATE T_INSTITUTION SET TER = '11200', Leader_Fio = 'Петров П. П.' WHERE ID = 100"));
        // Section 5 is printed as 2.1; these two values come back as "12,5" and "3" in its row 01.
        figure(100, 0, 5, 1, 0, {{3, 12.5}, {4, 3}});
        // A breakdown row under row 01 of section 8, printed as 2.4.1. Its column 34 is the last
        // one and prints as "62,5".
        figure(100, 1, 8, 1, 101040062, {{4, 3}, {34, 62.5}});
        // Sections from 41 on belong to the additional printout, which must show this 77.
        figure(100, 0, 41, 1, 0, {{3, 77}});
        figure(100, 0, 9, 4, 0, {{12, 100}});
        programme(100, 1, QStringLiteral("П1"), QStringLiteral("Программа повышения"), {{4, 36}});
        c().exec(QStringLiteral("INSERT INTO T_LIST_FIL (REC, ID, Name, TYPE, OKATO) VALUES (1, 100, 'Филиал в Озёрске', 1, '45000')"));
    }
    // PDF text of the prepared report, through pdftotext.
    QString pdfText(const report::PreparedReport& r, const QString& name) {
        // The PDF stays in the test folder under the given name, where the barcode reader can find
        // it later.
        const QString pdf = path(name + QStringLiteral(".pdf"));
        QString error;
        EXPECT_TRUE(report::writeFile(pdf, report::exportPdf(r), &error)) << error.toStdString();
        QProcess p;
        // The final dash sends the text to standard output; -layout keeps the words of a table row
        // on one line.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Decoded barcodes of one page rendered at 300 dpi.
    QStringList barcodes(const QString& pdf, int page) {
        QProcess r;
        // First and last page are the same, so one page is rendered. With -singlefile the image
        // gets no page number in its name and is exactly the page.png that zbarimg opens next.
        r.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-singlefile"), pdf,
                                              path(QStringLiteral("page"))});
        EXPECT_TRUE(r.waitForFinished(60000));
        QProcess z;
        z.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path(QStringLiteral("page.png"))});
        z.waitForFinished(60000);
        QStringList out = QString::fromUtf8(z.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Sorted because the order in which the codes are found on the page is not fixed; callers
        // list what they expect in sorted order.
        out.sort();
        return out;
    }
};

TEST_F(ShippedTemplates, CellReferencesStayInsideThePrintedBounds) {
    // R stands before the section and S before the row: [R8_S1_C34] is section 8, row 1, column
    // 34.
    static const QRegularExpression re(QStringLiteral("\\[R(\\d+)_S(\\d+)_C(\\d+)\\]"));
    for (const auto& [file, layout] : {std::pair{printouts::FormTemplate, printouts::formSections(c())},
                                       std::pair{printouts::DopTemplate, printouts::dopSections(c())}}) {
        const QString text = QString::fromUtf8(readAll(programFile(file)));
        int refs = 0;
        // The loop step counts the references, so each match is counted whether or not it turns
        // out to be inside.
        for (auto it = re.globalMatch(text); it.hasNext(); ++refs) {
            const auto m = it.next();
            const int s = m.captured(1).toInt(), r = m.captured(2).toInt(), k = m.captured(3).toInt();
            bool inside = false;
            // Rows count from 1 and value columns from 3. A reference to row 0, to column 2 or to
            // a section of the other printout fails.
            for (const printouts::SectionLayout& l : layout)
                inside |= l.section == s && r >= 1 && r <= l.rows && k >= 3 && k <= l.lastColumn;
            EXPECT_TRUE(inside) << file.toStdString() << " " << m.captured(0).toStdString();
        }
        // Without a minimum, a changed spelling of the references would match nothing and pass.
        EXPECT_GT(refs, 10) << file.toStdString();
    }
}

// The printouts take their bounds from the layout; the generator pins the same
// bounds on its own, so a changed layout fails the build instead of the print.
TEST_F(ShippedTemplates, PrintedBoundsAreTheGeneratorsPins) {
    // Form sections first, additional sections after them. The pins are compared by index, so this
    // order is part of the check.
    std::vector<printouts::SectionLayout> read = printouts::formSections(c());
    for (const printouts::SectionLayout& l : printouts::dopSections(c())) read.push_back(l);
    const std::vector<mkdb::PrintedSection>& pins = mkdb::printedSections();
    // Has to stop the test on a mismatch, because the loop indexes both lists with the length of
    // one.
    ASSERT_EQ(read.size(), pins.size());
    for (std::size_t i = 0; i < pins.size(); ++i) {
        EXPECT_EQ(read[i].section, pins[i].section) << i;
        EXPECT_EQ(read[i].lastColumn, pins[i].lastColumn) << "section " << pins[i].section;
        EXPECT_EQ(read[i].rows, pins[i].rows) << "section " << pins[i].section;
    }
}

// The shipped files are written by the generator from the layout in db/data;
// a changed caption or row there needs the generator run again.
TEST_F(ShippedTemplates, TemplatesMatchTheCurrentLayout) {
    QProcess p;
    // The script writes a fresh set of templates into the test's own folder, and the shipped files
    // stay untouched.
    p.start(QStringLiteral("python3"),
            {QStringLiteral(TRELON_SOURCE_DIR "/reports/printouts/make_templates.py"), pf.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    for (const QString& t : {printouts::FormTemplate, printouts::DopTemplate, printouts::SelfTemplate})
        EXPECT_TRUE(readAll(path(t)) == readAll(programFile(t)))
            << t.toStdString() << ": run reports/printouts/make_templates.py";
}

TEST_F(ShippedTemplates, EachBarcodeOnExactlyOnePage) {
    for (const auto& [file, n] : {std::pair{printouts::FormTemplate, printouts::FormBarcodes},
                                  std::pair{printouts::DopTemplate, printouts::DopBarcodes}}) {
        const QString text = QString::fromUtf8(readAll(programFile(file)));
        // The piece before the first page tag is the head of the file, so pages[i] is template
        // page i and n pages give n + 1 pieces.
        const QStringList pages = text.split(QStringLiteral("<page>"));
        ASSERT_EQ(pages.size() - 1, n) << file.toStdString();
        for (int i = 1; i <= n; ++i) {
            // The closing quote belongs to the tag: without it "Barcode1" would also be found in
            // "Barcode10" and counted too often.
            const QString tag = QStringLiteral("name=\"Barcode%1\"").arg(i);
            EXPECT_EQ(text.count(tag), 1) << tag.toStdString();
            EXPECT_TRUE(pages[i].contains(tag)) << tag.toStdString();
        }
        EXPECT_TRUE(pages[1].contains(QStringLiteral("name=\"BarCode_ID\"")));
    }
}

TEST_F(ShippedTemplates, FormPrintoutRendersWithoutWarningsAndReads) {
    QStringList warnings;
    const report::PreparedReport r =
        report::prepareFromProgramFolder(printouts::FormTemplate, printouts::formInput(c(), 100), &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // A lower bound only, since breakdown rows can push a table onto further sheets.
    EXPECT_GE(r.pages.size(), 31);
    const QString text = pdfText(r, QStringLiteral("form"));
    // Decimal values are looked up with a comma, as they are printed: the stored 12.5 must read
    // "12,5".
    for (const char* t : {"12,5", "62,5", "Форма № 1-Трелон", "\"Университет «Северный»\"", "за 2014 г.",
                          "Раздел 2.1", "Раздел 6.2", "очное обучение", "Филиал в Озёрске", "Филиалы (полное наименование)",
                          "01234567", "Петров П. П.", "010400"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(text.contains(QStringLiteral("Раздел 7.1")));
    // The digest is worked out from the database and compared with what a reader decodes from the
    // rendered first page.
    const QString digest = exchange::MD5(exchange::GetHash(c(), 100, 0));
    EXPECT_EQ(barcodes(path(QStringLiteral("form.pdf")), 1),
              (QStringList{printouts::barcodeIdText(18, 100), digest}));
}

// Texts of the first line that starts with `first` then `second`, left to right.
QStringList lineOf(const report::PreparedReport& r, const QString& first, const QString& second) {
    // The same caption can head rows of several tables, so a line counts only if its second text
    // matches too; otherwise the search goes on. Texts belong to one line when their tops differ
    // by less than 0.01.
    for (const report::Page& p : r.pages)
        for (const report::Item& it : p.items)
            if (it.kind == report::Item::Kind::Text && it.text == first) {
                QList<std::pair<double, QString>> line;
                for (const report::Item& o : p.items)
                    if (o.kind == report::Item::Kind::Text && qAbs(o.rect.top() - it.rect.top()) < 0.01)
                        line.append({o.rect.left(), o.text});
                // Items are stored in layout order, which need not be left to right; the pairs
                // sort by their left edge.
                std::sort(line.begin(), line.end());
                QStringList out;
                for (const auto& [x, t] : line) out << t;
                if (out.size() > 1 && out[0] == first && out[1] == second) return out;
            }
    // No such line gives an empty list, which then fails the caller's comparison.
    return {};
}

TEST_F(ShippedTemplates, NotApplicableCellsPrintX) {
    const report::PreparedReport r =
        report::prepareFromProgramFolder(printouts::FormTemplate, printouts::formInput(c(), 100));
    // Breakdown row under row 01 of 2.4.1: columns 4 to 34, "X" in column 12 only.
    const QStringList spec = lineOf(r, QStringLiteral("010400 Прикладная математика и информатика"), QStringLiteral("01"));
    // Caption and row number, then columns 4 to 34: 2 + 31 = 33 texts.
    ASSERT_EQ(spec.size(), 33);
    // Column k stands at index 2 + k - 4, so column 12 is expected at index 10.
    EXPECT_EQ(spec.indexOf(QStringLiteral("X")), 2 + 12 - 4);
    EXPECT_EQ(spec.count(QStringLiteral("X")), 1);
    EXPECT_EQ(spec.last(), QStringLiteral("62,5"));
    // Row 01 of 2.1: columns 5 and 6 are "X" whatever the data.
    EXPECT_EQ(lineOf(r, QStringLiteral("Подготовка научных кадров в докторантуре"), QStringLiteral("01")).mid(2),
              (QStringList{"12,5", "3", "X", "X", "0"}));
    // Row 19 of 1.3: its one column is "X".
    EXPECT_EQ(lineOf(r, QStringLiteral("Подготовка научных кадров в докторантуре"), QStringLiteral("19")).mid(2),
              (QStringList{"X", "0"}));
}

TEST_F(ShippedTemplates, AdditionalPrintoutRendersWithoutWarningsAndReads) {
    QStringList warnings;
    const report::PreparedReport r =
        report::prepareFromProgramFolder(printouts::DopTemplate, printouts::dopInput(c(), 100), &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // An exact count, unlike the form: with this little data each of the additional printout's
    // pages must stay a single sheet.
    EXPECT_EQ(r.pages.size(), 3);
    const QString text = pdfText(r, QStringLiteral("dop"));
    // The 77 and the 36 come from the fixture's section 41 figure and its one programme.
    for (const char* t : {"77", "36", "П1 Программа повышения", "Раздел 7.4", "(доп.)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

TEST_F(ShippedTemplates, SelfAssessmentRendersWithoutWarningsAndReads) {
    QStringList warnings;
    const report::PreparedReport r = report::prepareFromProgramFolder(
        printouts::SelfTemplate, printouts::selfInput(c(), 100, QStringLiteral("11200")), &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    const QString text = pdfText(r, QStringLiteral("self"));
    for (const char* t : {"ПОКАЗАТЕЛИ", "Университет «Северный»", "Филиал", "1.12", "2.17", "5.6"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
}

}  // namespace
