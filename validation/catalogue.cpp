/*
 * Builds the table of consistency rules between cells of a report and serves it by section. Chains
 * of small builders produce Rule records; blocks repeat them over rows or columns, stages group
 * blocks and may repeat them by form of study, and a Program holds the stages of one section. The
 * table is built once, on first use, and then shared read-only by the lookups at the end.
 * enumerateChecks walks a program and expands it into concrete checks. No figures are read here:
 * rules hold positions, and texts stay in pieces until a position is known.
 */
#include "validation/catalogue.h"

#include "platform/sections.h"

#include <map>

namespace trelon::validation::rules {

using namespace section;

// Resolves a row, column or number expression at the current position: the running row or column
// plus an offset, or the bare constant. At r = 3, r + 6 gives 9; at c = 4, c + 7 gives 11. The
// result is not checked against the size of a section, so the span of the surrounding block must
// keep it in range.
int eval(const Ex& e, const Env& env) {
    switch (e.var) {
    case Var::R: return env.r + e.k;
    case Var::C: return env.c + e.k;
    // A constant leaves the switch and is returned below, so k serves both as offset and as plain
    // value.
    case Var::None: break;
    }
    return e.k;
}

// Renders the pieces that depend on position alone. ruleName joins the results, so a piece that
// cannot be rendered here must give an empty string and not fail.
QString pieceText(const Piece& p, const Env& env) {
    switch (p.kind) {
    case Piece::Literal: return p.text;
    case Piece::Number: return QString::number(eval(p.ex, env));
    // Pads one-digit numbers with a zero, as the printed row numbers have: two(r + 6) gives "07"
    // at r = 1 and "10" at r = 4. Negative numbers and those from 10 up are written as they are.
    case Piece::TwoDigits: {
        const int n = eval(p.ex, env);
        return n >= 0 && n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
    }
    // The code belongs to the speciality row being checked. Outside such a walk current is null
    // and the piece is empty, so the test guards the dereference.
    case Piece::Kod: return env.current ? env.current->kodName : QString();
    // Value and Terms stand for figures, which an Env position alone does not give, so they come
    // out empty. Such pieces belong in a rule's value text; put into a name they would vanish
    // without notice.
    case Piece::Value:
    case Piece::Terms: break;
    }
    return {};
}

// Builds the title of a rule for one position by joining its pieces in the order they were added.
// Rule 49 at r = 9 joins "строка 0" and 9 into "строка 09", while two(r + 1) gives "10". The same
// Rule therefore yields a different title at each row or column.
QString ruleName(const Rule& rule, const Env& env) {
    QString s;
    for (const Piece& p : rule.name) s += pieceText(p, env);
    return s;
}

namespace {

// ---------------------------------------------------------------------------
// Builders: one call chain per rule, written to read like the rule list.

constexpr Fmt I = Fmt::I;
// The one- and two-letter format names keep each rule on one line. They live in the unnamed
// namespace and so cannot clash with other source files.
constexpr Fmt F0 = Fmt::F0;
constexpr Fmt F1 = Fmt::F1;

// A wrapper whose only purpose is to pick another overload of add: at r = 7 a plain r in a name
// prints "7", while two(r) prints "07". The expression stays unevaluated until the position is
// known.
struct Two { Ex ex; };
Two two(Ex e) { return {e}; }
// An empty type, so that writing K among the arguments of name() or text() selects the overload
// that inserts the speciality code. It carries no data because the code comes from the current row
// at rendering time.
struct KodTag {};
constexpr KodTag K;
// Refers to a figure by its index in rule.cells, with the format to print it in. Index 0 is the
// left cell and the right cells follow; for a difference rule 0 and 1 are the two left cells and 2
// is the right one. The index is not checked here, so it must match the comparison in the same
// chain.
struct Val { int cell; Fmt fmt; };
Val val(int cell, Fmt f) { return {cell, f}; }

// Literals are decoded as UTF-8, so this source has to stay in that encoding for the Russian texts
// to survive. The kind is left at the default of Piece, which has to be Literal for pieceText to
// return the string.
void add(std::vector<Piece>& v, const char* s) {
    Piece p;
    p.text = QString::fromUtf8(s);
    v.push_back(p);
}
// Stores the expression and not its result: the rule is built once but rendered at many positions,
// so r and c have no value yet.
void add(std::vector<Piece>& v, Ex e) {
    Piece p;
    p.kind = Piece::Number;
    p.ex = e;
    v.push_back(p);
}
// Lets a fixed number stand among the pieces, as the column 3 does in rules 9 to 11 of section
// 5.1. It becomes a constant expression, which prints the same at each position.
void add(std::vector<Piece>& v, int n) { add(v, Ex(n)); }
// Same as for a plain expression except for the kind, which is what makes pieceText pad the
// number.
void add(std::vector<Piece>& v, Two t) {
    Piece p;
    p.kind = Piece::TwoDigits;
    p.ex = t.ex;
    v.push_back(p);
}
// Only the kind is needed; pieceText fetches the code from env.current.
void add(std::vector<Piece>& v, KodTag) {
    Piece p;
    p.kind = Piece::Kod;
    v.push_back(p);
}
// Records which cell to print and how, but no number: the figure is not known while the table is
// being built.
void add(std::vector<Piece>& v, Val x) {
    Piece p;
    p.kind = Piece::Value;
    p.first = x.cell;
    p.fmt = x.fmt;
    v.push_back(p);
}

// A cell of the running section: row and column, each a constant or r/c + k.
CellRef at(Ex row, Ex col) { return CellRef{0, VoSel::Any, 0, row, col}; }

// A cell of a named section, read with form of study 0 unless told otherwise.
struct XCell : CellRef {
    // Pins the cell to one form of study, as in rule 13, where both right cells are read with form
    // 1. It returns a changed copy, so it can be chained on the temporary that X() returns. The
    // method hides the field of the same name, hence the CellRef:: qualifier. XCell adds no
    // fields, so nothing is lost when it is passed on as a plain CellRef.
    XCell vo(int v) const {
        XCell x = *this;
        x.CellRef::vo = VoSel::Fixed;
        x.voFixed = v;
        return x;
    }
    // Makes the cell follow the form of study of the stage being walked. Cells made by X() need
    // this call even inside byVo, because byVo rewrites just the cells of the running section;
    // without it they would stay at form 0. Rules 22 to 36 use it on both sides.
    XCell stage() const {
        XCell x = *this;
        x.CellRef::vo = VoSel::Stage;
        return x;
    }
};
// Starts at form of study 0, so vo() or stage() has to be called where another form is wanted. The
// section must not be 0, since 0 in a cell means the running section.
XCell X(int section, Ex row, Ex col) { return XCell{{section, VoSel::Zero, 0, row, col}}; }

// A column of the speciality row being checked.
CellRef cur(Ex col) { return CellRef{0, VoSel::Current, 0, Ex(0), col}; }

// Holds a rule while it is being written, along with two settings that matter only during building
// and are dropped by ruleList. Each method changes the rule and returns the builder, so calls
// chain. A comparison has to come before value(), which counts the cells; vo0() works on either
// side of it, and stored(), onlyFor() and z() set fields that no comparison touches.
struct B {
    Rule rule;
    // value() copies this into its piece, so a different joiner has to be set before that call;
    // cross() does so while creating the builder.
    QString joiner = QStringLiteral("+");
    // Remembers a vo0() call made before the cells exist, so that cmp can apply it once they do.
    bool zeroVo = false;

    // The common path of all comparisons. The cells are stored in one list, left side first, and
    // leftCount marks where the right side begins. For eq(a, {b, c}) the list is a, b, c with
    // leftCount 1, which is also the numbering val() relies on. An empty right side is allowed and
    // is used by the tests on a single cell.
    B& cmp(Test t, CellRef left, std::initializer_list<CellRef> right) {
        rule.test = t;
        // assign replaces whatever was there, so a second comparison in the same chain overrides
        // the first and does not add to it.
        rule.cells.assign({left});
        rule.cells.insert(rule.cells.end(), right.begin(), right.end());
        // Set on each comparison; diffZeroIffZero has to raise it to 2 afterwards, not before.
        rule.leftCount = 1;
        // The table writes chains such as col(1).vo0().eq(...), where vo0() ran on an empty list.
        // Without this repeat its effect on the cells would be lost.
        if (zeroVo) vo0();
        return *this;
    }
    // A single right cell is passed as a list of one, so rules with one term and with many take
    // the same path and differ only in the number of cells.
    B& eq(CellRef l, CellRef r) { return cmp(Test::Eq, l, {r}); }
    // The right side is a sum: rule 1 of section 2.4.1 lists columns 6, 7, 8 and 9 against column
    // 5, giving five cells, one on the left and four on the right.
    B& eq(CellRef l, std::initializer_list<CellRef> rs) { return cmp(Test::Eq, l, rs); }
    B& ge(CellRef l, CellRef r) { return cmp(Test::Ge, l, {r}); }
    B& ge(CellRef l, std::initializer_list<CellRef> rs) { return cmp(Test::Ge, l, rs); }
    // No list form exists for "not greater"; a rule that bounds a sum from above is written with
    // ge and the sum on the right.
    B& le(CellRef l, CellRef r) { return cmp(Test::Le, l, {r}); }
    // Stores its own test code in place of Ge while the cells are laid out the same way. Rule 7 of
    // section 5.1 is the one rule in the table that uses it, so replacing it with ge there changes
    // which test is run.
    B& geRaw(CellRef l, CellRef r) { return cmp(Test::GeRaw, l, {r}); }
    // Demands agreement in both directions: 0 with 0 and 3 with 5 agree, while 0 with 5 and 3 with
    // 0 do not. The order of the cells still matters for the text, where val(0, ...) is the first
    // of them.
    B& zeroIffZero(CellRef l, CellRef r) { return cmp(Test::ZeroIffZero, l, {r}); }
    // The one-way form: the left cell has to be 0 when the right one is, and not the reverse. In
    // speciality rule 11, column 31 = 0 with column 10 = 4 is accepted, whereas column 31 = 7 with
    // column 10 = 0 is not.
    B& zeroIfZero(CellRef l, CellRef r) { return cmp(Test::ZeroIfZero, l, {r}); }
    // Compares a minus b with the last cell: the difference is zero exactly when that cell is.
    // With 10 and 10 the difference is 0 and the cell has to be 0; with 10 and 4 it is 6 and the
    // cell must not be 0. The parameter r is a cell here and hides the running row of the same
    // name.
    B& diffZeroIffZero(CellRef a, CellRef b, CellRef r) {
        // b travels in the right-hand list just to get the order a, b, r; the next line moves it
        // to the left side.
        cmp(Test::ZeroIffZero, a, {b, r});
        // Has to follow cmp, which sets 1. With 2 the left side covers a and b, leaving r alone on
        // the right.
        rule.leftCount = 2;
        // Without this the two left cells would not be marked for subtraction.
        rule.sum = Sum::Difference;
        return *this;
    }
    // A test on one cell, with no right side. Its message is written with text(), because value()
    // would append a piece for right-hand terms that do not exist.
    B& zeroOrAtLeast20(CellRef x) { return cmp(Test::ZeroOrAtLeast20, x, {}); }
    // Also a single-cell test. It is kept as a rule of its own beside the lower bound, so each
    // bound is reported under its own number, 13 and 14.
    B& atMost100(CellRef x) { return cmp(Test::AtMost100, x, {}); }

