#pragma once
// Cells changed anywhere in the catalogue at once: a replace-all, a fill of the
// selection, a fill down. The step holds the cells' texts for the next exchange: the
// texts it writes when it is next done and, once done, the texts it replaced. Done and
// undone are the same exchange, so one record is kept, never two.
//
// The record is one run of bytes, a cell after another in rising (row, column) order:
//   varint  the row, less the previous cell's row
//   varint  the column
//   varint  the text's length, then the text
// so a thousand short texts cost little more than their own bytes.

#include "catalogue/history.h"

#include <string>
#include <string_view>

class GridModel;

class CellsStep : public CatalogueStep {
public:
    // The cells the step writes, given in rising (row, column) order.
    class Cells {
    public:
        void add(int c, int r, std::string_view text);
        int count() const { return count_; }
        bool empty() const { return count_ == 0; }
        // The rows holding cells, each once.
        int rows() const { return rows_; }

    private:
        friend class CellsStep;
        std::string record_;
        int count_ = 0;
        int rows_ = 0;
        int lastRow_ = 0;
    };

    CellsStep(GridModel& grid, Cells cells, const QString& name);

    size_t bytes() const override { return record_.size(); }
    void release() override;
    void followRows(RowFollower& rows) const override;

protected:
    void apply() override;
    void revert() override;

private:
    void exchange();

    GridModel& grid_;
    std::string record_;
    int firstCol_ = -1;
    int firstRow_ = -1;
};
