#include "files/worksheetreader.h"

#include "files/filebytes.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// ---- rejection paths -----------------------------------------------------------------
// Each way a file can fail the reader is named here, so that a test or a debugger sees
// where the reading stopped.

// A read that would go past the end of the file ends the whole reading.
struct ReadPastEnd {
    const char* where;
};

[[noreturn]] void readPastEnd(const char* where) {
    throw ReadPastEnd{where};
}

// ---- input ------------------------------------------------------------------------------

class Cursor {
public:
    Cursor(std::string_view bytes, size_t pos)
        : bytes_(bytes)
        , pos_(pos) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    uint8_t byte(const char* what) {
        if (pos_ >= bytes_.size())
            readPastEnd(what);
        return static_cast<uint8_t>(bytes_[pos_++]);
    }

    uint16_t word(const char* what) {
        if (pos_ > bytes_.size() || bytes_.size() - pos_ < 2)
            readPastEnd(what);
        auto lo = static_cast<uint8_t>(bytes_[pos_]);
        auto hi = static_cast<uint8_t>(bytes_[pos_ + 1]);
        pos_ += 2;
        return static_cast<uint16_t>(lo | (hi << 8));
    }

    void skip(size_t n, const char* what) {
        if (pos_ > bytes_.size() || bytes_.size() - pos_ < n)
            readPastEnd(what);
        pos_ += n;
    }

    // Up to n bytes; fewer when the file ends first.
    std::string_view upTo(size_t n) {
        std::string_view part = bytes_.substr(std::min(pos_, bytes_.size()), n);
        pos_ += part.size();
        return part;
    }

private:
    std::string_view bytes_;
    size_t pos_;
};

// ---- output -----------------------------------------------------------------------------

// A text for a cell that lies, in row order, before a cell already written: the reading
// starts over with the texts kept aside (see CellTexts).
struct OutOfOrder {};

// The texts found. Our own files name their cells in row order, and each text is then
// written straight to the end of its row. A file may name its cells in any order and any
// number of times, though; written as they came, each text for a cell in the middle of
// a row would move the rest of the row, and a crafted file could make that quadratic.
// So at the first cell out of order the reading starts over with the texts kept aside
// as pieces of the file, which are written in row order once the reading is over.
class CellTexts {
public:
    CellTexts(GridModel& grid, bool inOrder)
        : grid_(grid)
        , inOrder_(inOrder) {}

    void add(uint16_t row, uint32_t col, std::string_view text) {
        if (text.empty())
            return;
        const uint64_t key = keyOf(row, col);
        if (inOrder_) {
            if (written_ && key < lastKey_)
                throw OutOfOrder{};
            // The cell is the last one of its row so far: appending is cheap.
            grid_.appendToCell(static_cast<int>(col), row, text);
            lastKey_ = key;
            written_ = true;
            return;
        }
        pieces_.push_back(Piece{text.data(), col, row, static_cast<uint16_t>(text.size())});
    }

    // Writes the pieces kept aside.
    void finish() {
        // Stable: the texts of one cell stay in file order.
        std::stable_sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
            return keyOf(a.row, a.col) < keyOf(b.row, b.col);
        });
        std::string joined;
        for (size_t i = 0; i < pieces_.size();) {
            const Piece& first = pieces_[i];
            size_t j = i + 1;
            while (j < pieces_.size() && pieces_[j].row == first.row && pieces_[j].col == first.col)
                ++j;
            joined.clear();
            for (size_t k = i; k < j; ++k)
                joined.append(pieces_[k].data, pieces_[k].length);
            grid_.appendToCell(static_cast<int>(first.col), first.row, joined);
            i = j;
        }
        pieces_.clear();
    }

private:
    struct Piece {
        const char* data;
        uint32_t col;
        uint16_t row;
        uint16_t length;
    };
    static uint64_t keyOf(uint16_t row, uint32_t col) { return (uint64_t{row} << 32) | col; }

    GridModel& grid_;
    bool inOrder_;
    bool written_ = false;
    uint64_t lastKey_ = 0;
    std::vector<Piece> pieces_;
};

// Runs one reading over the emptied grid, starting it over with the texts kept aside
// when the file names its cells out of order. Counts and widths come out the same the
// second time; the grid holds no texts but this reading's.
template <class Reading>
void withCellTexts(GridModel& grid, WorksheetReadResult& result, Reading&& reading) {
    const WorksheetReadResult before = result;
    try {
        CellTexts texts(grid, true);
        reading(texts);
        return;
    } catch (const OutOfOrder&) {
        grid.clearCells();
        result = before;
    }
    CellTexts texts(grid, false);
    try {
        reading(texts);
    } catch (...) {
        texts.finish(); // what was read before the end of the file stays
        throw;
    }
    texts.finish();
}

// The counts grow to reach a record, never shrink.
void reachRow(GridModel& grid, int row) {
    if (row >= grid.rows() - 1)
        grid.setRows(row + 1);
}

void reachCol(GridModel& grid, int col) {
    if (col >= grid.cols() - 1)
        grid.setCols(col + 1);
}

int pixelsOf(uint16_t width) {
    return roundHalfEven(width / double(worksheet::kWidthUnitsPerPixel));
}

