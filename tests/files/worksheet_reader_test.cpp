/*
 * Feeds the worksheet reader with byte strings built here, with files from the writer and with
 * saved spreadsheets, and checks the grid it fills and the result it reports. The small builders
 * put records together in file order (head, column widths, dimensions, labels, tail), so a test
 * can leave out, repeat or cut any piece. Most tests first fill the grid with old content through
 * dirty(), so that leftovers show up as failures. File columns count from 0 and land one further
 * right in the grid, since grid column 0 is not stored. Reading takes one of two ways, by position
 * or by a search for record bytes, and the later tests also follow progress and stop requests
 * through a ReadControl.
 */
#include "bytes_util.h"
#include "common/grids.h"
#include "files/readcontrol.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace filetest;

namespace {

// A grid as a catalogue leaves it before a file is opened.
void dirty(GridModel& grid) {
    // The two widths tell columns apart after a read: a column that still shows 333 was kept when
    // the grid was emptied, one that shows 64 was made anew. The default must therefore differ
    // from the 333 set below.
    grid.setDefaultColWidth(64);
    grid.setCols(8);
    grid.setRows(50);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 8; ++c)
            grid.setCell(c, r, "old");
    for (int c = 0; c < 8; ++c)
        grid.setColWidth(c, 333);
}

// The height is in twentieths of a point, so 240 becomes size 12. The division drops any
// remainder: 250 would also give 12. A test that needs an exact height has to write the word into
// the finished bytes.
std::string head(unsigned fontHeight = 240) {
    QByteArray h;
    worksheet::appendHead(h, int(fontHeight / 20));
    return str(h);
}

std::string dimensions() {
    QByteArray d;
    worksheet::appendDimensions(d);
    return str(d);
}

std::string tail() {
    QByteArray t;
    worksheet::appendTail(t);
    return str(t);
}

// Six 16-bit words come before the text, so a record is 12 bytes plus its text. The body length
// leaves out the record's id and length words: for "B" it is 8 + 1 = 9, and the reader skips a
// label where the two lengths disagree in this sum. Row and column are the file's own: label(4, 2,
// "c") ends up in grid cell (3, 4).
std::string label(unsigned row, unsigned col, std::string_view text) {
    return le16(0x0204) + le16(8 + unsigned(text.size())) + le16(row) + le16(col) + le16(21) +
           le16(unsigned(text.size())) + std::string(text);
}

// A record is 16 bytes: id, length, then a body of 12. The reader divides the width by 37 to get
// the grid's width, so 3700 gives 100 and 5550 gives 150. Of the column range only the first
// column counts.
std::string colInfo(unsigned firstCol, unsigned lastCol, unsigned width) {
    return le16(0x007D) + le16(12) + le16(firstCol) + le16(lastCol) + le16(width) + le16(15) +
           le16(0) + le16(0);
}

// The reader, with a count of the warnings the caller would have shown.
struct Read {
    WorksheetReadResult result;
    int warnings = 0;
};

// The callback counts into the same object that carries the result, so a test can compare both
// after one call. The grid is changed in place.
Read read(std::string_view bytes, GridModel& grid) {
    Read r;
    r.result = readWorksheet(bytes, grid, [&] { ++r.warnings; });
    return r;
}

} // namespace

// ---- our own files --------------------------------------------------------------------

