// Cell and title variables, breakdown datasets and barcode texts of the printouts.
#include "exchange/digest.h"
#include "tests/exchange/fixture.h"
#include "reports/printouts/printouts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace trelon;
using printouts::cellVariableName;

namespace {

// Checks the report input before any layout: what each variable, dataset and barcode holds for
// figures put into the database. The fixture has head 100, branch 101 and branch 102, which never
// gets figures. Tests add their figures first and build the form or additional input afterwards,
// because the input is a snapshot of the database at that moment. Two helpers read a variable as
// text and count the cell variables of a range of sections.
class PrintoutVariables : public ExchangeDbTest {
protected:
    void SetUp() override {
        shippedLayout_ = true;  // the cell variables follow the layout's rows and columns
        ExchangeDbTest::SetUp();
        institution(100, 100, QStringLiteral("Университет"), QStringLiteral("01234567"));
        institution(101, 100, QStringLiteral("Филиал"));
        institution(102, 100, QStringLiteral("Пустой филиал"));
    }
    QString var(const report::ReportInput& in, const QString& name) {
        // The marker tells a variable that does not exist from one that exists and is empty.
        const auto v = in.variables.value(name);
        return v ? v->toString() : QStringLiteral("<none>");
    }
    static int cellCount(const report::ReportInput& in, int from, int to) {
        static const QRegularExpression re(QStringLiteral("^R(\\d+)_S\\d+_C\\d+$"));
        int n = 0;
        for (const QString& name : in.variables.names()) {
            const auto m = re.match(name);
            // The number after R is the section, and both ends of the range count. Title variables
            // do not match the pattern and are left out.
            if (m.hasMatch() && m.captured(1).toInt() >= from && m.captured(1).toInt() <= to) ++n;
        }
        return n;
    }
};

TEST_F(PrintoutVariables, CellsPrintPositiveValuesAndZeroOtherwise) {
    // One value of each kind in a row: fraction, whole number, zero, negative and null. The last
    // three must all print "0".
    figure(100, 0, 5, 1, 0, {{3, 12.5}, {4, 3}, {5, 0}, {6, -1}, {7, QVariant()}});
    // The sum is not exactly 0.3 in binary, yet it has to print as "0,3" without a tail of digits.
    figure(100, 0, 3, 1, 0, {{3, 0.1 + 0.2}, {4, 0.5}});
    // Seven digits before the comma show that no thousands separator is put in.
    figure(100, 0, 39, 22, 0, {{14, 1234567.25}});
    figure(100, 0, 41, 1, 0, {{3, 7}});
    figure(100, 0, 43, 4, 0, {{3, 2.75}});
    figure(100, 1, 8, 1, 0, {{34, 9}});
    figure(100, 3, 8, 1, 0, {{34, 1}});  // a later form of study: not the first record
    figure(100, 1, 8, 1, 101040062, {{34, 5}});  // a breakdown row is no fixed row
    // A programme row without code and name acts as the fixed row of section 44: its column 4
    // prints 11, and column 3, which is not given, prints 0.
    programme(100, 0, QVariant(), QVariant(), {{4, 11}, {9, 3}});

    const report::ReportInput form = printouts::formInput(c(), 100);
    const report::ReportInput dop = printouts::dopInput(c(), 100);
    struct Case {
        const report::ReportInput* in;
        int s, r, k;
        const char* text;
    };
    // Section, row and column, then the expected text. Row 2 of section 5 and row 1 of section 1
    // have no record at all and still print "0".
    const Case cases[] = {
        {&form, 5, 1, 3, "12,5"}, {&form, 5, 1, 4, "3"},  {&form, 5, 1, 5, "0"}, {&form, 5, 1, 6, "0"},
        {&form, 5, 1, 7, "0"},    {&form, 5, 2, 3, "0"},  {&form, 3, 1, 3, "0,3"}, {&form, 3, 1, 4, "0,5"},
        {&form, 39, 22, 14, "1234567,25"}, {&form, 8, 1, 34, "9"}, {&form, 1, 1, 3, "0"},
        {&dop, 41, 1, 3, "7"},    {&dop, 43, 4, 3, "2,75"}, {&dop, 44, 1, 3, "0"}, {&dop, 44, 1, 4, "11"},
        {&dop, 44, 1, 9, "3"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(var(*t.in, cellVariableName(t.s, t.r, t.k)), QString::fromUtf8(t.text))
            << cellVariableName(t.s, t.r, t.k).toStdString();

    // Pins the number of cells, so that a row or column lost from the layout is noticed even if no
    // value is checked there. The zero counts show that neither printout carries the other's
    // sections.
    EXPECT_EQ(cellCount(form, 1, 40), 3321);
    EXPECT_EQ(cellCount(form, 41, 44), 0);
    EXPECT_EQ(cellCount(dop, 41, 44), 13);
    EXPECT_EQ(cellCount(dop, 1, 40), 0);
    // Section 5 ends at column 7, so the next column must not exist; the row in the following
    // check lies outside the section as well.
    EXPECT_FALSE(form.variables.contains(QStringLiteral("R5_S1_C8")));
    EXPECT_FALSE(form.variables.contains(QStringLiteral("R5_S24_C3")));
    // Compared with an empty string, not with the marker for a missing variable: the name has to
    // be defined.
    EXPECT_EQ(var(form, QStringLiteral("Report_Type")), QString());
}

TEST_F(PrintoutVariables, OrganisationWithoutFiguresPrintsZeroEverywhere) {
    const report::ReportInput form = printouts::formInput(c(), 102);
    // Counted so that the test cannot pass by finding no cell variables at all.
    int figures = 0;
    QStringList notZero;
    for (const QString& name : form.variables.names()) {
        if (name.startsWith(QLatin1Char('R')) && name.contains(QStringLiteral("_S"))) {
            ++figures;
            if (var(form, name) != QStringLiteral("0")) notZero << name;
        }
    }
    EXPECT_GT(figures, 0);
    EXPECT_TRUE(notZero.isEmpty()) << notZero.join(u' ').toStdString();
    // An organisation without figures still gets its barcode, with a fixed digest.
    EXPECT_EQ(form.barcodes.value(QStringLiteral("Barcode31"))->toString(),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST_F(PrintoutVariables, EveryTitleColumnBecomesAVariableWithItsValue) {
    c().exec(QStringLiteral("UPDATE T_INSTITUTION SET Leader_Fio = 'Иванов И. И.', KAT_OU = 1 WHERE ID = 100"));
    const report::ReportInput form = printouts::formInput(c(), 100);
    // Runs the same saved query directly and compares column by column, so a column added to the
    // query is covered without a change here.
    db::Query t = c().savedQuery(QStringLiteral("Q_Titul"), {100});
    ASSERT_TRUE(t.next());
    for (int i = 0; i < t.columnCount(); ++i) {
        const auto v = form.variables.value(t.columnName(i));
        // Stops before the value is read, because a missing variable has nothing to compare.
        ASSERT_TRUE(v.has_value()) << t.columnName(i).toStdString();
        EXPECT_EQ(*v, t.value(i)) << t.columnName(i).toStdString();
    }
    EXPECT_EQ(var(form, QStringLiteral("OKPO")), QStringLiteral("01234567"));
    EXPECT_EQ(var(form, QStringLiteral("Leader_Fio")), QStringLiteral("Иванов И. И."));
    EXPECT_EQ(var(form, QStringLiteral("KAT_NAME")), QStringLiteral("Университет"));
    // Type is 0 for the head organisation and 1 for its branch.
    EXPECT_EQ(form.variables.value(QStringLiteral("Type"))->toInt(), 0);
    EXPECT_EQ(printouts::formInput(c(), 101).variables.value(QStringLiteral("Type"))->toInt(), 1);
}

TEST(BarcodeId, FormDashOrganisationPaddedToTenDigits) {
    // Padding only fills up to ten digits and never cuts: 100 becomes 0000000100, while an
    // eleven-digit number stays whole.
    const std::pair<qint64, const char*> cases[] = {
        {77770000, "18-0077770000"}, {123456789, "18-0123456789"}, {1234567890, "18-1234567890"},
        {12345678901, "18-12345678901"}, {100, "18-0000000100"}};
    for (const auto& [id, text] : cases) EXPECT_EQ(printouts::barcodeIdText(18, id), QString::fromLatin1(text));
}

TEST_F(PrintoutVariables, BarcodesCarryTheDigestOfTheSelectedOrganisationAlone) {
    // The head and the branch get different values, so a digest taken from the wrong organisation,
    // or from both together, would show.
    figure(100, 0, 5, 1, 0, {{3, 12.5}});
    figure(101, 0, 5, 1, 0, {{3, 4}});
    for (qint64 id : {100, 101, 102}) {
        const QString digest = exchange::MD5(exchange::GetHash(c(), id, 0));
        const report::ReportInput form = printouts::formInput(c(), id);
        const report::ReportInput dop = printouts::dopInput(c(), id);
        // 31 page barcodes and the one with the organisation number make 32; the additional
        // printout has 3 + 1 = 4.
        EXPECT_EQ(form.barcodes.size(), 32);
        EXPECT_EQ(dop.barcodes.size(), 4);
        for (int i = 1; i <= 31; ++i)
            EXPECT_EQ(form.barcodes.value(QStringLiteral("Barcode%1").arg(i))->toString(), digest);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(dop.barcodes.value(QStringLiteral("barcode%1").arg(i))->toString(), digest);
        EXPECT_EQ(form.barcodes.value(QStringLiteral("BarCode_ID"))->toString(), printouts::barcodeIdText(18, id));
    }
    // The comparisons above would also hold if the digest were the same for everyone; this rules
    // it out.
    EXPECT_NE(exchange::MD5(exchange::GetHash(c(), 100, 0)), exchange::MD5(exchange::GetHash(c(), 101, 0)));
}

TEST_F(PrintoutVariables, BreakdownDatasetsCarryTheirGroupsAndSums) {
    // Two forms of study, 1 and 5, in two different rows of section 8, so that the grouping names
    // and the order of the rows can be told apart.
    figure(100, 1, 8, 1, 101040062, {{4, 3}, {34, 62.5}});
    figure(100, 5, 8, 2, 101040062, {{4, 1}});
    figure(101, 1, 8, 1, 101040062, {{4, 100}});  // a branch's rows stay out
    // The flags for programmes 2 and 5 are set and the others left out, which must give the list
    // "2 5" in the field pr.
    c().exec(QStringLiteral("INSERT INTO T_LIST_FIL (REC, ID, Name, TYPE, OKATO, KOD_EDU_PROG_2, KOD_EDU_PROG_5) "
                            "VALUES (1, 100, 'Филиал в городе', 1, '45000', 1, 1)"));
    const report::ReportInput form = printouts::formInput(c(), 100);
    QStringList names;
    for (const report::Dataset& d : form.datasets) names << d.name;
    // The order of the datasets is compared too, not just their names.
    EXPECT_EQ(names, (QStringList{"frDS_R", "frDS_R2", "frDS_R4", "frDS_R8", "frDS_R9", "frDS_R10", "frDS_R11",
                                  "frDS_R12", "frDS_R15", "frDS_R16", "frDS_R17", "frDS_R37", "frDS_Titul"}));
    const report::Dataset* r8 = form.dataset(QStringLiteral("frDS_R8"));
    ASSERT_NE(r8, nullptr);
    // Two rows from head 100 alone; the branch's figure of 100 would make itself felt here or in
    // the sums.
    ASSERT_EQ(r8->rows.size(), 2);
    EXPECT_EQ(r8->value(0, QStringLiteral("VO_NAME")).toString(), QStringLiteral("очное обучение"));
    EXPECT_EQ(r8->value(0, QStringLiteral("ROW_NUM")).toString(), QStringLiteral("01"));
    // The breakdown entry 101040062 is shown by its code, 010400, and the row number is padded to
    // two digits.
    EXPECT_EQ(r8->value(0, QStringLiteral("SPEC_R8")).toString(), QStringLiteral("010400"));
    EXPECT_EQ(r8->value(0, QStringLiteral("Sum_GR4_R8")).toDouble(), 3);
    EXPECT_EQ(r8->value(0, QStringLiteral("Sum_GR34_R8")).toDouble(), 62.5);
    EXPECT_FALSE(r8->value(0, QStringLiteral("ROW_NAME")).toString().isEmpty());
    EXPECT_EQ(r8->value(1, QStringLiteral("VO_NAME")).toString(), QStringLiteral("заочное обучение"));
    EXPECT_EQ(r8->value(1, QStringLiteral("ROW_NUM")).toString(), QStringLiteral("02"));
    const report::Dataset* r2 = form.dataset(QStringLiteral("frDS_R2"));
    // Exactly one branch was listed, and the row is read right after, so the test must stop if it
    // is missing.
    ASSERT_EQ(r2->rows.size(), 1);
    EXPECT_EQ(r2->value(0, QStringLiteral("pr")).toString(), QStringLiteral("2 5"));

    const report::ReportInput dop = printouts::dopInput(c(), 100);
    names.clear();
    for (const report::Dataset& d : dop.datasets) names << d.name;
    EXPECT_EQ(names, (QStringList{"frDS_R", "frDS_R44", "frDS_Titul"}));
}

TEST_F(PrintoutVariables, MissingReportQueryFailsBeforeAnything) {
    // One missing query is enough to make the whole input fail; it must not come back with a
    // dataset left out.
    c().exec(QStringLiteral("DELETE FROM T_SAVED_QUERY WHERE NAME = 'Q_R37_SPEC'"));
    EXPECT_THROW(printouts::formInput(c(), 100), db::Error);
}

}  // namespace
