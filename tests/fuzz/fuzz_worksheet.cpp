// libFuzzer target: any bytes through the worksheet reader. The reader must not crash,
// hang or grow memory beyond the input, and what it leaves in the grid must be within
// what a worksheet can name.
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GridModel grid;
    int warnings = 0;
    WorksheetReadResult r = readWorksheet(bytes, grid, [&] { ++warnings; });

    // Row 65535 and grid column 65536 are the farthest a record can reach.
    if (grid.rows() < 2 || grid.rows() > 65536 || grid.cols() < 2 || grid.cols() > 65537)
        std::abort();
    if (warnings != (r.searched ? 1 : 0))
        std::abort();
    if (r.fontHeight && (r.searched || r.cutShort || !r.cellsLoaded))
        std::abort();
    if (r.cutShort != (r.cutShortAt != nullptr))
        std::abort();
    // The row table of 65,536 rows is the most a grid needs besides the texts.
    if (grid.storedBytes() > 64 * size + (8u << 20))
        std::abort();
    return 0;
}
