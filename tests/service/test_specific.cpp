/*
 * Checks the search for organisations whose weighted first-year enrolment is dominated by one
 * speciality group. SpecificFind goes through all organisations and SpecificFindFil through one;
 * both refill T_OU_SPECIFIC and, if something was found, ask whether to go on. The fixture
 * supplies the dictionaries and a set of organisations, each built around one rule of the sum,
 * together with the rows expected in the table. The same expectations are then applied to figures
 * read beforehand and handed over in an EnrolmentReading.
 */
#include "tests/service/servicefixture.h"
#include "exchange/service/specific.h"
#include "validation/store.h"

using namespace trelon;
using namespace trelon::service;
using msg::Answer;

namespace {

// Specialities: 1, 2 and 6 are in T_DIC_SPEC, 3 and 5 are not; 4 belongs to both groups.
constexpr qint64 S1 = 99000001, S2 = 99000002, S3 = 99000003, S4 = 99000004, S5 = 99000005, S6 = 99000006;

// Two dictionaries play different parts. T_DIC_SPEC decides whether a speciality counts in the
// organisation's total, and T_DIC_SPEC_SPECIFIC decides which groups it is credited to.
class SpecificTest : public ServiceTest {
protected:
    // 99000003 and 99000005 are linked to groups but left out of T_DIC_SPEC, so their enrolment
    // raises a group's sum without raising the total.
    void SetUp() override {
        ServiceTest::SetUp();
        c().execScript(QStringLiteral(
            "INSERT INTO T_DIC_SPEC (ID_DIC, KOD, NAME) VALUES (99000001, 's1', 'a'), (99000002, 's2', 'b'), (99000004, 's4', 'd'),"
            " (99000006, 's6', 'f');"
            "INSERT INTO T_DIC_SPECIFIC (ID_DIC, KOD, NAME) VALUES (990001, 'G1', 'Медицинская'), (990002, 'G2', 'Педагогическая');"
            "INSERT INTO T_DIC_SPEC_SPECIFIC (ID_DIC, Specific) VALUES (99000001, 990001), (99000002, 990002),"
            " (99000003, 990001), (99000004, 990001), (99000004, 990002), (99000005, 990002), (99000006, 990001);"));
    }
    // The organisation is entered as its own parent, so no other row is needed first.
    void org(qint64 id, const QString& name) {
        c().exec(QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (?1, ?1, ?2)"), {id, name});
    }
    // First-year enrolment (GR5) of a breakdown row of section 2.4.2.
    void enrol(qint64 id, int vo, qint64 dic, double gr5, int row = 1, int section = 9, int form = 18) {
        // The defaults describe a row that counts, so a caller can spoil one property at a time.
        c().exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR5) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                 {id, form, vo, section, row, dic, gr5});
    }
    // Read in order of insertion, so comparisons also fix the order in which organisations are
    // recorded.
    std::vector<QVariantList> table() {
        db::Query q = c().prepare(QStringLiteral("SELECT ID_OU, NAME_OU, KOD_SPECIFIC, NAME_SPECIFIC FROM T_OU_SPECIFIC ORDER BY rowid"));
        return q.all();
    }
    // Organisations 2001 to 2013 with their enrolment; returns the rows T_OU_SPECIFIC is to hold.
    std::vector<QVariantList> enrolCases() {
        struct Case {
            qint64 id;
            const char* name;
            std::vector<std::tuple<int, qint64, double>> rows;  // form of study, speciality, GR5
            const char* group;                                  // recorded group, nullptr for none
        };
        // Forms of study 1, 3 and 5 weigh 1, 0.25 and 0.1, and a group needs at least 60 % of the
        // total. For 2003, 240 * 0.25 = 60 against 40 is just enough, while 59.99 of 100 in 2002
        // is not. In 2008 the shared speciality gives G1 70 and G2 70 + 30, so G2 wins. In 2006
        // both groups reach 50 and the lower code is taken.
        const std::vector<Case> cases = {
            {2001, "Ровно 60", {{1, S1, 60}, {1, S2, 40}}, "G1"},
            {2002, "Чуть меньше", {{1, S1, 59.99}, {1, S2, 40.01}}, nullptr},
            {2003, "Очно-заочная четверть", {{3, S1, 240}, {1, S2, 40}}, "G1"},
            {2004, "Заочная десятая", {{5, S2, 1000}, {1, S1, 10}}, "G2"},
            {2005, "Без формы обучения", {{0, S1, 100}}, nullptr},
            {2006, "Вне справочника", {{1, S3, 50}, {1, S2, 50}}, "G1"},  // S3 adds to G1, not to the total
            {2007, "Округление", {{1, S1, 10.2}, {3, S5, 40.9}}, "G1"},  // 10.2 vs 10.225: equal in tenths, lower code
            {2008, "Две группы", {{1, S4, 70}, {1, S2, 30}}, "G2"},
            {2009, "Пусто", {}, nullptr},
        };
        for (const Case& k : cases) {
            org(k.id, QString::fromUtf8(k.name));
            for (const auto& [vo, dic, gr5] : k.rows) enrol(k.id, vo, dic, gr5);
        }
        // Only breakdown rows 1 to 3 of section 2.4.2 of the form count.
        org(2010, QStringLiteral("Фильтры"));
        // Only this row counts, giving G1 everything. The others fail in turn by row number,
        // section, missing speciality and form, and accepting one of the rows for S2 would bring
        // G2 to the front.
        enrol(2010, 1, S1, 10);
        enrol(2010, 1, S2, 90, 4);
        enrol(2010, 1, S2, 90, 1, 8);
        enrol(2010, 1, 0, 1000);
        enrol(2010, 1, S2, 1000, 1, 9, 17);
        // Each weighted value is rounded before the sums are ranked: three times 0.25 rank as 0.6 against 0.7.
        org(2011, QStringLiteral("Округление каждого"));
        // 1 * 0.25 is ranked as 0.2, so three rows make 0.6 and G2 wins with 0.7. Rounding only
        // the sum of 0.75 would put G1 first.
        for (int row = 1; row <= 3; ++row) enrol(2011, 3, S3, 1, row);
        enrol(2011, 1, S2, 0.7);
        // Forms of study other than 1, 3 and 5 weigh nothing.
        org(2012, QStringLiteral("Прочие формы обучения"));
        // If either of these had a weight of 1, G1 would outweigh the 10 of G2.
        enrol(2012, 2, S1, 100);
        enrol(2012, 4, S1, 100);
        enrol(2012, 1, S2, 10);
        // A group's values are added link by link, each link's rows in order: here that makes exactly 60 %,
        // while adding the rows in their own order would make 59.999999999999986 %.
        org(2013, QStringLiteral("Порядок сложения"));
        // G1 gets 1.875 + 6.6 through S1 and then 23.925 through S6, 32.4 in all, and the total
        // with 21.6 is 54. That is exactly 60 %, so a last-digit error in the addition decides the
        // outcome.
        enrol(2013, 1, S2, 21.6);
        enrol(2013, 3, S1, 7.5);
        enrol(2013, 3, S6, 95.7);
        enrol(2013, 5, S1, 66);
        // A leftover from an earlier run, absent from the expected rows, so the search must empty
        // the table before filling it.
        c().exec(QStringLiteral("INSERT INTO T_OU_SPECIFIC (ID_OU, NAME_OU) VALUES (1, 'прошлый раз')"));

        std::vector<QVariantList> want;
        const QString names[] = {QStringLiteral("Медицинская"), QStringLiteral("Педагогическая")};
        for (const Case& k : cases) {
            if (!k.group) continue;
            // Turns the digit of the code into an index: G1 gives 0 and G2 gives 1.
            const int g = k.group[1] - '1';
            want.push_back({k.id, QString::fromUtf8(k.name), QString::fromLatin1(k.group), names[g]});
        }
        want.push_back({2010, QStringLiteral("Фильтры"), QStringLiteral("G1"), names[0]});
        want.push_back({2011, QStringLiteral("Округление каждого"), QStringLiteral("G2"), names[1]});
        want.push_back({2012, QStringLiteral("Прочие формы обучения"), QStringLiteral("G2"), names[1]});
        want.push_back({2013, QStringLiteral("Порядок сложения"), QStringLiteral("G1"), names[0]});
        return want;
    }
};

}  // namespace

