#pragma once
// The limits of the editing commands of the main window.

inline constexpr int kMaxRowsForInsert = 16380; // a row is added only up to 16381 rows
inline constexpr int kMaxColsForInsert = 253;   // a column only up to 254 columns
// A paste reads at most this much clipboard text (64 MiB as Qt holds it): more cannot be
// a range that fits, and reading it would hold the window for nothing.
inline constexpr long long kMostPastedChars = 32LL << 20;
inline constexpr int kNewColumnWidth = 50;
inline constexpr int kMinFontSize = 8;
inline constexpr int kMaxFontSize = 16;
