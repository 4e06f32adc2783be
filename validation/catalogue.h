#pragma once
// The rule catalogue as data: programs of blocks of rules, interpreted by the
// engine. Kept in code on purpose: rules in a file or in the database could be
// edited to let a report pass.
#include "validation/engine.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace trelon::validation::rules {

// Loop variables: r (row), c (column).
enum class Var : std::uint8_t { None, R, C };

// A row or column number: a constant, or a loop variable plus a constant.
struct Ex {
    Var var = Var::None;
    int k = 0;
    constexpr Ex(int n) : k(n) {}  // NOLINT: a plain number is a constant
    constexpr Ex(Var v, int add) : var(v), k(add) {}
};
constexpr Ex operator+(Ex e, int n) { return Ex(e.var, e.k + n); }
inline constexpr Ex r{Var::R, 0};
inline constexpr Ex c{Var::C, 0};

// How a cell's row is found.
enum class VoSel : std::uint8_t {
    Any,      // first row of (section, row) whatever its form of study
    Zero,     // form of study 0
    Stage,    // the stage's form of study v
    Fixed,    // a form of study named by the rule
    Current,  // the speciality row being checked (no locate)
};

struct CellRef {
    int section = 0;  // 0: the section whose rules run
    VoSel vo = VoSel::Any;
    int voFixed = 0;
    Ex row{0};
    Ex col{0};
};

enum class Test : std::uint8_t {
    Eq, Ge, Le,
    ZeroIffZero,      // exactly one side 0 is an error
    GeRaw,            // left raw < right raw is an error
    ZeroIfZero,       // right 0 and left not 0 is an error
    ZeroOrAtLeast20,  // one cell: not 0 and below 20 is an error
    AtMost100,        // one cell: above 100 is an error
};

// How the cells of one side make its value.
enum class Sum : std::uint8_t {
    Raw,         // add the raw values in order, take the total to tenths
    Tenths,      // take each to tenths, then add
    Difference,  // first minus second, raw, then to tenths
};

enum class Fmt : std::uint8_t { I, F0, F1 };

struct Piece {
    enum Kind : std::uint8_t { Literal, Number, TwoDigits, Kod, Value, Terms };
    Kind kind = Literal;
    QString text;     // Literal; the joiner of Terms
    Ex ex{0};         // Number, TwoDigits
    Fmt fmt = Fmt::I; // Value, Terms
    int first = 0;    // Value: the cell; Terms: the first cell
    int count = 0;    // Terms
};

inline constexpr int kMaxCells = 16;

struct Rule {
    int number = 0;
    std::vector<CellRef> cells;  // left side first
    int leftCount = 1;
    Sum sum = Sum::Raw;
    Test test = Test::Eq;
    bool skipMissingRow = false;   // row rules: a missing row skips the check
    bool loneMissingZero = false;  // a missing cell alone on a side is written 0, else empty
    std::vector<Piece> name;
    std::vector<Piece> value;
    int storedSection = -1;        // -1: the section whose rules run
    Ex strk{0};
    std::uint64_t only = ~std::uint64_t(0);  // values of the block's outer loop the rule runs for
};

struct Block {
    Var outer = Var::None;
    std::uint64_t outerValues = 0;  // bit n: the loop takes n, ascending
    Var inner = Var::None;          // per rule, inside the outer value
    std::uint64_t innerValues = 0;
    std::vector<Rule> rules;
};

struct Stage {
    bool byFormOfStudy = false;  // repeat for v = 1, 3, 5
    std::vector<Block> blocks;
};

struct Program {
    int section = 0;
    std::vector<Stage> stages;
};

// The program of a section number, or nullptr for a section without rules.
const Program* sectionProgram(int section);
// The speciality-row rules (section 8), walked per speciality row.
const Program& specialityProgram();
// Every section that has rules, ascending.
std::vector<int> sectionsWithRules();

// Loop state of one check.
struct Env {
    int v = 0;
    int r = 0;
    int c = 0;
    const FigureRow* current = nullptr;
};

int eval(const Ex& e, const Env& env);

// Calls f(rule, env) for every check of the blocks, in the order of checking.
template <class F>
void walkBlocks(const std::vector<Block>& blocks, Env& env, F&& f) {
    for (const Block& b : blocks) {
        auto runRules = [&](int outer) {
            for (const Rule& rule : b.rules) {
                if (b.outer != Var::None && !(rule.only >> outer & 1u)) continue;
                if (b.inner == Var::None) {
                    f(rule, env);
                    continue;
                }
                for (int n = 0; n < 64; ++n) {
                    if (!(b.innerValues >> n & 1u)) continue;
                    (b.inner == Var::R ? env.r : env.c) = n;
                    f(rule, env);
                }
            }
        };
        if (b.outer == Var::None) {
            runRules(0);
            continue;
        }
        for (int n = 0; n < 64; ++n) {
            if (!(b.outerValues >> n & 1u)) continue;
            (b.outer == Var::R ? env.r : env.c) = n;
            runRules(n);
        }
    }
}

inline constexpr int kFormsOfStudy[] = {1, 3, 5};

// Every check of a section program; the stages repeated by form of study run
// for v = 1, 3, 5, outermost.
template <class F>
void walk(const Program& p, F&& f) {
    Env env;
    for (const Stage& st : p.stages) {
        if (!st.byFormOfStudy) {
            env.v = 0;
            walkBlocks(st.blocks, env, f);
            continue;
        }
        for (int v : kFormsOfStudy) {
            env.v = v;
            walkBlocks(st.blocks, env, f);
        }
    }
}

// Text of a literal, number or classifier piece; values give nothing here.
QString pieceText(const Piece& p, const Env& env);

// Rule text of one check (the Name column, before the length cap).
QString ruleName(const Rule& rule, const Env& env);

// One check as the catalogue lists it, for structural tests and coverage checks.
struct CheckInfo {
    int section = 0;  // program's section
    int rule = 0;
    int voId = 0;
    int sectionId = 0;
    int strk = 0;
    Test test = Test::Eq;
    int leftCount = 1;
    QString name;
    struct Cell { int section, vo, row, col; };  // vo -1: any form of study
    std::vector<Cell> cells;
};
// Every check of a section program with all rows present; for the speciality
// program one speciality row per row number 1..2 and form of study.
std::vector<CheckInfo> enumerateChecks(const Program& p);

}  // namespace trelon::validation::rules
