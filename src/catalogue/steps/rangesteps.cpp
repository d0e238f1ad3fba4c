#include "catalogue/steps/rangesteps.h"

#include "platform/gridmodel.h"

#include <algorithm>

BlockStep::BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , block_(std::move(texts))
    , rows_(block_.rows())
    , widest_(block_.widest()) {}

BlockStep::BlockStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest,
                     const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , source_(std::move(source))
    , rows_(rows)
    , widest_(widest) {}

size_t BlockStep::bytes() const {
    return sizeof(*this) + block_.bytes();
}

void BlockStep::release() {
    block_ = {};
}

template <class ForEach> void BlockStep::exchangeWith(const ForEach& forEach) {
    CellBlock replaced;
    int r = r_;
    int c = c_;
    forEach(
        [&](int i) {
            replaced.addRow();
            r = r_ + i;
            c = c_;
        },
        [&](std::string_view text) {
            replaced.addCell(grid_.cell(c, r));
            grid_.setCell(c++, r, text);
        });
    block_ = std::move(replaced);
}

void BlockStep::exchange() {
    if (source_) {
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
    grid_.setRows(std::max(rowsBefore_, r_ + rows_));
    grid_.setCols(std::max(colsBefore_, c_ + widest_));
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

PasteStep::PasteStep(GridModel& grid, int c, int r, CellSource source, int rows, int widest)
    : BlockStep(grid, c, r, std::move(source), rows, widest, QStringLiteral("Liitä")) {}

CutStep::CutStep(GridModel& grid, int c, int r, int cols, int rows)
    : BlockStep(grid, c, r, CellBlock::empty(cols, rows), QStringLiteral("Leikkaa")) {}
