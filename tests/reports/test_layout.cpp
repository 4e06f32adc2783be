// Layout over data: placeholders, conditions, groups, pagination, growing
// bands and barcodes, checked on the display list.
#include "reports/report.h"
#include "reports/report_internal.h"
#include "tests/reports/report_test_util.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace trelon::report;

namespace {

// Expands one text through a one-band template.
QString expandOne(const QString& text, const ReportInput& in, QStringList* warnings = nullptr,
                  const QByteArray& sets = {}) {
    // The text is escaped because it goes into XML, where "<" would open a tag. A width of 200 mm
    // with wrap="0" keeps line breaking out of these tests.
    QByteArray body = sets + "<page><band h=\"5\"><text w=\"200\" wrap=\"0\">" + text.toHtmlEscaped().toUtf8() +
                      "</text></band></page>";
    auto r = layoutReport(*rt::tpl(body), in, warnings);
    return r.pages[0].items.value(0).text;
}

ReportInput sampleInput() {
    ReportInput in;
    in.variables.set("Leader_Fio", QStringLiteral("Иванов И. И."));
    in.variables.set("R5_S12_C7", QStringLiteral("12,5"));
    in.variables.set("Sneaky", QStringLiteral("[Leader_Fio] [PAGE] [[x]"));
    // As a double, 2.675 lies slightly below the decimal number. Two decimals therefore give 2,67
    // and not 2,68.
    in.variables.set("Half", 2.675);
    in.variables.set("Whole", 3.0);
    in.variables.set("Data", QDate(2014, 3, 5));
    // A name that is known but holds a null value. It expands to nothing without a warning, unlike
    // a name that was never set.
    in.variables.set("Empty", QVariant());
    // Two rows with different values show which one is read outside a repeat: the first.
    auto& d = in.addDataset("frDS_Titul", {"institution_name", "Type"});
    d.rows.append({QStringLiteral("Университет"), 0});
    d.rows.append({QStringLiteral("Второй"), 1});
    return in;
}

TEST(ReportLayout, PlaceholdersExpandOnceAndOnlyFromTemplateText) {
    const ReportInput in = sampleInput();
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[Leader_Fio]", "Иванов И. И."},
        {"[leader_fio]", "Иванов И. И."},  // names ignore case
        {"x=[R5_S12_C7];", "x=12,5;"},
        {"[Sneaky]", "[Leader_Fio] [PAGE] [[x]"},  // a value is never expanded again
        {"[[Leader_Fio]", "[Leader_Fio]"},
        {"a [ b", "a [ b"},
        {"[frDS_Titul.institution_name]", "Университет"},  // outside a repeat: the first row
        {"[Half]", "2,675"},
        {"[Half|0.00]", "2,67"},  // half to even on the exact binary value
        {"[Whole|0.0]", "3,0"},
        {"[Whole]", "3"},
        {"[Data|date]", "05.03.2014"},
        {"[Data]", "05.03.2014"},
        {"<[Empty]>", "<>"},
    };
    for (const Case& c : cases) {
        // A fresh list for each case ties a stray warning to the text that caused it.
        QStringList warnings;
        EXPECT_EQ(expandOne(QString::fromUtf8(c.text), in, &warnings), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_TRUE(warnings.isEmpty()) << c.text << " " << warnings.join("; ").toStdString();
    }
    // Kept out of the table because the expected text changes with the day.
    EXPECT_EQ(expandOne("[DATE]", in), QDate::currentDate().toString("dd.MM.yyyy"));
}

TEST(ReportLayout, UnknownNameGivesEmptyTextAndAWarning) {
    QStringList warnings;
    // Only the placeholder vanishes; the letters around it stay, and the layout goes on.
    EXPECT_EQ(expandOne("a[NoSuch]b", sampleInput(), &warnings), "ab");
    EXPECT_EQ(warnings, QStringList{"неизвестное имя [NoSuch]"});
}

TEST(ReportLayout, SetsWinAndSeeOnlyProgramData) {
    const ReportInput in = sampleInput();
    // The first set replaces a program variable, the second quotes a dataset field, and the third
    // refers to the name that the first one replaced.
    const QByteArray sets =
        "<set name=\"Leader_Fio\">X</set>"
        "<set name=\"Institution_name\">\"[frDS_Titul.institution_name]\"</set>"
        "<set name=\"Chain\">[Leader_Fio]</set>";
    EXPECT_EQ(expandOne("[Leader_Fio]", in, nullptr, sets), "X");
    EXPECT_EQ(expandOne("[Institution_name]", in, nullptr, sets), "\"Университет\"");
    // Chain yields the program's value and not "X": the text of a set is expanded against the
    // input alone, so sets cannot build on one another, and their order does not matter here.
    EXPECT_EQ(expandOne("[Chain]", in, nullptr, sets), "Иванов И. И.");
}

TEST(ReportLayout, ConditionsChooseTextOrElse) {
    const ReportInput in = sampleInput();
    // A comma separates alternatives and a semicolon joins conditions that must all hold. "="
    // holds if one alternative matches, "!=" if none does: Empty!=,0 fails because the empty
    // alternative before the comma matches. The string 12,5 equals 12.5, so a decimal comma is
    // read as a number too.
    struct Case {
        const char* cond;
        bool holds;
    } cases[] = {
        {"frDS_Titul.Type=0", true},       {"frDS_Titul.Type=0.0", true},  // numbers compare as numbers
        {"frDS_Titul.Type!=0", false},     {"Whole=1,2,3", true},
        {"Whole!=1,2,3", false},           {"Leader_Fio=Иванов И. И.", true},
        {"Empty=", true},                  {"Empty!=,0", false},
        {"Whole=3;frDS_Titul.Type=1", false}, {"Whole=3;frDS_Titul.Type=0", true},
        {"R5_S12_C7=12.5", true},
    };
    for (const Case& c : cases) {
        // The same condition is used with and without an else text. When it fails, the first text
        // prints X and the second leaves no item at all, so the sheet holds one text instead of
        // two.
        const QString t = QStringLiteral("<page><band h=\"5\"><text w=\"50\" if=\"%1\" else=\"X\">yes</text>"
                                         "<text w=\"50\" if=\"%1\">only</text></band></page>")
                              .arg(QString::fromUtf8(c.cond).toHtmlEscaped());
        auto r = layoutReport(*rt::tpl(t.toUtf8()), in);
        EXPECT_EQ(rt::texts(r), c.holds ? QStringList({"yes", "only"}) : QStringList{"X"}) << c.cond;
    }
}

ReportInput groupedInput() {
    ReportInput in;
    auto& d = in.addDataset("d", {"org", "sec", "name", "val"});
    // Section 2 ends organisation A and also opens B, so the section value does not change where
    // the organisation does. The row named skip is there for the repeat's filter.
    d.rows = {{"A", "1", "a1", 1}, {"A", "1", "a2", 2}, {"A", "2", "a3", 3},
              {"B", "2", "b1", 4}, {"B", "2", "skip", 0}, {"B", "3", "b2", 6.5}};
    return in;
}

const QByteArray GroupedTemplate =
    "<page><band h=\"5\"><text w=\"100\">Title</text></band>"
    "<repeat dataset=\"d\" if=\"name!=skip\">"
    "<header><band h=\"5\"><text w=\"40\">Name</text></band></header>"
    "<group by=\"org\"><band h=\"5\"><text w=\"40\">Org [org]</text></band></group>"
    "<group by=\"sec\"><band h=\"5\"><text x=\"4\" w=\"40\">Sec [sec]</text></band></group>"
    "<band h=\"5\"><text x=\"8\" w=\"30\">[name]</text><text x=\"40\" w=\"20\">[val]</text></band>"
    "<band h=\"5\" if=\"val=3\"><text x=\"8\" w=\"40\">three</text></band>"
    "</repeat><band h=\"5\"><text w=\"20\">End</text></band></page>";

TEST(ReportLayout, BandsRepeatWithHeaderAndNestedGroups) {
    auto r = layoutReport(*rt::tpl(GroupedTemplate), groupedInput());
    ASSERT_EQ(r.pages.size(), 1);
    // "Sec 2" is printed again under "Org B" although its value is the same as before: a change in
    // an outer group starts the inner ones anew. The skipped row leaves no trace, and the
    // conditional band appears only after a3, whose value is 3.
    const QStringList expected{"Title", "Name", "Org A", "Sec 1", "a1", "1", "a2", "2", "Sec 2", "a3", "3", "three",
                               "Org B", "Sec 2", "b1", "4", "Sec 3", "b2", "6,5", "End"};
    EXPECT_EQ(rt::texts(r), expected);
    // Bands follow each other down the sheet.
    QList<double> tops;
    // Picks the leftmost text of each band, at x = 0, 4 or 8, and leaves out the values at x = 40.
    for (const Item& it : r.pages[0].items)
        if (it.rect.left() == 0 || it.rect.left() == 4 || it.rect.left() == 8) tops << it.rect.top();
    // The 15 bands are 5 mm high each, so their tops run from 0 to 70 without a gap. The band
    // whose condition fails takes up no space.
    for (int i = 0; i < tops.size(); ++i) EXPECT_DOUBLE_EQ(tops[i], 5.0 * i);
}

TEST(ReportLayout, OverflowRepeatsOverlayAndHeaderAndCountsPages) {
    ReportInput in;
    auto& d = in.addDataset("d", {"n", "g"});
    // Rows 1 to 44 form the first group and 45 to 60 the second, so the break falls where a
    // heading meets its first row.
    for (int i = 1; i <= 60; ++i) d.rows.append({i, i <= 44 ? 1 : 2});
    // 297 mm sheet, 10 + 10 margins, 12 mm overlay: 265 mm; after header and group 1
    // with 44 rows 20 mm are left, room for group 2's heading but not for its first row.
    const QByteArray t =
        "<page><overlay top=\"12\"><text x=\"0\" y=\"0\" w=\"100\" h=\"5\">Sheet [PAGE] of [PAGES]</text></overlay>"
        "<repeat dataset=\"d\"><header><band h=\"5\"><text w=\"40\">Head</text></band></header>"
        "<group by=\"g\" repeat=\"1\"><band h=\"20\"><text w=\"40\">Group [g]</text></band></group>"
        "<band h=\"5\"><text w=\"40\">[n]</text></band></repeat></page>";
    // Heading and first row of group 2 need 20 + 5 = 25 mm where 20 mm are left. The heading alone
    // would just fit.
    auto r = layoutReport(*rt::tpl(t, "margins=\"10,10,10,10\""), in);
    ASSERT_EQ(r.pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        const QStringList tx = rt::texts(r, p);
        // The first sheet already shows the total of 2, which is known only once all sheets are
        // laid out.
        EXPECT_EQ(tx.value(0), QStringLiteral("Sheet %1 of 2").arg(p + 1));
        EXPECT_EQ(tx.value(1), "Head");
        // The 10 mm margin and the 12 mm overlay give 22. Item 0 is the overlay's own text, and
        // the repeated header comes next.
        EXPECT_EQ(r.pages[p].items[1].rect.top(), 22);  // below margin and overlay
    }
    // Group 2's heading does not fit with its first row, so both move on.
    const QStringList first = rt::texts(r, 0), second = rt::texts(r, 1);
    EXPECT_EQ(first.last(), "44");
    EXPECT_EQ(second.mid(2, 2), QStringList({"Group 2", "45"}));
    EXPECT_EQ(second.last(), "60");
    // The usable area ends at 297 - 10 = 287 mm; the small addend allows for rounding in the sums
    // of band heights.
    for (const Item& it : r.pages[0].items) EXPECT_LE(it.rect.bottom(), 287.0 + 1e-9);
}

TEST(ReportLayout, RepeatedGroupHeadingsContinueOnTheNextSheet) {
    ReportInput in;
    auto& d = in.addDataset("d", {"n", "org", "sec"});
    // Both groups are still open when the sheet is full: the organisation never changes, and
    // section s2 starts at row 21. Only the organisation is marked to repeat.
    for (int i = 1; i <= 70; ++i) d.rows.append({i, "A", i <= 20 ? "s1" : "s2"});
    const QByteArray t =
        "<page><repeat dataset=\"d\"><header><band h=\"5\"><text w=\"40\">Head</text></band></header>"
        "<group by=\"org\" repeat=\"1\"><band h=\"5\"><text w=\"40\">Org [org]</text></band></group>"
        "<group by=\"sec\"><band h=\"5\"><text w=\"40\">Sec [sec]</text></band></group>"
        "<band h=\"5\"><text w=\"40\">[n]</text></band></repeat></page>";
    // The first sheet takes 59 bands of 5 mm: the header, three group headings and 55 rows. That
    // is 295 mm, and the 2 mm left are too little for row 56.
    auto r = layoutReport(*rt::tpl(t), in);
    ASSERT_EQ(r.pages.size(), 2);
    // 297 mm: Head, Org, Sec s1, 20 rows, Sec s2 and rows 21 to 55 fill sheet 1.
    EXPECT_EQ(rt::texts(r, 0).last(), "55");
    EXPECT_EQ(rt::texts(r, 1).mid(0, 3), QStringList({"Head", "Org A", "56"}));  // no "Sec" again: not repeated
}

TEST(ReportLayout, AGapThatDoesNotFitStartsNoSheet) {
    // 295 + 4 = 299 mm is more than the sheet's 297. The second band has no content, so it is
    // dropped at the sheet's end; a sheet started for it would make the count 3.
    auto r = layoutReport(*rt::tpl("<page><band h=\"295\"><text w=\"40\">full</text></band><band h=\"4\"/></page>"
                                    "<page><band h=\"5\"><text w=\"40\">next</text></band></page>"),
                          ReportInput{});
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(rt::texts(r, 1), QStringList{"next"});
}

TEST(ReportLayout, BandTallerThanSheetIsClippedWithAWarning) {
    QStringList warnings;
    auto r = layoutReport(*rt::tpl("<page><band h=\"400\"><text w=\"40\">big</text></band>"
                                    "<band h=\"5\"><text w=\"40\">next</text></band></page>"),
                          ReportInput{}, &warnings);
    // The tall band takes one sheet and is cut there instead of running on over several, and the
    // band after it starts the second sheet.
    EXPECT_EQ(r.pages.size(), 2);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.value(0).contains("обрезана"));
}

