#pragma once
// A rectangle of Windows-1252 texts as a paste writes it and a cut or a paste keeps it to
// go back: rows that may differ in width, each cell a text, most of them often empty. A
// large range of vectors of strings costs 32 bytes a cell and more, a mostly empty
// 16,381 x 253 range a quarter of a gigabyte, so the block keeps its cells in one buffer,
// read in order:
//   row    varint width (in five bytes), then its cells
//   cell   varint (length + 1), then the text's bytes
//   run    a 0 byte, then varint count (in five bytes): that many empty cells
// An empty cell, or a run of them, costs a byte or a few; a block of empty cells made by
// its shape (empty()) costs nothing until it is filled.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class CellBlock {
public:
    CellBlock() = default;
    // The rows given, each of its texts.
    CellBlock(std::initializer_list<std::initializer_list<std::string_view>> rows);
    // `rows` rows of `cols` empty cells, kept by their shape alone.
    static CellBlock empty(int cols, int rows);

    // Starts the next row; cells are added to the last row started.
    void addRow();
    void addCell(std::string_view text);

    int rows() const { return rows_; }
    int widest() const { return widest_; }
    // What the block keeps in memory.
    size_t bytes() const { return sizeof(*this) + buffer_.capacity(); }

    // Calls row(r, width) at each row and cell(c, text) at each of its cells, in order.
    template <class Row, class Cell> void forEach(Row row, Cell cell) const;

private:
    void putCount(uint64_t n);
    void putFixedCount(size_t at, uint32_t n);
    uint64_t count(size_t& at) const;

    std::string buffer_;
    int rows_ = 0;
    int widest_ = 0;
    // A block made by its shape: each row is `shapeCols_` empty cells, nothing buffered.
    int shapeCols_ = -1;
    // The row being added: its width's place and its width; the place of the run of empty
    // cells it ends with (0: it ends with a text) and the run's length.
    size_t widthAt_ = 0;
    int width_ = 0;
    size_t runAt_ = 0;
    uint32_t run_ = 0;
};

template <class Row, class Cell> void CellBlock::forEach(Row row, Cell cell) const {
    if (shapeCols_ >= 0) {
        for (int r = 0; r < rows_; ++r) {
            row(r, shapeCols_);
            for (int c = 0; c < shapeCols_; ++c)
                cell(c, std::string_view());
        }
        return;
    }
    size_t at = 0;
    for (int r = 0; r < rows_; ++r) {
        const int width = static_cast<int>(count(at));
        row(r, width);
        int c = 0;
        while (c < width) {
            const uint64_t n = count(at);
            if (n == 0) {
                for (uint64_t k = count(at); k > 0; --k)
                    cell(c++, std::string_view());
                continue;
            }
            cell(c++, std::string_view(buffer_).substr(at, n - 1));
            at += n - 1;
        }
    }
}
