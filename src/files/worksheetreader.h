#pragma once
// Reads a worksheet file into the catalogue grid: texts and column widths only.
//
// Our own files (worksheet.h has their layout) are read by position: column records
// from byte 1709, then the 34-byte dimension block, then text cells until the first
// record of another type; the cell font's height is the word at byte 332. Any other
// file (older files of the program, worksheets saved by spreadsheet programs) is
// searched byte by byte for text-cell records (LABEL, BIFF3-BIFF5) and column records
// (COLINFO) anywhere in the file.
//
// The records the reader knows:
//
//   LABEL 0x0204               COLINFO 0x007D
//   OFFSET SIZE MEANING         OFFSET SIZE MEANING
//   0      2    type            0      2    type
//   2      2    body length     2      2    body length (12)
//   4      2    row             4      1    first column, low byte
//   6      2    column          5      1    first column, high byte (ignored)
//   8      2    XF (ignored)    6      2    last column (ignored)
//   10     2    text length k   8      2    width in 1/256 of a character
//   12     k    text            10     6    XF, options, reserved (ignored)
//
// Worksheet row r is grid row r; worksheet column c is grid column c + 1. A width w
// becomes w / 37 pixels, rounded half to even. A cell's texts are appended in file
// order, so two records for one cell give both texts joined.
//
// No input makes the reader crash or hang, or take more memory than a small multiple
// of the file's size besides the grid's row table: a record may name row or column
// 65535, which only raises the grid's counts (the grid is sparse).

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

class GridModel;

struct WorksheetReadResult {
    // A text-cell record was found (set by the search even for records it then skips).
    bool cellsLoaded = false;
    // The 16-bit word at byte 332, when the positional reading found text cells.
    std::optional<int> fontHeight;
    // A read went past the end of the file: the reading stopped there. The grid holds
    // what was read before; the file cannot be opened as a whole.
    bool cutShort = false;
    // What the reading was doing when it ran out of bytes (for messages and tests).
    const char* cutShortAt = nullptr;
    // The positional reading found no text cell and the search ran.
    bool searched = false;
    // Text-cell records the search found but skipped: body length not 8 + text length.
    int skippedLabels = 0;
};

// Reads bytes into grid: empties every cell, sets 2 columns and 2 rows, then reads.
// beforeSearch is called once, just before the byte search starts (the caller shows
// its warning there). The grid's changes are announced in bulk.
WorksheetReadResult readWorksheet(std::string_view bytes, GridModel& grid,
                                  const std::function<void()>& beforeSearch = {});

// readWorksheet on the file at path, read a window at a time. Throws PlatformError when
// the file cannot be opened (the grid untouched) or a read fails part way (the grid keeps
// what was read, as when the file ends early). A file that gets shorter while it is
// read ends where it ends.
WorksheetReadResult readWorksheetFile(const QString& path, GridModel& grid,
                                      const std::function<void()>& beforeSearch = {});

// The font size for a font height in twentieths of a point, rounded half to even.
int fontSizeFromHeight(int height);