TEST(WorksheetReader, FileWeWroteComesBackWhole) {
    GridModel source;
    source.setCols(11);
    source.setRows(31);
    for (int c = 1; c < 11; ++c)
        source.setColWidth(c, 30 + 61 * c);
    // The widest column the format can hold at 37 units per step: 1771 * 37 = 65527 still fits in
    // a 16-bit word, while 1772 * 37 = 65564 would not.
    source.setColWidth(10, 1771);
    // About a quarter of the cells stay empty, for example column 1 of row 1, where 7 + 1 = 8
    // divides by 4. The comparison at the end thus also shows that gaps stay gaps and no text
    // slips into a neighbouring cell.
    for (int r = 0; r < 31; ++r)
        for (int c = 1; c < 11; ++c)
            if ((r * 7 + c) % 4 != 0)
                source.setCell(c, r, "s" + std::to_string(r) + "." + std::to_string(c));
    source.setCell(1, 0, "Nimi");
    source.setText(2, 0, QStringLiteral("Tekijä €"));
    source.setCell(3, 30, std::string(300, 'p'));
    source.setCell(0, 5, "column 0 is not stored");
    QByteArray file = writeWorksheet(source, 14);

    GridModel grid;
    dirty(grid);
    Read r = read(view(file), grid);
    EXPECT_TRUE(r.result.cellsLoaded);
    EXPECT_FALSE(r.result.cutShort);
    EXPECT_FALSE(r.result.searched);
    EXPECT_EQ(r.warnings, 0);
    ASSERT_TRUE(r.result.fontHeight.has_value());
    // Size 14 went into the writer, and 14 * 20 = 280.
    EXPECT_EQ(*r.result.fontHeight, 280);
    EXPECT_EQ(fontSizeFromHeight(*r.result.fontHeight), 14);
    EXPECT_EQ(grid.cols(), 11);
    EXPECT_EQ(grid.rows(), 31);
    for (int c = 1; c < 11; ++c)
        EXPECT_EQ(grid.colWidth(c), source.colWidth(c)) << "column " << c;
    Cells expected = cellsOf(source);
    // Keys are column first, then row. This is the text put into column 0, which the file does not
    // carry; everything else must match.
    expected.erase({0, 5});
    EXPECT_EQ(cellsOf(grid), expected);
}

TEST(WorksheetReader, FontHeightBecomesASizeRoundedHalfToEven) {
    struct Case {
        int height;
        int size;
    } cases[] = {{200, 10}, {240, 12}, {400, 20}, {250, 12}, {270, 14}, {0, 0}, {65535, 3277}};
    // Halves go to the even neighbour: 250 / 20 = 12.5 gives 12, but 270 / 20 = 13.5 gives 14. The
    // largest 16-bit height, 65535 / 20 = 3276.75, simply rounds up to 3277.
    for (const Case& c : cases)
        EXPECT_EQ(fontSizeFromHeight(c.height), c.size) << c.height;

    // The word at 332 is taken as it is; clamping it to a usable size is the font rule's.
    std::string file = head() + dimensions() + label(0, 0, "x") + tail();
    // Low byte first: 90 01 is 0x0190, which is 400. Both bytes are replaced, so nothing of the
    // 240 from head() is left.
    file[332] = '\x90';
    file[333] = '\x01';
    GridModel grid;
    Read r = read(file, grid);
    ASSERT_TRUE(r.result.fontHeight.has_value());
    EXPECT_EQ(*r.result.fontHeight, 400);
}

TEST(WorksheetReader, CountsAreWhatTheRecordsReachButAtLeastTwo) {
    GridModel grid;
    dirty(grid);
    // An empty text still counts as a label found, so the cells are reported as loaded although no
    // cell gets content. Row 0 alone would make one row; the lower limit raises that to two.
    Read r = read(head() + colInfo(0, 0, 3700) + dimensions() + label(0, 0, "") + tail(), grid);
    EXPECT_TRUE(r.result.cellsLoaded);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_TRUE(cellsOf(grid).empty()) << "every old cell is gone";

    dirty(grid);
    // The labels come with the higher row first, so the counts must follow the largest row and
    // column seen and not the last ones. Row 4 gives 5 rows; file column 2 is grid column 3 and
    // gives 4 columns. There are no column records here, which leaves the widths as the emptied
    // grid had them.
    read(head() + dimensions() + label(4, 2, "c") + label(1, 0, "a") + tail(), grid);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(grid.cols(), 4);
    EXPECT_EQ(grid.colWidth(1), 333) << "column 1 keeps its width";
    EXPECT_EQ(grid.colWidth(2), 64) << "new columns get the default width";
    EXPECT_EQ(cellsOf(grid), (Cells{{{3, 4}, "c"}, {{1, 1}, "a"}}));
}

// ---- damaged and foreign files, as short dumps -------------------------------------------
// Each case names what it breaks. Files of 1,832 bytes or less go straight to the search.

