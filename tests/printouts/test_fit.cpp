// Every shipped template laid out over a fully filled head organisation:
// every text fits its box at its font, measured with the metrics of the PDF
// painter; lines break only between words or after a hyphen; nothing of a
// text is lost; no font is below 5 pt. TRELON_REPORT_SAMPLES names a folder
// for the PDFs (to look at).
#include "validation/control/control.h"
#include "tests/printouts/filled.h"
#include "tests/exchange/fixture.h"
#include "platform/paths.h"
#include "reports/printouts/printouts.h"
#include "reports/protocol.h"
#include "reports/printouts/selfassessment.h"

#include "reports/report_internal.h"
#include "tests/reports/report_test_util.h"

#include <QBuffer>
#include <QPdfWriter>

#include <sstream>

#include <gtest/gtest.h>

using namespace trelon;
using report::Item;

namespace {

// Lays the shipped templates out over a filled organisation and measures the result instead of
// looking at it. The fixture fills the database, a printout or control run supplies the report
// input, and the prepared pages are walked item by item. Each text goes through one measuring
// object that returns its problems as strings, so a failure shows the sheet, the text and the
// numbers. A separate test follows the table titles from sheet to sheet and carries the last title
// across page boundaries.
constexpr double Tolerance = 0.01;  // mm
constexpr double MinimumPoints = 5;

// The letters of a text: what must survive wrapping.
QString letters(const QString& s) {
    // Spaces, hyphens and soft hyphens are left out because wrapping may swallow or add them. A
    // text and its wrapped lines therefore compare equal when only those characters differ.
    QString out;
    for (QChar c : s)
        if (!c.isSpace() && c != u'-' && c != QChar(0xAD)) out += c;
    return out;
}

// Measures texts against their boxes. One PDF writer serves all measurements, and nothing is drawn
// on it: it only supplies the metrics and the resolution.
class Fit {
public:
    // The writer gets the layout's own resolution, so that widths are measured on the same grid
    // the lines were broken on.
    Fit() : pdf_(&buffer_) {
        buffer_.open(QIODevice::WriteOnly);
        pdf_.setResolution(int(report::detail::LayoutDpi));
    }
    // Problems of one text item, empty when it fits.
    QStringList problems(const Item& it) {
        QStringList out;
        const report::TextStyle& st = it.style;
        // The small margin keeps a size of 5 pt that carries a rounding error from being reported.
        if (st.size < MinimumPoints - 1e-9) out << QStringLiteral("шрифт %1 пт").arg(st.size);
        QFontMetricsF fm(report::detail::makeFont(st), &pdf_);
        // Converts the font metrics from device units to millimetres, the unit of the item boxes.
        // At 254 dpi one unit would be 0.1 mm.
        const double mm = report::detail::MmPerInch / pdf_.logicalDpiX();
        const bool turned = st.rotate == 90;
        // Text turned by 90 degrees runs along the height of the box, so width and height swap
        // roles. The padding goes off both sides: a box 30 mm wide with a padding of 1 leaves 28
        // mm for a line.
        const double room = (turned ? it.rect.height() : it.rect.width()) - 2 * st.pad;
        const double depth = (turned ? it.rect.width() : it.rect.height()) - 2 * st.pad;
        for (const QString& line : it.lines)
            if (fm.horizontalAdvance(line) * mm > room + Tolerance)
                out << QStringLiteral("строка \"%1\" шире поля: %2 > %3 мм")
                           .arg(line).arg(fm.horizontalAdvance(line) * mm, 0, 'f', 2).arg(room, 0, 'f', 2);
        const double height = fm.lineSpacing() * mm * it.lines.size();
        if (!it.lines.isEmpty() && height > depth + Tolerance)
            out << QStringLiteral("%1 строк выше поля: %2 > %3 мм").arg(it.lines.size()).arg(height, 0, 'f', 2).arg(depth, 0, 'f', 2);
        // Looks at each pair of neighbouring lines: the last word of the upper one and the first
        // word of the lower one must meet at a permitted break in the source text.
        for (int i = 0; i + 1 < it.lines.size(); ++i) {
            const QString a = it.lines[i].section(u' ', -1), b = it.lines[i + 1].section(u' ', 0, 0);
            // An empty line, or a space at the break itself, leaves no word to compare.
            if (a.isEmpty() || b.isEmpty()) continue;
            // Soft hyphens that were not used for a break do not show in the lines, so they must
            // go before whole words are looked up.
            const QString plain = QString(it.text).remove(QChar(0xAD));
            const bool atSpace = plain.contains(a + u' ' + b) || plain.contains(a + u'\n' + b);
            const bool atHyphen = (a.endsWith(u'-') || a.endsWith(u'+')) && it.text.contains(a + b);
            // At a used soft hyphen the line ends in a visible hyphen that the text does not have.
            // It is cut off and the soft hyphen put back: "uni-" and "versity" match when the text
            // holds the two parts around a soft hyphen.
            const bool atSoftHyphen = a.endsWith(u'-') && it.text.contains(a.chopped(1) + QChar(0xAD) + b);
            if (!atSpace && !atHyphen && !atSoftHyphen) out << QStringLiteral("слово разорвано: \"%1|%2\"").arg(a, b);
        }
        if (letters(it.lines.join(QString())) != letters(it.text))
            out << QStringLiteral("текст потерян: \"%1\"").arg(it.lines.join(u'|'));
        return out;
    }

private:
    // Declared before the writer, which is constructed with its address and must not outlive it.
    QBuffer buffer_;
    QPdfWriter pdf_;
};

class FilledTemplates : public ExchangeDbTest {
protected:
    void SetUp() override {
        // Raised before the base SetUp runs, since a later change could not influence what that
        // call prepares.
        shippedLayout_ = true;
        ExchangeDbTest::SetUp();
        pf.withTemplates();
        fixture::fillOrganisation(c(), fixture::FilledHead, 4);
        // The two branches get the numbers 1001 and 1002 under head 1000, with names long enough
        // to need wrapping.
        for (int b = 1; b <= 2; ++b)
            institution(fixture::FilledHead + b, fixture::FilledHead,
                        QStringLiteral("Филиал федерального государственного бюджетного образовательного учреждения "
                                       "высшего образования «Северный государственный университет» в г. Озёрске № %1")
                            .arg(b));
    }

