#include "catalogue/steps/rangesteps.h"

#include "platform/gridmodel.h"

#include <algorithm>

BlockStep::BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , block_(std::move(texts)) {}

BlockStep::BlockStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts,
                     const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(rows.empty() ? 1 : rows.front())
    , rows_(std::move(rows))
    , block_(std::move(texts)) {}

size_t BlockStep::bytes() const {
    return sizeof(*this) + block_.bytes() + rows_.capacity() * sizeof(int);
}

int BlockStep::rowOf(int i) const {
    if (rows_.empty())
        return r_ + i;
    const auto n = static_cast<int>(rows_.size());
    return i < n ? rows_[static_cast<size_t>(i)] : rows_.back() + (i - n + 1);
}

void BlockStep::release() {
    block_ = {};
}

void BlockStep::exchange() {
    CellBlock replaced;
    int r = r_;
    block_.forEach(
        [&](int i, int) {
            replaced.addRow();
            r = rowOf(i);
        },
        [&](int j, std::string_view text) {
            const int c = c_ + j;
            replaced.addCell(grid_.cell(c, r));
            grid_.setCell(c, r, text);
        });
    block_ = std::move(replaced);
}

void BlockStep::apply() {
    GridModel::BulkUpdate bulk(grid_);
    rowsBefore_ = grid_.rows();
    colsBefore_ = grid_.cols();
    if (block_.rows() > 0)
        grid_.setRows(std::max(rowsBefore_, rowOf(block_.rows() - 1) + 1));
    grid_.setCols(std::max(colsBefore_, c_ + block_.widest()));
    rowsAfter_ = grid_.rows();
    exchange();
    where_ = {c_, r_};
}

void BlockStep::revert() {
    GridModel::BulkUpdate bulk(grid_);
    exchange();
    grid_.setRows(rowsBefore_);
    grid_.setCols(colsBefore_);
    where_ = {c_, r_};
}

void BlockStep::followRows(RowFollower& rows) const {
    // Rows the paste added are new rows; the rows it wrote are changed, done or undone.
    if (!undone())
        rows.resize(rowsAfter_);
    for (int i = 0; i < block_.rows(); ++i) {
        const int r = rowOf(i);
        if (r < rowsBefore_)
            rows.rowChanged(r);
    }
    if (undone())
        rows.resize(rowsBefore_);
}

PasteStep::PasteStep(GridModel& grid, int c, int r, CellBlock texts)
    : BlockStep(grid, c, r, std::move(texts), QStringLiteral("Liitä")) {}

PasteStep::PasteStep(GridModel& grid, int c, std::vector<int> rows, CellBlock texts)
    : BlockStep(grid, c, std::move(rows), std::move(texts), QStringLiteral("Liitä")) {}

CutStep::CutStep(GridModel& grid, int c, int r, int cols, int rows)
    : BlockStep(grid, c, r, CellBlock::empty(cols, rows), QStringLiteral("Leikkaa")) {}