namespace {

// One damaged input with everything expected of it. The defaults describe a read that finds
// nothing: the emptied grid of two rows and two columns, no cells, no flags. A case therefore
// names only what differs, and its designated initializers must keep the order of these fields.
struct Fixture {
    const char* breaks;
    std::string bytes;
    // Also sets the expected number of warnings: one when the search runs, none otherwise.
    bool searched = false;
    bool cellsLoaded = false;
    bool cutShort = false;
    int rows = 2;
    int cols = 2;
    Cells cells;
    std::map<int, int> widths; // column -> width, for the columns that matter
    int skippedLabels = 0;
};

// Our layout, long enough (over 1,832 bytes) to be read by position.
const std::string kA(100, 'A');
// The 100-byte first text keeps the shortened copies over the limit as well. Head and dimensions
// take 1,743 bytes, the two column records 32, the first two labels 112 and 13: cut right before
// the third label, the file still has 1,900 bytes and is read by position.
std::string ours() {
    return head() + colInfo(0, 0, 3700) + colInfo(1, 1, 5550) + dimensions() + label(0, 0, kA) +
           label(0, 1, "B") + label(1, 0, "CCCCC") + tail();
}

std::string twentyColInfos() {
    // File column c gets the width 37 * (c + 1), which the reader turns into c + 1, so grid column
    // n is n wide and a shifted or missed record shows at once. Dropping the last 8 bytes leaves
    // the 20th record without its width, so only grid columns 1 to 19 are set and the grid has 20
    // columns.
    std::string many = head();
    for (unsigned c = 0; c < 20; ++c)
        many += colInfo(c, c, 37 * (c + 1));
    return many;
}

// clang-format off
std::vector<Fixture> fixtures() {
    // The hex words are low byte first. In the case for columns 3-5, 74 0E is 0x0E74 = 3700, so
    // the width is 100; first column 3 becomes grid column 4 and the grid grows to 5 columns,
    // while column 3 keeps the default 64. Cases cut with find("CCCCC") - 12 end exactly where
    // that label starts, as 12 bytes precede its text. The cases on either side of 1,832 bytes
    // differ by one letter, 77 against 78, and pin the limit between the two ways of reading.
    return {
        // ---- the search (files of 1,832 bytes or less) ----
        {.breaks = "two LABELs for one cell: texts joined in file order",
         .bytes = hex("04 02 09 00 01 00 00 00 15 00 01 00 'A'"
                      "04 02 09 00 01 00 00 00 15 00 01 00 'B'"),
         .searched = true, .cellsLoaded = true, .cells = {{{1, 1}, "AB"}}},
        {.breaks = "COLINFO for columns 3-5 sets grid column 4 only",
         .bytes = hex("7D 00 0C 00 03 00 05 00 74 0E 0F 00 00 00 00 00"),
         .searched = true, .cols = 5, .widths = {{1, 333}, {3, 64}, {4, 100}}},
        {.breaks = "COLINFO first column 0x0103 (256+): low byte 3 gives grid column 4",
         .bytes = hex("7D 00 0C 00 03 01 03 01 74 0E 0F 00 00 00 00 00"),
         .searched = true, .cols = 5, .widths = {{4, 100}}},
        {.breaks = "width 3718/37 = 100.49 rounds down, 3719/37 = 100.51 up",
         .bytes = hex("7D 00 0C 00 00 00 00 00 86 0E 0F 00 00 00 00 00"
                      "7D 00 0C 00 01 00 01 00 87 0E 0F 00 00 00 00 00"),
         .searched = true, .cols = 3, .widths = {{1, 100}, {2, 101}}},
        {.breaks = "body length 10 but text length 1: skipped, yet counts as found",
         .bytes = hex("04 02 0A 00 01 00 00 00 15 00 01 00 'A' 'Z'"),
         .searched = true, .cellsLoaded = true, .skippedLabels = 1},
        {.breaks = "a skipped record, cells out of order, then a text cut short",
         .bytes = hex("04 02 00 00 05 00 00 00 15 00 01 00"       // skipped: body length 0
                      "04 02 09 00 02 00 00 00 15 00 01 00 'B'"   // row 2
                      "04 02 09 00 01 00 00 00 15 00 01 00 'A'"   // row 1, before row 2
                      "04 02 0A 00 01 00 00 00 15 00 02 00 'C'"), // its text cut short
         .searched = true, .cellsLoaded = true, .cutShort = true, .rows = 3,
         .cells = {{{1, 2}, "B"}, {{1, 1}, "AC"}}, .skippedLabels = 1},
        {.breaks = "04 04 02: the second 04 is not looked at again, so no LABEL",
         .bytes = hex("04 04 02 09 00 01 00 00 00 15 00 01 00 'A'"),
         .searched = true},
        {.breaks = "the search resumes right after a skipped LABEL's fields",
         .bytes = hex("04 02 00 00 01 00 00 00 15 00 01 00"
                      "04 02 09 00 02 00 01 00 15 00 01 00 'C'"),
         .searched = true, .cellsLoaded = true, .rows = 3, .cols = 3,
         .cells = {{{2, 2}, "C"}}, .skippedLabels = 1},
        {.breaks = "7D 00 0D is not a column record",
         .bytes = hex("7D 00 0D 00 03 00 03 00 74 0E 0F 00 00 00 00 00 00 00"),
         .searched = true, .widths = {{1, 333}}},
        {.breaks = "row 65535, column 65535: counts grow, nothing else",
         .bytes = hex("04 02 09 00 FF FF FF FF 15 00 01 00 'Z'"),
         .searched = true, .cellsLoaded = true, .rows = 65536, .cols = 65537,
         .cells = {{{65536, 65535}, "Z"}}, .widths = {{65536, 64}}},
        {.breaks = "04 as the last byte: the search reads past the end",
         .bytes = hex("00 00 04"),
         .searched = true, .cutShort = true},
        {.breaks = "LABEL fields cut short: found, then past the end",
         .bytes = hex("04 02 09 00 01 00 00"),
         .searched = true, .cellsLoaded = true, .cutShort = true},
        {.breaks = "LABEL text cut short: the bytes there are kept, then past the end",
         .bytes = hex("04 02 0B 00 03 00 00 00 15 00 03 00 'ab'"),
         .searched = true, .cellsLoaded = true, .cutShort = true, .rows = 4,
         .cells = {{{1, 3}, "ab"}}},
        {.breaks = "7D as the last byte of the column search: past the end",
         .bytes = hex("04 02 09 00 01 00 00 00 15 00 01 00 'A' 00 7D"),
         .searched = true, .cellsLoaded = true, .cutShort = true, .cells = {{{1, 1}, "A"}}},
        {.breaks = "COLINFO cut before its reserved words: width set, then past the end",
         .bytes = hex("7D 00 0C 00 02 00 02 00 74 0E 0F 00"),
         .searched = true, .cutShort = true, .cols = 4, .widths = {{3, 100}}},
        {.breaks = "COLINFO cut in its width: nothing set",
         .bytes = hex("7D 00 0C 00 02 00 02 00 74"),
         .searched = true, .cutShort = true},
        {.breaks = "exactly 1,832 bytes in our layout, no tail: searched",
         .bytes = head() + dimensions() + label(0, 0, std::string(77, 't')),
         .searched = true, .cellsLoaded = true, .cells = {{{1, 0}, std::string(77, 't')}}},
        {.breaks = "bigger than 1,832 bytes but no LABEL after the dimension block: searched",
         .bytes = std::string(1900, '\0') + hex("04 02 09 00 00 00 00 00 15 00 01 00 'S'"),
         .searched = true, .cellsLoaded = true, .cells = {{{1, 0}, "S"}}},

        // ---- by position (our layout, over 1,832 bytes) ----
        {.breaks = "1,833 bytes: read by position, past the end after the cell",
         .bytes = head() + dimensions() + label(0, 0, std::string(78, 't')),
         .cellsLoaded = true, .cutShort = true, .cells = {{{1, 0}, std::string(78, 't')}}},
        {.breaks = "our file cut in the third cell's text: earlier cells kept",
         .bytes = ours().substr(0, ours().find("CCCCC") + 2),
         .cellsLoaded = true, .cutShort = true, .cols = 3,
         .cells = {{{1, 0}, kA}, {{2, 0}, "B"}, {{1, 1}, "CC"}}, .widths = {{1, 100}, {2, 150}}},
        {.breaks = "our file cut between two records",
         .bytes = ours().substr(0, ours().find("CCCCC") - 12),
         .cellsLoaded = true, .cutShort = true, .cols = 3,
         .cells = {{{1, 0}, kA}, {{2, 0}, "B"}}},
        {.breaks = "cut in the 20th column record of our layout",
         .bytes = twentyColInfos().substr(0, twentyColInfos().size() - 8),
         .cutShort = true, .cols = 20, .widths = {{1, 1}, {19, 19}}},
        {.breaks = "two LABELs for one cell in our layout",
         .bytes = head() + dimensions() + label(1, 0, "A") + label(1, 0, "B") + tail(),
         .cellsLoaded = true, .cells = {{{1, 1}, "AB"}}},
        {.breaks = "row and column 65535 in our layout",
         .bytes = head() + dimensions() + label(65535, 65535, "Z") + tail(),
         .cellsLoaded = true, .rows = 65536, .cols = 65537, .cells = {{{65536, 65535}, "Z"}}},
    };
}
// clang-format on

} // namespace