    // Lays the template out, keeps a PDF for the eye when asked, and lists
    // every text that does not fit.
    void expectEveryTextFits(const QString& templateName, const report::ReportInput& input) {
        QStringList warnings;
        const report::PreparedReport r = report::prepareFromProgramFolder(templateName, input, &warnings);
        EXPECT_TRUE(warnings.isEmpty()) << templateName.toStdString() << ": " << warnings.join(u'\n').toStdString();
        const QString samples = qEnvironmentVariable("TRELON_REPORT_SAMPLES");
        // The sample is only for looking at, so a failed write does not affect the test result.
        if (!samples.isEmpty()) report::writeFile(samples + u'/' + templateName + QStringLiteral(".pdf"), report::exportPdf(r), nullptr);
        Fit fit;
        int texts = 0, bad = 0;
        std::ostringstream shown;  // the first 40 that do not fit
        for (int p = 0; p < r.pages.size(); ++p) {
            for (const Item& it : r.pages[p].items) {
                if (it.kind != Item::Kind::Text || it.text.isEmpty()) continue;
                ++texts;
                const QStringList problems = fit.problems(it);
                // The counter goes up for each bad text, while the details stop after 40. With 100
                // bad texts the message reports 100 and describes the first 40.
                if (!problems.isEmpty() && ++bad <= 40) {
                    shown << "\n лист " << p + 1 << " \"" << it.text.left(80).toStdString() << "\" ("
                          << it.style.size << " пт, " << it.rect.width() << " x " << it.rect.height()
                          << " мм): " << problems.join(u"; ").toStdString();
                }
            }
        }
        EXPECT_EQ(bad, 0) << templateName.toStdString() << ": of " << texts << " texts" << shown.str();
        // Guards against an empty pass: a template that lays out hardly any text would have
        // nothing that fails to fit.
        EXPECT_GT(texts, 50) << templateName.toStdString();
    }
};

TEST_F(FilledTemplates, EveryTextOfTheFormPrintoutFits) {
    expectEveryTextFits(printouts::FormTemplate, printouts::formInput(c(), fixture::FilledHead));
}

// Every sheet after the title page opens with the title of the table it
// holds; a table that goes on from the sheet before says so, and none is
// without its column header.
TEST_F(FilledTemplates, EverySheetOfTheFormPrintoutOpensWithItsTablesHeading) {
    const report::PreparedReport r =
        report::prepareFromProgramFolder(printouts::FormTemplate, printouts::formInput(c(), fixture::FilledHead));
    const QString mark = QStringLiteral(" (продолжение)");
    auto isTitle = [](const QString& t) { return t.startsWith(u"Раздел ") || t.startsWith(u"Справка"); };
    // Title of the last table seen so far, without the continuation mark. It lives outside the
    // page loop because a table may end several sheets after it began.
    QString lastTitle;
    int continued = 0;
    for (int p = 0; p < r.pages.size(); ++p) {
        QStringList flow;  // below the overlay, top to bottom as laid out
        for (const Item& it : r.pages[p].items)
            if (it.kind == Item::Kind::Text && it.rect.top() >= 25 - 1e-6 && !it.text.startsWith(u"Страница "))
                flow << it.text;
        if (p == 0) continue;
        ASSERT_FALSE(flow.isEmpty()) << "sheet " << p + 1 << " is empty";
        const QString first = flow.first();
        EXPECT_TRUE(isTitle(first)) << "sheet " << p + 1 << " opens with \"" << first.toStdString() << "\"";
        const QString plain = first.endsWith(mark) ? first.chopped(mark.size()) : first;
        // Holds in both directions: the mark must be there when the sheet goes on with the
        // previous table, and must be missing when a new table starts.
        EXPECT_EQ(first.endsWith(mark), plain == lastTitle) << "sheet " << p + 1 << ": " << first.toStdString();
        continued += first.endsWith(mark);
        // The numbers 1 and 2 as texts of their own stand for the row of column numbers in a table
        // header.
        EXPECT_TRUE(flow.contains(QStringLiteral("1")) && flow.contains(QStringLiteral("2")))
            << "sheet " << p + 1 << " has no column numbers";
        // A sheet can hold several tables, so the last title on it is the one the next sheet may
        // continue.
        for (const QString& t : flow)
            if (isTitle(t)) lastTitle = t.endsWith(mark) ? t.chopped(mark.size()) : t;
    }
    EXPECT_GT(continued, 5);
}

TEST_F(FilledTemplates, EveryTextOfTheAdditionalPrintoutFits) {
    expectEveryTextFits(printouts::DopTemplate, printouts::dopInput(c(), fixture::FilledHead));
}

TEST_F(FilledTemplates, EveryTextOfTheSelfAssessmentFits) {
    expectEveryTextFits(printouts::SelfTemplate, printouts::selfInput(c(), fixture::FilledHead, QStringLiteral("11200")));
}

TEST_F(FilledTemplates, EveryTextOfTheProtocolFits) {
    control::PanelChange run = control::controlRun(c(), {fixture::FilledHead, fixture::FilledHead});
    ASSERT_EQ(run.action, control::PanelChange::Show);
    ASSERT_GT(run.protocol.rows.size(), 20);
    // The rows are checked first, because the dataset is renamed and then moved into the input and
    // must not be read from the run afterwards.
    run.protocol.name = report::protocol::DatasetName;
    report::ReportInput in;
    in.datasets.append(std::move(run.protocol));
    expectEveryTextFits(paths::names::ReportProtocol, in);
}

}  // namespace
