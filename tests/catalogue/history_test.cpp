// Undo and redo of every kind of catalogue change, against a bare grid.

#include "catalogue/history.h"
#include "catalogue/steps/cellstep.h"
#include "catalogue/steps/columnsteps.h"
#include "catalogue/steps/fontsizestep.h"
#include "catalogue/steps/rangesteps.h"
#include "catalogue/steps/rowsteps.h"
#include "catalogue/steps/sortstep.h"
#include "platform/gridmodel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <malloc.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Everything a saved file holds of the grid: counts, widths and every cell.
struct Snapshot {
    int cols = 0;
    int rows = 0;
    std::vector<int> widths;
    std::map<std::pair<int, int>, std::string> cells;
    bool operator==(const Snapshot&) const = default;
};

// Font size is no part of the grid, so the tests that change it have to compare it separately.
Snapshot snapshot(const GridModel& grid) {
    Snapshot s{grid.cols(), grid.rows(), {}, {}};
    for (int c = 0; c < grid.cols(); ++c)
        s.widths.push_back(grid.colWidth(c));
    for (int r = 0; r < grid.rows(); ++r)
        grid.forEachCell(r, [&](int c, std::string_view text) {
            // Empty texts are left out, so a cell holding "" equals one that was never written. An
            // undo may therefore leave "" where nothing stood before and still match.
            if (!text.empty())
                s.cells[{c, r}] = std::string(text);
        });
    return s;
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Snapshot.
void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << s.cols << "x" << s.rows << " widths";
    for (int w : s.widths)
        *os << " " << w;
    for (const auto& [at, text] : s.cells)
        *os << " (" << at.first << "," << at.second << ")=" << text;
}

// A small catalogue: titles, three data rows, widths that differ.
void fill(GridModel& grid) {
    grid.setCols(5);
    grid.setRows(5);
    // Column 0 gets no text and no width, and row 4 stays empty, so there is a blank last row to
    // remove or paste into. The widths of columns 1 to 4 become 50, 60, 70 and 80.
    for (int c = 1; c < 5; ++c) {
        grid.setColWidth(c, 40 + 10 * c);
        grid.setCell(c, 0, "T" + std::to_string(c));
        // The text names its own place, column first: cell (3, 2) holds "3/2". Later checks read
        // from it where a row or column came from.
        for (int r = 1; r < 4; ++r)
            grid.setCell(c, r, std::to_string(c) + "/" + std::to_string(r));
    }
}

// The rows handed out a cell at a time, as a paste reads the clipboard.
CellSource sourceOf(std::vector<std::vector<std::string>> rows) {
    // The rows are captured by value, so the source still works after the argument is gone. A row
    // is announced even when it has no cells, which is how the empty middle row of a paste gets
    // its place.
    return [rows](const std::function<void(int)>& row,
                  const std::function<void(std::string_view)>& cell) {
        for (size_t i = 0; i < rows.size(); ++i) {
            row(int(i));
            for (const std::string& text : rows[i])
                cell(text);
        }
    };
}

class History : public testing::Test {
protected:
    void SetUp() override { fill(grid); }
    // Declared before the history, so that it is destroyed after the steps made for it.
    GridModel grid;
    CatalogueHistory history;
};