TEST(ReportLayout, GrowingBandStretchesItsCells) {
    ReportInput in;
    auto& d = in.addDataset("d", {"t"});
    d.rows.append({QStringLiteral("короткий")});
    // Trimmed because the lines are later joined with single blanks and compared with the text; a
    // blank at the end would make the two differ.
    d.rows.append({QString("слово ").repeated(40).trimmed()});
    // The column widths 20 and 40 place the second cell at x = 20 with a width of 40, as the last
    // checks expect.
    const QByteArray t = "<page><repeat dataset=\"d\"><band h=\"5\" grow=\"1\" cols=\"20,40\">"
                         "<c col=\"1\" frame=\"1\">№</c><c col=\"2\" frame=\"1\">[t]</c></band></repeat></page>";
    auto r = layoutReport(*rt::tpl(t), in);
    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_DOUBLE_EQ(items[0].rect.height(), 5);
    EXPECT_DOUBLE_EQ(items[1].rect.height(), 5);
    const Item& longCell = items[3];
    EXPECT_GT(longCell.lines.size(), 5);
    // A break uses up the blank it falls on, so one blank between the lines restores the text.
    EXPECT_EQ(longCell.lines.join(' '), longCell.text);
    EXPECT_NEAR(longCell.rect.height(), longCell.lines.size() * longCell.lineHeight, 1e-9);  // pad is 0 here
    EXPECT_DOUBLE_EQ(items[2].rect.height(), longCell.rect.height());  // the number cell follows
    // The first row stayed at its 5 mm, since growth is worked out for each row and a long row
    // does not stretch the others.
    EXPECT_DOUBLE_EQ(items[2].rect.top(), 5);
    EXPECT_DOUBLE_EQ(items[3].rect.left(), 20);
    EXPECT_DOUBLE_EQ(items[3].rect.width(), 40);
}

