#pragma once
// Rectangles of cells written at once: a range pasted, a range cut. A paste that
// reaches past the last row or column grows the grid, and its undo shrinks it back. A
// paste may also write its rows into rows of the grid that are not next to each other
// (the rows a filter shows).

#include "catalogue/cellblock.h"
#include "catalogue/history.h"

#include <vector>

class GridModel;

// The range's cells are exchanged with the grid's: the block holds the texts the step
// writes when it is next done, and, once done, the texts it replaced. Done and undone are
// the same exchange, so one block is kept, never two.
class BlockStep : public CatalogueStep {
public:
    size_t bytes() const override;
    void release() override;
    void followRows(RowFollower& rows) const override;

protected:
    BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name);
    // The block's row i goes to rows[i] (rising); the rows past the list's end follow
    // its last row one by one.
    BlockStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts, const QString& name);
    void apply() override;
    void revert() override;

private:
    void exchange();
    // The grid row of the block's row i.
    int rowOf(int i) const;

    GridModel& grid_;
    int c_;
    int r_;
    std::vector<int> rows_; // empty: the block's rows are r_, r_ + 1, ...
    CellBlock block_;
    int rowsBefore_ = 0;
    int rowsAfter_ = 0;
    int colsBefore_ = 0;
};

// The texts written with (c, r) as the top-left corner; the grid grows to hold them.
class PasteStep : public BlockStep {
public:
    PasteStep(GridModel& grid, int c, int r, CellBlock texts);
    // The block's row i written into row rows[i] (see BlockStep).
    PasteStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts);
};

// The cells of the range from (c, r), `cols` wide and `rows` high, emptied.
class CutStep : public BlockStep {
public:
    CutStep(GridModel& grid, int c, int r, int cols, int rows);
};
