// The control run and the two gates on real database files.
#include "validation/control/control.h"
#include "validation/store.h"
#include "validation/engine.h"
#include "tests/control/fixture.h"
#include "platform/messages.h"
#include "reports/protocol.h"

#include <gtest/gtest.h>

#include <functional>

using namespace trelon;
using namespace trelon::control;

namespace {

// A recorded message cut down to the parts the tests compare. Equality is memberwise, and the
// stream operator lets GoogleTest print caption, icon number and text when two lists differ.
struct Shown {
    QString caption;
    msg::Icon icon;
    QString text;
    bool operator==(const Shown&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << s.caption.toStdString() << " / " << int(s.icon) << " / " << s.text.toStdString();
    }
};

std::vector<Shown> shown(const msg::Recorder& r) {
    std::vector<Shown> out;
    for (const msg::Message& m : r.messages()) out.push_back({m.caption, m.icon, m.text});
    return out;
}

// The caption is a parameter because it varies: the command warns about absent figures under the
// Error caption, the gates warn under Message.
const Shown Warning(const QString& caption, const QString& text) { return {caption, msg::Icon::Warning, text}; }

// One protocol row as the query gives it.
QVariantList protocolRow(qint64 parent, qint64 id, const QString& org, const QString& section, const QString& sectionName,
                         int vo, const QString& voName, int strk, const QString& rule, const QString& values) {
    // The order has to follow report::protocol::Columns. Index 1 is the organisation's own ID,
    // which the test of the head-first order reads; 18 is the form.
    return {parent, id, 18, org, section, sectionName, vo, voName, strk, rule, values};
}

// The two names repeat what the fixture's SetUp stores for these organisations and must be changed
// together with it.
const QString HeadName = QStringLiteral("Головной университет");
const QString Branch1Name = QStringLiteral("Филиал в г. Озёрске");
const QString Across = QStringLiteral("Контроль между разделами");
// The rule that failing() breaks: it stores 4 in GR5 of row 5 of 2.5.1 and nothing in row 4 of
// 2.1, so the values column reads "4 = 0".
const QString CrossRule = QStringLiteral("Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04");

class ControlRun : public ControlDbTest {
protected:
    msg::Recorder rec_;
};

}  // namespace

// ---- the command "Протокол контроля" ------------------------------------------

TEST_F(ControlRun, FailingRuleShowsTheOrganisationsProtocol) {
    passing(Head);
    failing(Head);
    data(Head, 0, 5, 3, 0, {{5, 4.6}, {6, 5.4}});
    data(Head, 3, 8, 2, 0, {{13, 7}, {14, 6}});
    failing(Branch1);
    oldError(Branch2);  // every organisation's errors go

    // The braces hold the selected organisation first and the head organisation second.
    const PanelChange p = controlRun(c(), {Head, Head});
    EXPECT_TRUE(rec_.messages().empty());
    ASSERT_EQ(p.action, PanelChange::Show);
    EXPECT_EQ(p.protocol.name, report::protocol::DatasetName);
    EXPECT_EQ(p.protocol.columns, report::protocol::Columns);
    const QString s21 = QStringLiteral("Сведения об основных образовательных программах");
    const QString s241 = QStringLiteral("Распределение приема по направлениям подготовки и специальностям");
    const QString evening = QStringLiteral("Очно-заочная (вечерняя)");
    // The rule across sections comes first, with no section code and no form of study, then the
    // sections in order. In 2.1 the figures 4.6 and 5.4 both print as 5, and "5 >= 5" is still an
    // error, so the comparison is not made on the printed figures. In 2.4.1 the 0 is the column
    // default of GR5.
    const QList<QVariantList> expected{
        protocolRow(Head, Head, HeadName, "", Across, 0, "", 0, CrossRule, "4 = 0"),
        protocolRow(Head, Head, HeadName, "2.1", s21, 0, "", 3, "Графа 5 строка 3 >= Графа 6 строка 3", "5 >= 5"),
        protocolRow(Head, Head, HeadName, "2.4.1", s241, 3, evening, 2, "Графа 5 строка 02 >= Графа 13 строка 02",
                    "0 >= 7"),
        protocolRow(Head, Head, HeadName, "2.4.1", s241, 3, evening, 2, "Графа 13 строка 02 = Графа 14 строка 02",
                    "7 = 6"),
    };
    EXPECT_EQ(p.protocol.rows, expected);
    // Branch1 has a broken rule too, but it was not selected; the old row of Branch2 is gone
    // although that branch was not run.
    EXPECT_EQ(errors().size(), 4u);  // only the selected organisation was run
    EXPECT_FALSE(c().inTransaction());
}