// Each kind of step: done, undone, redone, with the cursor's place after undo.
TEST_F(History, EveryKindOfStepUndoesToTheGridBeforeAndRedoesToTheGridAfter) {
    int fontSize = 10;
    struct Case {
        const char* name;
        // A factory and not a finished step: the step is constructed when its turn comes, on the
        // grid as fill left it.
        std::function<CatalogueStep*()> make;
        // x is the column and y the row, with -1 for the one that does not apply. A row step gives
        // (-1, row), a column step (column, -1), and a change of the whole grid (-1, -1).
        QPoint whereAfterUndo;
    };
    const Case cases[] = {
        {"cell", [&] { return new CellStep(grid, 2, 3, "uusi", "Muokkaa solua"); }, {2, 3}},
        {"title", [&] { return new CellStep(grid, 3, 0, "Otsikko", "Muuta otsikko"); }, {3, 0}},
        {"insert row", [&] { return new InsertRowStep(grid, 2); }, {-1, 2}},
        {"insert row at the end", [&] { return new InsertRowStep(grid, 5); }, {-1, 5}},
        {"remove row", [&] { return new RemoveRowStep(grid, 2); }, {-1, 2}},
        {"remove the last row", [&] { return new RemoveRowStep(grid, 4); }, {-1, 4}},
        {"insert column", [&] { return new InsertColumnStep(grid, 2, 50); }, {2, -1}},
        {"remove column", [&] { return new RemoveColumnStep(grid, 2); }, {2, -1}},
        {"remove the last column", [&] { return new RemoveColumnStep(grid, 4); }, {4, -1}},
        {"move row down", [&] { return new MoveRowStep(grid, 1, 3); }, {-1, 1}},
        {"move row up", [&] { return new MoveRowStep(grid, 3, 1); }, {-1, 3}},
        {"move column", [&] { return new MoveColumnStep(grid, 4, 1); }, {4, -1}},
        {"one width",
         [&] {
             // One changed width puts the cursor in its column. With several widths, as in the
             // next case, there is no single place and the answer is (-1, -1).
             return new ColumnWidthsStep(grid, {{3, 7}}, "Sarakkeen leveys");
         },
         {3, -1}},
        {"all widths",
         [&] {
             return new ColumnWidthsStep(grid, {{1, 1}, {2, 2}, {4, 4}}, "Optimi leveys");
         },
         {-1, -1}},
        {"font size",
         [&] { return new FontSizeStep(fontSize, 14, [&](int n) { fontSize = n; }); },
         {-1, -1}},
        {"paste inside the grid",
         [&] {
             return new PasteStep(grid, 2, 1, {{"a", "b"}, {"c", ""}});
         },
         {2, 1}},
        {"paste that grows rows and columns",
         [&] {
             // From (3, 3) the longest row needs columns 3 to 5 and the three rows need rows 3 to
             // 5, so the 5 x 5 grid has to become 6 x 6.
             return new PasteStep(grid, 3, 3, {{"a", "b", "c"}, {"d"}, {"e", "f"}});
         },
         {3, 3}},
        {"paste read as it is written, over texts and past the last row",
         [&] {
             // The last two numbers are the rows and columns to expect, in that order, since a
             // source read on the fly can't be measured first. Rows 3 to 5 go past the last row,
             // 4.
             return new PasteStep(grid, 2, 3, sourceOf({{"a", "", "b"}, {}, {"c"}}), 3, 3);
         },
         {2, 3}},
        {"cut", [&] { return new CutStep(grid, 2, 1, 2, 3); }, {2, 1}},
        {"sort",
         [&] {
             // Entry i names the old row that ends up at i, so old row 3 comes to row 1. The 1
             // after the list is the cursor's row, and undo gives it back.
             return new SortStep(grid, {0, 3, 1, 2, 4}, 1, "Lajittele");
         },
         {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot(grid);
        const int fontBefore = fontSize;
        // push carries the step out at once, so the next snapshot already shows its effect.
        history.push(c.make());
        const Snapshot after = snapshot(grid);
        const int fontAfter = fontSize;
        // Without this a step that does nothing would pass all the checks below. The font size is
        // compared on its own because Snapshot does not hold it.
        EXPECT_TRUE(after != before || fontAfter != fontBefore) << "the step changes something";

        std::optional<QPoint> where = history.undo();
        // ASSERT and not EXPECT: the test has to stop here, because the next line reads the
        // optional.
        ASSERT_TRUE(where);
        EXPECT_EQ(*where, c.whereAfterUndo);
        EXPECT_EQ(snapshot(grid), before);
        EXPECT_EQ(fontSize, fontBefore);

        ASSERT_TRUE(history.redo());
        EXPECT_EQ(snapshot(grid), after);
        EXPECT_EQ(fontSize, fontAfter);
        // Undoing once more and then forgetting the step gives the next case the same starting
        // grid, font size and empty history.
        history.undo();
        history.clear();
    }
}

TEST_F(History, ARemovedColumnComesBackWithItsTitleTextsAndWidth) {
    // A width unlike the 70 that fill gave column 3, so a column restored with any other width is
    // noticed.
    grid.setColWidth(3, 123);
    const Snapshot before = snapshot(grid);
    history.push(new RemoveColumnStep(grid, 3));
    EXPECT_EQ(grid.cols(), 4);
    // The old column 4 has moved into the gap, so its title now stands at column 3.
    EXPECT_EQ(grid.cell(3, 0), "T4");
    history.undo();
    EXPECT_EQ(snapshot(grid), before);
    EXPECT_EQ(grid.cell(3, 0), "T3");
    EXPECT_EQ(grid.colWidth(3), 123);
}

// A drag has moved the row already: recording it must not move it again, and undo
// moves it back.
TEST_F(History, ARecordedStepIsNotDoneAgainButIsUndone) {
    const Snapshot before = snapshot(grid);
    grid.moveRow(1, 3);
    const Snapshot moved = snapshot(grid);
    // record stores the step without carrying it out. A second move from 1 to 3 would take away
    // the row that has meanwhile become row 1.
    history.record(new MoveRowStep(grid, 1, 3));
    EXPECT_EQ(snapshot(grid), moved);
    history.undo();
    EXPECT_EQ(snapshot(grid), before);
    // Here the step itself makes the move for the first time, as the first one was done directly
    // on the grid.
    history.redo();
    EXPECT_EQ(snapshot(grid), moved);
}

TEST_F(History, AGroupIsOneStepWithItsName) {
    const Snapshot before = snapshot(grid);
    history.beginGroup("Lisää sarake");
    history.push(new InsertColumnStep(grid, 2, 50));
    // The title goes into the column inserted just before, so the parts depend on their order:
    // undo has to take back the title first and then the column. The other way round, the old
    // title would be written into the column that slid back to 2.
    history.push(new CellStep(grid, 2, 0, "Uusi", "Lisää sarake"));
    history.endGroup();
    EXPECT_EQ(history.undoText(), "Lisää sarake");
    EXPECT_EQ(grid.cell(2, 0), "Uusi");
    // The place is that of the group's first part, the inserted column, and not the title cell (2,
    // 0).
    EXPECT_EQ(history.undo(), QPoint(2, -1));
    EXPECT_EQ(snapshot(grid), before);
    EXPECT_FALSE(history.canUndo()) << "both parts went in one undo";
}

TEST_F(History, NothingToUndoOrRedoGivesNothingAndChangesNothing) {
    const Snapshot before = snapshot(grid);
    EXPECT_FALSE(history.canUndo());
    // An empty history answers with an empty optional, which the loops further down use as their
    // end condition.
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    history.push(new InsertRowStep(grid, 1));
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(grid.rows(), before.rows + 1) << "clearing forgets, it does not undo";
}

TEST_F(History, ANewStepAfterAnUndoDropsWhatCouldBeRedone) {
    history.push(new InsertRowStep(grid, 1));
    history.undo();
    EXPECT_TRUE(history.canRedo());
    // The undone row insertion belonged to a grid without this edit, so it can't be put back on
    // top of it.
    history.push(new CellStep(grid, 1, 1, "x", "Muokkaa solua"));
    EXPECT_FALSE(history.canRedo());
}

// The history keeps at most its budget of texts: the oldest steps let go of theirs and
// can no longer be undone; the newer ones still can.
TEST_F(History, TheOldestStepsGoWhenTheTextsExceedTheBudget) {
    // Six edits of rows 1, 2, 3, 1, 2, 3; each later one keeps about 600 bytes (the text
    // before and after), so a budget of 1,300 holds the newest two.
    history.setByteBudget(1300);
    // Each text is 301 bytes with its digit. Counting texts alone, an edit over another such text
    // keeps 602 bytes: two make 1,204 and fit in 1,300, a third would make 1,806. The first three
    // edits replace short texts such as "1/1" and keep about 304 each.
    const std::string text(300, 'x');
    for (int i = 0; i < 6; ++i)
        history.push(new CellStep(grid, 1, 1 + i % 3, text + std::to_string(i), "Muokkaa solua"));
    EXPECT_LE(history.bytes(), 1300u);
    int undone = 0;
    while (history.undo())
        ++undone;
    EXPECT_EQ(undone, 2) << "the oldest four cannot be undone";
    // The two undone edits are number 5 in row 3 and number 4 in row 2, which bring back the texts
    // of edits 2 and 1. Edit 3 in row 1 is no longer in the history, so its text stays.
    EXPECT_EQ(grid.cell(1, 3), text + "2");
    EXPECT_EQ(grid.cell(1, 2), text + "1");
    EXPECT_EQ(grid.cell(1, 1), text + "3") << "an edit that went from the history stays";
    EXPECT_FALSE(history.canUndo());
    // Redo runs from the older to the newer, edit 4 and then edit 5, so row 3 ends with the text
    // numbered 5.
    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(grid.cell(1, 3), text + "5");
}

TEST_F(History, RemovingARowOfTheLargestCatalogueKeepsItsTexts) {
    GridModel big;
    big.setCols(255);
    big.setRows(3);
    for (int c = 1; c < 255; ++c)
        big.setCell(c, 1, "12345678");
    history.push(new RemoveRowStep(big, 1));
    // Columns 1 to 254 hold 8 bytes each, 2,032 in all. The equality is exact: for a removed row
    // the count is its texts and nothing added per cell.
    EXPECT_EQ(history.bytes(), 254u * 8);
    history.undo();
    EXPECT_EQ(big.cell(254, 1), "12345678");
}

// A random sequence of every kind of change, then undo all and redo all.
TEST(HistoryProperty, UndoingEveryStepGivesTheOriginalAndRedoingGivesTheEditedGrid) {
    // The fixed seed makes a failing round come back when the same build runs again, and the trace
    // below gives its number.
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        GridModel grid;
        fill(grid);
        CatalogueHistory history;
        const Snapshot original = snapshot(grid);
        // Both ends are included, so pick(1, rows - 1) can give the last row and pick(1, rows) the
        // place just after it.
        auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        const int steps = pick(1, 25);
        for (int i = 0; i < steps; ++i) {
            // Read again for each step, since the step before may have changed the size and the
            // ranges below depend on it.
            const int rows = grid.rows();
            const int cols = grid.cols();
            switch (pick(0, 8)) {
            case 0:
                // Rows start from 0 because titles can be edited too, while column 0 is left out.
                // A length of 0 makes an empty text, so clearing a cell is also covered.
                history.push(new CellStep(grid, pick(1, cols - 1), pick(0, rows - 1),
                                          std::string(pick(0, 3), 'a' + i % 26), "Muokkaa"));
                break;
            case 1:
                history.push(new InsertRowStep(grid, pick(1, rows)));
                break;
            case 2:
                // At least one data row always remains, so that pick(1, rows - 1) never gets an
                // upper end below its lower one. The columns are guarded in the same way.
                if (rows > 2)
                    history.push(new RemoveRowStep(grid, pick(1, rows - 1)));
                break;
            case 3:
                history.push(new InsertColumnStep(grid, pick(1, cols), pick(5, 90)));
                break;
            case 4:
                if (cols > 2)
                    history.push(new RemoveColumnStep(grid, pick(1, cols - 1)));
                break;
            case 5:
                // Both ends may be the same row. Such a move changes nothing, yet it has to undo
                // and redo like the others.
                history.push(new MoveRowStep(grid, pick(1, rows - 1), pick(1, rows - 1)));
                break;
            case 6:
                history.push(new MoveColumnStep(grid, pick(1, cols - 1), pick(1, cols - 1)));
                break;
            case 7:
                history.push(new ColumnWidthsStep(grid, {{pick(1, cols - 1), pick(0, 200)}},
                                                  "Sarakkeen leveys"));
                break;
            default:
                // A group counts as one step for the undo and redo loops below, though it makes
                // two changes. Its text goes into column 1, wherever the new column was put.
                history.beginGroup("Lisää sarake");
                history.push(new InsertColumnStep(grid, pick(1, cols), 50));
                history.push(new CellStep(grid, 1, 0, "Otsikko", "Lisää sarake"));
                history.endGroup();
                break;
            }
        }
        const Snapshot edited = snapshot(grid);
        // Runs until undo returns an empty optional. Reaching the original grid also requires that
        // no step was dropped for the byte budget on the way.
        while (history.undo()) {
        }
        EXPECT_EQ(snapshot(grid), original);
        while (history.redo()) {
        }
        EXPECT_EQ(snapshot(grid), edited);
    }
}

} // namespace

