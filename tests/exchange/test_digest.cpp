/*
 * Checks the text that GetHash builds from an organisation's figures, and the MD5 digest taken of
 * it. Kind 0 covers one organisation; kind 1 adds up the figures of a head and its branches before
 * writing them. The tests compare the text itself where its layout matters and the digest where
 * folding matters, and then check that digests computed from rows in memory agree. SetUp lays out
 * a small group whose rows include ones that must drop out, and later tests add organisations of
 * their own beside it.
 */
#include "exchange/digest.h"
#include "tests/exchange/fixture.h"
#include "exchange/outputset.h"

using namespace trelon::exchange;

namespace {

// The team's digest fixture: 1001 head with branch 1002, 2001 another head.
class DigestTest : public ExchangeDbTest {
protected:
    // A row counts only if its figures add up to more than zero. So r2 (0) and r5 (-1 + 0.5 =
    // -0.5) leave no trace in the expected strings, and neither does r4, where one figure is NULL.
    // The base SetUp has to come first, because it opens the connection.
    void SetUp() override {
        ExchangeDbTest::SetUp();
        institution(1001, 1001, QStringLiteral("Голова"));
        institution(1002, 1001, QStringLiteral("Филиал"));
        institution(2001, 2001, QStringLiteral("Другой"));
        figure(1001, 0, 5, 1, 0, {{3, 12.5}, {4, 3}});                   // r1
        figure(1001, 0, 5, 2, 0, {});                                    // r2
        figure(1001, 1, 8, 1, 4501, {{3, 10}, {4, -2}, {5, 0.25}});      // r3
        figure(1001, 0, 26, 3, 0, {{3, 7}, {4, QVariant()}});            // r4
        figure(1001, 0, 19, 1, 0, {{3, -1}, {4, 0.5}});                  // r5
        figure(1002, 0, 5, 1, 0, {{3, 0.25}, {5, 4}});                   // b1
        figure(1002, 3, 8, 1, 4501, {{3, 2}});                           // b2
        figure(1002, 0, 5, 2, 0, {{3, 1}});                              // b3
        figure(2001, 0, 5, 1, 0, {{3, 99}});                             // o1
        programme(1001, 0, QVariant(), QVariant(), {{4, 5}});            // p0
        programme(1001, 1, QStringLiteral("A-1"), QStringLiteral("Курс"), {{4, 3}, {5, 2}});  // p1
        programme(1002, 1, QStringLiteral("A-1"), QStringLiteral("Курс"), {{4, 1}});          // q1
        programme(1002, 1, QStringLiteral("B-2"), QStringLiteral("Семинар"), {{9, 7}});       // q2
    }
};

// Pads a figure row to its 32 columns, GR3 to GR34: after two written values 30 zeros follow,
// after one 31.
QString zeros(int n) { return QString(n, QLatin1Char('0')); }

}  // namespace

TEST_F(DigestTest, DataStringsAndDigestsOfTheTeamVectors) {
    const QString a = GetHash(c(), 1001, 0);
    // A row is form of study, section and then the figures, without separators, row number or
    // DIC_VAL. r1 gives 0, 5, "12,5", 3 and 30 zeros; r3 gives 1, 8, 10, -2, "0,25" and 29 zeros.
    // A programme row has code and name before its six figures GR4 to GR9, so p0, which has
    // neither, is 044 and 500000.
    EXPECT_EQ(a, QStringLiteral("0512,53") + zeros(30) + QStringLiteral("1810-20,25") + zeros(29) +
                     QStringLiteral("044500000044A-1Курс320000"));
    EXPECT_EQ(MD5(a), QStringLiteral("F2B06D3E6994D705CA0D5C8916814A3D"));

    const QString a2 = GetHash(c(), 1002, 0);
    EXPECT_EQ(MD5(a2), QStringLiteral("7D05D013455F8C8C79D14EB0500E4181"));
    // The digest is taken of a folded text in which each character outside ASCII is a question
    // mark: four for "Курс", seven for "Семинар".
    EXPECT_EQ(MD5(a2), MD5(QStringLiteral(
                               "050,25040000000000000000000000000000005100000000000000000000000000000003820000000000"
                               "000000000000000000000044A-1????100000044B-2???????000007")));

    const QString b = GetHash(c(), 1001, 1);
    // Here r1 and b1 are added: 12.5 + 0.25 = 12.75, then 3 and 4. Row 2 of section 5 appears
    // thanks to b3, although the head's own row is zero. Programme rows lose code and name, and p1
    // with q1 gives 3 + 1 = 4 and 2, hence 044420000.
    EXPECT_EQ(b, QStringLiteral("0512,7534") + zeros(29) + QStringLiteral("051") + zeros(31) +
                     QStringLiteral("1810-20,25") + zeros(29) + QStringLiteral("382") + zeros(31) +
                     QStringLiteral("044500000044420000044000007"));
    EXPECT_EQ(MD5(b), QStringLiteral("FC308CEF03140944B11833A128D18493"));

    // Another head's group holds only its own figures.
    EXPECT_EQ(GetHash(c(), 2001, 1), QStringLiteral("0599") + zeros(31));
}