// In every case the organisation fails the data test: the command warns, tells the panel to keep
// what it shows, and has emptied the error table all the same.
TEST_F(ControlRun, NoFiguresWarnsAndStillEmptiesTheErrorTable) {
    // Fixed rows that add up to 0 or less, or hold an empty value, do not
    // count; breakdown rows never do for the command.
    const std::vector<std::pair<const char*, std::function<void(ControlDbTest&)>>> cases{
        {"nothing", [](ControlDbTest&) {}},
        {"zeros", [](ControlDbTest& t) { t.data(Head, 0, 5, 1, 0, {{3, 0}}); }},
        {"negative sum", [](ControlDbTest& t) { t.data(Head, 0, 5, 1, 0, {{3, 5}, {4, -6}}); }},
        {"empty value", [](ControlDbTest& t) { t.data(Head, 0, 5, 1, 0, {{3, 5}, {20, QVariant()}}); }},
        {"breakdown rows only", [](ControlDbTest& t) { t.data(Head, 3, 8, 1, 900001, {{5, 7}}); }},
        {"another form", [](ControlDbTest& t) {
             // Written out because data() stores form 18 in every row; the 9 here belongs to form
             // 17 and must not be counted.
             t.c().exec(QStringLiteral("INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) "
                                       "VALUES (100, 17, 0, 5, 1, 0, 9)"));
         }},
    };
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        c().exec(QStringLiteral("DELETE FROM T_DATA"));
        setup(*this);
        // An old row of another organisation makes the last check mean something: the table is not
        // empty before the run.
        oldError(Branch1);
        rec_.clear();
        const PanelChange p = controlRun(c(), {Head, Head});
        EXPECT_EQ(p.action, PanelChange::Keep);
        EXPECT_EQ(shown(rec_), (std::vector<Shown>{Warning(msg::caption::Error, text::NoFigures)}));
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(ControlRun, NoErrorsNoticeClosesThePanel) {
    passing(Head);
    // An error waiting in a branch does not matter to a run over the head organisation.
    failing(Branch1);
    oldError(Branch1);
    const PanelChange p = controlRun(c(), {Head, Head});
    EXPECT_EQ(p.action, PanelChange::Close);
    EXPECT_EQ(shown(rec_), (std::vector<Shown>{{msg::caption::Message, msg::Icon::Information, text::NoErrors}}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ControlRun, BranchSelectedRunsTheBranch) {
    passing(Head);
    failing(Branch1);
    const PanelChange p = controlRun(c(), {Branch1, Head});
    ASSERT_EQ(p.action, PanelChange::Show);
    // The row carries the head as parent and the branch as the organisation itself, the first two
    // columns of the protocol.
    EXPECT_EQ(p.protocol.rows,
              (QList<QVariantList>{protocolRow(Head, Branch1, Branch1Name, "", Across, 0, "", 0, CrossRule, "4 = 0")}));
}

TEST_F(ControlRun, ValueThatIsNoNumberStopsTheRunAndKeepsItsRows) {
    failing(Head);                                // found first, across sections
    data(Head, 0, 5, 3, 0, {{5, QVariant()}});    // read by the rules of 2.1
    oldError(Branch1);
    // controlRun lets the error through without a message of its own; showing it is left to the
    // caller, as the panel does.
    EXPECT_THROW(controlRun(c(), {Head, Head}), validation::DataError);
    EXPECT_TRUE(rec_.messages().empty());
    EXPECT_FALSE(c().inTransaction());
    const auto rows = errors();
    // One row, the head's: the old row of Branch1 was removed and the error found before the
    // failure was kept, so the work done up to then is not rolled back.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], QVariant(Head));
    EXPECT_EQ(rows[0][4], QVariant("4 = 0"));
}

// ---- the gate before the output file -----------------------------------------

TEST_F(ControlRun, OutputGateRefusesWithoutTheHeadsData) {
    passing(Branch1);
    passing(Branch2);
    // The single figure is 0, so the row adds up to nothing and the head organisation counts as
    // being without data.
    data(Head, 3, 8, 1, 900001, {{5, 0}});  // a row without data
    oldError(Branch2);
    for (qint64 selected : {Head, Branch1}) {  // the head organisation is tested either way
        rec_.clear();
        const GateResult g = checkOutputXML(c(), {selected, Head});
        EXPECT_FALSE(g.pass);
        EXPECT_EQ(g.panel.action, PanelChange::Keep);
        EXPECT_EQ(shown(rec_), (std::vector<Shown>{Warning(msg::caption::Message, text::OutputNoHeadData)}));
        // Unlike the command, the gate tests for data before it touches T_ERROR, so the old row
        // survives both passes.
        EXPECT_EQ(errors().size(), 1u);  // left as it was
    }
}

TEST_F(ControlRun, OutputGateListsTheMissingRequiredSections) {
    struct Case {
        const char* name;
        std::function<void(ControlDbTest&)> setup;
        // The codes as the message lists them, appended to its fixed text.
        QString missing;
    };
    const std::vector<Case> cases{
        {"only 1.3", [](ControlDbTest& t) { t.data(Head, 0, 3, 1, 0, {{3, 1}}); }, "1.1, 2.1"},
        // Any row of a section counts: a breakdown row, a form of study, a total row.
        {"1.1 by a breakdown row", [](ControlDbTest& t) {
             t.data(Head, 0, 3, 1, 0, {{3, 1}});
             // A breakdown row with 0.5 in GR30 is enough for 1.1, which leaves 2.1 as the one
             // section not filled.
             t.data(Head, 3, 1, 1, 77, {{30, 0.5}});
         }, "2.1"},
        {"2.1 by a branch only", [](ControlDbTest& t) {
             t.data(Head, 0, 1, 1, 0, {{3, 1}});
             t.data(Head, 0, 3, 1, 0, {{3, 1}});
             // The branch's figures for 2.1 do not stand in for the head's, whose own row holds a
             // NULL and so has no sum.
             t.data(Branch1, 0, 5, 1, 0, {{3, 1}});
             t.data(Head, 0, 5, 1, 0, {{3, 1}, {4, QVariant()}});  // an empty value: no sum
         }, "2.1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c().exec(QStringLiteral("DELETE FROM T_DATA"));
        k.setup(*this);
        rec_.clear();
        // The list is tested once on its own and once through the gate, so a difference between
        // the two shows up as well.
        EXPECT_EQ(sectionList(missingRequiredSections(c(), Head)), k.missing);
        const GateResult g = checkOutputXML(c(), {Head, Head});
        EXPECT_FALSE(g.pass);
        EXPECT_EQ(shown(rec_),
                  (std::vector<Shown>{Warning(msg::caption::Message, text::OutputMissingSections + k.missing)}));
    }
    // Runs on the data of the last case, which is still stored: section ID 5 with its printed code
    // 2.1.
    EXPECT_EQ(missingRequiredSections(c(), Head), (std::vector<RequiredSection>{{5, "2.1"}}));
}

TEST_F(ControlRun, OutputGateRunsEveryOrganisationTheFileCarries) {
    passing(Head);
    failing(Branch1);
    passing(Branch2);
    data(Orphan, 0, 15, 5, 0, {{5, 4}});             // in T_DATA only: not carried, not run
    institution(103, Head, QStringLiteral("Филиал без данных"));
    data(103, 0, 15, 5, 0, {{5, 4}, {3, -4}});       // would fail, but adds up to 0: not carried
    oldError(Branch2);

    // A branch is selected, yet the whole family of organisations is run: the one error reported
    // belongs to the other branch.
    const GateResult g = checkOutputXML(c(), {Branch2, Head});
    EXPECT_FALSE(g.pass);
    EXPECT_EQ(shown(rec_), (std::vector<Shown>{Warning(msg::caption::Message, text::OutputErrors)}));
    ASSERT_EQ(g.panel.action, PanelChange::Show);
    EXPECT_EQ(g.panel.protocol.rows,
              (QList<QVariantList>{protocolRow(Head, Branch1, Branch1Name, "", Across, 0, "", 0, CrossRule, "4 = 0")}));
    const auto rows = errors();
    ASSERT_EQ(rows.size(), 1u);
    // The error table agrees with the protocol: the organisations that are not carried left no
    // rows, and the old row is gone.
    EXPECT_EQ(rows[0][0], QVariant(Branch1));
}

TEST_F(ControlRun, OutputGateProtocolListsEveryOrganisationHeadFirst) {
    passing(Head);
    failing(Head);
    passing(Branch2);
    // Branch2 gets its figures before Branch1, so the expected order cannot come from the order of
    // insertion.
    failing(Branch2);
    failing(Branch1);
    const GateResult g = checkOutputXML(c(), {Head, Head});
    ASSERT_EQ(g.panel.action, PanelChange::Show);
    QList<QVariant> ids;
    for (const QVariantList& r : g.panel.protocol.rows) ids << r[1];
    EXPECT_EQ(ids, (QList<QVariant>{Head, Branch1, Branch2}));
}

TEST_F(ControlRun, OutputGatePassesAndLeavesNoErrors) {
    passing(Head);
    passing(Branch1);
    // Branch2 has an old error but no figures. Having none does not stop the gate, and the old row
    // is cleared with the rest.
    oldError(Branch2);
    const GateResult g = checkOutputXML(c(), {Head, Head});
    EXPECT_TRUE(g.pass);
    EXPECT_EQ(g.panel.action, PanelChange::Keep);
    EXPECT_TRUE(rec_.messages().empty());
    EXPECT_TRUE(errors().empty());
}

// The callback must see every organisation of the family once, with its rows, whether or not it
// has data that add up. T_INSTITUTION decides who is read, so the orphan is left out.
TEST_F(ControlRun, GatesHandEachOrganisationTheyReadOnce) {
    passing(Head);
    // The one breakdown row of the head organisation; it arrives among the enrolment rows, beside
    // the three fixed rows from passing().
    data(Head, 1, 9, 1, 900001, {{5, 7}});
    passing(Branch1);
    data(Branch2, 0, 15, 5, 0, {{5, 4}, {3, -4}});  // without data, read all the same
    data(Orphan, 0, 1, 1, 0, {{3, 1}});             // in T_DATA only
    struct Seen {
        qint64 id;
        QString name;
        size_t fixed, enrolment;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    const RowsRead read = [&](qint64 id, const QString& name, const validation::OrganisationRows& rows) {
        // The rows come by reference, so just their counts are noted: {Head, 3, 1} means three
        // fixed rows and one enrolment row.
        seen.push_back({id, name, rows.fixed.size(), rows.enrolment.size()});
    };
    // Passes although the row of Branch2 would break a rule: 4 and -4 add up to 0, so the branch
    // is handed on but not run.
    EXPECT_TRUE(checkOutputXML(c(), {Branch1, Head}, read).pass);
    EXPECT_EQ(seen, (std::vector<Seen>{{Head, QStringLiteral("Головной университет"), 3, 1},
                                       {Branch1, QStringLiteral("Филиал в г. Озёрске"), 3, 0},
                                       {Branch2, QStringLiteral("Филиал в г. Заречном"), 1, 0}}));
    seen.clear();
    EXPECT_TRUE(checkOutputXMLforFIL(c(), {Branch1, Head}, read).pass);
    EXPECT_EQ(seen, (std::vector<Seen>{{Branch1, QStringLiteral("Филиал в г. Озёрске"), 3, 0}}));
    // A gate that stops at its data test hands nothing on.
    seen.clear();
    // The figures of Branch2 add up to 0. The orphan below has a row in 1.1 and none in 1.3 or
    // 2.1.
    EXPECT_FALSE(checkOutputXMLforFIL(c(), {Branch2, Head}, read).pass);
    EXPECT_FALSE(checkOutputXML(c(), {Orphan, Orphan}, read).pass);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ControlRun, GateFailureKeepsTheRowsAndPassesTheErrorOn) {
    passing(Head);
    failing(Head);
    // A plain figure that gives the branch data, so the gate goes on to run its rules and meets
    // the NULL.
    data(Branch1, 0, 1, 1, 0, {{3, 1}});
    data(Branch1, 0, 5, 3, 0, {{5, QVariant()}});  // read by the rules of 2.1
    EXPECT_THROW(checkOutputXML(c(), {Head, Head}), validation::DataError);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(errors().size(), 1u);  // the head organisation's, run first
    rec_.clear();
    // Without the table the next gate call fails in the database itself. That error must come
    // through with its own type, and no transaction may stay open behind it.
    c().execScript(QStringLiteral("DROP TABLE T_ERROR"));
    EXPECT_THROW(checkOutputXML(c(), {Head, Head}), db::Error);
    EXPECT_FALSE(c().inTransaction());
}

// ---- the gate before the branch data file ---------------------------------------

TEST_F(ControlRun, BranchGate) {
    struct Case {
        const char* name;
        std::function<void(ControlDbTest&)> setup;
        bool pass;
        QString message;  // empty: none
        // Counted with one old row of the head put in beforehand. 1 after "no data" is that old
        // row, 0 means the run emptied the table, and 1 after "failing" is the new row of Branch1.
        size_t errorRows;
    };
    const std::vector<Case> cases{
        {"no data", [](ControlDbTest& t) { t.passing(Head); }, false, text::BranchNoData, 1},
        // No required sections here: one section with data is enough.
        {"passing", [](ControlDbTest& t) { t.data(Branch1, 0, 1, 1, 0, {{3, 1}}); }, true, {}, 0},
        {"data in breakdown rows only", [](ControlDbTest& t) { t.data(Branch1, 3, 8, 1, 900001, {{5, 7}}); }, true,
         {}, 0},
        {"data in breakdown rows no rule reads", [](ControlDbTest& t) { t.data(Branch1, 1, 10, 1, 4001, {{3, 2}}); },
         true, {}, 0},
        {"failing", [](ControlDbTest& t) {
             t.failing(Branch1);
             // The head's broken rule must not add to the count, since this gate runs the branch
             // alone.
             t.failing(Head);
         }, false, text::BranchErrors, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c().exec(QStringLiteral("DELETE FROM T_DATA"));
        // The "no data" case leaves its old row behind; emptying the table here keeps the counts
        // independent of the order of the cases.
        c().exec(QStringLiteral("DELETE FROM T_ERROR"));
        k.setup(*this);
        oldError(Head);
        rec_.clear();
        const GateResult g = checkOutputXMLforFIL(c(), {Branch1, Head});
        EXPECT_EQ(g.pass, k.pass);
        EXPECT_EQ(shown(rec_), k.message.isEmpty() ? std::vector<Shown>{}
                                                   : std::vector<Shown>{Warning(msg::caption::Message, k.message)});
        EXPECT_EQ(errors().size(), k.errorRows);
        // Only a run that finds errors brings a protocol; the other cases, passed or refused,
        // leave the panel as it is.
        if (k.message == text::BranchErrors) {
            ASSERT_EQ(g.panel.action, PanelChange::Show);
            EXPECT_EQ(g.panel.protocol.rows, (QList<QVariantList>{protocolRow(Head, Branch1, Branch1Name, "", Across, 0,
                                                                              "", 0, CrossRule, "4 = 0")}));
        } else {
            EXPECT_EQ(g.panel.action, PanelChange::Keep);
        }
    }
}
