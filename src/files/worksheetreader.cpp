#include "files/worksheetreader.h"

#include "files/filebytes.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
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

// The bytes being read. Bytes already in memory are seen whole. A file is read a window
// at a time: a large catalogue is never in memory twice (as its bytes and as the grid),
// and the window stays in the processor's cache while the grid fills.
class Input {
public:
    // The window is larger than any record (a text is at most 65,535 bytes).
    static constexpr size_t kWindow = size_t{256} << 10;

    explicit Input(std::string_view bytes)
        : whole_(bytes)
        , size_(bytes.size()) {}

    Input(QFile& file, size_t size)
        : file_(&file)
        , size_(size)
        , capacity_(std::min(kWindow, size))
        , buffer_(new char[capacity_]) {}

    // The size of the input, as far as it can be read.
    size_t size() const { return size_; }
    // Changes whenever a view returned by from() may have become stale.
    uint64_t generation() const { return generation_; }

    // The bytes from offset on: at least `want` of them, or all that are left. The view
    // stays valid until the next call.
    std::string_view from(size_t offset, size_t want) {
        if (file_ == nullptr)
            return whole_.substr(std::min(offset, size_));
        const size_t need = std::min(want, offset < size_ ? size_ - offset : 0);
        const bool inWindow = offset >= windowStart_ && offset - windowStart_ <= windowLength_;
        if (!inWindow || windowLength_ - (offset - windowStart_) < need)
            fill(offset);
        const size_t at = offset - windowStart_;
        return {buffer_.get() + at, windowLength_ - at};
    }

private:
    void fill(size_t offset) {
        ++generation_;
        windowStart_ = offset;
        windowLength_ = 0;
        if (offset >= size_)
            return;
        const size_t want = std::min(capacity_, size_ - offset);
        while (windowLength_ < want) {
            const ssize_t n = ::pread(file_->handle(), buffer_.get() + windowLength_,
                                      want - windowLength_, off_t(offset + windowLength_));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                throw fileError(FileStep::Read, file_->fileName(),
                                QString::fromLocal8Bit(std::strerror(errno)));
            }
            if (n == 0) {
                // The file got shorter while it was read: it ends here.
                size_ = offset + windowLength_;
                break;
            }
            windowLength_ += size_t(n);
        }
    }

    std::string_view whole_;
    QFile* file_ = nullptr;
    size_t size_;
    size_t capacity_ = 0; // of buffer_
    std::unique_ptr<char[]> buffer_;
    size_t windowStart_ = 0;
    size_t windowLength_ = 0;
    uint64_t generation_ = 0;
};

uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