TEST_F(History, PasteGrowsTheGridAndItsUndoShrinksItBack) {
    // From (4, 4), two columns and three rows need 6 columns and 7 rows, one and two more than the
    // grid has. The rows differ in length: the longest sets the width.
    history.push(new PasteStep(grid, 4, 4, {{"x", "y"}, {"z"}, {"", "w"}}));
    EXPECT_EQ(grid.cols(), 6);
    EXPECT_EQ(grid.rows(), 7);
    EXPECT_EQ(grid.cell(4, 4), "x");
    EXPECT_EQ(grid.cell(5, 4), "y");
    EXPECT_EQ(grid.cell(4, 5), "z");
    EXPECT_EQ(grid.cell(5, 5), "") << "a short row leaves the cells beside it alone";
    EXPECT_EQ(grid.cell(5, 6), "w");
    // A column that the paste had to add gets the default width, not that of its neighbour.
    EXPECT_EQ(grid.colWidth(5), GridModel::kDefaultColWidth);
    EXPECT_EQ(grid.cell(4, 1), "4/1") << "cells outside the range stay";
    history.undo();
    EXPECT_EQ(grid.cols(), 5);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(grid.cell(4, 4), "");
}

TEST_F(History, CutEmptiesTheRangeOnlyAndKeepsItsTextsForUndo) {
    grid.setCell(2, 4, "kept");
    // Two columns and two rows from (2, 1): columns 2 and 3, rows 1 and 2. The checks after the
    // loop look at the neighbours on the left, on the right and below.
    history.push(new CutStep(grid, 2, 1, 2, 2));
    for (int c = 2; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r)
            EXPECT_EQ(grid.cell(c, r), "") << c << "," << r;
    EXPECT_EQ(grid.cell(1, 1), "1/1");
    EXPECT_EQ(grid.cell(4, 1), "4/1");
    EXPECT_EQ(grid.cell(2, 3), "2/3");
    EXPECT_GT(history.bytes(), 0u) << "the cut texts are what undo needs";
    history.undo();
    EXPECT_EQ(grid.cell(3, 2), "3/2");
}

