#pragma once
// What the spreadsheet readers (.xlsx, .ods, .csv) must hold for any input: no crash,
// a refusal only as PlatformError, counts within the catalogue's limits, and a grid
// that written again (.xlsx, .ods, .csv) comes back with the same texts.

#include "checks.h"
#include "files/csvfile.h"
#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/sheetcells.h"
#include "files/xlsxfile.h"

#include <QTemporaryDir>
#include <algorithm>

namespace fuzzcheck {

inline bool withinCatalogue(const GridModel& grid) {
    return grid.rows() >= 2 && grid.rows() <= sheet::kMaxRows && grid.cols() >= 2 &&
           grid.cols() <= sheet::kMaxDataCols + 1;
}

// Whether a text can go through XML 1.0 unchanged (its control characters cannot).
inline bool xmlSafe(const GridModel& grid) {
    for (int r = 0; r < grid.rows(); ++r) {
        bool safe = true;
        grid.forEachCell(r, [&](int, std::string_view bytes) {
            for (unsigned char ch : bytes)
                if (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                    safe = false;
        });
        if (!safe)
            return false;
    }
    return true;
}

// The longest text of a grid, in bytes.
inline size_t longestText(const GridModel& grid) {
    size_t longest = 0;
    for (int r = 0; r < grid.rows(); ++r)
        grid.forEachCell(
            r, [&](int, std::string_view bytes) { longest = std::max(longest, bytes.size()); });
    return longest;
}

// Any bytes as a .xlsx file; what is read comes back the same from our own .xlsx, its
// control characters through Office's escape. A workbook's cell holds 32,767 characters
// as written, an escape taking seven: the writer must refuse a longer text, and may
// refuse only a text that escapes could make longer.
inline const char* xlsxFile(std::string_view bytes) {
    GridModel grid;
    try {
        readXlsx(bytes, grid);
    } catch (const PlatformError&) {
        return nullptr; // refused with a message
    }
    if (!withinCatalogue(grid))
        return ".xlsx counts beyond the catalogue's limits";
    if (int64_t{grid.rows()} * grid.cols() > kRoundTripCells)
        return nullptr;
    // libxlsxwriter writes only to a file: one folder for the whole run.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("takaisin.xlsx"));
    const size_t longest = longestText(grid);
    try {
        saveXlsxFile(grid, 12, path);
    } catch (const PlatformError&) {
        return longest * 7 > 32767 ? nullptr : "our .xlsx writer refuses a catalogue it can hold";
    }
    if (longest > 32767)
        return "our .xlsx writer takes a text longer than a workbook holds";
    GridModel back;
    try {
        readXlsx(FileBytes(path).view(), back);
    } catch (const PlatformError&) {
        return "our own .xlsx is refused by our reader";
    }
    if (!sameCells(grid, back, grid.rows(), grid.cols()))
        return ".xlsx written again comes back with other texts";
    return nullptr;
}

// Any bytes as a .ods file; what is read comes back the same from our own .ods.
inline const char* odsFile(std::string_view bytes) {
    GridModel grid;
    try {
        readOds(bytes, grid);
    } catch (const PlatformError&) {
        return nullptr;
    }
    if (!withinCatalogue(grid))
        return ".ods counts beyond the catalogue's limits";
    if (int64_t{grid.rows()} * grid.cols() > kRoundTripCells || !xmlSafe(grid))
        return nullptr;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeOds(grid, 12, out);
    const QByteArray& written = out.data();
    GridModel back;
    try {
        readOds(std::string_view(written.constData(), size_t(written.size())), back);
    } catch (const PlatformError&) {
        return "our own .ods is refused by our reader";
    }
    if (!sameCells(grid, back, grid.rows(), grid.cols()))
        return ".ods written again comes back with other texts";
    return nullptr;
}

// Any bytes as a .csv file; what is read comes back the same from our own .csv in the
// dialect it came in.
inline const char* csvFile(std::string_view bytes) {
    GridModel grid;
    CsvDialect dialect;
    readCsv(bytes, grid, dialect);
    if (!withinCatalogue(grid))
        return ".csv counts beyond the catalogue's limits";
    if (!memoryWithinInput(grid, bytes.size()))
        return "the .csv reader holds far more memory than its input";
    if (int64_t{grid.rows()} * grid.cols() > kRoundTripCells)
        return nullptr;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeCsv(grid, dialect, out);
    const QByteArray& written = out.data();
    GridModel back;
    CsvDialect again;
    readCsv(std::string_view(written.constData(), size_t(written.size())), back, again);
    // Windows-1252 bytes that happen to be valid UTF-8 ("\xC3\xA4") are read as UTF-8
    // when the file is opened again: telling an encoding by its bytes cannot know better.
    if (again.encoding != dialect.encoding)
        return nullptr;
    // A file of one column has no separator to tell; its cells come back all the same.
    if (grid.cols() > 2 && again != dialect)
        return ".csv written again is sniffed as another dialect";
    if (!sameCells(grid, back, grid.rows(), grid.cols()))
        return ".csv written again comes back with other texts";
    return nullptr;
}

} // namespace fuzzcheck
