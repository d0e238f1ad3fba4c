#pragma once
// The limits of the editing commands of the main window: the catalogue's own, which the
// spreadsheet readers hold to as well.

#include "files/sheetcells.h"

// A row is added only up to 16,381 rows, a column only up to 254 columns (253 of data).
inline constexpr int kMaxRowsForInsert = sheet::kMaxRows - 1;
inline constexpr int kMaxColsForInsert = sheet::kMaxDataCols;
// A paste reads at most this much clipboard text (64 MiB as Qt holds it): more cannot be
// a range that fits, and reading it would hold the window for nothing.
inline constexpr long long kMostPastedChars = 32LL << 20;
inline constexpr int kNewColumnWidth = 50;
// The New panel's range, in rows and columns besides the title row and the fixed column:
// all the rows a catalogue holds, and one column more than a column can be inserted up to.
inline constexpr int kLeastNewSize = 5;
inline constexpr int kMostNewRows = sheet::kMaxRows - 1;
inline constexpr int kMostNewCols = sheet::kMaxDataCols + 1;
inline constexpr int kMinFontSize = 8;
inline constexpr int kMaxFontSize = 16;