TEST_F(DigestTest, FoldingKeepsLengthAndCountsCodeUnits) {
    // "Дело" has four letters like "Курс", so both fold to four question marks and the digest
    // stays the same, though the data string differs.
    c().exec(QStringLiteral("UPDATE T_POV_KVAL SET NAME = 'Дело' WHERE ID = 1001 AND KOD = 'A-1'"));
    const QString renamed = GetHash(c(), 1001, 0);
    EXPECT_TRUE(renamed.contains(QStringLiteral("Дело")));
    EXPECT_EQ(MD5(renamed), QStringLiteral("F2B06D3E6994D705CA0D5C8916814A3D"));

    // The emoji is two UTF-16 code units, so the name folds to six question marks, not five.
    c().exec(QStringLiteral("UPDATE T_POV_KVAL SET NAME = ?1 WHERE ID = 1001 AND KOD = 'A-1'"),
             {QStringLiteral("Курс😀")});
    EXPECT_EQ(MD5(GetHash(c(), 1001, 0)), QStringLiteral("D69547087F3AC1EC2AB76775C8FF2005"));
}

TEST_F(DigestTest, DigestOfRowsInMemoryMatchesTheDataString) {
    // A character of two code units is put into the data so that the comparison also covers its
    // folding in the in-memory path.
    c().exec(QStringLiteral("UPDATE T_POV_KVAL SET NAME = ?1 WHERE ID = 1002 AND KOD = 'B-2'"), {QStringLiteral("Семинар😀")});
    for (const qint64 id : {1001, 1002, 2001}) {
        EXPECT_EQ(dataDigest(readOrganisationRows(c(), id), 0), MD5(GetHash(c(), id, 0))) << id;
        EXPECT_EQ(dataDigest(readGroupRows(c(), id), 1), MD5(GetHash(c(), id, 1))) << id;
    }
    EXPECT_EQ(dataDigest(FigureRows{}, 0), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(Digest, EmptyAndSingleRowVectors) {
    EXPECT_EQ(MD5(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    // The data string of a single row with section 1 and GR3 = 1: 0, 1, 1 and 31 zeros.
    // SingleRowAndEmptyOrganisation builds the same text from a database row and expects this
    // digest.
    EXPECT_EQ(MD5(QStringLiteral("0110000000000000000000000000000000")),
              QStringLiteral("376F6A7A4F577D4B55C3A5A30BBF9512"));
    // Well-known RFC 1321 vector, and one with an upper-case result.
    EXPECT_EQ(MD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST_F(DigestTest, SingleRowAndEmptyOrganisation) {
    institution(7, 7, QStringLiteral("Семь"));
    figure(7, 0, 1, 1, 0, {{3, 1}});
    EXPECT_EQ(MD5(GetHash(c(), 7, 0)), QStringLiteral("376F6A7A4F577D4B55C3A5A30BBF9512"));
    institution(8, 8, QStringLiteral("Пусто"));
    // The figures cancel out, 2 - 2 = 0, and the programme has none above zero, so nothing of
    // organisation 8 is written in either kind. An ID that does not exist, 999, gives the same
    // empty string.
    figure(8, 0, 5, 1, 0, {{3, 2}, {4, -2}});
    programme(8, 1, QStringLiteral("X"), QStringLiteral("Y"), {{4, 0}});
    EXPECT_EQ(GetHash(c(), 8, 0), QString());
    EXPECT_EQ(GetHash(c(), 8, 1), QString());
    EXPECT_EQ(GetHash(c(), 999, 0), QString());
}

TEST_F(DigestTest, OtherFormsTakeNoPart) {
    // Rows that would change both digests if the query did not select by form.
    figure(1001, 0, 5, 3, 0, {{3, 5}}, 17);
    programme(1001, 1, QStringLiteral("Z"), QStringLiteral("Z"), {{4, 5}}, 17);
    EXPECT_EQ(MD5(GetHash(c(), 1001, 0)), QStringLiteral("F2B06D3E6994D705CA0D5C8916814A3D"));
    EXPECT_EQ(MD5(GetHash(c(), 1001, 1)), QStringLiteral("FC308CEF03140944B11833A128D18493"));
}

TEST_F(DigestTest, KindOneSumsSameProgrammesAndOrdersFormsOfStudy) {
    // Two programmes of one organisation with the same code and name: two rows
    // in kind 0, one summed group in kind 1 (the collation ignores case).
    institution(30, 30, QStringLiteral("Т"));
    programme(30, 1, QStringLiteral("k"), QStringLiteral("Имя"), {{4, 1}});
    programme(30, 1, QStringLiteral("K"), QStringLiteral("имя"), {{4, 2}});
    // The row inserted second comes first in kind 0. In kind 1 the two become one: 1 + 2 = 3.
    EXPECT_EQ(GetHash(c(), 30, 0), QStringLiteral("044Kимя200000044kИмя100000"));
    EXPECT_EQ(GetHash(c(), 30, 1), QStringLiteral("044300000"));
    // Groups differing only in form of study follow it, whatever the insert order.
    institution(40, 40, QStringLiteral("В"));
    figure(40, 5, 8, 1, 7, {{3, 5}});
    figure(40, 1, 8, 1, 7, {{3, 1}});
    figure(40, 3, 8, 1, 7, {{3, 3}});
    EXPECT_EQ(GetHash(c(), 40, 1), QStringLiteral("181") + zeros(31) + QStringLiteral("383") + zeros(31) +
                                       QStringLiteral("585") + zeros(31));
}

TEST_F(DigestTest, KindOneSumsInOrganisationOrder) {
    // Near-cancelling terms show the summation order: (1e16 + 1) - 1e16 = 0 but
    // (1e16 - 1e16) + 1 = 1. Members are added in order of organisation ID.
    institution(50, 50, QStringLiteral("Г"));
    institution(52, 50, QStringLiteral("Ф2"));
    institution(51, 50, QStringLiteral("Ф1"));
    // Inserted in the order 52, 50, 51, which would give (1 + 1e16) - 1e16 = 0 for GR3. In ID
    // order the sum is 1, as expected below. The 1e16 + 2 in GR4 keeps the row of 51 at a total of
    // 2, above zero, so that it is not dropped.
    figure(52, 0, 5, 1, 0, {{3, 1}, {4, 1}});
    figure(50, 0, 5, 1, 0, {{3, 1e16}, {4, 1}});
    figure(51, 0, 5, 1, 0, {{3, -1e16}, {4, 1e16 + 2}});
    EXPECT_EQ(GetHash(c(), 50, 1), QStringLiteral("051") + QStringLiteral("1E16") + zeros(30));
}

TEST_F(DigestTest, OrganisationSetSharedWithTheGate) {
    // 1002 and 1001 and 2001 have positive rows; 3000 has rows but no
    // institution; 3001 only zero rows; 3002 only programmes.
    figure(3000, 0, 5, 1, 0, {{3, 1}});
    institution(3001, 3001, QStringLiteral("Нули"));
    figure(3001, 0, 5, 1, 0, {{3, 0}});
    institution(3002, 3002, QStringLiteral("Только 7.4"));
    programme(3002, 1, QStringLiteral("P"), QStringLiteral("Q"), {{4, 9}});
    // The list is expected in ascending order of ID. Programme rows alone do not qualify an
    // organisation, although they do appear in its data string.
    EXPECT_EQ(organisationsWithData(c()), (std::vector<qint64>{1001, 1002, 2001}));
    EXPECT_TRUE(organisationHasData(c(), 1002));
    EXPECT_FALSE(organisationHasData(c(), 3000));
    EXPECT_FALSE(organisationHasData(c(), 3001));
    EXPECT_FALSE(organisationHasData(c(), 3002));
    EXPECT_TRUE(organisationsWithData(c(), 17).empty());
}