// Reads records' fields forward from a position. Every read that would go past the end
// of the input ends the reading (readPastEnd).
class Cursor {
public:
    Cursor(Input& input, size_t pos)
        : input_(input)
        , pos_(pos)
        , reported_(pos) {}
    // The bytes passed and not yet told are told at the end of a pass.
    ~Cursor() {
        if (pos_ > reported_)
            readAdvance(static_cast<int64_t>(pos_ - reported_));
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool atEnd() const { return pos_ >= input_.size(); }

    // Called once a record: every piece of the file passed is told to the read's control
    // (readcontrol.h), and a stop the user asked for ends the reading here.
    void checkpoint() {
        if (pos_ - reported_ < kReportEvery) [[likely]]
            return;
        readAdvance(static_cast<int64_t>(pos_ - reported_));
        reported_ = pos_;
        readCheckpoint();
    }

    uint8_t byte(const char* what) {
        const char* p = need(1, what);
        ++pos_;
        return static_cast<uint8_t>(*p);
    }

    uint16_t word(const char* what) {
        const char* p = need(2, what);
        pos_ += 2;
        return le16(p);
    }

    // n bytes at once, valid until the next read.
    const char* take(size_t n, const char* what) {
        const char* p = need(n, what);
        pos_ += n;
        return p;
    }

    void skip(size_t n, const char* what) {
        if (pos_ > input_.size() || input_.size() - pos_ < n)
            readPastEnd(what);
        pos_ += n;
    }

    // Up to n bytes; fewer when the input ends first. Valid until the next read.
    std::string_view upTo(size_t n) {
        std::string_view part;
        if (generation_ == input_.generation() && pos_ >= windowStart_ &&
            pos_ - windowStart_ + n <= window_.size()) {
            part = window_.substr(pos_ - windowStart_, n);
        } else {
            part = input_.from(pos_, n).substr(0, n);
        }
        pos_ += part.size();
        return part;
    }

    // Moves past the next byte equal to b. False, at the end, when there is none.
    bool passByte(char b) {
        while (!atEnd()) {
            checkpoint();
            // Parts much smaller than the window: the input reads anew only near its end.
            const std::string_view part = upTo(4096);
            if (const void* hit = std::memchr(part.data(), b, part.size())) {
                pos_ -= part.size() - size_t(static_cast<const char*>(hit) - part.data()) - 1;
                return true;
            }
        }
        return false;
    }

private:
    // At least n bytes at the position.
    const char* need(size_t n, const char* what) {
        if (generation_ == input_.generation() && pos_ >= windowStart_ &&
            pos_ - windowStart_ + n <= window_.size()) [[likely]]
            return window_.data() + (pos_ - windowStart_);
        return moveWindow(n, what);
    }

    [[gnu::noinline]] const char* moveWindow(size_t n, const char* what) {
        window_ = input_.from(pos_, n);
        windowStart_ = pos_;
        generation_ = input_.generation();
        if (window_.size() < n)
            readPastEnd(what);
        return window_.data();
    }

    // Small enough that a stop is seen at once, large enough that telling costs nothing.
    static constexpr size_t kReportEvery = size_t{64} << 10;

    Input& input_;
    size_t pos_;
    size_t reported_;         // the position last told to the read's control
    std::string_view window_; // input bytes from windowStart_ on
    size_t windowStart_ = 0;
    uint64_t generation_ = 0;
};

// ---- output -----------------------------------------------------------------------------

// The texts found. Our own files name their cells in row order, and each text is then
// written straight to the end of its row. A file may name its cells in any order and any
// number of times, though; written as they came, each text for a cell in the middle of
// a row would move the rest of the row, and a crafted file could make that quadratic.
// So from the first cell out of order on, the texts are kept aside as pieces of the
// file and written once the reading is over, each row in one step.
class CellTexts {
public:
    explicit CellTexts(GridModel& grid)
        : grid_(grid) {}

    void add(uint16_t row, uint32_t col, std::string_view text) {
        if (text.empty())
            return;
        const uint64_t key = keyOf(row, col);
        if (pieces_.empty() && (!written_ || key >= lastKey_)) {
            // The cell is the last one of its row so far: appending is cheap.
            grid_.appendToCell(static_cast<int>(col), row, text);
            lastKey_ = key;
            written_ = true;
            return;
        }
        // The text's bytes are copied: the input's window moves on.
        pieces_.push_back(Piece{kept_.size(), col, row, static_cast<uint16_t>(text.size())});
        kept_.append(text);
    }

    // Writes the pieces kept aside, after the texts already in their cells.
    void finish() {
        // Stable: the texts of one cell stay in file order.
        std::stable_sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
            return keyOf(a.row, a.col) < keyOf(b.row, b.col);
        });
        std::vector<GridModel::CellText> texts;
        for (size_t i = 0; i < pieces_.size();) {
            const uint16_t row = pieces_[i].row;
            texts.clear();
            for (; i < pieces_.size() && pieces_[i].row == row; ++i)
                texts.push_back({static_cast<int>(pieces_[i].col),
                                 std::string_view(kept_).substr(pieces_[i].at, pieces_[i].length)});
            grid_.appendToCells(row, texts);
        }
        pieces_.clear();
        kept_.clear();
    }

private:
    struct Piece {
        size_t at; // in kept_
        uint32_t col;
        uint16_t row;
        uint16_t length;
    };
    static uint64_t keyOf(uint16_t row, uint32_t col) { return (uint64_t{row} << 32) | col; }

    GridModel& grid_;
    bool written_ = false;
    uint64_t lastKey_ = 0;
    std::vector<Piece> pieces_;
    std::string kept_;
};

// Runs one reading over the emptied grid; the texts kept aside are written when it ends,
// also when it ends by running out of bytes.
template <class Reading> void withCellTexts(GridModel& grid, Reading&& reading) {
    CellTexts texts(grid);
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
    if (row >= grid.rows())
        grid.setRows(row + 1);
}