TEST_F(History, SortFollowsTheCursorRowThroughUndoAndRedo) {
    // Rows 1, 2, 3 become 3, 1, 2: the cursor's row 1 is now row 2.
    auto* step = new SortStep(grid, {0, 3, 1, 2, 4}, 1, "Lajittele nousevasti");
    // The pointer is kept to ask the step for its place after the push. It may be used only as
    // long as the history still holds the step.
    history.push(step);
    EXPECT_EQ(step->where(), QPoint(-1, 2));
    EXPECT_EQ(grid.cell(1, 1), "1/3");
    EXPECT_EQ(grid.cell(1, 2), "1/1");
    // Column 4 is checked as well, since whole rows move and not just the sorted column. New row 3
    // is old row 2.
    EXPECT_EQ(grid.cell(4, 3), "4/2");
    EXPECT_EQ(grid.cell(1, 0), "T1");
    // Undo gives the row where the cursor stood before the sort, redo the row to which the sort
    // carried it.
    EXPECT_EQ(*history.undo(), QPoint(-1, 1));
    EXPECT_EQ(grid.cell(1, 1), "1/1");
    EXPECT_EQ(*history.redo(), QPoint(-1, 2));
    EXPECT_EQ(history.count(), 1) << "the whole sort is one step";
}

// The budget counts what a step really keeps. A cut of a mostly empty 16,381 x 253 range
// once kept two strings for every cell, a quarter of a gigabyte, while it counted the
// bytes of the few texts; now an empty range is kept by its shape, a run of empty cells
// costs a few bytes, and ten such cuts hold less than the budget, counted and in fact.
TEST(HistoryBudget, TenCutsOfAMostlyEmptyFullRangeStayWithinTheBudget) {
    GridModel grid;
    grid.setCols(254);
    grid.setRows(16381);
    // One text in every hundredth row, 164 in all. The column 1 + r % 253 stays within 1 to 253,
    // so the cut below covers them all: row 1 has its text in column 2, row 101 in column 102.
    for (int r = 1; r < grid.rows(); r += 100)
        grid.setCell(1 + r % 253, r, "teksti");
    CatalogueHistory history;
    // The bytes in use according to glibc's allocator, taken after the grid is filled so that its
    // cells are not counted as the history's.
    const size_t heapBefore = mallinfo2().uordblks;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The first cut takes the texts. The nine after it find the range already empty and test
        // what an empty range costs.
        history.push(new CutStep(grid, 1, 1, 253, 16380));
        // Taking the smaller of the two keeps the unsigned difference from wrapping: with 900
        // bytes in use now and 1,000 before, it gives 900 - 900 = 0.
        const size_t held = mallinfo2().uordblks - std::min(mallinfo2().uordblks, heapBefore);
        RecordProperty("heap_bytes_after_cut_" + std::to_string(i + 1), std::to_string(held));
        ASSERT_LT(held, CatalogueHistory::kByteBudget);
        // One mebibyte of slack for what the heap holds beyond the counted bytes. A step that
        // keeps much more than it reports fails here.
        EXPECT_LE(held, history.bytes() + (size_t{1} << 20)) << "counted as held";
        EXPECT_EQ(history.count(), i + 1) << "no step had to go";
    }
    EXPECT_EQ(grid.cell(2, 1), "");
    // The texts come back with the tenth undo, that of the first cut, as the others restore an
    // empty range.
    for (int i = 0; i < 10; ++i)
        history.undo();
    EXPECT_EQ(grid.cell(1 + 101 % 253, 101), "teksti");
}