// Runs the search over all organisations and checks the table, the question and what each answer
// returns.
TEST_F(SpecificTest, OrganisationsWhoseEnrolmentOneGroupDominates) {
    const std::vector<QVariantList> want = enrolCases();
    msg::Recorder rec;
    rec.script({Answer::Ok});
    EXPECT_TRUE(SpecificFind(c()));
    EXPECT_EQ(table(), want);
    ASSERT_EQ(rec.messages().size(), 1u);
    const msg::Message& m = rec.messages()[0];
    EXPECT_EQ(m.caption, msg::caption::Orientation);
    EXPECT_EQ(m.icon, msg::Icon::Information);
    EXPECT_EQ(m.buttons, msg::Buttons::OkCancel);
    QString lines;
    // Rebuilds the list in the message from the expected rows, so the text must follow the same
    // order as the table.
    for (const auto& r : want) lines += QStringLiteral("ОО \"%1\" имеет %2;\n\r").arg(r[1].toString(), r[3].toString());
    EXPECT_EQ(m.text, lines + QStringLiteral(
                                  "\n\rПроверьте заполнение соответствующих показателей, определяющих специфику вуза/филиала, "
                                  "перед формированием выходного файла для Ордвест России.\n\r"
                                  "Для продолжения формирования выходного файла нажмите \"ОК\". Для отмены нажмите \"Отмена\""));

    rec.clear();
    // Cancel makes the function return false, which tells the caller not to go on with the output
    // file.
    rec.script({Answer::Cancel});
    EXPECT_FALSE(SpecificFind(c()));
}