TEST(ReportLayout, MissingDatasetIsAWarning) {
    QStringList warnings;
    auto r = layoutReport(*rt::tpl("<page><repeat dataset=\"frDS_R8\"><band h=\"5\"><text w=\"9\">x</text></band>"
                                    "</repeat></page>"),
                          ReportInput{}, &warnings);
    // A repeat without its dataset prints nothing, but the page around it is still made.
    EXPECT_EQ(r.pages.size(), 1);
    EXPECT_TRUE(r.pages[0].items.isEmpty());
    EXPECT_EQ(warnings, QStringList{"набор данных frDS_R8 не передан"});
}

TEST(ReportLayout, BarcodesTakeTheirTextFromTheProgram) {
    // The names differ in case from those the input sets below, so a hit shows that barcode names
    // ignore case.
    const QByteArray t = "<page><band h=\"12\"><barcode name=\"Barcode1\" w=\"110\" h=\"10\"/>"
                         "<barcode name=\"BarCode_ID\" x=\"120\" w=\"50\" h=\"10\" show-text=\"1\"/>"
                         "<barcode name=\"Barcode2\" x=\"0\" w=\"50\" h=\"10\"/></band></page>";
    ReportInput in;
    in.barcodes.set("BARCODE1", QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    in.barcodes.set("barcode_id", QStringLiteral("18-0077770000"));
    QStringList warnings;
    auto r = layoutReport(*rt::tpl(t), in, &warnings);
    EXPECT_TRUE(warnings.isEmpty());
    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 2);  // Barcode2 has no text: nothing printed
    EXPECT_EQ(items[0].kind, Item::Kind::Barcode);
    // A Code 39 character is 12 modules here plus a gap of 1, and a start and a stop character are
    // added: (32 + 2) x 13 - 1 = 441. The 13 characters of the second code give 15 x 13 - 1 = 194.
    EXPECT_EQ(items[0].modules, 461);  // 441 modules and two quiet zones of 10
    EXPECT_EQ(items[1].modules, 194 + 20);
    EXPECT_EQ(items[1].text, "18-0077770000");
    EXPECT_TRUE(items[0].error.isEmpty());

    // Code 39 has no such letters. The item stays on the sheet and carries an error text, so the
    // failure is not silent.
    in.barcodes.set("Barcode1", QStringLiteral("ÄÖ"));
    r = layoutReport(*rt::tpl(t), in, &warnings);
    EXPECT_FALSE(r.pages[0].items[0].error.isEmpty());
    // The list was empty after the first layout, so the one warning comes from the second.
    EXPECT_EQ(warnings.size(), 1);
}