TEST(HistoryBudget, APastedBlockCountsItsCellsTextsAndComesBackWhole) {
    GridModel grid;
    grid.setCols(3);
    grid.setRows(3);
    CellBlock block;
    for (int r = 0; r < 1000; ++r) {
        block.addRow();
        // Every third cell is empty, starting with the first, so a row has four empty cells and
        // six texts. Block cell (c, r) lands in grid cell (c + 1, r + 1): c = 8 in the last row is
        // number 9998 and comes to (9, 1000).
        for (int c = 0; c < 10; ++c)
            block.addCell(c % 3 == 0 ? "" : "solu" + std::to_string(r * 10 + c));
    }
    CatalogueHistory history;
    history.push(new PasteStep(grid, 1, 1, std::move(block)));
    EXPECT_EQ(grid.cell(3, 1), "solu2");
    EXPECT_EQ(grid.cell(9, 1000), "solu9998");
    EXPECT_EQ(grid.cell(10, 1000), "") << "an empty cell pasted";
    // The grid held no texts before the paste, so this total is that of the pasted texts.
    size_t texts = 0;
    for (int r = 1; r <= 1000; ++r)
        grid.forEachCell(r, [&](int, std::string_view t) { texts += t.size(); });
    history.undo();
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_GE(history.bytes(), texts) << "undone, the step keeps the pasted texts";
    history.redo();
    EXPECT_EQ(grid.cell(9, 1000), "solu9998");
}

