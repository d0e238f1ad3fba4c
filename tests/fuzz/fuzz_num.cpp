// libFuzzer target: any bytes through the ".num" reader, and every grid it makes that a
// worksheet can hold through the worksheet writer and reader and back unchanged.
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void roundTrip(const GridModel& grid) {
    QByteArray file;
    try {
        file = writeWorksheet(grid, 12);
    } catch (const WorksheetLimitError&) {
        return; // more columns than a worksheet has
    }
    GridModel back;
    WorksheetReadResult r = readWorksheet(std::string_view(file.constData(), size_t(file.size())),
                                          back, [] { std::abort(); });
    if (!r.cellsLoaded || r.cutShort || r.fontHeight != 240)
        std::abort();
    if (back.rows() != std::max(grid.rows(), 2) || back.cols() != grid.cols())
        std::abort();
    for (int c = 1; c < grid.cols(); ++c) {
        if (back.colWidth(c) != std::clamp(grid.colWidth(c), 0, worksheet::kMaxColWidth))
            std::abort();
        for (int r = 0; r < grid.rows(); ++r)
            if (back.cell(c, r) != grid.cell(c, r))
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GridModel grid;
    readNum(bytes, grid);

    if (grid.cols() < 2 || size_t(grid.cols()) > size + 2 || grid.rows() < 1)
        std::abort();
    // The row table of 65,536 rows is the most a grid needs besides the texts.
    if (grid.storedBytes() > 64 * size + (8u << 20))
        std::abort();
    if (int64_t{grid.rows()} * grid.cols() <= 100000)
        roundTrip(grid);
    return 0;
}
