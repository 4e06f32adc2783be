#pragma once
// Figure rows of one organisation (or of a head organisation's group) read
// once into memory; the digest and the file writers work on these.
#include "platform/form.h"
#include "platform/sections.h"
#include "platform/db.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace trelon::exchange {

using trelon::CurFormID;
inline constexpr int ProgrammeSection = section::S7_4_DOP;
inline constexpr int FigureValues = 32;    // GR3 .. GR34
inline constexpr int ProgrammeValues = 6;  // GR4 .. GR9

struct RowKey {
    qint64 id = 0;  // organisation
    qint64 form = 0;
    qint64 vo = 0;
    qint64 section = 0;
    qint64 row = 0;
    qint64 dic = 0;
    qint64 rowid = 0;  // storage order; the last tie-break everywhere
};

// A row of T_DATA. Missing values are flagged, their slot holds 0.
struct FigureRow {
    RowKey key;
    std::array<double, FigureValues> gr{};
    std::uint32_t missing = 0;  // bit i: GR(3 + i) is NULL

    bool isMissing(int i) const { return (missing >> i) & 1u; }
    // The values added left to right as the database adds them: false when
    // any value is missing or the sum is not above zero.
    bool hasPositiveSum() const;
};

// A row of T_POV_KVAL (section 7.4 доп.).
struct ProgrammeRow {
    RowKey key;
    std::optional<QString> kod;
    std::optional<QString> name;
    std::array<double, ProgrammeValues> gr{};
    std::uint32_t missing = 0;  // bit i: GR(4 + i) is NULL

    bool isMissing(int i) const { return (missing >> i) & 1u; }
    bool hasPositiveSum() const;
};

struct FigureRows {
    std::vector<FigureRow> data;
    std::vector<ProgrammeRow> programmes;
};

// Every row of form `formId` of organisation `id`, in storage order.
FigureRows readOrganisationRows(db::Connection& c, qint64 id, int formId = CurFormID);
// Every row of form `formId` of the organisations whose PARENT_ID is `headId`.
FigureRows readGroupRows(db::Connection& c, qint64 headId, int formId = CurFormID);

// Order of programme codes and names: missing first, then empty, then a
// case-insensitive Russian collation, exact text last.
int compareProgrammeText(const std::optional<QString>& a, const std::optional<QString>& b);
// The same order without the exact tie-break; 0 puts two texts in one group.
int collateProgrammeText(const std::optional<QString>& a, const std::optional<QString>& b);

// Index 0..31 of "GR3".."GR34" (any case) in a figure row, -1 otherwise.
int figureValueIndex(const QString& field);
// Index 0..5 of "GR4".."GR9" (any case) in a programme row, -1 otherwise.
int programmeValueIndex(const QString& field);

}  // namespace trelon::exchange
