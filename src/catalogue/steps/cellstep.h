#pragma once
// A cell's text changed: typed into the in-place editor, or a column title renamed.

#include "catalogue/history.h"

#include <string>

class GridModel;

class CellStep : public CatalogueStep {
public:
    CellStep(GridModel& grid, int c, int r, std::string text, const QString& name);

    size_t bytes() const override { return before_.size() + after_.size(); }
    void release() override;
    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int c_;
    int r_;
    std::string before_;
    std::string after_;
};
