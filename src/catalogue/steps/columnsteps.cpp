/*
 * Changes columns and takes the change back: insertion and removal mirror each other, a move is
 * reversed by exchanging its ends, and widths are set from a list of before or after. The steps
 * keep plain column numbers, which fit only if the history runs them in strict order.
 */
#include "catalogue/steps/columnsteps.h"

#include "platform/gridmodel.h"

namespace {

// Restoring a column writes a cell in every row; announced one by one, each would be
// its own repaint.
constexpr size_t kCellsAnnouncedOneByOne = 64;

} // namespace

InsertColumnStep::InsertColumnStep(GridModel& grid, int k, int width)
    : CatalogueStep(QStringLiteral("Lisää sarake"))
    , grid_(grid)
    , k_(k)
    , width_(width) {}

void InsertColumnStep::apply() {
    grid_.insertColumn(k_, width_);
    // Only the column is given, so the cursor keeps its row.
    where_ = {k_, -1};
}

void InsertColumnStep::revert() {
    grid_.removeColumn(k_);
    where_ = {k_, -1};
}

RemoveColumnStep::RemoveColumnStep(GridModel& grid, int k)
    : CatalogueStep(QStringLiteral("Poista sarake"))
    , grid_(grid)
    , k_(k) {}

size_t RemoveColumnStep::bytes() const {
    size_t sum = 0;
    for (const auto& [r, text] : cells_)
        sum += text.size();
    return sum;
}

void RemoveColumnStep::apply() {
    // Width and texts must be read before the column goes; they are gathered afresh at each redo,
    // and cleared first so none is kept twice.
    width_ = grid_.colWidth(k_);
    cells_.clear();
    for (int r = 0; r < grid_.rows(); ++r) {
        std::string_view text = grid_.cell(k_, r);
        // Empty cells are skipped, so each text carries its row number for the way back.
        if (!text.empty())
            cells_.emplace_back(r, text);
    }
    grid_.removeColumn(k_);
    where_ = {k_, -1};
}

void RemoveColumnStep::revert() {
    grid_.insertColumn(k_, width_);
    // 64 texts are set singly; from 65 on they go into one bulk update, which lasts until the end
    // of this block.
    if (cells_.size() > kCellsAnnouncedOneByOne) {
        GridModel::BulkUpdate bulk(grid_);
        for (const auto& [r, text] : cells_)
            grid_.setCell(k_, r, text);
    } else {
        for (const auto& [r, text] : cells_)
            grid_.setCell(k_, r, text);
    }
    where_ = {k_, -1};
}

MoveColumnStep::MoveColumnStep(GridModel& grid, int from, int to)
    : CatalogueStep(QStringLiteral("Siirrä sarake"))
    , grid_(grid)
    , from_(from)
    , to_(to) {}

void MoveColumnStep::apply() {
    grid_.moveColumn(from_, to_);
    where_ = {to_, -1};
}

void MoveColumnStep::revert() {
    // A move from 2 to 5 is undone as a move from 5 to 2.
    grid_.moveColumn(to_, from_);
    where_ = {from_, -1};
}

ColumnWidthsStep::ColumnWidthsStep(GridModel& grid, std::vector<Width> widths, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , after_(std::move(widths)) {
    // The present widths are taken here, so this constructor is for widths not yet changed.
    before_.reserve(after_.size());
    for (const Width& w : after_)
        before_.push_back({w.col, grid.colWidth(w.col)});
}

ColumnWidthsStep::ColumnWidthsStep(GridModel& grid, std::vector<Width> before,
                                   std::vector<Width> after, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , before_(std::move(before))
    , after_(std::move(after)) {}

void ColumnWidthsStep::set(const std::vector<Width>& widths) {
    for (const Width& w : widths)
        grid_.setColWidth(w.col, w.width);
    // A single column takes the cursor to it; with several, or none, -1 leaves the cursor alone.
    where_ = {widths.size() == 1 ? widths.front().col : -1, -1};
}

void ColumnWidthsStep::apply() {
    set(after_);
}

void ColumnWidthsStep::revert() {
    set(before_);
}