TEST(WorksheetReader, DamagedAndForeignFiles) {
    for (const Fixture& f : fixtures()) {
        GridModel grid;
        // Each case gets a fresh grid with old content, so no case depends on the one before it
        // and the expected widths 333 and 64 hold.
        dirty(grid);
        Read r = read(f.bytes, grid);
        EXPECT_EQ(r.result.searched, f.searched) << f.breaks;
        EXPECT_EQ(r.warnings, f.searched ? 1 : 0) << f.breaks;
        EXPECT_EQ(r.result.cellsLoaded, f.cellsLoaded) << f.breaks;
        EXPECT_EQ(r.result.cutShort, f.cutShort) << f.breaks;
        // The place of the cut is given exactly when the file was cut short, and is null
        // otherwise.
        EXPECT_EQ(r.result.cutShortAt != nullptr, f.cutShort) << f.breaks;
        EXPECT_EQ(r.result.skippedLabels, f.skippedLabels) << f.breaks;
        // A font height may come only from a file read by position to its end. The check is
        // one-sided: it does not demand a height for the complete files.
        EXPECT_FALSE(r.result.fontHeight.has_value() && (f.searched || f.cutShort)) << f.breaks;
        EXPECT_EQ(grid.rows(), f.rows) << f.breaks;
        EXPECT_EQ(grid.cols(), f.cols) << f.breaks;
        EXPECT_EQ(cellsOf(grid), f.cells) << f.breaks;
        for (auto [col, width] : f.widths)
            EXPECT_EQ(grid.colWidth(col), width) << f.breaks << ": column " << col;
    }
}

