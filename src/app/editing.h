#pragma once
// The limits of the editing commands of the main window.

inline constexpr int kMaxRowsForInsert = 16380; // a row is added only up to 16381 rows
inline constexpr int kMaxColsForInsert = 253;   // a column only up to 254 columns
inline constexpr int kNewColumnWidth = 50;
inline constexpr int kMinFontSize = 8;
inline constexpr int kMaxFontSize = 16;
