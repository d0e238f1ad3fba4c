#pragma once
// Rows inserted, deleted and moved by dragging. A deleted row comes back with its texts.

#include "catalogue/history.h"

#include <string>
#include <utility>
#include <vector>

class GridModel;

class InsertRowStep : public CatalogueStep {
public:
    // An empty row at k; the rows from k on move down.
    InsertRowStep(GridModel& grid, int k);

    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int k_;
};

class RemoveRowStep : public CatalogueStep {
public:
    RemoveRowStep(GridModel& grid, int k);

    size_t bytes() const override;
    void release() override { cells_ = {}; }
    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int k_;
    std::vector<std::pair<int, std::string>> cells_; // column and text of the row's cells
};

class MoveRowStep : public CatalogueStep {
public:
    MoveRowStep(GridModel& grid, int from, int to);

    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int from_;
    int to_;
};