// The column record's fields after its type and body length. Only the low byte of the
// first column counts: a BIFF4 worksheet has columns 0 to 255.
void takeColInfo(Cursor& in, GridModel& grid, const char* what) {
    const int col = in.byte(what) + 1;
    in.byte(what);
    in.word(what);
    const uint16_t width = in.word(what);
    reachCol(grid, col);
    grid.setColWidth(col, pixelsOf(width));
    in.skip(6, what); // XF, options, reserved
}

// A text-cell record's fields after its body length: counts, then the text.
void takeLabelCell(uint16_t row, uint16_t column, uint16_t length, Cursor& in, GridModel& grid,
                   CellTexts& texts, const char* what) {
    const int col = column + 1;
    reachRow(grid, row);
    reachCol(grid, col);
    std::string_view text = in.upTo(length);
    texts.add(row, static_cast<uint32_t>(col), text);
    if (text.size() < length)
        readPastEnd(what);
}

// Our own layout: the column records at 1709, the dimension block, then the cells.
void readByPosition(std::string_view bytes, GridModel& grid, CellTexts& texts,
                    WorksheetReadResult& result) {
    Cursor in(bytes, worksheet::kHeadSize);
    uint16_t type = in.word("column record");
    while (type == worksheet::kColInfoType) {
        in.skip(2, "column record");
        takeColInfo(in, grid, "column record");
        type = in.word("column record");
    }
    // The first other record opens the dimension block, taken unread.
    in.skip(worksheet::kDimensionsSize - 2, "dimension block");

    type = in.word("text cell");
    while (type == worksheet::kLabelType) {
        result.cellsLoaded = true;
        in.skip(2, "text cell");
        const uint16_t row = in.word("text cell");
        const uint16_t column = in.word("text cell");
        in.word("text cell");
        const uint16_t length = in.word("text cell");
        takeLabelCell(row, column, length, in, grid, texts, "text cell");
        type = in.word("text cell");
    }

    if (result.cellsLoaded) {
        Cursor font(bytes, worksheet::kFontHeightOffset);
        result.fontHeight = font.word("font height");
    }
}

// The fallback for files the positional reading does not recognise: every 04 02 in the
// file is taken as the start of a text-cell record. One whose body length does not
// match its text length is skipped (after its fields have been read).
void searchLabels(std::string_view bytes, GridModel& grid, CellTexts& texts,
                  WorksheetReadResult& result) {
    Cursor in(bytes, 0);
    while (!in.atEnd()) {
        if (in.byte("text cell search") != 0x04)
            continue;
        // A byte that is not 0x02 is not looked at again, even if it is 0x04.
        if (in.byte("text cell search") != 0x02)
            continue;
        result.cellsLoaded = true;
        const int bodyText = int{in.word("text cell search")} - 8;
        const uint16_t row = in.word("text cell search");
        const uint16_t column = in.word("text cell search");
        in.word("text cell search");
        const uint16_t length = in.word("text cell search");
        if (length != bodyText) {
            ++result.skippedLabels; // not a text cell after all, or a damaged one
            continue;
        }
        takeLabelCell(row, column, length, in, grid, texts, "text cell search");
    }
}

// The fallback for column widths: every 7D 00 0C in the file is taken as the start of a
// column record (the type 0x007D and the low byte of body length 12).
void searchColInfos(std::string_view bytes, GridModel& grid) {
    Cursor in(bytes, 0);
    while (!in.atEnd()) {
        if (in.byte("column search") != 0x7D)
            continue;
        if (in.word("column search") != 0x0C00)
            continue;
        in.byte("column search"); // high byte of the body length
        takeColInfo(in, grid, "column search");
    }
}

} // namespace

WorksheetReadResult readWorksheet(std::string_view bytes, GridModel& grid,
                                  const std::function<void()>& beforeSearch) {
    WorksheetReadResult result;
    {
        GridModel::BulkUpdate bulk(grid);
        grid.clearCells();
        grid.setCols(2);
        grid.setRows(2);
        try {
            if (bytes.size() > static_cast<size_t>(worksheet::kFixedSize)) {
                withCellTexts(grid, result, [&](CellTexts& texts) {
                    readByPosition(bytes, grid, texts, result);
                });
            }
        } catch (const ReadPastEnd& e) {
            result.cutShort = true;
            result.cutShortAt = e.where;
        }
        if (result.cutShort || result.cellsLoaded)
            return result;
    }

    // The grid is announced before the caller's warning, so that it shows the emptied
    // grid behind the message, then the search fills it in one more announcement.
    result.searched = true;
    if (beforeSearch)
        beforeSearch();
    GridModel::BulkUpdate bulk(grid);
    try {
        withCellTexts(grid, result,
                      [&](CellTexts& texts) { searchLabels(bytes, grid, texts, result); });
        searchColInfos(bytes, grid);
    } catch (const ReadPastEnd& e) {
        result.cutShort = true;
        result.cutShortAt = e.where;
    }
    return result;
}

WorksheetReadResult readWorksheetFile(const QString& path, GridModel& grid,
                                      const std::function<void()>& beforeSearch) {
    FileBytes bytes(path);
    return readWorksheet(bytes.view(), grid, beforeSearch);
}

int fontSizeFromHeight(int height) {
    return roundHalfEven(height / 20.0);
}
