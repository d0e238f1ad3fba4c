/*
 * Each step changes the grid and puts the affected row in where_, with -1 as the column. Its
 * revert makes the opposite change. followRows reports whichever of the two undone() tells of, so
 * it must mirror both.
 */
#include "catalogue/steps/rowsteps.h"

#include "platform/gridmodel.h"

InsertRowStep::InsertRowStep(GridModel& grid, int k)
    : CatalogueStep(QStringLiteral("Lisää rivi"))
    , grid_(grid)
    , k_(k) {}

void InsertRowStep::apply() {
    grid_.insertRow(k_);
    where_ = {-1, k_};
}

void InsertRowStep::revert() {
    grid_.removeRow(k_);
    where_ = {-1, k_};
}

void InsertRowStep::followRows(RowFollower& rows) const {
    if (undone())
        rows.rowRemoved(k_);
    else
        rows.rowInserted(k_);
}

RemoveRowStep::RemoveRowStep(GridModel& grid, int k)
    : CatalogueStep(QStringLiteral("Poista rivi"))
    , grid_(grid)
    , k_(k) {}

size_t RemoveRowStep::bytes() const {
    size_t sum = 0;
    for (const auto& [c, text] : cells_)
        sum += text.size();
    return sum;
}

void RemoveRowStep::apply() {
    // Without this, a second apply would append the texts to those of the first.
    cells_.clear();
    // Must come before removeRow, after which k_ no longer names this row.
    grid_.forEachCell(k_, [this](int c, std::string_view text) { cells_.emplace_back(c, text); });
    grid_.removeRow(k_);
    where_ = {-1, k_};
}

void RemoveRowStep::revert() {
    grid_.insertRow(k_);
    for (const auto& [c, text] : cells_)
        grid_.setCell(c, k_, text);
    where_ = {-1, k_};
}

void RemoveRowStep::followRows(RowFollower& rows) const {
    if (undone()) {
        // The row returns with its texts, so rowChanged follows rowInserted.
        rows.rowInserted(k_);
        rows.rowChanged(k_);
    } else {
        rows.rowRemoved(k_);
    }
}

MoveRowStep::MoveRowStep(GridModel& grid, int from, int to)
    : CatalogueStep(QStringLiteral("Siirrä rivi"))
    , grid_(grid)
    , from_(from)
    , to_(to) {}

void MoveRowStep::apply() {
    grid_.moveRow(from_, to_);
    where_ = {-1, to_};
}

void MoveRowStep::revert() {
    // With from_ 2 and to_ 5, the row now at 5 goes back to 2.
    grid_.moveRow(to_, from_);
    where_ = {-1, from_};
}

void MoveRowStep::followRows(RowFollower& rows) const {
    if (undone())
        rows.rowMoved(to_, from_);
    else
        rows.rowMoved(from_, to_);
}
