/*
 * Writes a rectangle of texts into the grid and exchanges it back. Doing grows the grid and then
 * exchanges; undoing exchanges and then restores the old size, so the cells past the old edge are
 * still there to be read. The first exchange may draw on a source; later ones use the block left
 * by the one before.
 */
#include "catalogue/steps/rangesteps.h"

#include "platform/gridmodel.h"

#include <algorithm>

TargetRows TargetRows::of(std::vector<int> rows) {
    // Read before the list is moved into the result.
    const int first = rows.empty() ? 1 : rows.front();
    return {first, std::move(rows)};
}

// The height and width come from block_, since texts has been moved from by then; this relies on
// block_ being declared before them.
BlockStep::BlockStep(GridModel& grid, int c, TargetRows targets, CellBlock texts,
                     const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , targets_(std::move(targets))
    , block_(std::move(texts))
    , height_(block_.rows())
    , widest_(block_.widest()) {}

BlockStep::BlockStep(GridModel& grid, int c, TargetRows targets, CellSource source, int rows,
                     int widest, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , targets_(std::move(targets))
    , source_(std::move(source))
    , height_(rows)
    , widest_(widest) {}

size_t BlockStep::bytes() const {
    return sizeof(*this) + block_.bytes() + targets_.rows.capacity() * sizeof(int);
}

int BlockStep::rowOf(int i) const {
    const std::vector<int>& rows = targets_.rows;
    if (rows.empty())
        return targets_.first + i;
    const auto n = static_cast<int>(rows.size());
    // For rows {3, 5, 9}, i = 2 gives 9, and past the list i = 3 gives 10 and i = 4 gives 11.
    return i < n ? rows[static_cast<size_t>(i)] : rows.back() + (i - n + 1);
}

void BlockStep::release() {
    block_ = {};
}

template <class ForEach> void BlockStep::exchangeWith(const ForEach& forEach) {
    CellBlock replaced;
    int r = targets_.first;
    int c = c_;
    forEach(
        [&](int i) {
            replaced.addRow();
            r = rowOf(i);
            c = c_;
        },
        [&](std::string_view text) {
            // The old text is saved before it is overwritten, so the new block has the same shape
            // as the texts written.
            replaced.addCell(grid_.cell(c, r));
            grid_.setCell(c++, r, text);
        });
    // Replaced only after the walk, which may still be reading the old block_.
    block_ = std::move(replaced);
}

void BlockStep::exchange() {
    if (source_) {
        // Moved out so that the source is used once and freed on return; the next exchange takes
        // the block.
        const CellSource source = std::move(source_);
        source_ = nullptr;
        exchangeWith(source);
        return;
    }
    exchangeWith([this](const auto& row, const auto& cell) {
        block_.forEach([&](int i, int) { row(i); },
                       [&](int, std::string_view text) { cell(text); });
    });
}

void BlockStep::apply() {
    GridModel::BulkUpdate bulk(grid_);
    rowsBefore_ = grid_.rows();
    colsBefore_ = grid_.cols();
    // An empty range has no last row to look up. Three rows at 8 in a grid of 10 need rowOf(2) + 1
    // = 11 rows.
    if (height_ > 0)
        grid_.setRows(std::max(rowsBefore_, rowOf(height_ - 1) + 1));
    grid_.setCols(std::max(colsBefore_, c_ + widest_));
    rowsAfter_ = grid_.rows();
    exchange();
    where_ = {c_, targets_.first};
}

void BlockStep::revert() {
    GridModel::BulkUpdate bulk(grid_);
    // Must come before the shrinking, or the pasted texts beyond the old size would be lost to
    // redo.
    exchange();
    grid_.setRows(rowsBefore_);
    grid_.setCols(colsBefore_);
    where_ = {c_, targets_.first};
}

void BlockStep::followRows(RowFollower& rows) const {
    // Rows the paste added are new rows; the rows it wrote are changed, done or undone.
    if (!undone())
        rows.resize(rowsAfter_);
    // Rows from rowsBefore_ on are covered by resize() and not reported as changed. The follower
    // grows before this loop and shrinks after it, as the grid does.
    for (int i = 0; i < height_; ++i) {
        const int r = rowOf(i);
        if (r < rowsBefore_)
            rows.rowChanged(r);
    }
    if (undone())
        rows.resize(rowsBefore_);
}

PasteStep::PasteStep(GridModel& grid, int c, int r, CellBlock texts)
    : BlockStep(grid, c, TargetRows{r, {}}, std::move(texts), QStringLiteral("Liitä")) {}

PasteStep::PasteStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts)
    : BlockStep(grid, c, TargetRows::of(std::move(rows)), std::move(texts),
                QStringLiteral("Liitä")) {}

PasteStep::PasteStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest)
    : PasteStep(grid, c, TargetRows{r, {}}, std::move(source), rows, widest) {}

PasteStep::PasteStep(GridModel& grid, int c, TargetRows targets, CellSource source, int rows,
                     int widest)
    : BlockStep(grid, c, std::move(targets), std::move(source), rows, widest,
                QStringLiteral("Liitä")) {}

// The exchange leaves the cut texts in the block, which is what undo writes back.
CutStep::CutStep(GridModel& grid, int c, int r, int cols, int rows)
    : BlockStep(grid, c, TargetRows{r, {}}, CellBlock::empty(cols, rows),
                QStringLiteral("Leikkaa")) {}