TEST(WorksheetReader, WarningComesBeforeTheSearchOverTheEmptiedGrid) {
    GridModel grid;
    dirty(grid);
    int calls = 0;
    // The label names row 4 and file column 3, so its text belongs in grid cell (4, 4). The checks
    // inside the callback run while the read is under way: the old 50 rows are already gone and
    // the new text is not there yet.
    readWorksheet(hex("04 02 09 00 04 00 03 00 15 00 01 00 'Q'"), grid, [&] {
        ++calls;
        EXPECT_EQ(grid.rows(), 2);
        EXPECT_EQ(grid.cols(), 2);
        EXPECT_TRUE(cellsOf(grid).empty());
    });
    // Without this count the test would pass even if the callback, and the checks in it, never
    // ran.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grid.cell(4, 4), "Q");
}

TEST(WorksheetReader, ManyRecordsForFarAwayCellsStayCheapAndKeepFileOrder) {
    // Records that jump between row 0 and row 65535 and name column 65535 each time:
    // the counts grow once, and every cell's texts stay in file order.
    std::string body;
    std::string expectedFar, expectedNear;
    for (int i = 0; i < 20000; ++i) {
        // The letters run through the alphabet, so two texts joined in the wrong order make a
        // different string. The far cell collects the even steps and starts "ace"; the near one
        // starts "djp", from steps 3, 9 and 15.
        std::string piece(1, char('a' + i % 26));
        if (i % 2 == 0) {
            body += label(65535, 65535, piece);
            expectedFar += piece;
        } else {
            // Odd steps spread over file columns 0 to 2 of row 0. Only column 0, which is grid
            // column 1, is compared in the end; the others lie between its texts and must not leak
            // into them.
            body += label(0, i % 3, piece);
            if (i % 3 == 0)
                expectedNear += piece;
        }
    }
    std::string file = head() + dimensions() + body + tail();
    GridModel grid;
    Read r = read(file, grid);
    EXPECT_FALSE(r.result.cutShort);
    EXPECT_EQ(grid.rows(), 65536);
    EXPECT_EQ(grid.cols(), 65537);
    EXPECT_EQ(grid.cell(65536, 65535), expectedFar);
    EXPECT_EQ(grid.cell(1, 0), expectedNear);
}