// The constructs a printout of the form needs: cell variables with "X" sets,
// a breakdown grouped by row and form of study, skipped codes, a barcode per page.
TEST(ReportLayout, FormPrintoutConstructs) {
    // "40,10*3" is short for one column of 40 mm and three of 10 mm. Inside the repeat, bare names
    // such as VO mean fields of the current row, in conditions as well as in texts.
    const QByteArray t =
        "<set name=\"R5_S1_C5\">X</set>"
        "<page><overlay top=\"15\"><barcode name=\"Barcode2\" x=\"150\" y=\"0\" w=\"110\" h=\"10\"/></overlay>"
        "<band h=\"5\" cols=\"40,10*3\"><c col=\"1\">Строка 1</c><c col=\"2\">[R5_S1_C4]</c>"
        "<c col=\"3\">[R5_S1_C5]</c><c col=\"4\">[R5_S1_C6]</c></band>"
        "<repeat dataset=\"frDS_R8\" if=\"SPEC_R8!=000000\">"
        "<group by=\"STRK_R8\"><band h=\"5\"><text w=\"60\">Строка 0[STRK_R8]</text></band></group>"
        "<group by=\"VO\"><band h=\"5\">"
        "<text w=\"60\" if=\"VO=1\">очное обучение</text>"
        "<text w=\"60\" if=\"VO=3\">очно-заочное (вечернее) обучение</text>"
        "<text w=\"60\" if=\"VO=5\">заочное обучение</text></band></group>"
        "<band h=\"5\" cols=\"40,10\"><c col=\"1\">[SPEC_R8] [SPEC_NAME_R8]</c>"
        "<c col=\"2\" if=\"STRK_R8!=2\" else=\"X\">[Sum_GR4_R8]</c></band>"
        "</repeat></page>"
        "<page><overlay><barcode name=\"barcode3\" x=\"150\" y=\"0\" w=\"110\" h=\"10\"/></overlay>"
        "<band h=\"5\"><text w=\"60\">[frDS_Titul.Leader_Fio]</text></band></page>";
    ReportInput in;
    in.variables.set("R5_S1_C4", "12,5");
    in.variables.set("R5_S1_C5", "7");
    in.variables.set("R5_S1_C6", "0");
    auto& r8 = in.addDataset("frDS_R8", {"SPEC_R8", "SPEC_NAME_R8", "STRK_R8", "VO", "Sum_GR4_R8"});
    // The second row is the one the filter drops, so its 99 must not show up. The last row changes
    // STRK_R8 while VO goes back to 1.
    r8.rows = {{"010302", QStringLiteral("Математика"), 1, 1, 10.0},
               {"000000", QStringLiteral("Итого"), 1, 1, 99.0},
               {"010303", QStringLiteral("Механика"), 1, 5, 2.5},
               {"020301", QStringLiteral("Физика"), 2, 1, 4.0}};
    in.addDataset("frDS_Titul", {"Leader_Fio"}).rows = {{QStringLiteral("Петров П. П.")}};
    // Both codes need a text, or the overlays would print no barcode and the first item of each
    // page would be something else.
    for (const char* b : {"BARCODE2", "Barcode3"}) in.barcodes.set(b, "D41D8CD98F00B204E9800998ECF8427E");
    QStringList warnings;
    auto r = layoutReport(*rt::tpl(t), in, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    ASSERT_EQ(r.pages.size(), 2);
    // The cell for R5_S1_C5 shows the X of the set and not the program's 7. The final X replaces
    // the value 4 because that row has STRK_R8 = 2 and takes the else text.
    EXPECT_EQ(rt::texts(r, 0), QStringList({"Строка 1", "12,5", "X", "0", "Строка 01", "очное обучение",
                                            "010302 Математика", "10", "заочное обучение", "010303 Механика", "2,5",
                                            "Строка 02", "очное обучение", "020301 Физика", "X"}));
    EXPECT_EQ(rt::texts(r, 1), QStringList{"Петров П. П."});
    for (const Page& p : r.pages) {
        ASSERT_FALSE(p.items.isEmpty());
        // Overlay items come before those of the bands, so the barcode is the first item on each
        // sheet.
        EXPECT_EQ(p.items[0].kind, Item::Kind::Barcode);
    }
}

}  // namespace

