#pragma once
// The 44 sections of the form by their printed codes, and the kinds of
// section the layout tables and the windows both rely on.
#include <algorithm>
#include <array>

namespace trelon::section {

inline constexpr int S1_1 = 1;
inline constexpr int S1_2 = 2;
inline constexpr int S1_3 = 3;
inline constexpr int S1_4 = 4;
inline constexpr int S2_1 = 5;
inline constexpr int S2_2 = 6;
inline constexpr int S2_3 = 7;
inline constexpr int S2_4_1 = 8;
inline constexpr int S2_4_2 = 9;
inline constexpr int S2_4_3 = 10;
inline constexpr int S2_4_4 = 11;
inline constexpr int S2_4_5 = 12;
inline constexpr int S2_4_6 = 13;
inline constexpr int S2_4_7 = 14;
inline constexpr int S2_5_1 = 15;
inline constexpr int S2_5_2 = 16;
inline constexpr int S2_5_3 = 17;
inline constexpr int S2_6 = 18;
inline constexpr int S3_1 = 19;
inline constexpr int S3_2_1 = 20;
inline constexpr int S3_2_2 = 21;
inline constexpr int S3_2_3 = 22;
inline constexpr int S3_2_4 = 23;
inline constexpr int S3_2_5 = 24;
inline constexpr int S3_2_6 = 25;
inline constexpr int S4_1 = 26;
inline constexpr int S4_2 = 27;
inline constexpr int S4_3 = 28;
inline constexpr int S4_4 = 29;
inline constexpr int S4_5 = 30;
inline constexpr int S4_6 = 31;
inline constexpr int S4_7 = 32;
inline constexpr int S5_1 = 33;
inline constexpr int S5_2 = 34;
inline constexpr int S5_3 = 35;
inline constexpr int S5_4 = 36;
inline constexpr int S5_5 = 37;
inline constexpr int S5_6 = 38;
inline constexpr int S6_1 = 39;
inline constexpr int S6_2 = 40;
inline constexpr int S7_1_DOP = 41;
inline constexpr int S7_2_DOP = 42;
inline constexpr int S7_3_DOP = 43;
inline constexpr int S7_4_DOP = 44;

inline constexpr int Count = 44;
// The additional printout holds the sections from 7.1 доп. on; the form's own
// printout those before it.
inline constexpr int FirstDop = S7_1_DOP;

// Sections whose grid is built from the layout tables (ID_TYPE 2); the others
// are lists or designed grids.
inline constexpr std::array<int, 32> Built{
    S1_1, S1_3, S2_1, S2_2, S2_3, S2_4_6, S2_4_7, S2_6, S3_1, S3_2_1, S3_2_2,
    S3_2_3, S3_2_4, S3_2_5, S3_2_6, S4_1, S4_2, S4_3, S4_4, S4_5, S4_6, S4_7,
    S5_1, S5_2, S5_3, S5_4, S5_6, S6_1, S6_2, S7_1_DOP, S7_2_DOP, S7_3_DOP,
};
// Sections with an appendix grid.
inline constexpr std::array<int, 8> WithAppendix{S3_1, S3_2_4, S3_2_5, S3_2_6, S4_7, S5_1, S5_2, S6_1};

constexpr bool isBuilt(int s) { return std::find(Built.begin(), Built.end(), s) != Built.end(); }
constexpr bool hasAppendix(int s) { return std::find(WithAppendix.begin(), WithAppendix.end(), s) != WithAppendix.end(); }

}  // namespace trelon::section
