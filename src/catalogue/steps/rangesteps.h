#pragma once
// Rectangles of cells written at once: a range pasted, a range cut. A paste that
// reaches past the last row or column grows the grid, and its undo shrinks it back.

#include "catalogue/cellblock.h"
#include "catalogue/history.h"

#include <functional>
#include <string_view>

class GridModel;

// Texts handed out a cell at a time, in order: row(i) at the start of row i, then
// cell(text) at each of its cells. A large paste is read so, straight into the grid,
// without first being held as a block beside it.
using CellSource = std::function<void(const std::function<void(int)>& row,
                                      const std::function<void(std::string_view)>& cell)>;

// The range's cells are exchanged with the grid's: the block holds the texts the step
// writes when it is next done, and, once done, the texts it replaced. Done and undone are
// the same exchange, so one block is kept, never two.
class BlockStep : public CatalogueStep {
public:
    size_t bytes() const override;
    void release() override;

protected:
    BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name);
    // The first time it is done, the step writes the texts of source, `rows` rows of at
    // most `widest` cells; source need not outlive that.
    BlockStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest,
              const QString& name);
    void apply() override;
    void revert() override;

private:
    void exchange();
    template <class ForEach> void exchangeWith(const ForEach& forEach);

    GridModel& grid_;
    int c_;
    int r_;
    CellBlock block_;
    CellSource source_; // until first done
    int rows_ = 0;      // the range's height and width
    int widest_ = 0;
    int rowsBefore_ = 0;
    int colsBefore_ = 0;
};

// The texts written with (c, r) as the top-left corner; the grid grows to hold them.
class PasteStep : public BlockStep {
public:
    PasteStep(GridModel& grid, int c, int r, CellBlock texts);
    // The texts of source, `rows` rows of at most `widest` cells, read as they are written.
    PasteStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest);
};

// The cells of the range from (c, r), `cols` wide and `rows` high, emptied.
class CutStep : public BlockStep {
public:
    CutStep(GridModel& grid, int c, int r, int cols, int rows);
};