// ---- texts that fit their boxes ------------------------------------------------------

namespace {

// Uses the default style apart from the size, so the result holds only for texts with no bold or
// other font settings. The default of 8 matches the root attributes of rt::tpl.
double widthOf(const QString& s, double size = 8) {
    trelon::report::detail::Measure m;
    TextStyle st;
    st.size = size;
    return m.width(st, s);
}

// Lines and font size of the one text of a one-band template.
std::pair<QStringList, double> laid(const QString& text, double w, const QByteArray& extra = {}, double h = 50) {
    // Band and text share the height %1, 50 mm unless given, so by default only the width can
    // force a change. The last two values go into one arg call, so a percent sign in the text is
    // not taken for a placeholder.
    const QString t = QStringLiteral("<page><band h=\"%1\"><text w=\"%2\" h=\"%1\" %3>%4</text></band></page>")
                          .arg(h).arg(w).arg(QString::fromUtf8(extra), text.toHtmlEscaped());
    const auto r = layoutReport(*rt::tpl(t.toUtf8()), ReportInput{});
    const Item& it = r.pages[0].items.at(0);
    return {it.lines, it.style.size};
}

}  // namespace

TEST(ReportLayout, LinesBreakBetweenWordsAfterHyphensAndAtSoftHyphens) {
    // The soft hyphen, U+00AD, marks a possible break inside the word. It shows as a hyphen only
    // where the line breaks.
    const QString soft = QStringLiteral("поступив") + QChar(0xAD) + QStringLiteral("ших");
    // Widths are measured and then moved by 0.1 mm, so a text just fits or just fails to fit
    // whatever font is installed. In the last case "строки 01-" would fit on the first line, yet
    // the range 01-03 stays whole and the break falls at the blank.
    struct Case {
        QString text;
        double width;
        QStringList lines;
    } cases[] = {
        {"научно-педагогических работников", widthOf("научно-педагогических") - 0.1,
         {"научно-", "педагогических", "работников"}},
        {soft, widthOf("поступивших") + 0.1, {"поступивших"}},  // unbroken: no hyphen shows
        {soft, widthOf("поступив-") + 0.1, {"поступив-", "ших"}},
        {soft + " в рамках", widthOf("поступивших в") + 0.1, {"поступивших в", "рамках"}},
        {"1131,0+351,0+41,0", widthOf("1131,0+351,0+") + 0.1, {"1131,0+351,0+", "41,0"}},
        {"строки 01-03", widthOf("строки 01-03") - 0.1, {"строки", "01-03"}},
    };
    for (const Case& c : cases) {
        const auto [lines, size] = laid(c.text, c.width);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        // Breaking was enough in these cases, so the font must not have been reduced.
        EXPECT_EQ(size, 8) << c.text.toStdString();
    }
}

