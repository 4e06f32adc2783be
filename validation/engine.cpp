/*
 * Interprets the rule table for one organisation: for each rule it collects the values of the
 * cells the rule names, compares the two sides and hands an error row to the sink when the rule is
 * broken. evaluate runs the sections in order and then the speciality rows, with a Runner called
 * for each rule and environment. Figures finds fixed rows by address, while speciality rules read
 * the row placed in env.current. Errors go out as they are found, so the sink already holds the
 * earlier ones when a DataError ends the run.
 */
#include "validation/engine.h"

#include "validation/catalogue.h"
#include "platform/numbers.h"

#include <cmath>

namespace trelon::validation {

namespace {

using namespace rules;

// Index bounds: every section number and every row a rule names lies inside.
constexpr int kSections = 45;
constexpr int kRows = 64;
constexpr int kVos = 6;

// Section 8, row 2 is slot 514. Callers test inIndex first: row 64 of section 8 would land on row
// 0 of section 9.
int slot(int section, int row) { return section * kRows + row; }
bool inIndex(int section, int row) { return section >= 0 && section < kSections && row >= 0 && row < kRows; }

QString formatted(Fmt f, double x) {
    switch (f) {
    case Fmt::I: return num::formatI(x);
    case Fmt::F0: return num::formatF0(x);
    case Fmt::F1: return num::formatF1(x);
    }
    return {};
}

// The values of one check's cells.
struct Cells {
    // Left uninitialised: the Runner fills one entry for each cell of the rule, and no more than
    // kMaxCells fit.
    double raw[kMaxCells];
    bool present[kMaxCells];
};

// Adds up one side of a rule and returns it in tenths, so 20 is 200. Sum::Tenths converts each
// cell before adding and Sum::Raw converts the finished sum, which can differ when cells have
// parts below a tenth.
double side(const Rule& rule, const Cells& v, int first, int count) {
    switch (rule.sum) {
    case Sum::Tenths: {
        double t = 0;
        for (int i = first; i < first + count; ++i) t += num::tenths(v.raw[i]);
        return t;
    }
    case Sum::Difference:
        // Only a side of exactly two cells is subtracted. Cells 50 and 20 on the left and 30 on
        // the right compare as 300 with 300.
        return count == 2 ? num::tenths(v.raw[first] - v.raw[first + 1]) : num::tenths(v.raw[first]);
    case Sum::Raw:
        break;
    }
    double s = 0;
    for (int i = first; i < first + count; ++i) s += v.raw[i];
    return num::tenths(s);
}

// True when the rule is broken, so each case is the opposite of its test's name. A rule with no
// cells on the right is compared with 0.
bool violated(const Rule& rule, const Cells& v) {
    const int n = int(rule.cells.size());
    const double left = side(rule, v, 0, rule.leftCount);
    const double right = n > rule.leftCount ? side(rule, v, rule.leftCount, n - rule.leftCount) : 0;
    switch (rule.test) {
    case Test::Eq: return left != right;
    case Test::Ge: return left < right;
    case Test::Le: return left > right;
    // Left 0 with right 5 breaks this test but passes ZeroIfZero below; left 5 with right 0 breaks
    // both.
    case Test::ZeroIffZero: return (left == 0) != (right == 0);
    // Ignores the two sums and compares the first two cells as read, so a difference smaller than
    // a tenth counts. The rule must have two cells.
    case Test::GeRaw: return v.raw[0] < v.raw[1];
    case Test::ZeroIfZero: return right == 0 && left != 0;
    // The limits here and below are in tenths: 19.9 is 199 and fails, while 20 and 0 pass.
    case Test::ZeroOrAtLeast20: return left != 0 && left < 200;
    case Test::AtMost100: return left > 1000;
    }
    return false;
}

// A missing row prints as a bare 0 inside a list of terms, so the sum stays readable; standing
// alone it prints a formatted zero or nothing, as the rule chooses.
QString cellText(const Rule& rule, const Cells& v, int i, Fmt f, bool term) {
    if (v.present[i]) return formatted(f, v.raw[i]);
    if (term) return QStringLiteral("0");
    return rule.loneMissingZero ? formatted(f, 0) : QString();
}

// The value text: literal pieces and the check's values in their formats.
QString valueText(const Rule& rule, const Env& env, const Cells& v) {
    QString s;
    for (const Piece& p : rule.value) {
        if (p.kind == Piece::Value) {
            s += cellText(rule, v, p.first, p.fmt, false);
        } else if (p.kind == Piece::Terms) {
            // With "+" as the separator, cells 5, missing and 7 give 5+0+7.
            for (int i = p.first; i < p.first + p.count; ++i) {
                if (i > p.first) s += p.text;
                s += cellText(rule, v, i, p.fmt, p.count > 1);
            }
        } else {
            s += pieceText(p, env);
        }
    }
    return s;
}

[[noreturn]] void notANumber(const Organisation& org, const FigureRow& row, int column) {
    throw DataError(QStringLiteral("Значение не является числом: организация %1, форма обучения %2, раздел %3, "
                                   "строка %4, графа %5 (GR%5), DIC_VAL %6.")
                        .arg(org.id).arg(row.vo).arg(row.section).arg(row.row).arg(column).arg(row.dicVal));
}

// Keeps references to the organisation and the sink, so it must not outlive the call that made it.
// fixed is null for speciality runs, where any cell not taken from the current row counts as
// missing.
class Runner {
public:
    Runner(const Organisation& org, const Figures* fixed, int section, const ErrorSink& sink)
        : org_(org), fixed_(fixed), section_(section), sink_(sink) {}