// ---- files saved by spreadsheet programs ------------------------------------------------

namespace {

QString sample(const char* name) {
    // The macro has to be a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(KOKOELMO_TEST_DATA "/") + QString::fromLatin1(name);
}

} // namespace

TEST(WorksheetReader, Biff5FilesGiveTheirLabelTextsAndColumnWidthsThroughTheSearch) {
    // The sheet: a title row, Finnish letters and the euro sign (cp1252 bytes), a
    // 300-character text; numbers, the date and the formula are not text cells, and
    // the partly bold text is a rich-text record, which the search does not know.
    std::string longText;
    // One round is 23 characters, so eight make 184. That is less than the 300 in the cell but
    // more than the 60 that are compared.
    for (int i = 0; i < 8; ++i)
        longText += "Pitk\xE4 kuvaus \xE4\xF6\xE5 \xC4\xD6\xC5 \x80 ";
    // The keys are grid column, then row. One text is split before "berg" because b and e are hex
    // digits: written in one piece, they would be taken into the \xD6 escape.
    Cells expected = {
        {{1, 0}, "Nimi"},
        {{2, 0}, "Tekij\xE4"},
        {{3, 0}, "Vuosi"},
        {{4, 0}, "Hinta \x80"},
        {{1, 1}, "\xC4\xE4nilevy"},
        {{2, 1},
         "\xC5sa \xD6"
         "berg"},
        {{1, 2}, "\xD6ljyv\xE4ri"},
        {{2, 2}, "\xE4 \xF6 \xE5 \xC4 \xD6 \xC5 \x80"},
        {{3, 3}, "x"},
    };
    for (const char* name : {"gn_biff5.xls", "gn_dsf.xls"}) {
        GridModel grid;
        dirty(grid);
        int warnings = 0;
        WorksheetReadResult r = readWorksheetFile(sample(name), grid, [&] { ++warnings; });
        EXPECT_TRUE(r.searched) << name;
        EXPECT_EQ(warnings, 1) << name;
        EXPECT_TRUE(r.cellsLoaded) << name;
        EXPECT_FALSE(r.cutShort) << name;
        EXPECT_FALSE(r.fontHeight.has_value()) << name;
        // The last text is in row 3, which gives 4 rows. The 6 columns come from the width
        // records: the one for file columns 4-255 reaches only grid column 5, its first, and not
        // the whole range.
        EXPECT_EQ(grid.rows(), 4) << name;
        EXPECT_EQ(grid.cols(), 6) << name;
        Cells cells = cellsOf(grid);
        const std::pair<int, int> longCell{2, 3};
        // Has to stop the test here, since the [] below would quietly add an empty entry for a
        // missing cell.
        ASSERT_EQ(cells.count(longCell), 1u) << name;
        EXPECT_EQ(cells[longCell].size(), 300u) << name;
        EXPECT_EQ(cells[longCell].substr(0, 60), longText.substr(0, 60)) << name;
        // The long text is checked by its size and beginning, so it is taken out before the exact
        // comparison of the rest.
        cells.erase(longCell);
        EXPECT_EQ(cells, expected) << name;
        // Widths 3654, 5479, 1829, 2925 and, for columns 4-255 in one record, 2961.
        EXPECT_EQ(grid.colWidth(1), 99) << name;
        // 5479 / 37 = 148.08 rounds down, while 3654 / 37 = 98.76 for column 1 rounds up to 99.
        EXPECT_EQ(grid.colWidth(2), 148) << name;
        EXPECT_EQ(grid.colWidth(3), 49) << name;
        EXPECT_EQ(grid.colWidth(4), 79) << name;
        EXPECT_EQ(grid.colWidth(5), 80) << name;
    }
}

