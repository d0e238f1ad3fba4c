#include "files/tsvfile.h"

#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/sheetcells.h"
#include "files/textfile.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QIODevice>
#include <algorithm>
#include <climits>
#include <string>

namespace {

// Bytes are handed to the device in blocks of this size, through one buffer.
constexpr size_t kBlock = size_t{1} << 20;

void flush(std::string& buffer, QIODevice& out) {
    if (buffer.empty())
        return;
    writeAllOrThrow(out, buffer.data(), buffer.size());
    buffer.clear(); // keeps its capacity
}

int toIndex(int64_t value) {
    return static_cast<int>(std::min<int64_t>(value, INT_MAX));
}

} // namespace

void writeNum(const GridModel& grid, QIODevice& out) {
    const int n = grid.cols() - 1;
    // The buffer grows to the block size only for a file that needs it: a few search
    // results are a few hundred bytes.
    std::string buffer;

    for (int c = 1; c <= n; ++c) {
        if (c > 1)
            buffer += '\t';
        buffer += std::to_string(grid.colWidth(c));
    }
    buffer += "\r\n";

    for (int r = 0; r < grid.rows(); ++r) {
        // The texts of columns 1..n, a TAB between two.
        int next = 1;
        grid.forEachCell(r, [&](int c, std::string_view text) {
            if (c < 1)
                return;
            buffer.append(static_cast<size_t>(c - next), '\t');
            buffer += text;
            next = c;
        });
        buffer.append(static_cast<size_t>(std::max(n - next, 0)), '\t');
        buffer += "\r\n";
        if (buffer.size() >= kBlock)
            flush(buffer, out);
    }
    flush(buffer, out);
}

void saveNumFile(const GridModel& grid, const QString& path) {
    saveFile(path, [&](QIODevice& out) { writeNum(grid, out); });
}

QStringList readNum(std::string_view bytes, GridModel& grid) {
    GridModel::BulkUpdate bulk(grid);
    grid.clearCells();
    grid.setCols(2);

    int64_t row = 0;
    int64_t fileCols = 1; // the data columns the widths line asks for, past the limit too
    bool data = false;    // clear while the first line is still read as widths
    LineReader lines(bytes);
    // What was reported to the read's control; it is told every megabyte or so.
    size_t reported = 0;
    auto report = [&] {
        const size_t done = bytes.size() - lines.remaining();
        readAdvance(int64_t(done - reported));
        reported = done;
        readCheckpoint();
    };
    for (std::string_view line; lines.next(line);) {
        if (bytes.size() - lines.remaining() - reported >= kBlock)
            report();
        if (row >= sheet::kMaxRows) {
            // Past what the catalogue holds: the line is counted, not read.
            ++row;
            continue;
        }
        // Set, not only raised, at the start of every line.
        grid.setRows(row < 10 ? 10 : toIndex(row + 1));

        int64_t col = 1;
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            const bool lineEnd = i == line.size();
            if (!lineEnd && line[i] != '\t' && line[i] != '~')
                continue;
            const std::string_view field = line.substr(start, i - start);
            if (data) {
                // The fields past the last column are not kept: the rest of the line is
                // passed over.
                if (col >= grid.cols())
                    break;
                grid.setCell(toIndex(col), toIndex(row), field);
            } else {
                // Only the separators of the widths line add columns, as far as the
                // catalogue holds them; the line's last field has no separator and adds
                // none.
                if (!lineEnd) {
                    ++fileCols;
                    if (grid.cols() <= sheet::kMaxDataCols)
                        grid.setCols(grid.cols() + 1);
                }
                if (std::optional<int> width = strToInt(field)) {
                    // A width beyond what a worksheet stores would overflow the sums
                    // of widths that fit the window.
                    grid.setColWidth(toIndex(col), std::clamp(*width, 0, worksheet::kMaxColWidth));
                } else if (!lineEnd) {
                    // Not a width: the rest of the first line is data.
                    grid.setCell(toIndex(col), toIndex(row), field);
                    data = true;
                }
                // A last field that is not a width is dropped.
            }
            start = i + 1;
            ++col;
        }
        if (data)
            ++row;
        data = true; // every line after the first is data
    }
    report();

    QStringList notes;
    if (row > sheet::kMaxRows)
        notes << sheet::rowsLeftOutNote(row);
    if (fileCols > sheet::kMaxDataCols)
        notes << sheet::colsLeftOutNote(fileCols);
    return notes;
}

QStringList readNumFile(const QString& path, GridModel& grid) {
    FileBytes bytes(path);
    return readNum(bytes.view(), grid);
}