// A paste read as it is written is read once: undone and done again it comes from what
// the step kept, not from the source, which may be gone by then.
TEST(HistoryBudget, APasteReadFromItsSourceIsReadOnceAndKeptForRedo) {
    GridModel grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setCell(1, 1, "vanha");
    std::vector<std::string> texts = {"uusi", "", "toinen"};
    int reads = 0;
    // Captures by reference on purpose: the counter sees every reading, and a second one would
    // hand out the texts as they are by then.
    const CellSource source = [&](const std::function<void(int)>& row,
                                  const std::function<void(std::string_view)>& cell) {
        ++reads;
        row(0);
        for (const std::string& text : texts)
            cell(text);
    };
    CatalogueHistory history;
    // Told to expect one row and three columns from column 1, the paste widens the grid from 3 to
    // 4 columns.
    history.push(new PasteStep(grid, 1, 1, source, 1, 3));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(grid.cols(), 4) << "the grid grows to the width it was told";
    EXPECT_EQ(grid.cell(1, 1), "uusi");
    EXPECT_EQ(grid.cell(3, 1), "toinen");
    texts = {"VÄÄRÄ", "VÄÄRÄ", "VÄÄRÄ"}; // the source no longer gives the pasted texts
    history.undo();
    EXPECT_EQ(grid.cell(1, 1), "vanha");
    EXPECT_EQ(grid.cols(), 3);
    history.redo();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(grid.cell(1, 1), "uusi");
    EXPECT_EQ(grid.cell(2, 1), "");
    EXPECT_EQ(grid.cell(3, 1), "toinen");
}

