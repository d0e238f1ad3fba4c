#pragma once
// Rectangles of cells written at once: a range pasted, a range cut. A paste that
// reaches past the last row or column grows the grid, and its undo shrinks it back. A
// paste may also write its rows into rows of the grid that are not next to each other
// (the rows a filter shows).

#include "catalogue/cellblock.h"
#include "catalogue/history.h"

#include <functional>
#include <string_view>
#include <vector>

class GridModel;

// Texts handed out a cell at a time, in order: row(i) at the start of row i, then
// cell(text) at each of its cells. A large paste is read so, straight into the grid,
// without first being held as a block beside it.
using CellSource = std::function<void(const std::function<void(int)>& row,
                                      const std::function<void(std::string_view)>& cell)>;

// Where a range's rows go: row i of the texts into rows[i] (rising), and the rows past
// the list's end one by one after its last row. An empty list: row i into first + i.
struct TargetRows {
    int first = 1;
    std::vector<int> rows;

    // The rows given, the first of them (1 when none) as the range's top.
    static TargetRows of(std::vector<int> rows);
};

// The range's cells are exchanged with the grid's: the block holds the texts the step
// writes when it is next done, and, once done, the texts it replaced. Done and undone are
// the same exchange, so one block is kept, never two.
class BlockStep : public CatalogueStep {
public:
    size_t bytes() const override;
    void release() override;
    void followRows(RowFollower& rows) const override;

protected:
    BlockStep(GridModel& grid, int c, TargetRows targets, CellBlock texts, const QString& name);
    // The first time it is done, the step writes the texts of source, `rows` rows of at
    // most `widest` cells; source need not outlive that.
    BlockStep(GridModel& grid, int c, TargetRows targets, CellSource source, int rows, int widest,
              const QString& name);
    void apply() override;
    void revert() override;

private:
    void exchange();
    template <class ForEach> void exchangeWith(const ForEach& forEach);
    // The grid row of the range's row i.
    int rowOf(int i) const;

    GridModel& grid_;
    int c_;
    TargetRows targets_;
    CellBlock block_;
    CellSource source_; // until first done
    int height_ = 0;    // the range's height and width
    int widest_ = 0;
    int rowsBefore_ = 0;
    int rowsAfter_ = 0;
    int colsBefore_ = 0;
};

// The texts written with (c, r) as the top-left corner, or into the rows given; the grid
// grows to hold them.
class PasteStep : public BlockStep {
public:
    PasteStep(GridModel& grid, int c, int r, CellBlock texts);
    // The block's row i written into row rows[i] (see TargetRows).
    PasteStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts);
    // The texts of source, `rows` rows of at most `widest` cells, read as they are written.
    PasteStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest);
    PasteStep(GridModel& grid, int c, TargetRows targets, CellSource source, int rows, int widest);
};

// The cells of the range from (c, r), `cols` wide and `rows` high, emptied.
class CutStep : public BlockStep {
public:
    CutStep(GridModel& grid, int c, int r, int cols, int rows);
};