    // The comma fold runs from left to right, so pieces are added in the order they are written,
    // and the type of each argument picks the overload of add. A second call appends to the title
    // and does not replace it. The title is independent of the cells: when a cell in a rule
    // changes, its wording has to be changed by hand as well.
    template <class... A>
    B& name(A&&... a) {
        (add(rule.name, a), ...);
        return *this;
    }
    // Works like name() but fills the line that shows the figures, so val() belongs here. It is
    // used where the line needs its own wording, such as the two halves of a zeroIffZero rule
    // separated by a semicolon.
    template <class... A>
    B& text(A&&... a) {
        (add(rule.value, a), ...);
        return *this;
    }
    // The short forms: left, the literal, then the right cell or the right
    // side's terms joined by "+" (" + " across sections).
    B& value(Fmt f, const char* op) {
        // Counted at the moment of the call, so the comparison must already have been made; on an
        // empty list the term count below would be -1.
        const int n = int(rule.cells.size());
        // The left side is always the single cell 0. A rule with two left cells therefore needs
        // text() with one val() for each cell.
        text(val(0, f), op);
        Piece p;
        // One piece stands for the whole right side, however many terms it has, so the table does
        // not have to spell each of them out.
        p.kind = Piece::Terms;
        // Cell 0 is the left side, so the right-hand terms start at 1. For eq with four terms
        // there are 5 cells, giving first = 1 and count = 4: left 20 with 5, 6, 4 and 5 reads "20
        // = 5+6+4+5".
        p.first = 1;
        p.count = n - 1;
        p.fmt = f;
        // The text field, which holds the string of a literal piece, is reused here for the
        // separator between terms.
        p.text = joiner;
        rule.value.push_back(p);
        return *this;
    }
    // Turns on, for a single col or row rule, what cell() sets by default: a lone missing cell is
    // written as 0. It affects no cells and can stand anywhere in the chain; the table puts it
    // last.
    B& z() {
        rule.loneMissingZero = true;
        return *this;
    }
    // The reverse of z(), for cross rules, which inherit the zero from cell(). Rules 7 to 12 use
    // it, so a missing cell in their rows is written empty.
    B& emptyWhenMissing() {
        rule.loneMissingZero = false;
        return *this;
    }
    // Makes the cells of the running section read form of study 0 in place of any form. It may be
    // called before or after the comparison: the flag covers cells still to come and the loop
    // those already present.
    B& vo0() {
        zeroVo = true;
        // Cells of a named section and cells already tied to a form keep their setting, so calling
        // this twice, as happens through cmp, changes nothing more.
        for (CellRef& cell : rule.cells)
            if (cell.section == 0 && cell.vo == VoSel::Any) cell.vo = VoSel::Zero;
        return *this;
    }
    // Names the section and row a result is filed under when they differ from the rule's own. Rule
    // 1 across sections has stored(S2_1, 4), so its check carries section 2.1 and row 4. Section 0
    // counts as a real value: the rule of 7.3 uses stored(0, 0) and is filed with the rules across
    // sections.
    B& stored(int section, Ex strk) {
        rule.storedSection = section;
        rule.strk = strk;
        return *this;
    }
    // Limits a rule to one value, in the same bit form as span: onlyFor(3) sets bit 3, which is 8.
    // It overwrites the mask, so two calls leave the second value and do not join. The 64-bit cast
    // comes before the shift because an int would overflow for larger n; n has to lie between 0
    // and 63.
    B& onlyFor(int n) {
        rule.only = std::uint64_t(1) << n;
        return *this;
    }
};

// Kinds of rule: a row rule is skipped for a missing row and stores r; col
// and cell rules count a missing row 0 (a lone missing cell is written empty
// in col rules, 0 in cell rules); rules across sections never skip, take each
// term to tenths and join terms with " + ".
B row(int no) {
    // A fresh builder for each rule, so no setting leaks from one rule into the next.
    B b;
    b.rule.number = no;
    // An optional row that was not filled in would otherwise be compared as zeros and produce
    // checks about nothing.
    b.rule.skipMissingRow = true;
    // The stored row is an expression, so at r = 3 the check is filed under row 3 with no stored()
    // call in the table.
    b.rule.strk = r;
    return b;
}
// Leaves strk as Rule sets it, because a column rule compares several rows and belongs to none of
// them in particular. The row-skipping flag is likewise not set.
B col(int no) {
    B b;
    b.rule.number = no;
    return b;
}
// Built on col(), so a change to the defaults there reaches cell rules and, through them, cross
// rules too.
B cell(int no) {
    B b = col(no);
    b.rule.loneMissingZero = true;
    return b;
}
// Extends cell() with rounding of the terms and the wider separator. Terms are taken to tenths
// because sums of decimal fractions such as 0.1 + 0.2 are not exact in binary and could fail an
// equality that holds on paper. The joiner must be set here, before value() copies it.
B cross(int no) {
    B b = cell(no);
    b.rule.sum = Sum::Tenths;
    b.joiner = QStringLiteral(" + ");
    return b;
}
// For the rows of single specialities. The result is filed under the running row, as with row(),
// but the flag for skipping missing rows is not set: these rules are applied to a row that is
// already at hand.
B spec(int no) {
    B b;
    b.rule.number = no;
    b.rule.strk = r;
    return b;
}

// A set of row or column numbers as bits, both ends included: span(1, 3) sets bits 1, 2 and 3,
// which is 14. Sets can be joined with |, so span(3, 7) | span(9, 13) leaves out column 8. When a
// is greater than b the set is empty and the block does not run. Numbers must stay between 0 and
// 63, as a wider shift is undefined.
constexpr std::uint64_t span(int a, int b) {
    std::uint64_t m = 0;
    for (int n = a; n <= b; ++n) m |= std::uint64_t(1) << n;
    return m;
}

// Keeps the finished rules and drops the builder-only settings, which by then have done their
// work. The elements of an initializer_list are const, so each rule is copied. The order of
// writing is preserved.
std::vector<Rule> ruleList(std::initializer_list<B> rs) {
    std::vector<Rule> out;
    for (const B& b : rs) out.push_back(b.rule);
    return out;
}
// No running variable: the rules are taken once with whatever position the walk already has. Rules
// across sections use plain constants here, while the speciality rules still use r, which then
// comes from the row being walked and not from the block.
Block once(std::initializer_list<B> rs) { return Block{Var::None, 0, Var::None, 0, ruleList(rs)}; }
// The rules are repeated with r set from the mask and c unused. In section 2.1, span(2, 21) turns
// one rule into 20 checks.
Block rows(std::uint64_t v, std::initializer_list<B> rs) { return Block{Var::R, v, Var::None, 0, ruleList(rs)}; }
// The mirror case, with c running. Rows in such rules are constants, as in at(1, c) against at(2,
// c). A span of one column, such as span(3, 3), is still useful because the texts are written in
// terms of c.
Block cols(std::uint64_t v, std::initializer_list<B> rs) { return Block{Var::C, v, Var::None, 0, ruleList(rs)}; }
// Both variables run, which multiplies the checks: rule 7 of section 5.1 covers rows 1 to 12 and
// columns 4 to 8, hence 12 x 5 = 60. It is the one block of this kind in the table.
Block rowsCols(std::uint64_t rv, std::uint64_t cv, std::initializer_list<B> rs) {
    return Block{Var::R, rv, Var::C, cv, ruleList(rs)};
}

// Not repeated by form of study. Cells keep the selection they were written with: any form for
// at(), form 0 after vo0() or for X().
Stage plain(std::initializer_list<Block> bs) { return Stage{false, bs}; }
// Repeated by form of study: the running section's cells take the stage's v.
Stage byVo(std::initializer_list<Block> bs) {
    // The blocks are copied into the stage first; the loops below then edit that copy, as the
    // elements of the argument are const.
    Stage st{true, bs};
    // Moves cells that accept any form of study to the stage's form, so that both sides of a rule
    // are read for the same form. Cells from named sections and cells already fixed are left
    // alone, which is why the cross rules in a byVo stage call stage() themselves.
    for (Block& b : st.blocks)
        for (Rule& rule : b.rules)
            for (CellRef& cell : rule.cells)
                if (cell.section == 0 && cell.vo == VoSel::Any) cell.vo = VoSel::Stage;
    return st;
}

// Owns all programs. It is filled in the constructor and exposed through const references
// afterwards, so lookups can hand out pointers into it without copying.
struct Catalogue {
    // An ordered map gives sectionsWithRules its ascending order. Key 0 holds the rules that span
    // sections.
    std::map<int, Program> sections;
    // Kept outside the map, so it is not found by section number and does not appear in the list
    // of sections; its walk also differs, as enumerateChecks shows.
    Program specialities;

    // Assigns, so a second call for the same section would replace the first and not extend it:
    // all stages of a section have to be given at once. The number goes into Program as well,
    // because cells with section 0 are resolved through it. Inside this struct the name hides the
    // free add functions, which the builders call from their own scope.
    void add(int section, std::initializer_list<Stage> stages) { sections[section] = Program{section, stages}; }

