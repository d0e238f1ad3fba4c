#pragma once
// A catalogue that the reliability tests and their save helper both make from the same
// numbers, so that the test knows the exact bytes that the helper's save writes.

#include "platform/gridmodel.h"

#include <cstdint>
#include <string>

namespace reliability {

// rows x cols (column 0 included) of texts 4 to 19 bytes long whose bytes depend on
// `version`: two versions of one catalogue differ in nearly every cell and in their
// widths, and never in their size, so a file that mixes them is easy to tell.
inline void fillCatalogue(GridModel& grid, uint32_t version, int rows, int cols) {
    GridModel::BulkUpdate bulk(grid);
    grid.setCols(cols);
    grid.setRows(rows);
    uint32_t state = 0x9E3779B9u;
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c < cols; ++c) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            text.assign(4 + state % 16, ' ');
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<char>('A' + ((state >> (i % 24)) ^ version ^ i) % 26);
            grid.setCell(c, r, text);
        }
    }
    for (int c = 1; c < cols; ++c)
        grid.setColWidth(c, 40 + static_cast<int>((version * 7 + uint32_t(c)) % 200));
}

} // namespace reliability
