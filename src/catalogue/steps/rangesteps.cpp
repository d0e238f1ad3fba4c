#include "catalogue/steps/rangesteps.h"

#include "platform/gridmodel.h"

#include <algorithm>

BlockStep::BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , block_(std::move(texts)) {}

size_t BlockStep::bytes() const {
    return sizeof(*this) + block_.bytes();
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
            r = r_ + i;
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
    grid_.setRows(std::max(rowsBefore_, r_ + block_.rows()));
    grid_.setCols(std::max(colsBefore_, c_ + block_.widest()));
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

PasteStep::PasteStep(GridModel& grid, int c, int r, CellBlock texts)
    : BlockStep(grid, c, r, std::move(texts), QStringLiteral("Liitä")) {}

CutStep::CutStep(GridModel& grid, int c, int r, int cols, int rows)
    : BlockStep(grid, c, r, CellBlock::empty(cols, rows), QStringLiteral("Leikkaa")) {}
