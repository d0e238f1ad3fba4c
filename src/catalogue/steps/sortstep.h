#pragma once
// The rows sorted by a column: the rows take a new order, and undo puts them back.

#include "catalogue/history.h"

#include <vector>

class GridModel;

class SortStep : public CatalogueStep {
public:
    // order: row i becomes the row that is order[i] now (see sortedRowOrder). The
    // cursor's row `cursorRow` is followed, so the cursor stays on its item.
    SortStep(GridModel& grid, std::vector<int> order, int cursorRow, const QString& name);

    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    std::vector<int> order_;
    std::vector<int> back_; // the inverse order
    int cursorRow_;
};