    // Each entry is one line: kind and number, comparison, title, figures. Numbers restart in each
    // section, so a rule is identified by section and number together, and renumbering changes
    // what earlier results refer to. Titles and cells are written separately and have to be edited
    // together. Offsets link sections whose numbering is shifted: in rules 87 to 90 c runs from 4
    // to 15 and c + 7 from 11 to 22; in rule 49 r runs from 2 to 9 and r + 1 from 3 to 10.
    Catalogue() {
        // Across sections.
        add(0, {
            plain({
                once({
                    cross(1).zeroIffZero(X(S1_3, 9, 4), X(S2_1, 4, 5)).name("Раздел 1.3 графа 4 строка 09 = 0 тогда и только тогда, когда Раздел 2.1 графа 5 строка 04 = 0").text("Раздел 1.3 графа 4 строка 09 = ", val(0, F0), "; Раздел 2.1 графа 5 строка 04 = ", val(1, F0)).stored(S2_1, 4),
                    cross(2).zeroIffZero(X(S1_3, 10, 4), X(S2_1, 5, 5)).name("Раздел 1.3 графа 4 строка 10 = 0 тогда и только тогда, когда Раздел 2.1 графа 5 строка 05 = 0").text("Раздел 1.3 графа 4 строка 10 = ", val(0, F0), "; Раздел 2.1 графа 5 строка 05 = ", val(1, F0)).stored(S2_1, 5),
                    cross(3).zeroIffZero(X(S1_3, 11, 4), X(S2_1, 6, 5)).name("Раздел 1.3 графа 4 строка 11 = 0 тогда и только тогда, когда Раздел 2.1 графа 5 строка 06 = 0").text("Раздел 1.3 графа 4 строка 11 = ", val(0, F0), "; Раздел 2.1 графа 5 строка 06 = ", val(1, F0)).stored(S2_1, 6),
                    cross(4).zeroIffZero(X(S1_3, 16, 4), X(S2_3, 2, 4)).name("Раздел 1.3 графа 4 строка 16 = 0 тогда и только тогда, когда Раздел 2.3 графа 4 строка 02 = 0").text("Раздел 1.3 графа 4 строка 16 = ", val(0, F0), "; Раздел 2.3 графа 4 строка 02 = ", val(1, F0)).stored(S2_3, 2),
                    cross(5).zeroIffZero(X(S1_3, 17, 4), X(S2_3, 4, 4)).name("Раздел 1.3 графа 4 строка 17 = 0 тогда и только тогда, когда Раздел 2.3 графа 4 строка 04 = 0").text("Раздел 1.3 графа 4 строка 17 = ", val(0, F0), "; Раздел 2.3 графа 4 строка 04 = ", val(1, F0)).stored(S2_3, 4),
                    cross(6).zeroIffZero(X(S1_3, 18, 4), X(S2_3, 5, 4)).name("Раздел 1.3 графа 4 строка 18 = 0 тогда и только тогда, когда Раздел 2.3 графа 4 строка 05 = 0").text("Раздел 1.3 графа 4 строка 18 = ", val(0, F0), "; Раздел 2.3 графа 4 строка 05 = ", val(1, F0)).stored(S2_3, 5),
                }),
                rows(span(1, 9), {
                    cross(7).emptyWhenMissing().eq(X(S2_2, r, 4), X(S2_1, r + 6, 5)).name("Раздел 2.2 графа 04 строка ", two(r), " =  Раздел 2.1 графа 05 строки ", two(r + 6)).value(F0, " = "),
                    cross(8).emptyWhenMissing().le(X(S2_2, r, 10), X(S2_1, r + 6, 7)).name("Раздел 2.2 графа 10 строка ", two(r), " <=  Раздел 2.1 графа 07 строки ", two(r + 6)).value(F0, " <= "),
                    cross(9).emptyWhenMissing().le(X(S2_2, r, 11), X(S2_1, r + 6, 7)).name("Раздел 2.2 графа 11 строка ", two(r), " <=  Раздел 2.1 графа 07 строки ", two(r + 6)).value(F0, " <= "),
                    cross(10).emptyWhenMissing().le(X(S2_2, r, 12), X(S2_1, r + 6, 7)).name("Раздел 2.2 графа 12 строка ", two(r), " <=  Раздел 2.1 графа 07 строки ", two(r + 6)).value(F0, " <= "),
                    cross(11).emptyWhenMissing().le(X(S2_2, r, 13), X(S2_1, r + 6, 7)).name("Раздел 2.2 графа 13 строка ", two(r), " <=  Раздел 2.1 графа 07 строки ", two(r + 6)).value(F0, " <= "),
                    cross(12).emptyWhenMissing().le(X(S2_2, r, 14), X(S2_1, r + 6, 7)).name("Раздел 2.2 графа 14 строка ", two(r), " <=  Раздел 2.1 графа 07 строки ", two(r + 6)).value(F0, " <= "),
                }),
                once({
                    cross(13).eq(X(S2_1, 13, 7), {X(S2_4_2, 1, 12).vo(1), X(S2_4_4, 1, 12).vo(1)}).name("Раздел 2.1 графа 7 строка 13 = Раздел 2.4.2 графа 12 строка 01 (очная) + Раздел 2.4.4 графа 12 строка 01 (очная)").value(F0, " = "),
                    cross(14).eq(X(S2_1, 14, 7), {X(S2_4_2, 1, 12).vo(3), X(S2_4_4, 1, 12).vo(3)}).name("Раздел 2.1 графа 7 строка 14 = Раздел 2.4.2 графа 12 строка 01 (вечерняя) + Раздел 2.4.4 графа 12 строка 01 (вечерняя)").value(F0, " = "),
                    cross(15).eq(X(S2_1, 15, 7), {X(S2_4_2, 1, 12).vo(5), X(S2_4_4, 1, 12).vo(5)}).name("Раздел 2.1 графа 7 строка 15 = Раздел 2.4.2 графа 12 строка 01 (заочная) + Раздел 2.4.4 графа 12 строка 01 (заочная)").value(F0, " = "),
                    cross(16).eq(X(S2_1, 10, 7), {X(S2_4_2, 2, 12).vo(1), X(S2_4_4, 2, 12).vo(1)}).name("Раздел 2.1 графа 7 строка 10 = Раздел 2.4.2 графа 12 строка 02 (очная) + Раздел 2.4.4 графа 12 строка 02 (очная)").value(F0, " = "),
                    cross(17).eq(X(S2_1, 11, 7), {X(S2_4_2, 2, 12).vo(3), X(S2_4_4, 2, 12).vo(3)}).name("Раздел 2.1 графа 7 строка 11 = Раздел 2.4.2 графа 12 строка 02 (вечерняя) + Раздел 2.4.4 графа 12 строка 02 (вечерняя)").value(F0, " = "),
                    cross(18).eq(X(S2_1, 12, 7), {X(S2_4_2, 2, 12).vo(5), X(S2_4_4, 2, 12).vo(5)}).name("Раздел 2.1 графа 7 строка 12 = Раздел 2.4.2 графа 12 строка 02 (заочная) + Раздел 2.4.4 графа 12 строка 02 (заочная)").value(F0, " = "),
                    cross(19).eq(X(S2_1, 7, 7), {X(S2_4_2, 3, 12).vo(1), X(S2_4_4, 3, 12).vo(1)}).name("Раздел 2.1 графа 7 строка 07 = Раздел 2.4.2 графа 12 строка 03 (очная) + Раздел 2.4.4 графа 12 строка 03 (очная)").value(F0, " = "),
                    cross(20).eq(X(S2_1, 8, 7), {X(S2_4_2, 3, 12).vo(3), X(S2_4_4, 3, 12).vo(3)}).name("Раздел 2.1 графа 7 строка 08 = Раздел 2.4.2 графа 12 строка 03 (вечерняя) + Раздел 2.4.4 графа 12 строка 03 (вечерняя)").value(F0, " = "),
                    cross(21).eq(X(S2_1, 9, 7), {X(S2_4_2, 3, 12).vo(5), X(S2_4_4, 3, 12).vo(5)}).name("Раздел 2.1 графа 7 строка 09 = Раздел 2.4.2 графа 12 строка 03 (заочная) + Раздел 2.4.4 графа 12 строка 03 (заочная)").value(F0, " = "),
                }),
            }),
            byVo({
                once({
                    cross(22).eq(X(S2_4_5, 1, 4).stage(), X(S2_4_1, 4, 5).stage()).name("Раздел 2.4.5 Графа 4 строка 01 = Раздел 2.4.1 Графа 5 строка 04").value(F0, " = "),
                    cross(23).eq(X(S2_4_5, 1, 5).stage(), X(S2_4_1, 4, 6).stage()).name("Раздел 2.4.5 Графа 5 строка 01 = Раздел 2.4.1 Графа 6 строка 04").value(F0, " = "),
                    cross(24).eq(X(S2_4_5, 1, 6).stage(), X(S2_4_1, 4, 9).stage()).name("Раздел 2.4.5 Графа 6 строка 01 = Раздел 2.4.1 Графа 9 строка 04").value(F0, " = "),
                    cross(25).eq(X(S2_4_5, 1, 7).stage(), X(S2_4_2, 4, 12).stage()).name("Раздел 2.4.5 Графа 7 строка 01 = Раздел 2.4.2 Графа 12 строка 04").value(F0, " = "),
                    cross(26).eq(X(S2_4_5, 1, 8).stage(), X(S2_4_2, 4, 13).stage()).name("Раздел 2.4.5 Графа 8 строка 01 = Раздел 2.4.2 Графа 13 строка 04").value(F0, " = "),
                    cross(27).eq(X(S2_4_5, 1, 9).stage(), X(S2_4_2, 4, 16).stage()).name("Раздел 2.4.5 Графа 9 строка 01 = Раздел 2.4.2 Графа 16 строка 04").value(F0, " = "),
                    cross(28).eq(X(S2_4_5, 1, 10).stage(), X(S2_4_2, 4, 19).stage()).name("Раздел 2.4.5 Графа 10 строка 01 = Раздел 2.4.2 Графа 19 строка 04").value(F0, " = "),
                    cross(29).eq(X(S2_4_5, 1, 11).stage(), X(S2_4_2, 4, 20).stage()).name("Раздел 2.4.5 Графа 11 строка 01 = Раздел 2.4.2 Графа 20 строка 04").value(F0, " = "),
                    cross(30).eq(X(S2_4_5, 1, 12).stage(), X(S2_4_2, 4, 23).stage()).name("Раздел 2.4.5 Графа 12 строка 01 = Раздел 2.4.2 Графа 23 строка 04").value(F0, " = "),
                    cross(31).eq(X(S2_4_3, 4, 4).stage(), {X(S2_4_5, 5, 4).stage(), X(S2_4_5, 6, 4).stage(), X(S2_4_5, 7, 4).stage()}).name("Раздел 2.4.3 графа 4 строка 04 = Раздел 2.4.5 графа 4 строка 05 + Раздел 2.4.5 графа 4 строка 06 + Раздел 2.4.5 графа 4 строка 07").value(F0, " = "),
                    cross(32).eq(X(S2_4_3, 4, 5).stage(), {X(S2_4_5, 5, 5).stage(), X(S2_4_5, 6, 5).stage(), X(S2_4_5, 7, 5).stage()}).name("Раздел 2.4.3 графа 5 строка 04 = Раздел 2.4.5 графа 5 строка 05 + Раздел 2.4.5 графа 5 строка 06 + Раздел 2.4.5 графа 5 строка 07").value(F0, " = "),
                    cross(33).eq(X(S2_4_4, 4, 12).stage(), {X(S2_4_5, 5, 7).stage(), X(S2_4_5, 6, 7).stage(), X(S2_4_5, 7, 7).stage()}).name("Раздел 2.4.4 графа 12 строка 04 = Раздел 2.4.5 графа 7 строка 05 + Раздел 2.4.5 графа 7 строка 06 + Раздел 2.4.5 графа 7 строка 07").value(F0, " = "),
                    cross(34).eq(X(S2_4_4, 4, 13).stage(), {X(S2_4_5, 5, 8).stage(), X(S2_4_5, 6, 8).stage(), X(S2_4_5, 7, 8).stage()}).name("Раздел 2.4.4 графа 13 строка 04 = Раздел 2.4.5 графа 8 строка 05 + Раздел 2.4.5 графа 8 строка 06 + Раздел 2.4.5 графа 8 строка 07").value(F0, " = "),
                    cross(35).eq(X(S2_4_4, 4, 16).stage(), {X(S2_4_5, 5, 10).stage(), X(S2_4_5, 6, 10).stage(), X(S2_4_5, 7, 10).stage()}).name("Раздел 2.4.4 графа 16 строка 04 = Раздел 2.4.5 графа 10 строка 05 + Раздел 2.4.5 графа 10 строка 06 + Раздел 2.4.5 графа 10 строка 07").value(F0, " = "),
                    cross(36).eq(X(S2_4_4, 4, 17).stage(), {X(S2_4_5, 5, 11).stage(), X(S2_4_5, 6, 11).stage(), X(S2_4_5, 7, 11).stage()}).name("Раздел 2.4.4 графа 17 строка 04 = Раздел 2.4.5 графа 11 строка 05 + Раздел 2.4.5 графа 11 строка 06 + Раздел 2.4.5 графа 11 строка 07").value(F0, " = "),
                }),
            }),
            plain({
                once({
                    cross(37).ge(X(S2_5_1, 1, 8), {X(S2_1, 2, 7), X(S2_1, 3, 7)}).name("Раздел 2.5.1 Графа 8 строка 01 >= Раздел 2.1 Графа 7 строка 02 + Раздел 2.1 Графа 7 строка 03").value(F0, " >= "),
                    cross(38).eq(X(S2_5_1, 1, 10), X(S2_1, 2, 7)).name("Раздел 2.5.1 Графа 10 строка 01 = Раздел 2.1 Графа 7 строка 02").value(F0, " = "),
                    cross(39).eq(X(S2_5_1, 5, 5), X(S2_1, 4, 7)).name("Раздел 2.5.1 строка 05 = Раздел 2.1 Графа 7 строка 04").value(F0, " = "),
                    cross(40).eq(X(S2_5_1, 6, 5), X(S2_1, 5, 7)).name("Раздел 2.5.1 строка 06 = Раздел 2.1 Графа 7 строка 05").value(F0, " = "),
                    cross(41).eq(X(S2_5_1, 7, 5), X(S2_1, 6, 7)).name("Раздел 2.5.1 строка 07 = Раздел 2.1 Графа 7 строка 06").value(F0, " = "),
                    cross(42).eq(X(S2_5_3, 1, 5), X(S2_1, 1, 7)).name("Раздел 2.5.3 Графа 5 строка 01 = Раздел 2.1 Графа 7 строка 01").value(F0, " = "),
                    cross(43).eq(X(S2_3, 4, 5), X(S2_6, 2, 3)).name("Раздел 2.3 Графа 5 строка 04 = Раздел 2.6 Графа 3 строка 02").value(F0, " = "),
                    cross(44).eq(X(S2_3, 5, 5), {X(S2_6, 5, 3), X(S2_6, 8, 3)}).name("Раздел 2.3 Графа 5 строка 05 = Раздел 2.6 Графа 3 строка 05 + Раздел 2.6 Графа 3 строка 08").value(F0, " = "),
                    cross(45).ge(X(S4_1, 3, 3), {X(S4_3, 1, 3), X(S4_3, 3, 3)}).name("Раздел 4.1 Графа 3 строка 03 >= Раздел 4.3 Графа 3 строка 01 + Раздел 4.3 Графа 3 строка 03").value(F0, " >= "),
                    cross(46).ge(X(S4_1, 10, 3), {X(S4_3, 5, 3), X(S4_3, 7, 3)}).name("Раздел 4.1 Графа 3 строка 10 >= Раздел 4.3 Графа 3 строка 05 + Раздел 4.3 Графа 3 строка 07").value(F0, " >= "),
                    cross(47).ge(X(S4_2, 2, 3), {X(S4_3, 1, 5), X(S4_3, 3, 5)}).name("Раздел 4.2 Графа 3 строка 02 >= Раздел 4.3 Графа 5 строка 01 + Раздел 4.3 Графа 5 строка 03").value(F0, " >= "),
                    cross(48).ge(X(S4_2, 9, 3), {X(S4_3, 5, 5), X(S4_3, 7, 5)}).name("Раздел 4.2 Графа 3 строка 09 >= Раздел 4.3 Графа 5 строка 05 + Раздел 4.3 Графа 5 строка 07").value(F0, " >= "),
                }),
                rows(span(2, 9), {
                    cross(49).eq(X(S4_4, r, 3), X(S4_1, r + 1, 3)).name("Раздел 4.4 Графа 3 строка 0", r, " = Раздел 4.1 Графа 3 строка ", two(r + 1)).value(F0, " = "),
                }),
                once({
                    cross(50).eq(X(S4_4, 10, 3), X(S4_2, 2, 3)).name("Раздел 4.4 Графа 3 строка 10 = Раздел 4.2 Графа 3 строка 02").value(F0, " = "),
                    cross(51).eq(X(S4_4, 11, 3), X(S4_2, 9, 3)).name("Раздел 4.4 Графа 3 строка 11 = Раздел 4.2 Графа 3 строка 09").value(F0, " = "),
                    cross(52).eq(X(S4_5, 1, 3), X(S4_1, 1, 3)).name("Раздел 4.5 Графа 3 строка 01 = Раздел 4.1 Графа 3 строка 01").value(F0, " = "),
                    cross(53).eq(X(S4_5, 1, 4), X(S4_1, 1, 5)).name("Раздел 4.5 Графа 4 строка 01 = Раздел 4.1 Графа 5 строка 01").value(F0, " = "),
                    cross(54).eq(X(S4_5, 1, 6), X(S4_1, 1, 6)).name("Раздел 4.5 Графа 6 строка 01 = Раздел 4.1 Графа 6 строка 01").value(F0, " = "),
                    cross(55).eq(X(S4_5, 2, 3), X(S4_1, 2, 3)).name("Раздел 4.5 Графа 3 строка 02 = Раздел 4.1 Графа 3 строка 02").value(F0, " = "),
                    cross(56).eq(X(S4_5, 2, 4), X(S4_1, 2, 5)).name("Раздел 4.5 Графа 4 строка 02 = Раздел 4.1 Графа 5 строка 02").value(F0, " = "),
                    cross(57).eq(X(S4_5, 2, 6), X(S4_1, 2, 6)).name("Раздел 4.5 Графа 6 строка 02 = Раздел 4.1 Графа 6 строка 02").value(F0, " = "),
                    cross(58).eq(X(S4_5, 3, 3), X(S4_1, 3, 3)).name("Раздел 4.5 Графа 3 строка 03 = Раздел 4.1 Графа 3 строка 03").value(F0, " = "),
                    cross(59).eq(X(S4_5, 3, 4), X(S4_1, 3, 5)).name("Раздел 4.5 Графа 4 строка 03 = Раздел 4.1 Графа 5 строка 03").value(F0, " = "),
                    cross(60).eq(X(S4_5, 3, 6), X(S4_1, 3, 6)).name("Раздел 4.5 Графа 6 строка 03 = Раздел 4.1 Графа 6 строка 03").value(F0, " = "),
                    cross(61).eq(X(S4_5, 4, 3), X(S4_1, 10, 3)).name("Раздел 4.5 Графа 3 строка 04 = Раздел 4.1 Графа 3 строка 10").value(F0, " = "),
                    cross(62).eq(X(S4_5, 4, 4), X(S4_1, 10, 5)).name("Раздел 4.5 Графа 4 строка 04 = Раздел 4.1 Графа 5 строка 10").value(F0, " = "),
                    cross(63).eq(X(S4_5, 4, 6), X(S4_1, 10, 6)).name("Раздел 4.5 Графа 6 строка 04 = Раздел 4.1 Графа 6 строка 10").value(F0, " = "),
                    cross(64).eq(X(S4_5, 5, 3), X(S4_1, 11, 3)).name("Раздел 4.5 Графа 3 строка 05 = Раздел 4.1 Графа 3 строка 11").value(F0, " = "),
                    cross(65).eq(X(S4_5, 5, 4), X(S4_1, 11, 5)).name("Раздел 4.5 Графа 4 строка 05 = Раздел 4.1 Графа 5 строка 11").value(F0, " = "),
                    cross(66).eq(X(S4_5, 5, 6), X(S4_1, 11, 6)).name("Раздел 4.5 Графа 6 строка 05 = Раздел 4.1 Графа 6 строка 11").value(F0, " = "),
                    cross(67).eq(X(S4_5, 6, 3), X(S4_1, 12, 3)).name("Раздел 4.5 Графа 3 строка 06 = Раздел 4.1 Графа 3 строка 12").value(F0, " = "),
                    cross(68).eq(X(S4_5, 6, 4), X(S4_1, 12, 5)).name("Раздел 4.5 Графа 4 строка 06 = Раздел 4.1 Графа 5 строка 12").value(F0, " = "),
                    cross(69).eq(X(S4_5, 6, 6), X(S4_1, 12, 6)).name("Раздел 4.5 Графа 6 строка 06 = Раздел 4.1 Графа 6 строка 12").value(F0, " = "),
                    cross(70).eq(X(S4_5, 7, 3), X(S4_1, 13, 3)).name("Раздел 4.5 Графа 3 строка 07 = Раздел 4.1 Графа 3 строка 13").value(F0, " = "),
                    cross(71).eq(X(S4_5, 7, 4), X(S4_1, 13, 5)).name("Раздел 4.5 Графа 4 строка 07 = Раздел 4.1 Графа 5 строка 13").value(F0, " = "),
                    cross(72).eq(X(S4_5, 7, 6), X(S4_1, 13, 6)).name("Раздел 4.5 Графа 6 строка 07 = Раздел 4.1 Графа 6 строка 13").value(F0, " = "),
                    cross(73).eq(X(S4_6, 1, 3), {X(S4_1, 3, 3), X(S4_1, 10, 3)}).name("Раздел 4.6 Графа 3 строка 01 = Раздел 4.1 Графа 3 строка 03 + Раздел 4.1 Графа 3 строка 10").value(F0, " = "),
                    cross(74).eq(X(S4_6, 1, 4), {X(S4_2, 2, 3), X(S4_2, 9, 3)}).name("Раздел 4.6 Графа 4 строка 01 = Раздел 4.2 Графа 3 строка 02 + Раздел 4.2 Графа 3 строка 09").value(F0, " = "),
                    cross(75).eq(X(S4_7, 1, 3), X(S4_1, 3, 3)).name("Раздел 4.7 Графа 3 строка 01 = Раздел 4.1 Графа 3 строка 03").value(F0, " = "),
                    cross(76).eq(X(S4_7, 2, 3), X(S4_1, 3, 5)).name("Раздел 4.7 Графа 3 строка 02 = Раздел 4.1 Графа 5 строка 03").value(F0, " = "),
                    cross(77).eq(X(S4_7, 3, 3), X(S4_1, 3, 6)).name("Раздел 4.7 Графа 3 строка 03 = Раздел 4.1 Графа 6 строка 03").value(F0, " = "),
                    cross(78).eq(X(S4_7, 4, 3), X(S4_2, 2, 3)).name("Раздел 4.7 Графа 3 строка 04 = Раздел 4.2 Графа 3 строка 02").value(F0, " = "),
                    cross(79).eq(X(S4_7, 5, 3), X(S4_2, 2, 5)).name("Раздел 4.7 Графа 3 строка 05 = Раздел 4.2 Графа 5 строка 02").value(F0, " = "),
                    cross(80).eq(X(S4_7, 6, 3), X(S4_2, 2, 6)).name("Раздел 4.7 Графа 3 строка 06 = Раздел 4.2 Графа 6 строка 02").value(F0, " = "),
                    cross(81).eq(X(S4_7, 7, 3), X(S4_1, 10, 3)).name("Раздел 4.7 Графа 3 строка 07 = Раздел 4.1 Графа 3 строка 10").value(F0, " = "),
                    cross(82).eq(X(S4_7, 8, 3), X(S4_1, 10, 5)).name("Раздел 4.7 Графа 3 строка 08 = Раздел 4.1 Графа 5 строка 10").value(F0, " = "),
                    cross(83).eq(X(S4_7, 9, 3), X(S4_1, 10, 6)).name("Раздел 4.7 Графа 3 строка 09 = Раздел 4.1 Графа 6 строка 10").value(F0, " = "),
                    cross(84).eq(X(S4_7, 10, 3), X(S4_2, 9, 3)).name("Раздел 4.7 Графа 3 строка 10 = Раздел 4.2 Графа 3 строка 09").value(F0, " = "),
                    cross(85).eq(X(S4_7, 11, 3), X(S4_2, 9, 5)).name("Раздел 4.7 Графа 3 строка 11 = Раздел 4.2 Графа 5 строка 09").value(F0, " = "),
                    cross(86).eq(X(S4_7, 12, 3), X(S4_2, 9, 6)).name("Раздел 4.7 Графа 3 строка 12 = Раздел 4.2 Графа 6 строка 09").value(F0, " = "),
                }),
                cols(span(4, 15), {
                    cross(87).eq(X(S4_7, 1, c), X(S4_1, 3, c + 7)).name("Раздел 4.7 строка 01 графа ", c, " = Раздел 4.1 строка 03 графа ", c + 7).value(F0, " = "),
                    cross(88).eq(X(S4_7, 4, c), X(S4_2, 2, c + 7)).name("Раздел 4.7 строка 04 графа ", c, " = Раздел 4.2 строка 02 графа ", c + 7).value(F0, " = "),
                    cross(89).eq(X(S4_7, 7, c), X(S4_1, 10, c + 7)).name("Раздел 4.7 строка 07 графа ", c, " = Раздел 4.1 строка 10 графа ", c + 7).value(F0, " = "),
                    cross(90).eq(X(S4_7, 10, c), X(S4_2, 9, c + 7)).name("Раздел 4.7 строка 10 графа ", c, " = Раздел 4.2 строка 9 графа ", c + 7).value(F0, " = "),
                }),
                once({
                    cross(91).le(X(S7_3_DOP, 2, 3), X(S4_1, 3, 3)).name("Раздел 7.3 Графа 3 строка 02 <= Раздел 4.1 Графа 3 строка 03").value(F0, " <= "),
                }),
            }),
        });

        // 2.1
        add(S2_1, {
            plain({
                rows(span(2, 21), {
                    row(1).ge(at(r, 5), at(r, 6)).name("Графа 5 строка ", r, " >= Графа 6 строка ", r).value(I, " >= "),
                }),
            }),
        });

        // 2.2
        add(S2_2, {
            plain({
                rows(span(1, 9), {
                    row(1).ge(at(r, 4), at(r, 5)).name("Графа 4 строка ", r, " >= Графа 5 строка ", r).value(I, " >= "),
                    row(2).ge(at(r, 4), at(r, 7)).name("Графа 4 строка ", r, " >= Графа 7 строка ", r).value(I, " >= "),
                    row(3).ge(at(r, 5), at(r, 6)).name("Графа 5 строка ", r, " >= Графа 6 строка ", r).value(I, " >= "),
                    row(4).ge(at(r, 7), at(r, 8)).name("Графа 7 строка ", r, " >= Графа 8 строка ", r).value(I, " >= "),
                    row(5).ge(at(r, 4), at(r, 9)).name("Графа 4 строка ", r, " >= Графа 9 строка ", r).value(I, " >= "),
                    row(6).ge(at(r, 10), at(r, 11)).name("Графа 10 строка ", r, " >= Графа 11 строка ", r).value(I, " >= "),
                    row(7).ge(at(r, 12), at(r, 13)).name("Графа 12 строка ", r, " >= Графа 13 строка ", r).value(I, " >= "),
                }),
            }),
        });

        // 2.4.1
        add(S2_4_1, {
            byVo({
                rows(span(1, 3), {
                    row(1).eq(at(r, 5), {at(r, 6), at(r, 7), at(r, 8), at(r, 9)}).name("Графа 5 строка 0", r, " = Сумме граф (6+7+8+9) строки 0", r).value(I, " = "),
                    row(2).ge(at(r, 4), at(r, 5)).name("Графа 4 строка 0", r, " >= Графа 5 строка 0", r).value(I, " >= "),
                    row(3).ge(at(r, 5), at(r, 10)).name("Графа 5 строка 0", r, " >= Графа 10 строка 0", r).value(I, " >= "),
                    row(4).ge(at(r, 5), at(r, 11)).name("Графа 5 строка 0", r, " >= Графа 11 строка 0", r).value(I, " >= "),
                    row(5).ge(at(r, 5), at(r, 12)).name("Графа 5 строка 0", r, " >= Графа 12 строка 0", r).value(I, " >= "),
                    row(6).ge(at(r, 5), at(r, 13)).name("Графа 5 строка 0", r, " >= Графа 13 строка 0", r).value(I, " >= "),
                    row(7).eq(at(r, 13), {at(r, 14), at(r, 15)}).name("Графа 13 строка 0", r, " = Сумме граф (14+15) строки 0", r).value(I, " = ").onlyFor(1),
                    row(8).ge(at(r, 14), {at(r, 16), at(r, 18), at(r, 20)}).name("Графа 14 строка 0", r, " >= Сумме граф (16+18+20) строки 0", r).value(I, " >= "),
                    row(9).ge(at(r, 16), at(r, 17)).name("Графа 16 строка 0", r, " >= Графа 17 строка 0", r).value(I, " >= "),
                    row(10).ge(at(r, 18), at(r, 19)).name("Графа 18 строка 0", r, " >= Графа 19 строка 0", r).value(I, " >= "),
                    row(11).ge(at(r, 20), at(r, 21)).name("Графа 20 строка 0", r, " >= Графа 21 строка 0", r).value(I, " >= "),
                    row(12).ge(at(r, 20), at(r, 22)).name("Графа 20 строка 0", r, " >= Графа 22 строка 0", r).value(I, " >= "),
                    row(13).eq(at(r, 13), at(r, 14)).name("Графа 13 строка 0", r, " = Графа 14 строка 0", r).value(I, " = ").onlyFor(2),
                }),
            }),
        });

        // 2.4.2
        add(S2_4_2, {
            byVo({
                cols(span(5, 12), {
                    col(1).ge(at(1, c), at(5, c)).name("Строка 01 графа ", c, " >= Строка 05 графа ", c).value(F0, " >= "),
                    col(2).ge(at(2, c), at(6, c)).name("Строка 02 графа ", c, " >= Строка 06 графа ", c).value(F0, " >= "),
                    col(3).ge(at(3, c), at(7, c)).name("Строка 03 графа ", c, " >= Строка 07 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 4), {
                    row(4).eq(at(r, 12), {at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11)}).name("Графа 12 строка 0", r, " = Сумме граф (5+6+7+8+9+10+11) строки 0", r).value(I, " = "),
                    row(5).eq(at(r, 12), {at(r, 13), at(r, 14), at(r, 15), at(r, 16)}).name("Графа 12 строка 0", r, " = Сумме граф (13+14+15+16) строки 0", r).value(I, " = "),
                    row(6).eq(at(r, 19), {at(r, 20), at(r, 21), at(r, 22), at(r, 23)}).name("Графа 19 строка 0", r, " = Сумме граф (20+21+22+23) строки 0", r).value(I, " = "),
                    row(7).ge(at(r, 12), at(r, 17)).name("Графа 12 строка 0", r, " >= графа 17 строки 0", r).value(I, " >= "),
                    row(8).ge(at(r, 12), at(r, 18)).name("Графа 12 строка 0", r, " >= графа 18 строки 0", r).value(I, " >= "),
                    row(9).ge(at(r, 19), at(r, 24)).name("Графа 19 строка 0", r, " >= графа 24 строки 0", r).value(I, " >= "),
                }),
                rows(span(5, 7), {
                    row(10).eq(at(r, 12), {at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11)}).name("Графа 12 строка 0", r, " = Сумме граф (5+6+7+8+9+10+11) строки 0", r).value(I, " = "),
                }),
            }),
        });

