/*
 * Pins down how numbers are rounded, written and read, mostly as tables of inputs with their
 * expected results. Rounding is judged on the value a double really stores, not on the decimal
 * digits typed in the source. Texts use a decimal comma, and the parsers return an empty optional
 * for input they refuse. The QString and the byte overloads must agree.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace trelon::num;

TEST(Numbers, TenthsAreExactHalfToEven) {
    struct Case { double x; double tenths; };
    // Only true ties go to the even digit: 0.25 is stored exactly and gives 2, 0.75 gives 8. 0.15
    // is stored slightly below and gives 1, 0.45 slightly above and gives 5. Multiplying by ten
    // first would turn 0.15 into exactly 1.5 and round it to 2.
    const Case cases[] = {
        {0.05, 1},   {0.15, 1},   {0.25, 2},   {0.35, 3},  {0.45, 5},  {0.75, 8},
        {12.04, 120}, {1.15, 11}, {-0.35, -3}, {-0.25, -2}, {-0.05, -1}, {0.0, 0},
        {-0.0, 0},   {0.04, 0},   {2.5, 25},   {1e17, 1e18}, {-12.05, -121},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tenths(c.x), c.tenths) << c.x;
        // Negative zero compares equal to 0, so the check above cannot see it; the sign bit can.
        EXPECT_FALSE(std::signbit(tenths(c.x)) && tenths(c.x) == 0) << "negative zero for " << c.x;
    }
}

TEST(Numbers, RoundEvenToDigits) {
    EXPECT_EQ(roundEven(0.125, 2), 0.12);
    EXPECT_EQ(roundEven(0.375, 2), 0.38);
    EXPECT_EQ(roundEven(2.5, 0), 2);
    EXPECT_EQ(roundEven(3.5, 0), 4);
    EXPECT_EQ(roundEven(1.005, 2), 1.0);  // stored below 1.005
}

TEST(Numbers, ValueFormats) {
    struct Case { double x; const char* i; const char* f0; const char* f1; };
    // The formats differ on ties: formatI goes to even (2.5 gives 2, 3.5 gives 4), while formatF0
    // and formatF1 go away from zero (2.5 gives 3, 0.25 gives 0,3). A result that rounds to zero
    // loses its minus, as -0.04 does.
    const Case cases[] = {
        {2.5, "2", "3", "2,5"},     {3.5, "4", "4", "3,5"},     {0.25, "0", "0", "0,3"},
        {0.75, "1", "1", "0,8"},    {0.05, "0", "0", "0,1"},    {0.15, "0", "0", "0,1"},
        {0.35, "0", "0", "0,3"},    {0.45, "0", "0", "0,5"},    {12.04, "12", "12", "12,0"},
        {12.5, "12", "13", "12,5"}, {-0.25, "0", "0", "-0,3"},  {-0.04, "0", "0", "0,0"},
        {-2.5, "-2", "-3", "-2,5"}, {0, "0", "0", "0,0"},       {1234567, "1234567", "1234567", "1234567,0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatI(c.x), QString::fromUtf8(c.i)) << c.x;
        EXPECT_EQ(formatF0(c.x), QString::fromUtf8(c.f0)) << c.x;
        EXPECT_EQ(formatF1(c.x), QString::fromUtf8(c.f1)) << c.x;
    }
}

TEST(Numbers, ShortestText) {
    struct Case { double x; const char* text; };
    // At most 15 significant digits are kept, without trailing zeros, and the form is chosen after
    // rounding: 999999999999999.5 becomes 1E15, while 999999999999999 stays plain. On the small
    // side 1e-5 is still plain and 1e-6 takes an exponent.
    const Case cases[] = {
        {12.5, "12,5"},
        {-0.5, "-0,5"},
        {0.1 + 0.2, "0,3"},
        {2.0 / 3.0, "0,666666666666667"},
        {-0.0, "0"},
        {0.0, "0"},
        {3, "3"},
        {1234567.891, "1234567,891"},
        {1e15, "1E15"},
        {999999999999999.5, "1E15"},
        {999999999999999.0, "999999999999999"},
        {1.2345678901234568e17, "1,23456789012346E17"},
        {1e-5, "0,00001"},
        {1.234e-5, "0,00001234"},
        {1e-6, "1E-6"},
        {1.5e-7, "1,5E-7"},
        {0.1 + 0.2 - 0.3, "5,55111512312578E-17"},
        {-1e20, "-1E20"},
        {100, "100"},
        {-999999999999999.0, "-999999999999999"},
        {1e14, "100000000000000"},
        {4503599627370497.0, "4,5035996273705E15"},
        {-7, "-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.x), QString::fromUtf8(c.text)) << c.x;
}

TEST(Numbers, ParseDecimalIsStrict) {
    struct Case { const char* text; bool ok; double value; };
    // Digits on one side of the comma are enough, but blanks, leftovers, non-ASCII digits and
    // values too large for a double are refused.
    const Case cases[] = {
        {"12,5", true, 12.5}, {"-3", true, -3},   {"+4", true, 4},     {",5", true, 0.5},
        {"5,", true, 5},      {"1E3", true, 1000}, {"1,5e-2", true, 0.015},
        {"", false, 0},       {"12.5", false, 0}, {"1 000", false, 0}, {"abc", false, 0},
        {"12,5x", false, 0},  {",", false, 0},    {"-", false, 0},     {"1e", false, 0},
        {"1,2,3", false, 0},  {"1e999", false, 0}, {" 1", false, 0},   {"١٢", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = parseDecimal(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v && c.ok) { EXPECT_EQ(*v, c.value) << c.text; }
        EXPECT_EQ(parseDecimal(std::string_view(c.text)), v) << c.text;  // the same on bytes
    }
    EXPECT_EQ(parseDecimal(QStringLiteral("12.5"), true), 12.5);
    EXPECT_EQ(parseDecimal(std::string_view("12.5"), true), 12.5);
    // Three hundred leading zeros must neither overflow nor be cut off.
    const std::string longWhole = std::string(300, '0') + "7,25";
    EXPECT_EQ(parseDecimal(longWhole), 7.25);
    EXPECT_EQ(parseDecimal(QString::fromStdString(longWhole)), 7.25);
}

TEST(Numbers, ParseIntegerIsStrict) {
    EXPECT_EQ(parseInteger(QStringLiteral("77770000")), 77770000);
    EXPECT_EQ(parseInteger(QStringLiteral("-5")), -5);
    EXPECT_EQ(parseInteger(QStringLiteral("+5")), 5);
    EXPECT_EQ(parseInteger(std::string_view("+5")), 5);
    // One leading sign is allowed, never two, and a number too large for 64 bits is refused, not
    // wrapped.
    for (const char* bad : {"", "12a", "1,0", "1.0", " 1", "99999999999999999999", "+", "-", "\xD9\xA1",
                            "+-5", "++5", "-+5", "--5"}) {
        EXPECT_FALSE(parseInteger(QString::fromUtf8(bad)).has_value()) << bad;
        EXPECT_FALSE(parseInteger(std::string_view(bad)).has_value()) << bad;
    }
}
