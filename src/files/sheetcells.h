#pragma once
// What the spreadsheet readers (.xlsx, .ods, .csv) share: the catalogue's limits, the
// way a spreadsheet's values become catalogue text, and the one place that puts cells
// into the grid and keeps count of what had to change on the way.
//
// A sheet's row 1 is grid row 0 (the titles), its column A grid column 1. Cells past
// the grid's limits are counted, never stored, so a file that names row 2^31 costs
// nothing. The grid's counts come from the last non-empty cell (at least 2 x 2): the
// empty rows and columns that spreadsheet programs write after their data do not
// count.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/worksheet.h"
#include "platform/gridmodel.h"

#include <memory>

namespace sheet {

// The largest catalogue: 16,381 rows (titles included) and 253 data columns (column 0
// of the grid is the fixed one), and a text as long as a worksheet cell holds.
inline constexpr int kMaxRows = 16381;
inline constexpr int kMaxDataCols = 253;
inline constexpr int kMaxTextBytes = worksheet::kMaxTextBytes;
// What the texts of a catalogue read from a file may take together. The largest
// catalogue of short texts is well under 100 MB; a repeated run of long texts could ask
// for 16,381 x 253 x 64 KB from a file of a few hundred bytes.
inline constexpr int64_t kMaxTotalTextBytes = int64_t(256) << 20;

// a + b for counts that are never negative, held at INT64_MAX rather than wrapping: a
// file may state runs whose sum passes any integer.
inline int64_t addCounts(int64_t a, int64_t b) {
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

// The shortest text that reads back as the same double; integers without ".0".
std::string numberText(double value);
// A spreadsheet date serial as ISO 8601: "2024-03-01", "13:45:00" (below one day, when
// the format shows no date) or "2024-03-01T13:45:00". 1904: the Mac date system.
// withDate/withTime say which parts the cell's number format shows.
std::string serialDateText(double serial, bool date1904, bool withDate, bool withTime);
// Pixels at 96 dpi of an ODF length ("2.5cm", "0.8925in", "72pt", "12mm", "100px").
std::optional<int> lengthPixels(QStringView length);
// The point size of an ODF font size ("10pt", "12px"); nothing for relative sizes.
std::optional<int> fontPoints(QStringView size);

// A whole number or a number as spreadsheet XML writes it (blanks around allowed);
// nothing for another text.
std::optional<int64_t> integerOf(std::string_view text);
std::optional<double> numberOf(std::string_view text);
// The finite number whose numberText is exactly text: the texts the readers make from
// numbers ("1952", "12.25", "-3", "1e+21"). Nothing for every other text ("0123",
// "1.50", "1e5", "12,5", " 3", a date), which a writer keeps as text, so that a number
// written and read again is the same text.
std::optional<double> numberTextValue(std::string_view text);

// What the user is told of a file that holds more rows (titles included) or data
// columns than the catalogue: how many it holds and which were left out.
QString rowsLeftOutNote(int64_t fileRows);
// The same for a file whose reading stopped at the first text past the catalogue's rows,
// its extent unknown.
QString rowsPastLimitNote();
QString colsLeftOutNote(int64_t fileCols);

// The texts of booleans, as the Finnish spreadsheet shows them.
inline constexpr char kTrue[] = "TOSI";
inline constexpr char kFalse[] = "EP\xC4TOSI"; // "EPÄTOSI" in Windows-1252

} // namespace sheet

// What a spreadsheet reading tells beyond the cells.
struct SheetReadResult {
    std::optional<int> fontSize; // points, where the file states a default
    // Finnish sentences about what the reading changed (cut rows, columns or texts,
    // characters the catalogue cannot hold); empty when the file came over whole.
    QStringList notes;
    // The cells and runs the reading handed on, stored or only counted: its work, which
    // no repeated run of a file may multiply past what the catalogue holds.
    int64_t cellsVisited = 0;
};

// Fills a grid from a sheet read in row order (rows may be skipped; a row's cells in
// any order). Opens one bulk update of the grid for its lifetime.
class SheetBuilder {
public:
    // Empties the grid. keepWidths: the widths of the columns the grid has now stay (a
    // file that carries no widths); otherwise every data column starts at the default
    // width and takes what the file states.
    SheetBuilder(GridModel& grid, bool keepWidths);
    ~SheetBuilder();
    SheetBuilder(const SheetBuilder&) = delete;
    SheetBuilder& operator=(const SheetBuilder&) = delete;

    // One cell of sheet row `row` and column `col` (both from 0), as Unicode text or as
    // Windows-1252 bytes. An empty text is no cell. Rows come in ascending order. A
    // negative row or column is no place in a sheet: the cell is dropped, uncounted.
    void addText(int64_t row, int64_t col, QStringView text);
    // replaced: the bytes came from a text in which a character became "?".
    void addBytes(int64_t row, int64_t col, std::string_view bytes, bool replaced = false);
    // The same from UTF-8 text.
    void addUtf8(int64_t row, int64_t col, std::string_view utf8);
    // The same UTF-8 cell text in `count` columns from `col` on, and in `rows` rows from
    // `row` on: the repeated runs of .ods. What falls past the limits is counted only.
    void addRepeated(int64_t row, int64_t rows, int64_t col, int64_t count, std::string_view utf8);
    // The Windows-1252 bytes of a text, and whether a character had to become "?".
    static std::pair<std::string, bool> catalogueBytes(QStringView text);
    static std::pair<std::string, bool> catalogueBytesOfUtf8(std::string_view utf8);
    // A cell past what is stored, counted for the file's extent only.
    void countCell(int64_t row, int64_t col) { admit(row, col); }
    // The reading stopped at a text past the catalogue's last row: what follows is not
    // read, and the note says the file has more rows than the catalogue holds.
    void stoppedPastLastRow() { stoppedPastLastRow_ = true; }
    // A column's width in pixels, for sheet columns inside the limits.
    void setWidth(int64_t col, int pixels);

    // Sets the counts, ends the bulk update and says what changed. Adding throws
    // PlatformError once the texts pass kMaxTotalTextBytes.
    SheetReadResult finish();

private:
    // A cell of the row being read: its text is pendingBytes_[begin, end).
    struct Pending {
        int col;
        uint32_t begin;
        uint32_t end;
    };
    bool admit(int64_t row, int64_t col);
    // A cell's text goes straight to the end of pendingBytes_, between startCell and
    // endCell: no string of its own for each of millions of cells.
    void startCell(int64_t row);
    void endCell(int64_t row, int col, size_t begin, bool replaced);
    void put(int64_t row, int col, std::string_view bytes, bool replaced);
    void flushRow();

    GridModel& grid_;
    std::unique_ptr<GridModel::BulkUpdate> bulk_;
    std::vector<int> widths_;
    std::vector<std::pair<int, int>> setWidths_;
    int64_t row_ = -1; // the row whose cells are pending
    std::vector<Pending> pending_;
    std::string pendingBytes_;
    std::vector<GridModel::CellText> texts_; // kept from row to row: their room is reused
    std::string repeated_;
    int lastRow_ = 0; // the last grid row and column holding a cell
    int lastCol_ = 0;
    int64_t fileRows_ = 0; // the rows and columns the file holds, past the limits too
    int64_t fileCols_ = 0;
    bool stoppedPastLastRow_ = false;
    int64_t cutTexts_ = 0;
    int64_t storedBytes_ = 0;
    int64_t replacedTexts_ = 0;
    int64_t visited_ = 0;
    bool finished_ = false;
};