        // 2.4.3
        add(S2_4_3, {
            byVo({
                rows(span(1, 3), {
                    row(1).eq(at(r, 4), {at(r, 5), at(r, 6), at(r, 7)}).name("Графа 4 строка ", r, " = Сумме граф (5+6+7) строки ", r).value(I, " = "),
                }),
            }),
        });

        // 2.4.4
        add(S2_4_4, {
            byVo({
                cols(span(5, 12), {
                    col(1).ge(at(1, c), at(5, c)).name("Строка 01 графа ", c, " >= Строка 05 графа ", c).value(F0, " >= "),
                    col(2).ge(at(2, c), at(6, c)).name("Строка 02 графа ", c, " >= Строка 06 графа ", c).value(F0, " >= "),
                    col(3).ge(at(3, c), at(7, c)).name("Строка 03 графа ", c, " >= Строка 07 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 4), {
                    row(4).eq(at(r, 12), {at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11)}).name("Графа 12 строка 0", r, " = Сумме граф (5+6+7+8+9+10+11) строки 0", r).value(I, " = "),
                    row(5).eq(at(r, 12), {at(r, 13), at(r, 14), at(r, 15)}).name("Графа 12 строка 0", r, " = Сумме граф (13+14+15) строки 0", r).value(I, " = "),
                    row(6).eq(at(r, 16), {at(r, 17), at(r, 18), at(r, 19)}).name("Графа 16 строка 0", r, " = Сумме граф (17+18+19) строки 0", r).value(I, " = "),
                    row(7).ge(at(r, 16), at(r, 20)).name("Графа 16 строка 0", r, " >= графа 20 строки 0", r).value(I, " >= "),
                }),
                rows(span(5, 7), {
                    row(8).eq(at(r, 12), {at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11)}).name("Графа 12 строка 0", r, " = Сумме граф (5+6+7+8+9+10+11) строки 0", r).value(I, " = "),
                }),
            }),
        });

