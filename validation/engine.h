#pragma once
// The form's control rules, GUI-free: an organisation's figure rows in, error
// rows out, in the order of checking. The rules themselves are a compiled-in
// table (catalogue.h) that this one engine interprets; nothing a user can edit
// changes what passes.
//
// Typical use (see store.h for the database side):
//   Figures fixed(loadedFixedRows);
//   evaluate({id, 18}, fixed, loadedSpecialityRows, [&](const ErrorRow& e) { rows.push_back(e); });
// A value that is no number raises DataError; the rows already given to the
// sink stay with the caller.
#include "platform/error.h"
#include "platform/form.h"
#include "platform/sections.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace trelon::validation {

inline constexpr int kFirstColumn = 3;   // GR3
inline constexpr int kLastColumn = 34;   // GR34
inline constexpr int kSpecialitySection = section::S2_4_1;

// One figure row of T_DATA: a fixed or total row (dicVal 0) or a speciality
// row of section 8 (dicVal the classifier entry, kodName its code and name).
struct FigureRow {
    int vo = 0;
    int section = 0;
    int row = 0;
    qint64 dicVal = 0;
    std::array<double, kLastColumn - kFirstColumn + 1> values{};
    std::uint64_t notNumber = 0;  // bit c - 3: GRc holds no number (NULL, text)
    bool classified = false;      // dicVal is an entry of T_DIC_SPEC
    QString kodName;              // that entry's code and name

    double value(int column) const { return values[size_t(column - kFirstColumn)]; }
    bool hasNumber(int column) const { return !(notNumber >> (column - kFirstColumn) & 1u); }
    void set(int column, double v) {
        values[size_t(column - kFirstColumn)] = v;
        notNumber &= ~(std::uint64_t(1) << (column - kFirstColumn));
    }
    void setNotNumber(int column) {
        values[size_t(column - kFirstColumn)] = 0;
        notNumber |= std::uint64_t(1) << (column - kFirstColumn);
    }
};

// One row of T_ERROR, every field as stored.
struct ErrorRow {
    qint64 id = 0;
    int formId = 0;
    int voId = 0;
    int sectionId = 0;
    int strk = 0;
    qint64 dicVal = 0;
    QString name;  // at most 255 characters
    QString err;   // at most 255 characters
    bool operator==(const ErrorRow&) const = default;
};

struct Organisation {
    qint64 id = 0;
    int form = CurFormID;
};

// A rule read a value that is no number. The run ends; rows already written stay.
class DataError : public TextError {
public:
    using TextError::TextError;
};

using ErrorSink = std::function<void(const ErrorRow&)>;

// The fixed and total rows of one organisation, indexed for locating a cell's
// row. Rows are taken in the given order (the loader's: form of study,
// section, row, rowid); where two rows share an address, the first wins.
class Figures {
public:
    Figures() = default;
    explicit Figures(std::vector<FigureRow> rows);

    // The first row of (section, row) with form of study vo, or with any form
    // of study when vo < 0 (the lowest form of study, as loaded, wins).
    const FigureRow* find(int vo, int section, int row) const;
    const std::vector<FigureRow>& rows() const { return rows_; }

private:
    std::vector<FigureRow> rows_;
    std::vector<std::int32_t> any_;   // [section][row] -> index + 1
    std::vector<std::int32_t> byVo_;  // [vo][section][row] -> index + 1
};

// The rules of one section: 0 the rules across sections, 5..43 those of the
// section. Numbers without rules (1-4, 7, 21, 24, 35, 37, 41, 42 and anything
// outside 0..43) write nothing.
void checkSection(const Organisation& org, const Figures& fixed, int section, const ErrorSink& sink);

// The speciality-row rules; only section 8 has any. Rows other than those of
// section 8, rows 1-2 with a classifier value are passed over.
void checkSpecialities(const Organisation& org, const std::vector<FigureRow>& specialityRows, int section,
                       const ErrorSink& sink);

// Every rule for one organisation in the order of a control run: section 0,
// then 1..43, then the speciality rows of section 8.
void evaluate(const Organisation& org, const Figures& fixed, const std::vector<FigureRow>& specialityRows,
              const ErrorSink& sink);

// Cuts a text to at most `limit` characters (code points), never inside one.
QString capText(const QString& text, int limit = 255);

}  // namespace trelon::validation
