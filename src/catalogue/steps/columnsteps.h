#pragma once
// Columns inserted, deleted and moved by dragging, and column widths changed. A deleted
// column comes back with its title, texts and width.

#include "catalogue/history.h"

#include <string>
#include <utility>
#include <vector>

class GridModel;

class InsertColumnStep : public CatalogueStep {
public:
    // An empty column of `width` at k; the columns from k on move right.
    InsertColumnStep(GridModel& grid, int k, int width);

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int k_;
    int width_;
};

class RemoveColumnStep : public CatalogueStep {
public:
    RemoveColumnStep(GridModel& grid, int k);

    size_t bytes() const override;
    void release() override { cells_ = {}; }

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int k_;
    int width_ = 0;
    std::vector<std::pair<int, std::string>> cells_; // row and text of the column's cells
};

class MoveColumnStep : public CatalogueStep {
public:
    MoveColumnStep(GridModel& grid, int from, int to);

protected:
    void apply() override;
    void revert() override;

private:
    GridModel& grid_;
    int from_;
    int to_;
};

// New widths for some columns: one dragged border, or every column fitted to its texts.
class ColumnWidthsStep : public CatalogueStep {
public:
    struct Width {
        int col;
        int width;
    };
    ColumnWidthsStep(GridModel& grid, std::vector<Width> widths, const QString& name);
    // A change made already (a border dragged): the widths before it are given.
    ColumnWidthsStep(GridModel& grid, std::vector<Width> before, std::vector<Width> after,
                     const QString& name);

protected:
    void apply() override;
    void revert() override;

private:
    void set(const std::vector<Width>& widths);

    GridModel& grid_;
    std::vector<Width> before_;
    std::vector<Width> after_;
};