TEST(ReportLayout, AWordThatDoesNotFitShrinksItsTextsFontTo5PointsAtLeast) {
    const QString word = QStringLiteral("исключительно");
    // Fits at 6 pt: the font goes down to the largest step that fits, for this text alone.
    auto [lines, size] = laid(word + " с применением", widthOf(word, 6) + 0.01);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(lines.value(0), word);
    // No size down to 5 pt lets it fit: 5 pt, and the word is split rather than cut.
    std::tie(lines, size) = laid(word, widthOf(word, 5) / 2);
    EXPECT_EQ(size, 5);
    EXPECT_GT(lines.size(), 1);
    // Joined without a separator, the pieces give the word back: an emergency split loses no
    // letter and adds no hyphen.
    EXPECT_EQ(lines.join(QString()), word);
    // A box of fixed height: the lines must fit its height too.
    const QString three = QStringLiteral("один два три");
    // Read from a laid-out text at 8 pt; the height at another size is taken in proportion below.
    const double lineHeight = layoutReport(*rt::tpl("<page><band h=\"9\"><text w=\"99\">x</text></band></page>"),
                                           ReportInput{}).pages[0].items[0].lineHeight;
    // At 8 pt the words need more than the 1.5 lines of height available. Two lines fit from 6 pt
    // down, since 2 x 6 / 8 = 1.5.
    std::tie(lines, size) = laid(three, widthOf("один два") - 0.1, {}, 1.5 * lineHeight);
    EXPECT_LT(size, 8);
    EXPECT_GE(size, 5);
    EXPECT_LE(lines.size() * lineHeight * size / 8, 1.5 * lineHeight + 1e-6);
    // Small fonts of the template are left as they are.
    std::tie(lines, size) = laid(word, 5, "size=\"4\"");
    EXPECT_EQ(size, 4);
}