        // 2.4.5
        add(S2_4_5, {
            byVo({
                cols(span(4, 12), {
                    col(1).eq(at(1, c), {at(2, c), at(3, c), at(4, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+04) графы ", c).value(F0, " = "),
                }),
                rows(span(1, 7), {
                    row(2).ge(at(r, 4), at(r, 5)).name("Графа 4 строка 0", r, " >= Графа 5 строка 0", r).value(I, " >= "),
                    row(3).ge(at(r, 4), at(r, 6)).name("Графа 4 строка 0", r, " >= Графа 6 строка 0", r).value(I, " >= "),
                    row(4).ge(at(r, 7), at(r, 8)).name("Графа 7 строка 0", r, " >= Графа 8 строка 0", r).value(I, " >= "),
                    row(5).ge(at(r, 7), at(r, 9)).name("Графа 7 строка 0", r, " >= Графа 9 строка 0", r).value(I, " >= "),
                    row(6).ge(at(r, 10), at(r, 11)).name("Графа 10 строка 0", r, " >= Графа 11 строка 0", r).value(I, " >= "),
                    row(7).ge(at(r, 10), at(r, 12)).name("Графа 10 строка 0", r, " >= Графа 12 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 2.4.6
        add(S2_4_6, {
            plain({
                cols(span(3, 14), {
                    col(1).vo0().eq(at(4, c), {at(1, c), at(2, c), at(3, c)}).name("Строка 04 графа ", c, " = Сумме строк (01+02+03) графы ", c).value(F0, " = "),
                }),
            }),
        });

        // 2.4.7
        add(S2_4_7, {
            plain({
                rows(span(1, 3), {
                    row(1).ge(at(r, 3), at(r, 4)).name("Графа 3 строка 0", r, " >= Графа 4 строка 0", r).value(I, " >= "),
                    row(2).ge(at(r, 3), at(r, 5)).name("Графа 3 строка 0", r, " >= Графа 5 строка 0", r).value(I, " >= "),
                    row(3).ge(at(r, 6), at(r, 7)).name("Графа 6 строка 0", r, " >= Графа 7 строка 0", r).value(I, " >= "),
                    row(4).ge(at(r, 6), at(r, 8)).name("Графа 6 строка 0", r, " >= Графа 8 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 2.5.1
        add(S2_5_1, {
            plain({
                cols(span(5, 20), {
                    col(1).vo0().ge(at(1, c), {at(3, c), at(4, c)}).name("Строка 01 графа ", c, " >= Сумме строк (03+04) графы ", c).value(F0, " >= "),
                }),
                rows(span(1, 4), {
                    row(2).ge(at(r, 5), at(r, 6)).name("Графа 5 строка 0", r, " >= Графа 6 строка 0", r).value(I, " >= "),
                    row(3).ge(at(r, 5), at(r, 7)).name("Графа 5 строка 0", r, " >= Графа 7 строка 0", r).value(I, " >= "),
                    row(4).ge(at(r, 8), at(r, 9)).name("Графа 8 строка 0", r, " >= Графа 9 строка 0", r).value(I, " >= "),
                    row(5).ge(at(r, 8), at(r, 10)).name("Графа 8 строка 0", r, " >= Графа 10 строка 0", r).value(I, " >= "),
                    row(6).ge(at(r, 8), at(r, 11)).name("Графа 8 строка 0", r, " >= Графа 11 строка 0", r).value(I, " >= "),
                    row(7).ge(at(r, 10), at(r, 12)).name("Графа 10 строка 0", r, " >= Графа 12 строка 0", r).value(I, " >= "),
                    row(8).ge(at(r, 11), at(r, 12)).name("Графа 11 строка 0", r, " >= Графа 12 строка 0", r).value(I, " >= "),
                    row(9).ge(at(r, 8), at(r, 13)).name("Графа 8 строка 0", r, " >= Графа 13 строка 0", r).value(I, " >= "),
                    row(10).ge(at(r, 8), at(r, 14)).name("Графа 8 строка 0", r, " >= Графа 14 строка 0", r).value(I, " >= "),
                    row(11).ge(at(r, 15), at(r, 16)).name("Графа 15 строка 0", r, " >= Графа 16 строка 0", r).value(I, " >= "),
                    row(12).ge(at(r, 15), at(r, 17)).name("Графа 15 строка 0", r, " >= Графа 17 строка 0", r).value(I, " >= "),
                    row(13).ge(at(r, 16), at(r, 18)).name("Графа 16 строка 0", r, " >= Графа 18 строка 0", r).value(I, " >= "),
                    row(14).ge(at(r, 16), at(r, 20)).name("Графа 16 строка 0", r, " >= Графа 20 строка 0", r).value(I, " >= "),
                    row(15).ge(at(r, 17), at(r, 18)).name("Графа 17 строка 0", r, " >= Графа 18 строка 0", r).value(I, " >= "),
                    row(16).ge(at(r, 15), at(r, 19)).name("Графа 15 строка 0", r, " >= Графа 19 строка 0", r).value(I, " >= "),
                    row(17).ge(at(r, 19), at(r, 20)).name("Графа 19 строка 0", r, " >= Графа 20 строка 0", r).value(I, " >= "),
                    row(18).ge(at(r, 16), at(r, 21)).name("Графа 16 строка 0", r, " >= Графа 21 строка 0", r).value(I, " >= "),
                    row(19).ge(at(r, 22), at(r, 23)).name("Графа 22 строка 0", r, " >= Графа 23 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 2.5.2
        add(S2_5_2, {
            plain({
                cols(span(4, 4), {
                    col(1).ge(at(3, c), at(4, c)).name("Строка 03 графа ", c, " >= Строка 04 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 1), {
                    row(2).eq(at(r, 6), {at(r, 7), at(r, 8), at(r, 9), at(r, 11)}).name("Графа 6 строка 0", r, " = Сумме граф (7+8+9+11) строки 0", r).value(I, " = "),
                    row(3).ge(at(r, 9), at(r, 10)).name("Графа 9 строка 0", r, " >= Графа 10 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 2.5.3
        add(S2_5_3, {
            plain({
                cols(span(5, 14), {
                    col(1).vo0().ge(at(1, c), {at(3, c), at(4, c)}).name("Строка 01 графа ", c, " >= Сумме строк (03+04) графы ", c).value(F0, " >= "),
                }),
                rows(span(1, 4), {
                    row(2).ge(at(r, 5), at(r, 6)).name("Графа 5 строка 0", r, " >= Графа 6 строка 0", r).value(I, " >= "),
                    row(3).ge(at(r, 5), at(r, 7)).name("Графа 5 строка 0", r, " >= Графа 7 строка 0", r).value(I, " >= "),
                    row(4).ge(at(r, 8), at(r, 9)).name("Графа 8 строка 0", r, " >= Графа 9 строка 0", r).value(I, " >= "),
                    row(5).ge(at(r, 8), at(r, 10)).name("Графа 8 строка 0", r, " >= Графа 10 строка 0", r).value(I, " >= "),
                    row(6).ge(at(r, 10), at(r, 11)).name("Графа 10 строка 0", r, " >= Графа 11 строка 0", r).value(I, " >= "),
                    row(7).ge(at(r, 9), at(r, 11)).name("Графа 9 строка 0", r, " >= Графа 11 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 2.6
        add(S2_6, {
            plain({
                cols(span(3, 5), {
                    col(1).eq(at(2, c), {at(3, c), at(4, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+04) графы ", c).value(F0, " = "),
                    col(2).eq(at(5, c), {at(6, c), at(7, c)}).name("Строка 05 графа ", c, " = Сумме строк (06+07) графы ", c).value(F0, " = "),
                    col(3).eq(at(8, c), {at(9, c), at(10, c)}).name("Строка 08 графа ", c, " = Сумме строк (09+10) графы ", c).value(F0, " = "),
                    col(4).eq(at(1, c), {at(2, c), at(5, c), at(8, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+05+08) графы ", c).value(F0, " = "),
                }),
                rows(span(1, 10), {
                    row(5).ge(at(r, 3), at(r, 4)).name("Графа 3 строка 0", r, " >= Графа 4 строка 0", r).value(I, " >= "),
                    row(6).ge(at(r, 3), at(r, 5)).name("Графа 3 строка 0", r, " >= Графа 5 строка 0", r).value(I, " >= "),
                }),
            }),
        });

        // 3.1
        add(S3_1, {
            plain({
                cols(span(3, 3), {
                    col(1).ge(at(18, c), at(19, c)).name("Строка 18 графа ", c, " >= Строка 19 графа ", c).value(F0, " >= "),
                }),
                cols(span(3, 3), {
                    col(2).ge(at(18, c), at(20, c)).name("Строка 18 графа ", c, " >= Строка 20 графа ", c).value(F0, " >= "),
                }),
            }),
        });

        // 3.2.1
        add(S3_2_1, {
            plain({
                cols(span(3, 4), {
                    col(1).eq(at(1, c), {at(2, c), at(7, c), at(8, c), at(9, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+07+08+09) графы ", c).value(F1, " = "),
                    col(2).eq(at(2, c), {at(3, c), at(4, c), at(5, c), at(6, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+04+05+06) графы ", c).value(F1, " = "),
                }),
                rows(span(1, 9), {
                    row(3).ge(at(r, 3), at(r, 4)).name("Графа 3 строка ", r, " >= Графа 4 строка ", r).value(I, " >= "),
                }),
            }),
        });

        // 3.2.3
        add(S3_2_3, {
            plain({
                cols(span(3, 12), {
                    col(1).eq(at(1, c), {at(6, c), at(7, c), at(10, c), at(11, c), at(12, c), at(13, c), at(14, c), at(15, c), at(16, c), at(17, c)}).name("Строка 01 графа ", c, " = Сумме строк (06+07+10+11+12+13+14+15+16+17) графы ", c).value(F1, " = "),
                    col(2).eq(at(1, c), {at(2, c), at(3, c), at(4, c), at(5, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+04+05) графы ", c).value(F1, " = "),
                    col(3).eq(at(7, c), {at(8, c), at(9, c)}).name("Строка 07 графа ", c, " = Сумме строк (08+09) графы ", c).value(F1, " = "),
                }),
                rows(span(1, 18), {
                    row(4).eq(at(r, 3), {at(r, 4), at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11), at(r, 12)}).name("Графа 3 строка ", r, " = Сумме граф (4+5+6+7+8+9+10+11+12) строки ", r).value(F1, " = "),
                }),
            }),
        });

        // 3.2.4
        add(S3_2_4, {
            plain({
                cols(span(3, 4), {
                    col(1).ge(at(1, c), at(2, c)).name("Строка 01 графа ", c, " >= Строка 02 графа ", c).value(F0, " >= "),
                    col(2).ge(at(1, c), at(3, c)).name("Строка 01 графа ", c, " >= Строка 03 графа ", c).value(F0, " >= "),
                    col(3).ge(at(1, c), at(4, c)).name("Строка 01 графа ", c, " >= Строка 04 графа ", c).value(F0, " >= "),
                    col(4).ge(at(1, c), at(5, c)).name("Строка 01 графа ", c, " >= Строка 05 графа ", c).value(F0, " >= "),
                    col(5).ge(at(1, c), at(6, c)).name("Строка 01 графа ", c, " >= Строка 06 графа ", c).value(F0, " >= "),
                    col(6).ge(at(1, c), at(7, c)).name("Строка 01 графа ", c, " >= Строка 07 графа ", c).value(F0, " >= "),
                    col(7).ge(at(1, c), at(8, c)).name("Строка 01 графа ", c, " >= Строка 08 графа ", c).value(F0, " >= "),
                    col(8).ge(at(9, c), at(10, c)).name("Строка 09 графа ", c, " >= Строка 10 графа ", c).value(F0, " >= "),
                    col(9).ge(at(17, c), at(18, c)).name("Строка 17 графа ", c, " >= Строка 18 графа ", c).value(F0, " >= "),
                    col(10).ge(at(26, c), at(27, c)).name("Строка 26 графа ", c, " >= Строка 27 графа ", c).value(F0, " >= "),
                    col(11).eq(at(12, c), {at(13, c), at(14, c), at(15, c), at(16, c)}).name("Строка 12 графа ", c, " = Сумме строк (13+14+15+16) графы ", c).value(F0, " = ").onlyFor(3),
                    col(12).eq(at(19, c), {at(20, c), at(21, c), at(22, c), at(23, c), at(24, c)}).name("Строка 19 графа ", c, " = Сумме строк (20+21+22+23+24) графы ", c).value(F0, " = ").onlyFor(3),
                }),
            }),
        });

        // 3.2.6
        add(S3_2_6, {
            plain({
                cols(span(3, 3), {
                    col(1).eq(at(1, c), {at(2, c), at(3, c), at(4, c), at(5, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+04+05) графы ", c).value(F0, " = "),
                }),
            }),
        });

        // 4.1
        add(S4_1, {
            plain({
                cols(span(3, 22), {
                    col(1).eq(at(1, c), {at(2, c), at(3, c), at(10, c), at(11, c), at(12, c), at(13, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+10+11+12+13) графы ", c).value(F0, " = "),
                    col(2).eq(at(3, c), {at(4, c), at(5, c), at(6, c), at(7, c), at(8, c), at(9, c)}).name("Строка 03 графа ", c, " = Сумме строк (04+05+06+07+08+09) графы ", c).value(F0, " = "),
                    col(3).ge(at(3, c), at(14, c)).name("Строка 03 графа ", c, " >= Строка 14 графа ", c).value(F0, " >= "),
                    col(4).ge(at(3, c), at(15, c)).name("Строка 03 графа ", c, " >= Строка 15 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 15), {
                    row(5).eq(at(r, 3), {at(r, 11), at(r, 12), at(r, 13), at(r, 14), at(r, 15), at(r, 16), at(r, 17), at(r, 18), at(r, 19), at(r, 20), at(r, 21), at(r, 22)}).name("Графа 3 строка ", r, " = Сумме граф (11+12+13+14+15+16+17+18+19+20+21+22) строки ", r).value(I, " = "),
                    row(6).ge(at(r, 3), at(r, 4)).name("Графа 3 строка ", r, " >=  Графа 4 строка ", r).value(F0, " >= "),
                    row(7).ge(at(r, 4), at(r, 7)).name("Графа 4 строка ", r, " >=  Графа 7 строка ", r).value(F0, " >= "),
                    row(8).ge(at(r, 3), at(r, 10)).name("Графа 3 строка ", r, " >=  Графа 10 строка ", r).value(F0, " >= "),
                    row(9).vo0().ge(at(r, 4), {at(r, 5), at(r, 6)}).name("Графа 4 строка ", r, " >= Сумме граф (5+6) строки ", r).value(I, " >= "),
                    row(10).vo0().ge(at(r, 4), {at(r, 8), at(r, 9)}).name("Графа 4 строка ", r, " >= Сумме граф (8+9) строки ", r).value(I, " >= "),
                }),
            }),
        });

        // 4.2
        add(S4_2, {
            plain({
                cols(span(3, 22), {
                    col(1).eq(at(2, c), {at(3, c), at(4, c), at(5, c), at(6, c), at(7, c), at(8, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+04+05+06+07+08) графы ", c).value(F0, " = "),
                    col(2).ge(at(2, c), at(12, c)).name("Строка 02 графа ", c, " >= Строка 12 графа ", c).value(F0, " >= "),
                    col(3).ge(at(2, c), at(13, c)).name("Строка 02 графа ", c, " >= Строка 13 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 13), {
                    row(4).eq(at(r, 3), {at(r, 11), at(r, 12), at(r, 13), at(r, 14), at(r, 15), at(r, 16), at(r, 17), at(r, 18), at(r, 19), at(r, 20), at(r, 21), at(r, 22)}).name("Графа 3 строка ", r, " = Сумме граф (11+12+13+14+15+16+17+18+19+20+21+22) строки ", r).value(I, " = "),
                    row(5).ge(at(r, 3), at(r, 4)).name("Графа 3 строка ", r, " >=  Графа 4 строка ", r).value(F0, " >= "),
                    row(6).ge(at(r, 4), at(r, 7)).name("Графа 4 строка ", r, " >=  Графа 7 строка ", r).value(F0, " >= "),
                    row(7).ge(at(r, 3), at(r, 10)).name("Графа 3 строка ", r, " >=  Графа 10 строка ", r).value(F0, " >= "),
                    row(8).vo0().ge(at(r, 4), {at(r, 5), at(r, 6)}).name("Графа 4 строка ", r, " >= Сумме граф (5+6) строки ", r).value(I, " >= "),
                    row(9).vo0().ge(at(r, 4), {at(r, 8), at(r, 9)}).name("Графа 4 строка ", r, " >= Сумме граф (8+9) строки ", r).value(I, " >= "),
                }),
            }),
        });

        // 4.3
        add(S4_3, {
            plain({
                cols(span(3, 6), {
                    col(1).ge(at(1, c), at(2, c)).name("Строка 01 графа ", c, " >= Строка 02 графа ", c).value(F0, " >= "),
                    col(2).ge(at(3, c), at(4, c)).name("Строка 03 графа ", c, " >= Строка 04 графа ", c).value(F0, " >= "),
                    col(3).ge(at(5, c), at(6, c)).name("Строка 05 графа ", c, " >= Строка 06 графа ", c).value(F0, " >= "),
                    col(4).ge(at(7, c), at(8, c)).name("Строка 07 графа ", c, " >= Строка 08 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 8), {
                    row(5).ge(at(r, 3), at(r, 4)).name("Графа 3 строка 0", r, " >=  Графа 4 строка 0", r).value(F0, " >= "),
                    row(6).ge(at(r, 5), at(r, 6)).name("Графа 5 строка 0", r, " >=  Графа 6 строка 0", r).value(F0, " >= "),
                }),
            }),
        });

        // 4.4
        add(S4_4, {
            plain({
                cols(span(3, 13), {
                    col(1).eq(at(2, c), {at(3, c), at(4, c), at(5, c), at(6, c), at(7, c), at(8, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+04+05+06+07+08) графы ", c).value(F0, " = "),
                }),
                rows(span(1, 11), {
                    row(2).eq(at(r, 3), {at(r, 4), at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11), at(r, 12), at(r, 13)}).name("Графа 3 строка ", r, " = Сумме граф (4+5+6+7+8+9+10+11+12+13) строки ", r).value(I, " = "),
                }),
            }),
        });

        // 4.5
        add(S4_5, {
            plain({
                cols(span(3, 7), {
                    col(1).eq(at(1, c), {at(2, c), at(3, c), at(4, c), at(5, c), at(6, c), at(7, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+04+05+06+07) графы ", c).value(F0, " = "),
                }),
                rows(span(1, 7), {
                    row(2).ge(at(r, 3), at(r, 4)).name("Графа 3 строка 0", r, " >=  Графа 4 строка 0", r).value(F0, " >= "),
                    row(3).ge(at(r, 3), at(r, 6)).name("Графа 3 строка 0", r, " >=  Графа 6 строка 0", r).value(F0, " >= "),
                    row(4).ge(at(r, 4), at(r, 5)).name("Графа 4 строка 0", r, " >=  Графа 5 строка 0", r).value(F0, " >= "),
                    row(5).ge(at(r, 6), at(r, 7)).name("Графа 6 строка 0", r, " >=  Графа 7 строка 0", r).value(F0, " >= "),
                }),
            }),
        });

        // 4.6
        add(S4_6, {
            plain({
                cols(span(3, 4), {
                    col(1).ge(at(1, c), {at(2, c), at(3, c), at(4, c)}).name("Строка 01 графа ", c, " >= Сумме строк (02+03+04) графы ", c).value(F0, " >= "),
                }),
            }),
        });

        // 4.7
        add(S4_7, {
            plain({
                cols(span(3, 15), {
                    col(1).ge(at(1, c), {at(2, c), at(3, c)}).name("Строка 01 графа ", c, " >= Сумме строк (02+03) графы ", c).value(F0, " >= "),
                    col(2).ge(at(4, c), {at(5, c), at(6, c)}).name("Строка 04 графа ", c, " >= Сумме строк (05+06) графы ", c).value(F0, " >= "),
                    col(3).ge(at(7, c), {at(8, c), at(9, c)}).name("Строка 07 графа ", c, " >= Сумме строк (08+09) графы ", c).value(F0, " >= "),
                    col(4).ge(at(10, c), {at(11, c), at(12, c)}).name("Строка 10 графа ", c, " >= Сумме строк (11+12) графы ", c).value(F0, " >= "),
                    col(5).ge(at(13, c), {at(14, c), at(15, c)}).name("Строка 13 графа ", c, " >= Сумме строк (14+15) графы ", c).value(F0, " >= "),
                    col(6).ge(at(16, c), {at(17, c), at(18, c)}).name("Строка 16 графа ", c, " >= Сумме строк (17+18) графы ", c).value(F0, " >= "),
                    col(7).ge(at(13, c), at(19, c)).name("Строка 13 графа ", c, " >= Строка 19 графа ", c).value(F0, " >= "),
                }),
                rows(span(1, 12), {
                    row(8).eq(at(r, 3), {at(r, 4), at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11), at(r, 12), at(r, 13), at(r, 14), at(r, 15)}).name("Графа 3 строка ", r, " = Сумме граф (4+5+6+7+8+9+10+11+12+13+14+15) строки ", r).value(I, " = "),
                }),
            }),
        });

        // 5.1
        add(S5_1, {
            plain({
                cols(span(3, 7) | span(9, 13), {
                    col(1).eq(at(1, c), {at(2, c), at(9, c), at(12, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+09+12) графы ", c).value(F0, " = "),
                }),
                cols(span(3, 13), {
                    col(2).eq(at(2, c), {at(3, c), at(5, c), at(6, c), at(7, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+05+06+07) графы ", c).value(F0, " = "),
                    col(3).ge(at(3, c), at(4, c)).name("Графа ", c, " строка 03 >= графа ", c, " строка 04").value(F0, " >= ").z(),
                    col(4).ge(at(7, c), at(8, c)).name("Графа ", c, " строка 07 >= графа ", c, " строка 08").value(F0, " >= ").z(),
                    col(5).ge(at(9, c), at(10, c)).name("Графа ", c, " строка 09 >= графа ", c, " строка 10").value(F0, " >= ").z(),
                    col(6).ge(at(10, c), at(11, c)).name("Графа ", c, " строка 10 >= графа ", c, " строка 11").value(F0, " >= ").z(),
                }),
                rowsCols(span(1, 12), span(4, 8), {
                    row(7).geRaw(at(r, 3), at(r, c)).name("Графа 3 строка ", r, " >= графа  ", c, " строка ", r).value(I, " >= "),
                }),
                rows(span(1, 12), {
                    row(8).eq(at(r, 3), {at(r, 9), at(r, 10), at(r, 11), at(r, 12), at(r, 13)}).name("Графа 3 строка ", r, " = Сумме граф (9+10+11+12+13) строки ", r).value(I, " = "),
                }),
                once({
                    cell(9).ge(at(13, 3), at(14, 3)).name("Графа ", 3, " строка 13 >= графа ", 3, " строка 14").value(F0, " >= "),
                    cell(10).ge(at(14, 3), at(15, 3)).name("Графа ", 3, " строка 14 >= графа ", 3, " строка 15").value(F0, " >= "),
                    cell(11).ge(at(17, 3), at(18, 3)).name("Графа ", 3, " строка 17 >= графа ", 3, " строка 18").value(F0, " >= "),
                }),
            }),
        });

        // 5.2
        add(S5_2, {
            plain({
                cols(span(3, 5), {
                    col(1).ge(at(1, c), at(2, c)).name("Строка 01 графа ", c, " >= Строка 02 графа ", c).value(F0, " >= ").z(),
                    col(2).ge(at(1, c), at(3, c)).name("Строка 01 графа ", c, " >= Строка 03 графа ", c).value(F0, " >= ").z(),
                    col(3).ge(at(1, c), at(4, c)).name("Строка 01 графа ", c, " >= Строка 04 графа ", c).value(F0, " >= ").z(),
                }),
                rows(span(1, 4), {
                    row(4).ge(at(r, 3), at(r, 4)).name("Графа 3 строка ", r, " >= Графа 4 строка ", r).value(F0, " >= "),
                    row(5).ge(at(r, 4), at(r, 5)).name("Графа 4 строка ", r, " >= Графа 5 строка ", r).value(F0, " >= "),
                }),
            }),
        });

        // 5.4
        add(S5_4, {
            plain({
                cols(span(3, 5), {
                    col(1).eq(at(1, c), {at(8, c), at(9, c), at(10, c)}).name("Строка 01 графа ", c, " = Сумме строк (08+09+10) графы ", c).value(F0, " = ").z(),
                    col(2).ge(at(1, c), {at(2, c), at(4, c), at(6, c), at(7, c)}).name("Строка 01 графа ", c, " >= Сумме строк (02+04+06+07) графы ", c).value(F0, " >= ").z(),
                    col(3).ge(at(2, c), at(3, c)).name("Графа ", c, " строка 02 >= графа ", c, " строка 03").value(F0, " >= ").z(),
                    col(4).ge(at(4, c), at(5, c)).name("Графа ", c, " строка 04 >= графа ", c, " строка 05").value(F0, " >= ").z(),
                }),
            }),
        });

        // 5.6
        add(S5_6, {
            plain({
                cols(span(3, 3), {
                    col(1).eq(at(1, c), {at(2, c), at(3, c), at(7, c), at(8, c), at(14, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+07+08+14) графы ", c).value(F1, " = ").z(),
                    col(2).ge(at(3, c), {at(4, c), at(5, c)}).name("Строка 03 графа ", c, " >= Сумме строк (04+05) графы ", c).value(F1, " >= ").z(),
                    col(3).ge(at(5, c), at(6, c)).name("Строка 05 графа ", c, " >= Строка 06 графа ", c).value(F1, " >= "),
                    col(4).ge(at(18, c), {at(19, c), at(20, c), at(21, c), at(22, c), at(23, c)}).name("Строка 18 графа ", c, " >= Сумме строк (19+20+21+22+23) графы ", c).value(F1, " >= ").z(),
                    col(5).ge(at(8, c), {at(9, c), at(10, c), at(11, c), at(12, c), at(13, c)}).name("Строка 8 графа ", c, " >= Сумме строк (09+10+11+12+13) графы ", c).value(F1, " >= ").z(),
                }),
                cols(span(4, 4), {
                    col(6).ge(at(3, c), {at(4, c), at(5, c)}).name("Строка 03 графа ", c, " >= Сумме строк (04+05) графы ", c).value(F1, " >= ").z(),
                    col(7).ge(at(5, c), at(6, c)).name("Строка 05 графа ", c, " >= Строка 06 графа ", c).value(F1, " >= "),
                }),
                rows(span(3, 6), {
                    row(8).ge(at(r, 3), at(r, 4)).name("Графа 3 строка ", r, " >=  Графа 4 строка ", r).value(F1, " >= "),
                }),
            }),
        });

        // 6.1
        add(S6_1, {
            plain({
                cols(span(3, 14), {
                    col(1).eq(at(1, c), {at(2, c), at(8, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+08) графы ", c).value(F1, " = ").z(),
                    col(2).eq(at(2, c), {at(3, c), at(4, c), at(5, c)}).name("Строка 02 графа ", c, " = Сумме строк (03+04+05) графы ", c).value(F1, " = ").z(),
                    col(3).ge(at(2, c), {at(6, c), at(7, c)}).name("Строка 02 графа ", c, " >= Сумме строк (06+07) графы ", c).value(F1, " >= ").z(),
                    col(4).eq(at(8, c), {at(9, c), at(10, c), at(11, c), at(12, c)}).name("Строка 08 графа ", c, " = Сумме строк (09+10+11+12) графы ", c).value(F1, " = ").z(),
                    col(5).ge(at(8, c), at(13, c)).name("Строка 08 графа ", c, " >= Строка 13 графа ", c).value(F1, " >= "),
                    col(6).ge(at(8, c), at(14, c)).name("Строка 08 графа ", c, " >= Строка 14 графа ", c).value(F1, " >= "),
                }),
                once({
                    cell(7).le(at(16, 3), at(1, 14)).name("Строка 16  <=  Строка 01 Графа 14").value(F1, " <= "),
                    cell(8).le(at(18, 3), at(17, 3)).name("Строка 18  <=  Строка 17").value(F1, " <= "),
                    cell(9).le(at(20, 3), at(19, 3)).name("Строка 20  <=  Строка 19").value(F1, " <= "),
                    cell(10).le(at(22, 3), at(21, 3)).name("Строка 22  <=  Строка 21").value(F1, " <= "),
                }),
                rows(span(1, 14), {
                    row(11).eq(at(r, 3), {at(r, 4), at(r, 5), at(r, 6), at(r, 7), at(r, 8), at(r, 9), at(r, 10), at(r, 11), at(r, 12), at(r, 13), at(r, 14)}).name("Графа 3 строка ", r, " =  Сумме граф (4+5+6+7+8+9+10+11+12+13+14) строки ", r).value(F1, " = "),
                }),
            }),
        });

        // 6.2
        add(S6_2, {
            plain({
                rows(span(1, 9), {
                    row(1).zeroIffZero(at(r, 3), at(r, 5)).name("графа 3 строка ", r, " = 0 тогда и только тогда, когда графа 5 строка ", r, " = 0").text("графа 3 строка ", r, " = ", val(0, F1), "; графа 5 строка ", r, " = ", val(1, F1)),
                    row(2).zeroIffZero(at(r, 4), at(r, 6)).name("графа 4 строка ", r, " = 0 тогда и только тогда, когда графа 6 строка ", r, " = 0").text("графа 4 строка ", r, " = ", val(0, F1), "; графа 6 строка ", r, " = ", val(1, F1)),
                }),
                cols(span(3, 6), {
                    col(3).eq(at(1, c), {at(2, c), at(3, c), at(4, c), at(5, c), at(6, c), at(7, c), at(8, c), at(9, c)}).name("Строка 01 графа ", c, " = Сумме строк (02+03+04+05+06+07+08+09) графы ", c).value(F1, " = ").z(),
                }),
            }),
        });

        // 7.3 доп.
        add(S7_3_DOP, {
            plain({
                once({
                    cell(1).vo0().le(at(1, 3), at(2, 3)).name("Раздел 7.3 Графа 3 строка 01 <= Раздел 7.3 Графа 3 строка 02").value(F0, " <= ").stored(0, 0),
                }),
            }),
        });


        // Speciality rows of 2.4.1: each row's own columns, per form of study.
        specialities = Program{kSpecialitySection, {plain({
            once({
                spec(1).diffZeroIffZero(cur(16), cur(17), cur(23)).name("гр.16 - гр.17 стр.0", r, " = 0 тогда и только тогда, когда гр.23 стр.0", r, " = 0 (", K, ")").text("гр.16 - гр.17 стр.0", r, " = ", val(0, F0), " - ", val(1, F0), "; гр.23 стр.0", r, " = ", val(2, F1)),
                spec(2).diffZeroIffZero(cur(16), cur(17), cur(27)).name("гр.16 - гр.17 стр.0", r, " = 0 тогда и только тогда, когда гр.27 стр.0", r, " = 0 (", K, ")").text("гр.16 - гр.17 стр.0", r, " = ", val(0, F0), " - ", val(1, F0), "; гр.27 стр.0", r, " = ", val(2, F1)),
                spec(3).diffZeroIffZero(cur(18), cur(19), cur(24)).name("гр.18 - гр.19 стр.0", r, " = 0 тогда и только тогда, когда гр.24 стр.0", r, " = 0 (", K, ")").text("гр.18 - гр.19 стр.0", r, " = ", val(0, F0), " - ", val(1, F0), "; гр.24 стр.0", r, " = ", val(2, F1)),
                spec(4).diffZeroIffZero(cur(18), cur(19), cur(28)).name("гр.18 - гр.19 стр.0", r, " = 0 тогда и только тогда, когда гр.28 стр.0", r, " = 0 (", K, ")").text("гр.18 - гр.19 стр.0", r, " = ", val(0, F0), " - ", val(1, F0), "; гр.28 стр.0", r, " = ", val(2, F1)),
                spec(5).diffZeroIffZero(cur(18), cur(19), cur(33)).name("гр.18 - гр.19 стр.0", r, " = 0 тогда и только тогда, когда гр.33 стр.0", r, " = 0 (", K, ")").text("гр.18 - гр.19 стр.0", r, " = ", val(0, F0), " - ", val(1, F0), "; гр.33 стр.0", r, " = ", val(2, F1)),
                spec(6).zeroIffZero(cur(25), cur(17)).name("гр.25 стр.0", r, " = 0 тогда и только тогда, когда гр.17 стр.0", r, " = 0 (", K, ")").text("гр.25 стр.0", r, " = ", val(0, F1), "; гр.17 стр.0", r, " = ", val(1, F0)),
                spec(7).zeroIffZero(cur(29), cur(17)).name("гр.29 стр.0", r, " = 0 тогда и только тогда, когда гр.17 стр.0", r, " = 0 (", K, ")").text("гр.29 стр.0", r, " = ", val(0, F1), "; гр.17 стр.0", r, " = ", val(1, F0)),
                spec(8).zeroIffZero(cur(26), cur(19)).name("гр.26 стр.0", r, " = 0 тогда и только тогда, когда гр.19 стр.0", r, " = 0 (", K, ")").text("гр.26 стр.0", r, " = ", val(0, F1), "; гр.19 стр.0", r, " = ", val(1, F0)),
                spec(9).zeroIffZero(cur(30), cur(19)).name("гр.30 стр.0", r, " = 0 тогда и только тогда, когда гр.19 стр.0", r, " = 0 (", K, ")").text("гр.30 стр.0", r, " = ", val(0, F1), "; гр.19 стр.0", r, " = ", val(1, F0)),
                spec(10).zeroIffZero(cur(34), cur(19)).name("гр.34 стр.0", r, " = 0 тогда и только тогда, когда гр.19 стр.0", r, " = 0 (", K, ")").text("гр.34 стр.0", r, " = ", val(0, F1), "; гр.19 стр.0", r, " = ", val(1, F0)),
                spec(11).zeroIfZero(cur(31), cur(10)).name("гр.31 стр.0", r, " = 0 тогда, когда гр.10 стр.0", r, " = 0 (", K, ")").text("гр.31 стр.0", r, " = ", val(0, F1), "; гр.10 стр.0", r, " = ", val(1, F0)),
                spec(12).zeroIffZero(cur(32), cur(15)).name("гр.32 стр.0", r, " = 0 тогда и только тогда, когда гр.15 стр.0", r, " = 0 (", K, ")").text("гр.32 стр.0", r, " = ", val(0, F1), "; гр.15 стр.0", r, " = ", val(1, F0)),
            }),
            cols(span(23, 34), {
                spec(13).zeroOrAtLeast20(cur(c)).name("гр.", c, " стр.0", r, " >= 20").text("гр.", c, " стр.0", r, " = ", val(0, F0), " (", K, ")"),
            }),
            cols(span(23, 34), {
                spec(14).atMost100(cur(c)).name("гр.", c, " стр.0", r, " <= 100").text("гр.", c, " стр.0", r, " = ", val(0, F0), " (", K, ")"),
            }),
        })}};
    }
};

// The single access point to the table, so the cost of building it is paid at most once and by the
// first caller.
const Catalogue& catalogue() {
    // A local static is created on first use, which C++ guarantees to happen once even with
    // several threads, and it stays until the program ends. Code running before main can use it
    // too, since it does not wait for its turn among the globals of this file.
    static const Catalogue c;
    return c;
}

}  // namespace

// Returns null for a section without rules, so callers have to test the result. Section 0 is a
// valid argument and gives the rules across sections. The pointer leads into the static table and
// stays valid for the life of the program; it must not be deleted.
const Program* sectionProgram(int section) {
    const auto& s = catalogue().sections;
    // Uses find because the map is const, and because operator[] on a changeable map would add an
    // empty program for each unknown number.
    const auto it = s.find(section);
    return it == s.end() ? nullptr : &it->second;
}

// Returns the one stored object by reference. enumerateChecks recognises this program by its
// address, so pass the reference on and do not make a copy.
const Program& specialityProgram() { return catalogue().specialities; }

// Lists the keys in ascending order, including 0 for the rules across sections. Code that shows
// real sections to a user has to treat that entry separately. The speciality program adds no
// entry.
std::vector<int> sectionsWithRules() {
    std::vector<int> out;
    for (const auto& [section, program] : catalogue().sections) out.push_back(section);
    return out;
}

// Expands a program into a flat list of concrete checks, with positions, forms of study and titles
// filled in but no figures. Rule 1 of section 2.1 runs over rows 2 to 21 and so gives 20 entries.
// It goes through the same stages and blocks a real check would, so the list shows what the table
// says at each position.
std::vector<CheckInfo> enumerateChecks(const Program& p) {
    std::vector<CheckInfo> out;
    // The visitor handed to both kinds of walk; it is called with a rule and a position. It
    // captures by reference, which is fine as it is used only within this call.
    auto record = [&](const Rule& rule, const Env& env) {
        CheckInfo ci;
        ci.section = p.section;
        ci.rule = rule.number;
        ci.voId = env.v;
        // A negative storedSection means that stored() set nothing, and the check belongs to its
        // own program. The test has to accept 0, which the rule of 7.3 sets on purpose.
        ci.sectionId = rule.storedSection >= 0 ? rule.storedSection : p.section;
        // Evaluated per position: for a row rule this is the running row, while for stored(S2_1,
        // 4) it is 4 at each position.
        ci.strk = eval(rule.strk, env);
        ci.test = rule.test;
        // Tells readers of the flat cell list where the left side ends: 1 for most comparisons, 2
        // for the speciality rules on a difference.
        ci.leftCount = rule.leftCount;
        ci.name = ruleName(rule, env);
        for (const CellRef& cell : rule.cells) {
            // -1 stands for "any form of study", which sets it apart from form 0.
            int vo = -1;
            // Turns the symbolic choice into a number. In a stage with v = 3 a Stage cell becomes
            // 3, a Zero cell 0, and a cell written with vo(5) stays at 5. Current cells take the
            // form of the speciality row being walked.
            switch (cell.vo) {
            case VoSel::Any: vo = -1; break;
            case VoSel::Zero: vo = 0; break;
            case VoSel::Stage: vo = env.v; break;
            case VoSel::Fixed: vo = cell.voFixed; break;
            case VoSel::Current: vo = env.v; break;
            }
            // Cells made by cur() carry row 0, which is no real row, so their row has to come from
            // the position: cur(16) at r = 2 becomes row 2, column 16.
            const bool current = cell.vo == VoSel::Current;
            // Section 0 in a cell means the program's own section, so at() cells get p.section,
            // while X() cells keep the section they name.
            ci.cells.push_back({cell.section ? cell.section : p.section, vo, current ? env.r : eval(cell.row, env),
                                eval(cell.col, env)});
        }
        out.push_back(std::move(ci));
    };
    // Compared by address, not by section number. Programs from the map carry everything the walk
    // needs and are done here; the speciality rules also need a current row, which is set up
    // below.
    if (&p != &specialityProgram()) {
        walk(p, record);
        return out;
    }
    // Speciality rules apply to rows that exist only in the data, so the position is built by
    // hand: each form of study with rows 1 and 2. One such pair yields 36 checks: 12 rules taken
    // once, plus rules 13 and 14 over the 12 columns 23 to 34.
    for (int v : kFormsOfStudy) {
        for (int row = 1; row <= 2; ++row) {
            // A row without figures or code, enough to give the rules a current row. As kodName is
            // never set, the brackets in the titles stay empty unless FigureRow supplies a
            // default.
            FigureRow f;
            f.vo = v;
            f.section = kSpecialitySection;
            f.row = row;
            Env env;
            env.v = v;
            env.r = row;
            // Points at a local of this loop pass. That is sufficient because record copies the
            // texts and numbers it needs and keeps no pointer to the row.
            env.current = &f;
            // walkBlocks is called directly and not walk, since the form of study is already set
            // in env by the outer loop.
            for (const Stage& st : p.stages) walkBlocks(st.blocks, env, record);
        }
    }
    return out;
}

}  // namespace trelon::validation::rules