// The search for one organisation must ignore the others, even 2003, where a group has the whole
// enrolment.
TEST_F(SpecificTest, SelectedOrganisationOnly) {
    org(2001, QStringLiteral("Филиал «А»"));
    enrol(2001, 1, S1, 60);
    enrol(2001, 1, S2, 40);
    org(2002, QStringLiteral("Ровный"));
    enrol(2002, 1, S1, 50);
    enrol(2002, 1, S2, 50);
    org(2003, QStringLiteral("Другой"));
    enrol(2003, 1, S2, 100);

    msg::Recorder rec;
    rec.script({Answer::Cancel});
    EXPECT_FALSE(SpecificFindFil(c(), 2001));
    // The table is filled before the question is asked, so the row remains even though the answer
    // was Cancel.
    EXPECT_EQ(table(), (std::vector<QVariantList>{{2001, QStringLiteral("Филиал «А»"), QStringLiteral("G1"),
                                                   QStringLiteral("Медицинская")}}));
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0].text,
              QStringLiteral("ОО \"Филиал «А»\" имеет Медицинская;\n\r\n\r"
                             "Проверьте заполнение соответствующих показателей, определяющих специфику филиала, перед "
                             "формированием выходного файла для головного вуза.\n\r"
                             "Для продолжения формирования выходного файла для головного вуза нажмите \"ОК\". "
                             "Для отмены нажмите \"Отмена\""));

    // Nothing found: no question, the table emptied.
    rec.clear();
    // With 50 against 50 neither group reaches 60 %. The function returns true without asking, and
    // the row recorded for 2001 is gone.
    EXPECT_TRUE(SpecificFindFil(c(), 2002));
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_TRUE(table().empty());
}

// The search can take its figures from an earlier reading. The result must equal the one computed
// from the database, down to the order of addition that 2013 depends on.
TEST_F(SpecificTest, FiguresTheGateReadWeighAsTheDatabaseHoldsThem) {
    const std::vector<QVariantList> want = enrolCases();
    // Each organisation of T_INSTITUTION read as the gate reads it; the check then reads no figure again.
    EnrolmentReading read;
    validation::FigureReader reader(c(), 18);
    for (const QVariantList& o : c().prepare(QStringLiteral("SELECT ID, NAME FROM T_INSTITUTION ORDER BY ID")).all())
        read.add(o[0].toLongLong(), o[1].toString(), reader.read(o[0].toLongLong()));
    // With the figures deleted, a search that went back to T_DATA would find nothing, so matching
    // rows prove that the reading was used.
    c().exec(QStringLiteral("DELETE FROM T_DATA"));

    msg::Recorder rec;
    // The first answer goes to the search over all organisations and the second to the one for
    // 2013.
    rec.script({Answer::Ok, Answer::Cancel});
    EXPECT_TRUE(SpecificFind(c(), &read));
    EXPECT_EQ(table(), want);
    EXPECT_FALSE(SpecificFindFil(c(), 2013, &read));
    // 2013 was added last to the expected rows, so back() is its row, and the others must have
    // been cleared.
    EXPECT_EQ(table(), (std::vector<QVariantList>{want.back()}));
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_TRUE(rec.messages()[0].text.startsWith(QStringLiteral("ОО \"Ровно 60\" имеет Медицинская;\n\r")));
    EXPECT_TRUE(rec.messages()[1].text.startsWith(QStringLiteral("ОО \"Порядок сложения\" имеет Медицинская;\n\r\n\r")));
    EXPECT_TRUE(SpecificFindFil(c(), 2002, &read));  // nothing found: no question
    EXPECT_TRUE(table().empty());
}