TEST(ReportLayout, GrowingBandsGiveFixedTextsTheHeightTheyNeed) {
    // A header of two levels: a title over a sub-column, a column spanning both
    // levels, the column numbers below.
    const QString title = QString("слово ").repeated(6).trimmed();
    const QByteArray t = QStringLiteral(
        "<page><band h=\"14\" grow=\"1\">"
        "<text x=\"0\" y=\"0\" w=\"20\" h=\"5\" frame=\"1\">%1</text>"
        "<text x=\"0\" y=\"5\" w=\"20\" h=\"5\" frame=\"1\">низ</text>"
        "<text x=\"20\" y=\"0\" w=\"20\" h=\"10\" frame=\"1\">рядом</text>"
        "<text x=\"40\" y=\"0\" w=\"5\" h=\"10\" rotate=\"90\">%2</text>"
        "<text x=\"0\" y=\"10\" w=\"20\" h=\"4\">1</text>"
        "</band><band h=\"5\"><text w=\"20\">после</text></band></page>")
                             .arg(title, QString("повернутый текст ").repeated(3).trimmed())
                             .toUtf8();
    const auto r = layoutReport(*rt::tpl(t), ReportInput{});
    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 6);
    const Item &top = items[0], &below = items[1], &beside = items[2], &turned = items[3], &number = items[4];
    ASSERT_GT(top.lines.size(), 1);
    // How much the wrapped title exceeds its 5 mm box. Texts below it move down by this amount,
    // and texts beside it keep their top.
    const double grown = top.lines.size() * top.lineHeight - 5;
    EXPECT_NEAR(top.rect.height(), 5 + grown, 1e-9);
    EXPECT_NEAR(below.rect.top(), 5 + grown, 1e-9);  // moves down
    EXPECT_EQ(beside.rect.top(), 0);
    // The turned text needs more than its 10 mm of length: the band grows for
    // it too, and the cells that end where it ends stay level with it.
    EXPECT_GT(turned.rect.height(), 10 + grown);
    // For a text turned by 90 degrees the lines stack across the box, so their count is limited by
    // its width of 5 mm, while the box height is the length of a line.
    EXPECT_LE(turned.lines.size() * turned.lineHeight, 5 + 1e-6);
    EXPECT_NEAR(beside.rect.bottom(), turned.rect.bottom(), 1e-9);
    EXPECT_NEAR(below.rect.bottom(), turned.rect.bottom(), 1e-9);
    // The number row starts where the tallest cell above it ends, so no cell overlaps it.
    EXPECT_NEAR(number.rect.top(), turned.rect.bottom(), 1e-9);
    EXPECT_NEAR(items[5].rect.top(), number.rect.bottom(), 1e-9);  // the next band follows the grown one
    EXPECT_EQ(items[5].text, "после");
}

