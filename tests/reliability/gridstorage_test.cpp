// The grid's storage under the loads that the readers and the search put on it: texts
// met out of order and written a row at a time, rows far apart, a whole catalogue
// emptied, every cell walked.

#include "platform/gridmodel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cells = std::vector<std::pair<int, std::string>>;

Cells rowCells(const GridModel& grid, int r) {
    Cells cells;
    grid.forEachCell(r, [&](int c, std::string_view text) { cells.emplace_back(c, text); });
    return cells;
}

} // namespace

TEST(GridStorage, TextsAppendedToARowInOneStepFollowItsOwnTextsInOrder) {
    GridModel grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setCols(8);
    grid.setRows(3);
    grid.setCell(2, 1, "b");
    grid.setCell(5, 1, "e");
    const std::vector<GridModel::CellText> texts{
        {-1, "not a column"}, {1, "a"}, {2, "1"}, {2, "2"}, {4, "d"}, {5, "!"}, {9, "beyond"}};
    grid.appendToCells(1, texts);
    EXPECT_EQ(rowCells(grid, 1), (Cells{{1, "a"}, {2, "b12"}, {4, "d"}, {5, "e!"}}));

    // Not in column order: each text is appended on its own, with the same outcome.
    const std::vector<GridModel::CellText> unordered{{3, "x"}, {1, "y"}, {3, "z"}};
    grid.appendToCells(2, unordered);
    EXPECT_EQ(rowCells(grid, 2), (Cells{{1, "y"}, {3, "xz"}}));

    // Every changed column is told apart for the sums.
    const uint64_t stamp4 = grid.columnStamp(4);
    const uint64_t stamp6 = grid.columnStamp(6);
    const std::vector<GridModel::CellText> more{{4, "D"}};
    grid.appendToCells(1, more);
    EXPECT_NE(grid.columnStamp(4), stamp4);
    EXPECT_EQ(grid.columnStamp(6), stamp6);
}

TEST(GridStorage, RowsFarApartCostOnlyTheRowsWritten) {
    GridModel grid;
    grid.setCols(65537);
    grid.setRows(65536);
    EXPECT_LT(grid.storedBytes(), size_t(4096)) << "65,536 empty rows are no rows";
    grid.setCell(65536, 65535, "last");
    grid.setCell(1, 10, "ten");
    EXPECT_LT(grid.storedBytes(), size_t(1) << 20);

    // Moving, inserting and deleting rows among the empty ones keeps every text.
    grid.moveRow(65535, 5);
    EXPECT_EQ(grid.cell(65536, 5), "last");
    EXPECT_EQ(grid.cell(1, 11), "ten");
    grid.insertRow(60000);
    grid.removeRow(2);
    EXPECT_EQ(grid.cell(65536, 4), "last");
    EXPECT_EQ(grid.cell(1, 10), "ten");
    EXPECT_EQ(grid.rows(), 65536);
    grid.setRows(5);
    EXPECT_EQ(grid.cell(65536, 4), "last");
    EXPECT_EQ(grid.cell(1, 10), "");
}

TEST(GridStorage, AnEmptiedCatalogueGivesItsMemoryBack) {
    GridModel grid;
    {
        GridModel::BulkUpdate bulk(grid);
        grid.setCols(254);
        grid.setRows(4000);
        for (int r = 0; r < 4000; ++r)
            for (int c = 1; c < 254; ++c)
                grid.setCell(c, r, "12345678");
    }
    const size_t full = grid.storedBytes();
    // Each row holds its 253 texts and their index, without room to spare.
    EXPECT_LT(full, size_t(4000) * 253 * (8 + 8) * 11 / 10);
    EXPECT_EQ(grid.cell(253, 3999), "12345678");
    grid.clearCells();
    EXPECT_LT(grid.storedBytes(), size_t(4096));
    grid.setCell(7, 7, "again");
    EXPECT_EQ(grid.cell(7, 7), "again");
}

TEST(GridStorage, EveryCellOfARowIsWalkedInColumnOrder) {
    GridModel grid;
    grid.setCols(300);
    grid.setRows(2);
    for (int c : {250, 3, 120, 0, 299})
        grid.setCell(c, 1, std::to_string(c));
    grid.setCell(120, 1, "");
    EXPECT_EQ(rowCells(grid, 1), (Cells{{0, "0"}, {3, "3"}, {250, "250"}, {299, "299"}}));
    EXPECT_EQ(rowCells(grid, 0), Cells{});
    EXPECT_EQ(rowCells(grid, 5), Cells{}) << "a row outside the grid has no cells";
    grid.setCols(251);
    EXPECT_EQ(rowCells(grid, 1), (Cells{{0, "0"}, {3, "3"}, {250, "250"}}));
}