// BIFF8 keeps cell texts in a shared string table and not in LABEL records, so the search finds
// none and reports no loaded cells. The column records have kept their form, which is why the
// widths still arrive.
TEST(WorksheetReader, Biff8FilesGiveNoTextsButTheirColumnWidths) {
    struct Case {
        const char* name;
        std::vector<int> widths;
    } cases[] = {{"gn_biff8.xls", {99, 148, 49, 79, 80}}, {"lo_biff8.xls", {94, 140, 47, 75, 80}}};
    for (const Case& c : cases) {
        GridModel grid;
        dirty(grid);
        int warnings = 0;
        WorksheetReadResult r = readWorksheetFile(sample(c.name), grid, [&] { ++warnings; });
        EXPECT_TRUE(r.searched) << c.name;
        EXPECT_EQ(warnings, 1) << c.name;
        EXPECT_FALSE(r.cellsLoaded) << c.name;
        EXPECT_FALSE(r.cutShort) << c.name;
        EXPECT_TRUE(cellsOf(grid).empty()) << c.name;
        // With no label found, the row count stays at its lower limit.
        EXPECT_EQ(grid.rows(), 2) << c.name;
        std::vector<int> widths;
        // Starts at 1 because grid column 0 has no record in the file. Collecting up to cols()
        // makes the comparison check the number of columns too: five widths mean six columns.
        for (int col = 1; col < grid.cols(); ++col)
            widths.push_back(grid.colWidth(col));
        EXPECT_EQ(widths, c.widths) << c.name;
    }
}

TEST(WorksheetReader, FileThatCannotBeOpenedLeavesTheGridUntouched) {
    QTemporaryDir dir;
    GridModel grid;
    dirty(grid);
    // One path does not exist, the other is a directory; both must fail on opening. The exception
    // has to come before the grid is emptied, so the same old content serves both rounds.
    for (const QString& path : {dir.filePath("puuttuu.xls"), dir.path()}) {
        EXPECT_THROW(readWorksheetFile(path, grid), PlatformError) << path.toStdString();
        EXPECT_EQ(grid.rows(), 50);
        EXPECT_EQ(grid.cols(), 8);
        EXPECT_EQ(grid.cell(7, 49), "old");
    }
}

// ---- progress and stopping ------------------------------------------------------------