namespace {

// A row's texts as one string, to tell rows apart.
std::string rowText(const GridModel& grid, int r) {
    std::string text;
    grid.forEachCell(r, [&](int c, std::string_view cell) {
        // The column number is part of the string, so the same text in another column makes a
        // different row.
        text += std::to_string(c) + "=" + std::string(cell) + "\t";
    });
    return text;
}

std::vector<std::string> rowTexts(const GridModel& grid) {
    std::vector<std::string> rows;
    for (int r = 0; r < grid.rows(); ++r)
        rows.push_back(rowText(grid, r));
    return rows;
}

// Keeps a copy of every row's texts beside the grid, moved as it is told, and reads a
// row again (once the step is over) only when told that it is new or changed: a row that
// a step changed without telling keeps its old texts, and a row moved wrongly sits in the
// wrong place.
class MirrorRows final : public RowFollower {
public:
    // Reads all rows once, so it has to be made when the grid stands where the next step, undo or
    // redo will start.
    explicit MirrorRows(const GridModel& grid)
        : grid_(grid) {
        for (const std::string& text : rowTexts(grid))
            rows_.emplace_back(text);
    }
    void rowInserted(int k) override {
        ASSERT_LE(size_t(k), rows_.size());
        // An empty entry marks a row to be read later, because its cells may not be filled yet. k
        // may equal the size, which adds a row at the end.
        rows_.insert(rows_.begin() + k, std::nullopt);
    }
    void rowRemoved(int k) override {
        ASSERT_LT(size_t(k), rows_.size());
        rows_.erase(rows_.begin() + k);
    }
    void rowMoved(int from, int to) override {
        // Copied before the erase, which would leave a reference dangling. The target counts in
        // the list without the row: moving 1 to 3 in 0 1 2 3 4 gives 0 2 3 1 4.
        const std::optional<std::string> moved = rows_.at(size_t(from));
        rows_.erase(rows_.begin() + from);
        rows_.insert(rows_.begin() + to, moved);
    }
    void rowsReordered(int first, const std::vector<int>& order) override {
        // Works from a copy, as writing in place would read entries already replaced. The order
        // counts from first: with first = 1 and order {2, 0, 1}, rows 1, 2, 3 take old rows 3, 1,
        // 2.
        const std::vector<std::optional<std::string>> before = rows_;
        for (size_t i = 0; i < order.size(); ++i)
            rows_.at(size_t(first) + i) = before.at(size_t(first + order[i]));
    }
    // Rows added at the end start as empty entries and are read later like inserted ones, without
    // being counted as changed.
    void resize(int rows) override { rows_.resize(size_t(rows)); }
    void rowChanged(int r) override {
        changed.insert(r);
        // Only drops the text; reading now could catch the row halfway through a step.
        rows_.at(size_t(r)).reset();
    }
    // The rows told new or changed read again.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (size_t r = 0; r < rows_.size(); ++r) {
            // Rows that still have their text are not compared with the grid here. That is what
            // lets a change made without telling show up as a difference from rowTexts.
            if (!rows_[r])
                rows_[r] = rowText(grid_, int(r));
            texts.push_back(*rows_[r]);
        }
        return texts;
    }
    // Collects row numbers over all calls until a test clears it.
    std::set<int> changed;

private:
    const GridModel& grid_;
    std::vector<std::optional<std::string>> rows_;
};

} // namespace

TEST_F(History, APasteIntoRowsApartWritesOnlyThoseAndTellsThemChanged) {
    grid.setRows(6);
    // Rows 1 and 3 get a text row each, rows past the grid's end the rest.
    history.push(new PasteStep(grid, 2, std::vector<int>{1, 3, 6}, {{"a"}, {"b"}, {"c"}, {"d"}}));
    EXPECT_EQ(grid.cell(2, 1), "a");
    EXPECT_EQ(grid.cell(2, 2), "2/2") << "a row between is left alone";
    EXPECT_EQ(grid.cell(2, 3), "b");
    EXPECT_EQ(grid.cell(2, 5), "") << "the row before the list's end row is left alone";
    EXPECT_EQ(grid.cell(2, 6), "c");
    EXPECT_EQ(grid.cell(2, 7), "d");
    EXPECT_EQ(grid.rows(), 8);
    // Made after the paste, so it starts from the pasted rows and follows the undo from there.
    MirrorRows mirror(grid);
    history.undo(&mirror);
    EXPECT_EQ(grid.rows(), 6);
    EXPECT_EQ(grid.cell(2, 1), "2/1");
    EXPECT_EQ(grid.cell(2, 3), "2/3");
    // Rows 6 and 7 vanish with the undo and are not told as changed.
    EXPECT_EQ(mirror.changed, (std::set<int>{1, 3}));
    EXPECT_EQ(mirror.rows(), rowTexts(grid));
    mirror.changed.clear();
    history.redo(&mirror);
    EXPECT_EQ(mirror.changed, (std::set<int>{1, 3})) << "rows 6 and 7 are new, not changed";
    EXPECT_EQ(mirror.rows(), rowTexts(grid));
}

TEST_F(History, SortAndRowMovesTellNoRowChanged) {
    MirrorRows mirror(grid);
    history.push(new SortStep(grid, {0, 3, 1, 2, 4}, 1, "Lajittele nousevasti"));
    // push takes no follower, so the mirror is told afterwards of the step just done. It has to be
    // told before the next push, or it misses a step.
    history.followLastStep(mirror);
    history.push(new MoveRowStep(grid, 1, 3));
    history.followLastStep(mirror);
    history.undo(&mirror);
    history.undo(&mirror);
    history.redo(&mirror);
    EXPECT_TRUE(mirror.changed.empty());
    EXPECT_EQ(mirror.rows(), rowTexts(grid));
}