void reachCol(GridModel& grid, int col) {
    if (col >= grid.cols())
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

// Our own layout: the column records at 1709, the dimension block, then the cells; the
// font height at 332 is taken on the way there.
void readByPosition(Input& bytes, GridModel& grid, CellTexts& texts, WorksheetReadResult& result) {
    Cursor in(bytes, 0);
    in.skip(worksheet::kFontHeightOffset, "font height");
    const uint16_t fontHeight = in.word("font height");
    in.skip(worksheet::kHeadSize - worksheet::kFontHeightOffset - 2, "column record");
    uint16_t type = in.word("column record");
    while (type == worksheet::kColInfoType) {
        in.checkpoint();
        in.skip(2, "column record");
        takeColInfo(in, grid, "column record");
        type = in.word("column record");
    }
    // The first other record opens the dimension block, taken unread.
    in.skip(worksheet::kDimensionsSize - 2, "dimension block");

    type = in.word("text cell");
    while (type == worksheet::kLabelType) {
        in.checkpoint();
        result.cellsLoaded = true;
        // Body length (ignored), row, column, XF index (ignored), text length.
        const char* fields = in.take(10, "text cell");
        takeLabelCell(le16(fields + 2), le16(fields + 4), le16(fields + 8), in, grid, texts,
                      "text cell");
        type = in.word("text cell");
    }

    if (result.cellsLoaded)
        result.fontHeight = fontHeight;
}

// The fallback for files the positional reading does not recognise: every 04 02 in the
// file is taken as the start of a text-cell record. One whose body length does not
// match its text length is skipped (after its fields have been read).
void searchLabels(Input& bytes, GridModel& grid, CellTexts& texts, WorksheetReadResult& result) {
    Cursor in(bytes, 0);
    while (in.passByte(0x04)) {
        in.checkpoint();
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
void searchColInfos(Input& bytes, GridModel& grid) {
    Cursor in(bytes, 0);
    while (in.passByte(0x7D)) {
        in.checkpoint();
        if (in.word("column search") != 0x0C00)
            continue;
        in.byte("column search"); // high byte of the body length
        takeColInfo(in, grid, "column search");
    }
}

WorksheetReadResult readAll(Input& bytes, GridModel& grid,
                            const std::function<void()>& beforeSearch) {
    WorksheetReadResult result;
    {
        GridModel::BulkUpdate bulk(grid);
        grid.clearCells();
        grid.setCols(2);
        grid.setRows(2);
        try {
            if (bytes.size() > static_cast<size_t>(worksheet::kFixedSize)) {
                withCellTexts(
                    grid, [&](CellTexts& texts) { readByPosition(bytes, grid, texts, result); });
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
    // The search passes through the whole file twice, once for the texts and once for
    // the widths.
    if (ReadControl* control = currentReadControl())
        control->setTotal(control->done() + 2 * static_cast<int64_t>(bytes.size()));
    if (beforeSearch)
        beforeSearch();
    GridModel::BulkUpdate bulk(grid);
    try {
        withCellTexts(grid, [&](CellTexts& texts) { searchLabels(bytes, grid, texts, result); });
        searchColInfos(bytes, grid);
    } catch (const ReadPastEnd& e) {
        result.cutShort = true;
        result.cutShortAt = e.where;
    }
    return result;
}

} // namespace

WorksheetReadResult readWorksheet(std::string_view bytes, GridModel& grid,
                                  const std::function<void()>& beforeSearch) {
    Input input(bytes);
    return readAll(input, grid, beforeSearch);
}

WorksheetReadResult readWorksheetFile(const QString& path, GridModel& grid,
                                      const std::function<void()>& beforeSearch) {
    QFile file(path);
    openForReading(file);
    const qint64 size = file.size();
    if (size <= 0 || file.isSequential()) {
        // A file that tells no size (/proc) is read whole first.
        file.close();
        FileBytes bytes(path);
        Input input(bytes.view());
        return readAll(input, grid, beforeSearch);
    }
    Input input(file, static_cast<size_t>(size));
    return readAll(input, grid, beforeSearch);
}

int fontSizeFromHeight(int height) {
    return roundHalfEven(height / 20.0);
}