    void operator()(const Rule& rule, const Env& env) {
        Cells v;
        const int n = int(rule.cells.size());
        for (int i = 0; i < n; ++i) {
            const CellRef& cell = rule.cells[size_t(i)];
            const FigureRow* row = locate(cell, env);
            if (!row) {
                // Drops the whole rule at the first missing row, even if earlier cells were read.
                if (rule.skipMissingRow) return;
                v.raw[i] = 0;
                v.present[i] = false;
                continue;
            }
            const int col = eval(cell.col, env);
            if (col < kFirstColumn || col > kLastColumn) {
                v.raw[i] = 0;  // a column the figure rows lack counts 0
            } else {
                if (!row->hasNumber(col)) notANumber(org_, *row, col);
                v.raw[i] = row->value(col);
            }
            // Also true for a column outside the range, so that cell prints as a formatted 0 and
            // not as a missing row.
            v.present[i] = true;
        }
        if (!violated(rule, v)) return;
        ErrorRow e;
        e.id = org_.id;
        e.formId = org_.form;
        e.voId = env.v;
        e.sectionId = rule.storedSection >= 0 ? rule.storedSection : section_;
        e.strk = eval(rule.strk, env);
        e.dicVal = env.current ? env.current->dicVal : 0;
        e.name = capText(ruleName(rule, env));
        e.err = capText(valueText(rule, env, v));
        sink_(e);
    }

private:
    const FigureRow* locate(const CellRef& cell, const Env& env) const {
        if (cell.vo == VoSel::Current) return env.current;
        if (!fixed_) return nullptr;
        // Section 0 in a cell stands for the section being run.
        const int section = cell.section ? cell.section : section_;
        const int row = eval(cell.row, env);
        switch (cell.vo) {
        case VoSel::Any: return fixed_->find(-1, section, row);
        case VoSel::Zero: return fixed_->find(0, section, row);
        case VoSel::Stage: return fixed_->find(env.v, section, row);
        case VoSel::Fixed: return fixed_->find(cell.voFixed, section, row);
        case VoSel::Current: break;
        }
        return nullptr;
    }

    const Organisation& org_;
    const Figures* fixed_;
    int section_;
    const ErrorSink& sink_;
};

}  // namespace

// Both tables store the row's index plus 1, so 0 means no row. An entry already set is kept, which
// makes the first row at an address win. Rows outside the index stay in rows() but cannot be
// found.
Figures::Figures(std::vector<FigureRow> rows)
    : rows_(std::move(rows)), any_(size_t(kSections * kRows), 0), byVo_(size_t(kVos * kSections * kRows), 0) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const FigureRow& f = rows_[i];
        if (!inIndex(f.section, f.row)) continue;
        const int s = slot(f.section, f.row);
        if (!any_[size_t(s)]) any_[size_t(s)] = std::int32_t(i + 1);
        // Such a row can still be found through any_, by a search for any form of study.
        if (f.vo < 0 || f.vo >= kVos) continue;
        auto& at = byVo_[size_t(f.vo * kSections * kRows + s)];
        if (!at) at = std::int32_t(i + 1);
    }
}

const FigureRow* Figures::find(int vo, int section, int row) const {
    // The tables of a default-constructed Figures have no slots at all, hence the test for empty.
    if (!inIndex(section, row) || any_.empty()) return nullptr;
    const int s = slot(section, row);
    std::int32_t at;
    if (vo < 0) {
        at = any_[size_t(s)];
    } else {
        if (vo >= kVos) return nullptr;
        at = byVo_[size_t(vo * kSections * kRows + s)];
    }
    return at ? &rows_[size_t(at - 1)] : nullptr;
}

QString capText(const QString& text, int limit) {
    int points = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (points == limit) return text.left(i);
        // A surrogate pair counts as one character. With limit 2, the letter a, an emoji and the
        // letter b are cut after three UTF-16 units, keeping the emoji whole.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++points;
    }
    return text;
}

void checkSection(const Organisation& org, const Figures& fixed, int section, const ErrorSink& sink) {
    const Program* p = sectionProgram(section);
    if (!p) return;
    walk(*p, Runner(org, &fixed, section, sink));
}

void checkSpecialities(const Organisation& org, const std::vector<FigureRow>& specialityRows, int section,
                       const ErrorSink& sink) {
    if (section != kSpecialitySection) return;
    const Program& p = specialityProgram();
    Runner run(org, nullptr, section, sink);
    // The outer loop groups the errors by form of study whatever the order of the rows given.
    for (int v : kFormsOfStudy) {
        for (const FigureRow& row : specialityRows) {
            if (row.section != kSpecialitySection || row.row > 2 || row.vo != v || row.dicVal == 0) continue;
            Env env;
            env.v = v;
            env.r = row.row;
            env.current = &row;
            // All stages run on one row before the next row starts, so a row's errors stay
            // together.
            for (const Stage& st : p.stages) walkBlocks(st.blocks, env, run);
        }
    }
}

void evaluate(const Organisation& org, const Figures& fixed, const std::vector<FigureRow>& specialityRows,
              const ErrorSink& sink) {
    for (int s = 0; s <= 43; ++s) checkSection(org, fixed, s, sink);
    checkSpecialities(org, specialityRows, kSpecialitySection, sink);
}

}  // namespace trelon::validation
