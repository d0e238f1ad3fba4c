/*
 * Swaps one cell between two texts; the old one is read on construction, so the step must be made
 * before the cell changes.
 */
#include "catalogue/steps/cellstep.h"

#include "platform/gridmodel.h"

CellStep::CellStep(GridModel& grid, int c, int r, std::string text, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , before_(grid.cell(c, r))
    , after_(std::move(text)) {}

void CellStep::apply() {
    grid_.setCell(c_, r_, after_);
    where_ = {c_, r_};
}

void CellStep::revert() {
    grid_.setCell(c_, r_, before_);
    where_ = {c_, r_};
}

void CellStep::release() {
    // Swapping frees the buffer, which clear() would keep.
    std::string().swap(before_);
    std::string().swap(after_);
}

void CellStep::followRows(RowFollower& rows) const {
    rows.rowChanged(r_);
}