namespace {

// Our own worksheet of many small text cells, a few hundred kilobytes.
std::string manyCells() {
    // 20,000 labels of 18 bytes each, 360,000 bytes in all, which is more than five progress steps
    // of 64 KB. The last one, row 2000 and file column 9, becomes grid cell (10, 2000).
    std::string body;
    for (unsigned r = 1; r <= 2000; ++r)
        for (unsigned c = 0; c < 10; ++c)
            body += label(r, c, "teksti");
    return head() + dimensions() + body + tail();
}

// Another program's file that the search goes through: bytes that only look like the
// start of text records, then one text record.
std::string searchedFile() {
    // 400,000 bytes of 04 00 before a label of 17 bytes. The length 2 must be given, as a plain C
    // string would end at the zero byte and add only the 04. Finding the text at the end shows
    // that the search went through the whole file.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += std::string("\x04\x00", 2);
    return bytes + label(3, 0, "LOPPU");
}

QString writeFile(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT and not ASSERT, since an ASSERT may only stand in a function that returns void. The
    // file is closed, and so written out, when the local QFile goes away on return.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

} // namespace

// Read under a control, the reader tells the bytes it takes in: our own file once, by
// position, up to its last text record; another program's file once for the positional
// try, then twice more for the search, which raises the total to match.
TEST(WorksheetReader, TellsTheBytesItTakesInToTheReadsControl) {
    QTemporaryDir dir;
    const struct Case {
        const char* name;
        std::string bytes;
        int64_t untold; // bytes past the last record read
        bool searched;
    } cases[] = {{"oma.xls", manyCells(), int64_t(tail().size()) - 2, false},
                 {"vieras.xls", searchedFile(), 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.name, c.bytes);
        const auto size = static_cast<int64_t>(c.bytes.size());
        ReadControl control;
        // The caller sets the total to a single pass over the file, which is right for reading by
        // position. The search has to raise it by itself.
        control.setTotal(size);
        // Stays at -1 if the callback never runs, so the check for a value above 0 also proves
        // that the warning came.
        int64_t doneAtSearch = -1;
        GridModel grid;
        WorksheetReadResult result;
        {
            // The reader is not handed the control; it finds it through this scope, which must
            // cover the whole read. The control is declared before the scope and so outlives it.
            ReadControlScope scope(&control);
            result = readWorksheetFile(path, grid, [&] { doneAtSearch = control.done(); });
        }
        EXPECT_EQ(result.searched, c.searched);
        if (c.searched) {
            EXPECT_GT(doneAtSearch, 0) << "the positional try is told before the search";
            // What the positional try had told stays counted, and the search adds two passes, one
            // for labels and one for column records. For this file of 400,017 bytes that is
            // 800,034 more, and the next check wants the count to end exactly at the total.
            EXPECT_EQ(control.total(), doneAtSearch + 2 * size);
            EXPECT_EQ(control.done(), control.total());
            EXPECT_EQ(grid.cell(1, 3), "LOPPU");
        } else {
            EXPECT_EQ(control.total(), size);
            // Reading by position ends at the tail: the reader takes in its first two bytes, sees
            // that no further label follows and leaves the rest. So the count stays short of the
            // total by the tail's size less 2.
            EXPECT_EQ(control.done(), size - c.untold);
            EXPECT_EQ(grid.cell(10, 2000), "teksti");
        }
    }
}

// A stop asked for ends the reading with ReadCancelled within a step of progress (64 KB):
// asked before the reading, by position; asked once the positional try has been told,
// in the search.
TEST(WorksheetReader, AStopEndsTheReadingWithinAStep) {
    constexpr int64_t kStep = 64 << 10;
    const struct Case {
        const char* name;
        std::string bytes;
        bool stopBeforeReading;
    } cases[] = {{"by position", manyCells(), true}, {"in the search", searchedFile(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files must span several steps; a shorter one could end before the stop is noticed,
        // and nothing would be thrown.
        ASSERT_GT(c.bytes.size(), size_t(4 * kStep));
        ReadControl control;
        if (c.stopBeforeReading)
            control.requestStop();
        // Remains 0 when the stop is asked for before reading, which makes the limits below count
        // from the start of the file.
        int64_t doneAtStop = 0;
        GridModel grid;
        ReadControlScope scope(&control);
        EXPECT_THROW(readWorksheet(c.bytes, grid,
                                   [&] {
                                       // Reached only in the search case, as the positional read
                                       // is cancelled before any warning. A failed ASSERT here
                                       // leaves just the callback, without asking for a stop.
                                       ASSERT_GT(control.done(), 0);
                                       doneAtStop = control.done();
                                       control.requestStop();
                                   }),
                     ReadCancelled);
        // Together the two limits allow the read to end from 65,536 to 65,635 bytes after the
        // stop. It is noticed when a step is told, not at once, and the small allowance covers a
        // step that ends in the middle of a record.
        EXPECT_GE(control.done(), doneAtStop + kStep);
        EXPECT_LT(control.done(), doneAtStop + kStep + 100) << "read on after the stop";
    }
}
