/*
 * Sorts by handing the grid a finished order, and undoes it with the inverse worked out once in
 * the constructor.
 */
#include "catalogue/steps/sortstep.h"

#include "platform/gridmodel.h"

SortStep::SortStep(GridModel& grid, std::vector<int> order, int cursorRow, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , order_(std::move(order))
    , back_(order_.size())
    , cursorRow_(cursorRow) {
    // order_ must hold each of 0..n-1 once: {2, 0, 1} gives back_ {1, 2, 0}.
    for (size_t i = 0; i < order_.size(); ++i)
        back_[static_cast<size_t>(order_[i])] = static_cast<int>(i);
}

void SortStep::apply() {
    grid_.reorderRows(0, order_);
    // A cursor outside the order yields -1.
    const bool followed = cursorRow_ >= 0 && static_cast<size_t>(cursorRow_) < back_.size();
    where_ = {-1, followed ? back_[static_cast<size_t>(cursorRow_)] : -1};
}

void SortStep::revert() {
    grid_.reorderRows(0, back_);
    where_ = {-1, cursorRow_};
}

void SortStep::followRows(RowFollower& rows) const {
    rows.rowsReordered(0, undone() ? back_ : order_);
}
