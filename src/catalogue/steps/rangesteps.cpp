#include "catalogue/steps/rangesteps.h"

#include "platform/gridmodel.h"

#include <algorithm>

BlockStep::BlockStep(GridModel& grid, int c, int r, CellBlock texts, const QString& name)
    : CatalogueStep(name)
    , grid_(grid)
    , c_(c)
    , r_(r)
    , after_(std::move(texts)) {}

size_t BlockStep::bytes() const {
    size_t sum = 0;
    for (const CellBlock* block : {&after_, &before_})
        for (const auto& row : *block)
            for (const std::string& text : row)
                sum += text.size();
    return sum;
}

void BlockStep::release() {
    after_ = {};
    before_ = {};
}

void BlockStep::apply() {
    GridModel::BulkUpdate bulk(grid_);
    rowsBefore_ = grid_.rows();
    colsBefore_ = grid_.cols();
    size_t widest = 0;
    for (const auto& row : after_)
        widest = std::max(widest, row.size());
    grid_.setRows(std::max(rowsBefore_, r_ + static_cast<int>(after_.size())));
    grid_.setCols(std::max(colsBefore_, c_ + static_cast<int>(widest)));
    before_.assign(after_.size(), {});
    for (size_t i = 0; i < after_.size(); ++i) {
        const int r = r_ + static_cast<int>(i);
        for (size_t j = 0; j < after_[i].size(); ++j) {
            const int c = c_ + static_cast<int>(j);
            before_[i].emplace_back(grid_.cell(c, r));
            grid_.setCell(c, r, after_[i][j]);
        }
    }
    where_ = {c_, r_};
}

void BlockStep::revert() {
    GridModel::BulkUpdate bulk(grid_);
    for (size_t i = 0; i < before_.size(); ++i)
        for (size_t j = 0; j < before_[i].size(); ++j)
            grid_.setCell(c_ + static_cast<int>(j), r_ + static_cast<int>(i), before_[i][j]);
    grid_.setRows(rowsBefore_);
    grid_.setCols(colsBefore_);
    where_ = {c_, r_};
}

PasteStep::PasteStep(GridModel& grid, int c, int r, CellBlock texts)
    : BlockStep(grid, c, r, std::move(texts), QStringLiteral("Liitä")) {}

CutStep::CutStep(GridModel& grid, int c, int r, int cols, int rows)
    : BlockStep(grid, c, r,
                CellBlock(static_cast<size_t>(std::max(rows, 0)),
                          std::vector<std::string>(static_cast<size_t>(std::max(cols, 0)))),
                QStringLiteral("Leikkaa")) {}