// Random steps, undone and redone at random: whatever keeps a row's state beside the
// grid, told by each step, sees every row where it is and every row changed.
TEST(HistoryProperty, AFollowerToldByEveryStepMirrorsTheRowsThroughUndoAndRedo) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        GridModel grid;
        fill(grid);
        CatalogueHistory history;
        MirrorRows mirror(grid);
        auto pick = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        const int steps = pick(1, 30);
        for (int i = 0; i < steps; ++i) {
            const int rows = grid.rows();
            const int cols = grid.cols();
            // Says whether a step was pushed this time. Without one, followLastStep would tell the
            // mirror the previous step twice.
            bool made = true;
            switch (pick(0, 9)) {
            case 0:
                history.push(new CellStep(grid, pick(1, cols - 1), pick(0, rows - 1),
                                          std::string(pick(0, 3), 'a' + i % 26), "Muokkaa"));
                break;
            case 1:
                history.push(new InsertRowStep(grid, pick(1, rows)));
                break;
            case 2:
                made = rows > 2;
                if (made)
                    history.push(new RemoveRowStep(grid, pick(1, rows - 1)));
                break;
            case 3:
                history.push(new MoveRowStep(grid, pick(1, rows - 1), pick(1, rows - 1)));
                break;
            case 4: {
                std::vector<int> order(size_t(rows), 0);
                for (int r = 0; r < rows; ++r)
                    order[size_t(r)] = r;
                // The shuffle begins after entry 0, so the title row stays first.
                std::shuffle(order.begin() + 1, order.end(), random);
                history.push(new SortStep(grid, order, pick(1, rows - 1), "Lajittele"));
                break;
            }
            case 5:
                // The start may be one past the last column or row, so some of these pastes grow
                // the grid even with their first cell.
                history.push(new PasteStep(grid, pick(1, cols), pick(1, rows),
                                           {{"p" + std::to_string(i)}, {"", "q"}}));
                break;
            case 6: {
                std::vector<int> into;
                // Each row from 1 to two past the last index is taken with a chance of one in
                // three. The list is ascending, may have gaps and may reach beyond the grid.
                for (int r = 1; r < rows + 2; ++r)
                    if (pick(0, 2) == 0)
                        into.push_back(r);
                made = !into.empty();
                if (!made)
                    break;
                CellBlock texts;
                // The bound is drawn anew at each test, so the block gets as many rows as the
                // list, or one or two more: at k equal to the list's size the loop goes on after a
                // 1 or 2, one later only after a 2.
                for (size_t k = 0; k < into.size() + size_t(pick(0, 2)); ++k) {
                    texts.addRow();
                    texts.addCell("s" + std::to_string(i));
                }
                history.push(new PasteStep(grid, pick(1, cols), std::move(into), std::move(texts)));
                break;
            }
            case 7:
                // From the last column or row the 2 x 2 range reaches past the edge of the grid,
                // so cuts over the border are covered as well.
                history.push(new CutStep(grid, pick(1, cols - 1), pick(1, rows - 1), 2, 2));
                break;
            case 8:
                history.beginGroup("Lisää rivi");
                history.push(new InsertRowStep(grid, pick(1, rows)));
                // rows was read before the insertion, so the row numbered rows exists by now.
                history.push(new CellStep(grid, 1, pick(1, rows), "uusi", "Muokkaa"));
                history.endGroup();
                break;
            default:
                if (history.canUndo()) {
                    history.undo(&mirror);
                    ASSERT_EQ(mirror.rows(), rowTexts(grid)) << "undo";
                    // Half of the undone steps are done again at once. The others stay undone, and
                    // the next push drops them.
                    if (pick(0, 1) == 0)
                        history.redo(&mirror);
                    ASSERT_EQ(mirror.rows(), rowTexts(grid)) << "redo";
                }
                // Goes on with the outer loop: undo and redo have told the mirror already, so it
                // must not be told again below.
                continue;
            }
            if (!made)
                continue;
            // After a group this passes on both of its parts, the inserted row and the changed
            // cell.
            history.followLastStep(mirror);
            ASSERT_EQ(mirror.rows(), rowTexts(grid)) << "done";
        }
        while (history.undo(&mirror))
            ASSERT_EQ(mirror.rows(), rowTexts(grid)) << "undone to the start";
        while (history.redo(&mirror))
            ASSERT_EQ(mirror.rows(), rowTexts(grid)) << "redone to the end";
    }
}