TEST(ReportLayout, TableHeadingsGoWithTheirFirstBandAndRepeatMarkedAsContinued) {
    ReportInput in;
    auto& d = in.addDataset("d", {"n"});
    // The filler leaves 297 - 289 = 8 mm, but two heading bands and the first band need 15. On
    // sheet 2 the headings and the fixed band take 15 mm, and the other 282 hold 56 rows, so row
    // 57 opens sheet 3.
    for (int i = 1; i <= 80; ++i) d.rows.append(QVariantList{i});
    // The dataset exists but has no rows, which is a different case from a dataset that was not
    // passed.
    in.addDataset("none", {"n"});
    // 297 mm: a filler leaves 8 mm, too little for the heading with its first row.
    const QByteArray t =
        "<page><band h=\"289\"><text w=\"40\">filler</text></band>"
        "<table><header>"
        "<band h=\"5\"><text w=\"90\" if=\"CONTINUED=0\" else=\"Раздел 1 (продолжение)\">Раздел 1</text></band>"
        "<band h=\"5\"><text w=\"40\">Графа</text></band></header>"
        "<band h=\"5\"><text w=\"40\">fixed</text></band>"
        "<repeat dataset=\"d\"><band h=\"5\"><text w=\"40\">[n]</text></band></repeat></table>"
        "<table><header><band h=\"5\"><text w=\"40\">Пустой</text></band></header>"
        "<repeat dataset=\"none\"><band h=\"5\"><text w=\"40\">[n]</text></band></repeat></table>"
        "</page>";
    const auto r = layoutReport(*rt::tpl(t), in);
    ASSERT_EQ(r.pages.size(), 3);
    EXPECT_EQ(rt::texts(r, 0), QStringList{"filler"});
    EXPECT_EQ(rt::texts(r, 1).mid(0, 4), QStringList({"Раздел 1", "Графа", "fixed", "1"}));
    const QStringList third = rt::texts(r, 2);
    // CONTINUED is 0 when the heading is first printed and not 0 when it is repeated, so the else
    // text appears here.
    EXPECT_EQ(third.mid(0, 2), QStringList({"Раздел 1 (продолжение)", "Графа"}));
    // The sheets must join without a row lost or printed twice.
    EXPECT_EQ(third.value(2).toInt(), rt::texts(r, 1).last().toInt() + 1);
    EXPECT_EQ(third.mid(third.size() - 2), QStringList({"80", "Пустой"}));  // an empty table shows its heading
}

TEST(ReportLayout, AGrowingBandTooTallForASheetShrinksItsTextsInstead) {
    // A turned title of 290 characters in a 6 mm column needs more than a
    // sheet's 277 mm at 8 pt.
    const QString title = QString("очень длинное название графы ").repeated(10).trimmed();
    // With 0.5 mm of padding on each side, the 6 mm column leaves 5 mm for the lines of the turned
    // text.
    const QByteArray t = QStringLiteral(
        "<page><band h=\"10\" grow=\"1\"><text x=\"0\" y=\"0\" w=\"6\" h=\"10\" rotate=\"90\">%1</text>"
        "<text x=\"6\" y=\"0\" w=\"40\" h=\"10\">рядом</text></band></page>").arg(title).toUtf8();
    QStringList warnings;
    const auto r = layoutReport(*rt::tpl(t, "margins=\"10,10,10,10\" size=\"8\" pad=\"0.5\""), ReportInput{}, &warnings);
    ASSERT_EQ(r.pages.size(), 1);
    // No warning, in contrast to a tall band without grow="1", which is clipped: shrinking the
    // font keeps the whole title on the sheet.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    const Item& turned = r.pages[0].items[0];
    EXPECT_LE(turned.rect.bottom(), 287 + 1e-6);
    EXPECT_LT(turned.style.size, 8);
    EXPECT_GE(turned.style.size, 5);
    EXPECT_EQ(r.pages[0].items[1].style.size, turned.style.size);  // the band's texts shrink together
}

TEST(ReportLayout, AOneLineValueIsHeldOnceByTheDatasetAndTheSheet) {
    ReportInput in;
    auto& d = in.addDataset("d", {"t"});
    d.rows.append(QVariantList{QStringLiteral("Строка 3 >= строки 4")});
    // QString shares its buffer between copies, so this one points at the characters held by the
    // dataset row.
    const QString stored = d.rows[0][0].toString();
    const auto r = layoutReport(*rt::tpl("<page><repeat dataset=\"d\"><band h=\"5\" grow=\"1\" cols=\"90\">"
                                          "<c col=\"1\">[t]</c></band></repeat></page>"),
                                in);
    const Item& it = r.pages[0].items.at(0);
    ASSERT_EQ(it.lines, QStringList{stored});
    // Compares addresses, not contents. A text rebuilt on the way, by joining pieces for example,
    // would be equal but fail here. constData is needed because data() on a shared, non-const
    // string would make a copy.
    EXPECT_EQ(it.text.constData(), stored.constData());
    EXPECT_EQ(it.lines[0].constData(), stored.constData());
}
