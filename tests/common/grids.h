#pragma once
// Grids for tests: made to a shape, and read back as values that compare and print, so
// that a failure shows which cells differ.

#include "platform/gridmodel.h"

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A grid of n data columns (grid columns 1..n) and the given rows, every cell empty,
// every width 100.
inline void shape(GridModel& grid, int dataCols, int rows) {
    grid.clearCells();
    grid.setCols(dataCols + 1);
    grid.setRows(rows);
    for (int c = 0; c <= dataCols; ++c)
        grid.setColWidth(c, 100);
}

// Texts with control characters, in a grid of three data columns and two rows: a CR and
// a line feed, a TAB, a NUL, and SOH, US and ESC.
inline void controlCharacterGrid(GridModel& grid) {
    grid.clearCells();
    grid.setCols(4);
    grid.setRows(2);
    grid.setCell(1, 0, "cr\rlf\nend");
    grid.setCell(2, 0, "tab\tx");
    grid.setCell(3, 0, std::string("nul\0x", 5));
    grid.setCell(1, 1,
                 "soh\x01us\x1F"
                 "esc\x1B");
}

// The non-empty cells of a grid, column 0 and row 0 included: (column, row) -> bytes.
// Only the cells a row holds are visited, so a grid of 65,536 x 65,536 with a few texts
// is read whole in no time.
using Cells = std::map<std::pair<int, int>, std::string>;

inline Cells cellsOf(const GridModel& grid) {
    Cells cells;
    for (int r = 0; r < grid.rows(); ++r)
        grid.forEachCell(r, [&](int c, std::string_view text) { cells[{c, r}] = text; });
    return cells;
}

// Everything a reader leaves in a grid: the counts, the width of every column (column
// 0 included) and the cells.
struct GridContents {
    int rows = 0;
    int cols = 0;
    std::vector<int> widths;
    Cells cells;
    bool operator==(const GridContents&) const = default;
};

inline GridContents contentsOf(const GridModel& grid) {
    GridContents contents{grid.rows(), grid.cols(), {}, cellsOf(grid)};
    for (int c = 0; c < grid.cols(); ++c)
        contents.widths.push_back(grid.colWidth(c));
    return contents;
}

inline void PrintTo(const GridContents& g, std::ostream* os) {
    *os << g.rows << " rows x " << g.cols << " columns, " << g.cells.size() << " texts";
}
