/*
 * Checks the .num format from both sides: readNum and readNumFile fill a GridModel from a line of
 * column widths and lines of fields, and writeNum and saveNumFile write one back. The reading
 * cases start from a grid already full of old text and widths, so that anything the reader fails
 * to clear or set shows up. Column 0 is outside the format: it is neither written nor filled by a
 * read, and row 0 holds the titles. The later tests cover failed opens and writes, the catalogue's
 * limits and a read stopped midway.
 */
#include "bytes_util.h"
#include "common/filebytes.h"
#include "common/grids.h"
#include "files/readcontrol.h"
#include "files/sheetcells.h"
#include "files/tsvfile.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using namespace filetest;

namespace {

// Starts from column 1, so the result has cols() - 1 entries and can be compared with a widths
// line directly.
std::vector<int> dataWidths(const GridModel& grid) {
    std::vector<int> widths;
    for (int c = 1; c < grid.cols(); ++c)
        widths.push_back(grid.colWidth(c));
    return widths;
}

// A grid as a catalogue leaves it before a file is opened: something in every corner.
void dirty(GridModel& grid) {
    // Set before the columns are added, so that they are made under this default.
    grid.setDefaultColWidth(64);
    grid.setCols(6);
    grid.setRows(40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 6; ++c)
            grid.setCell(c, r, "old");
    // Unlike the default of 64, so that a case can tell column 1 kept from column 1 made anew.
    grid.setColWidth(1, 333);
}

// Cells are keyed by column, then row, and compared as a whole: a cell not listed must be empty
// after the read. The column count includes column 0.
struct ReadCase {
    const char* name;
    std::string bytes;
    int cols;
    int rows;
    std::vector<int> widths; // of data columns 1..cols-1
    Cells cells;
};

// Default width of new columns in these cases: 64 (see dirty()); column 1 keeps 333.
const std::vector<ReadCase>& readCases() {
    // Widths are taken until a field is no number. In "100\tx\t80" the 100 sets column 1 and its
    // TAB adds column 2; x is no number, so the TAB after it adds the last new column, and x and
    // 80 become titles in row 0. With no TAB after it, as in "otsikko", the field is dropped and
    // the next line becomes row 0. Fields past the last column are lost.
    static const std::vector<ReadCase> cases = {
        {"three widths, then titles",
         "100\t150\t80\r\nA\tB\tC\r\n",
         4,
         10,
         {100, 150, 80},
         {{{1, 0}, "A"}, {{2, 0}, "B"}, {{3, 0}, "C"}}},
        // Held to what a worksheet stores, so that no sum of widths overflows.
        {"widths beyond the worksheet's range are held to 0 .. 1,771",
         "2147483647\t-5\t1771\t1772\t0\r\nA\r\n",
         6,
         10,
         {1771, 0, 1771, 1771, 0},
         {{{1, 0}, "A"}}},
        {"trailing TAB adds a column of default width",
         "100\t150\t\r\nA\r\n",
         4,
         10,
         {100, 150, 64},
         {{{1, 0}, "A"}}},
        {"no widths: first line is row 0, third title beyond the grid",
         "A\tB\tC\r\nx\r\n",
         3,
         10,
         {333, 64},
         {{{1, 0}, "A"}, {{2, 0}, "B"}, {{1, 1}, "x"}}},
        {"non-number in the middle of the widths",
         "100\tx\t80\r\nr1\r\n",
         4,
         10,
         {100, 64, 64},
         {{{2, 0}, "x"}, {{3, 0}, "80"}, {{1, 1}, "r1"}}},
        {"single non-number is dropped", "otsikko\r\nA\tB\r\n", 2, 10, {333}, {{{1, 0}, "A"}}},
        {"tilde separates like TAB",
         "10~20\r\na~b\tc\r\n",
         3,
         10,
         {10, 20},
         {{{1, 0}, "a"}, {{2, 0}, "b"}}},
        {"surplus fields of later lines are not kept",
         "5\t6\r\na\tb\tc\td\r\n",
         3,
         10,
         {5, 6},
         {{{1, 0}, "a"}, {{2, 0}, "b"}}},
        {"empty line is an empty row",
         "5\t6\r\na\r\n\r\nb\r\n",
         3,
         10,
         {5, 6},
         {{{1, 0}, "a"}, {{1, 2}, "b"}}},
        {"signed and hexadecimal widths convert", "-3\t$10\t+7\r\n", 4, 10, {0, 16, 7}, {}},
        {"empty first field turns the widths line into data",
         "\t9\r\nA\r\n",
         3,
         10,
         {333, 64},
         {{{2, 0}, "9"}, {{1, 1}, "A"}}},
        {"rows beyond ten count every line",
         std::string("1\r\n") +
             [] {
                 std::string s;
                 // Twelve lines, r0 to r11, after the widths line: more than the ten rows a
                 // shorter file is given.
                 for (int i = 0; i < 12; ++i)
                     s += "r" + std::to_string(i) + "\r\n";
                 return s;
             }(),
         2,
         12,
         {1},
         [] {
             Cells m;
             // Line i after the widths lands in row i, so the first of them fills the title row.
             for (int i = 0; i < 12; ++i)
                 m[{1, i}] = "r" + std::to_string(i);
             return m;
         }()},
    };
    return cases;
}

const std::vector<ReadCase>& lineEndCases() {
    // A dropped CR joins what stood on its two sides: "7\rA" reads as "7A", which is no width, so
    // the line goes and column 1 keeps its 333. The case with the last CR needs its eleven lines,
    // A to K: only past ten rows does one more empty line change the row count, here to 12.
    static const std::vector<ReadCase> cases = {
        {"LF ends a line", "7\nA\tB\nC\n", 2, 10, {7}, {{{1, 0}, "A"}, {{1, 1}, "C"}}},
        {"CR LF ends a line", "7\r\nA\r\nC\r\n", 2, 10, {7}, {{{1, 0}, "A"}, {{1, 1}, "C"}}},
        {"lone CR is dropped", "7\rA\r\nB\rC\n", 2, 10, {333}, {{{1, 0}, "BC"}}},
        {"lone CR inside a width is dropped", "1\r2\t3\r\n", 3, 10, {12, 3}, {}},
        {"CR CR LF: both CRs go", "7\r\r\nA\r\r\n", 2, 10, {7}, {{{1, 0}, "A"}}},
        {"0x1A ends the file",
         "7\r\nA\r\nB\x1A\r\nC\r\n",
         2,
         10,
         {7},
         {{{1, 0}, "A"}, {{1, 1}, "B"}}},
        {"0x1A in the widths line", "7\t8\x1A\r\nA\r\n", 3, 10, {7, 8}, {}},
        {"last line without line end", "7\r\nA\r\nB", 2, 10, {7}, {{{1, 0}, "A"}, {{1, 1}, "B"}}},
        {"a CR after the last LF is one more, empty row",
         "7\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ\r\nK\r\n\r",
         2,
         12,
         {7},
         {{{1, 0}, "A"},
          {{1, 1}, "B"},
          {{1, 2}, "C"},
          {{1, 3}, "D"},
          {{1, 4}, "E"},
          {{1, 5}, "F"},
          {{1, 6}, "G"},
          {{1, 7}, "H"},
          {{1, 8}, "I"},
          {{1, 9}, "J"},
          {{1, 10}, "K"}}},
        {"every byte but TAB ~ CR LF 1A is text",
         "7\r\n\x80\xE4\x01 \"'\x7F\xFF\r\n",
         2,
         10,
         {7},
         {{{1, 0}, "\x80\xE4\x01 \"'\x7F\xFF"}}},
    };
    return cases;
}

void checkRead(const ReadCase& c) {
    GridModel grid;
    // A newly filled grid for each case, so that no case sees what another left behind.
    dirty(grid);
    readNum(c.bytes, grid);
    EXPECT_EQ(grid.cols(), c.cols) << c.name;
    EXPECT_EQ(grid.rows(), c.rows) << c.name;
    EXPECT_EQ(dataWidths(grid), c.widths) << c.name;
    EXPECT_EQ(cellsOf(grid), c.cells) << c.name;
}

} // namespace

TEST(NumReader, WidthsLineAndFieldCases) {
    for (const ReadCase& c : readCases())
        checkRead(c);
}

TEST(NumReader, LineEndCases) {
    for (const ReadCase& c : lineEndCases())
        checkRead(c);
}

TEST(NumReader, EmptyFileEmptiesTheGridAndKeepsTheRowCount) {
    // Nothing before the end of the text means no lines at all, so the minimum of ten rows is not
    // applied and the 40 stay. The third text is broken after \x1A because the 5 would otherwise
    // join the escape.
    for (std::string bytes : {std::string(), std::string("\x1A"),
                              std::string("\x1A"
                                          "5\r\nA\r\n")}) {
        GridModel grid;
        dirty(grid);
        readNum(bytes, grid);
        EXPECT_EQ(grid.cols(), 2);
        EXPECT_EQ(grid.rows(), 40);
        EXPECT_TRUE(cellsOf(grid).empty()) << "column 0 and the header row included";
        EXPECT_EQ(grid.colWidth(1), 333);
    }
}

TEST(NumReader, RowCountIsSetNotRaisedAtEveryLine) {
    GridModel grid;
    dirty(grid); // 40 rows before
    readNum("5\r\nA\r\nB\r\n", grid);
    // Two lines after the widths give the minimum of ten: a read also lowers the row count, here
    // from 40.
    EXPECT_EQ(grid.rows(), 10);
}

TEST(NumWriter, WritesWidthsLineAndEveryRowWithCrLf) {
    GridModel grid;
    grid.setCols(4);
    grid.setRows(3);
    grid.setColWidth(0, 8);
    grid.setColWidth(1, 100);
    grid.setColWidth(2, 150);
    grid.setColWidth(3, 80);
    // Row 1 has text only in column 0, so its line is just the two separators between three empty
    // fields.
    grid.setCell(0, 1, "never written");
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Tekij\xE4");
    // The tilde is written as it stands, though a reader will take it for a separator.
    grid.setCell(3, 0, "a~b");
    // Bytes above 0x7F go out one for one, with no conversion to another encoding.
    grid.setCell(2, 2, "\x80");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeNum(grid, buffer);
    EXPECT_EQ(str(buffer.data()), "100\t150\t80\r\n"
                                  "Nimi\tTekij\xE4\ta~b\r\n"
                                  "\t\t\r\n"
                                  "\t\x80\t\r\n");
}

TEST(NumWriter, OneDataColumnHasNoTabs) {
    GridModel grid;
    shape(grid, 1, 2);
    grid.setColWidth(1, 42);
    grid.setCell(1, 1, "x");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeNum(grid, buffer);
    // Row 0 is empty and, with a single column, has no separator either: its line is a bare CR LF,
    // and it must still be written to keep x in row 1.
    EXPECT_EQ(str(buffer.data()), "42\r\n\r\nx\r\n");
}

TEST(NumFile, WriteThenReadGivesTheSameGrid) {
    // Row counts at, above and below the reader's minimum of ten; the 4 rows come back as 10.
    for (int rows : {10, 31, 4}) {
        GridModel source;
        source.setCols(6);
        source.setRows(rows);
        for (int c = 1; c < 6; ++c)
            source.setColWidth(c, 40 + 17 * c);
        // Each third cell along a row is left empty, so a field that slipped sideways would show.
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c < 6; ++c)
                if ((r + c) % 3 != 0)
                    source.setCell(c, r,
                                   "r" + std::to_string(r) + "c" + std::to_string(c) + "\xE4\x80");
        source.setCell(0, 2, "column 0 is not stored");
        // Control characters are bytes like any other: only TAB, "~", LF, CR and 0x1A mean
        // something to the format.
        source.setCell(5, 1,
                       std::string("nul\0soh\x01us\x1F"
                                   "del\x7F",
                                   15));

        QTemporaryDir dir;
        const QString path = dir.filePath("haku.num");
        saveNumFile(source, path);
        GridModel back;
        // Old text in the target must be gone afterwards, or the comparison of cells below fails.
        dirty(back);
        readNumFile(path, back);

        EXPECT_EQ(back.cols(), 6);
        EXPECT_EQ(back.rows(), std::max(rows, 10));
        EXPECT_EQ(dataWidths(back), dataWidths(source));
        auto expected = cellsOf(source);
        // Column 0 is not stored, so its text is taken out of what should come back.
        expected.erase({0, 2});
        EXPECT_EQ(cellsOf(back), expected) << rows << " rows";
    }
}

TEST(NumFile, SeparatorsAndLineFeedsInsideCellsSplitThemOnReading) {
    GridModel source;
    shape(source, 2, 10);
    source.setCell(1, 1, "a\tb");
    source.setCell(1, 2, "c~d");
    source.setCell(1, 3, "e\nf");
    source.setCell(1, 5, "g\rh\r"); // a CR without LF is dropped by every text file's rules
    QTemporaryDir dir;
    saveNumFile(source, dir.filePath("x.num"));
    GridModel back;
    readNumFile(dir.filePath("x.num"), back);
    // The line feed in row 3 pushes the rest down: "f" takes row 4, and the text of row 5 comes
    // back in row 6. A TAB or tilde spills into column 2 of the same row instead.
    Cells expected = {{{1, 1}, "a"}, {{2, 1}, "b"}, {{1, 2}, "c"}, {{2, 2}, "d"},
                      {{1, 3}, "e"}, {{1, 4}, "f"}, {{1, 6}, "gh"}};
    EXPECT_EQ(cellsOf(back), expected);
    EXPECT_EQ(back.rows(), 11) << "the line feed made one more line";
}

TEST(NumFile, FileThatCannotBeOpenedLeavesTheGridUntouched) {
    QTemporaryDir dir;
    GridModel grid;
    dirty(grid);
    // One path does not exist and the other is a folder; either must fail before the grid is
    // changed.
    for (const QString& path : {dir.filePath("puuttuu.num"), dir.path()}) {
        try {
            readNumFile(path, grid);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const PlatformError& e) {
            EXPECT_TRUE(e.text().contains(path)) << e.what();
        }
        EXPECT_EQ(grid.rows(), 40);
        EXPECT_EQ(grid.cols(), 6);
        // The corner cell farthest from the start shows that neither rows nor columns were cut and
        // grown again.
        EXPECT_EQ(grid.cell(5, 39), "old");
        EXPECT_EQ(grid.colWidth(1), 333);
    }
}

namespace {

// A device that takes a few bytes and then fails, like a full disk.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 room)
        : room_(room) {
        // Opened here, so that it can be handed to writeNum as it is.
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes a block whole or not at all. The error string set here is the text that writeNum's
    // PlatformError must carry.
    qint64 writeData(const char*, qint64 len) override {
        if (len > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= len;
        return len;
    }

private:
    // Bytes the device will still take.
    qint64 room_;
};

} // namespace

TEST(NumFile, FailedWriteRaisesThePlatformMessageAndKeepsTheOldFile) {
    GridModel grid;
    shape(grid, 2, 10);
    // The widths line alone needs at least five bytes for two columns, so three cannot be enough,
    // however the writer splits its output.
    FailingDevice device(3);
    try {
        writeNum(grid, device);
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("No space left on device"));
    }

    QTemporaryDir dir;
    // A folder stands at the target's path and must still be one after the refused save.
    const QString folder = dir.filePath("tulokset.num");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(saveNumFile(grid, folder), PlatformError);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // With ".num" this makes 255 characters, the longest name common Linux file systems take. The
    // file itself can exist, but a new file beside it under a longer, temporary name cannot, so
    // the save fails before the old bytes are touched.
    const QString longName = dir.filePath(QString(251, 'h') + ".num");
    writeBytes(longName, "old bytes");
    EXPECT_THROW(saveNumFile(grid, longName), PlatformError);
    EXPECT_EQ(str(fileBytes(longName)), "old bytes");
}

TEST(NumFile, SaveReplacesAnOlderLongerFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("haku.num");
    writeBytes(path, std::string(10000, 'z'));
    GridModel grid;
    shape(grid, 1, 1);
    grid.setColWidth(1, 5);
    grid.setCell(1, 0, "a");
    saveNumFile(grid, path);
    // Six bytes in place of ten thousand: nothing of the older file may trail behind them.
    EXPECT_EQ(str(fileBytes(path)), "5\r\na\r\n");
}

// ---- the catalogue's limits ------------------------------------------------------------

namespace {

// For n = 3 this gives "7\t7\t7\r\n". A line takes 2n + 1 bytes, which is how a million widths
// come to some 2 MB.
std::string widthsLine(int64_t n) {
    std::string line;
    for (int64_t c = 0; c < n; ++c)
        line += c ? "\t7" : "7";
    return line + "\r\n";
}

} // namespace

// A file made in the test may ask for any number of rows and columns: the grid holds the
// catalogue's, the rest is told as the spreadsheet formats tell it.
TEST(NumLimits, RowsAndColumnsPastTheCatalogueAreLeftOutWithTheSpreadsheetsNotes) {
    struct Case {
        const char* name;
        std::string bytes;
        int cols;
        int rows;
        QStringList notes;
        // Only a sample, as the grids are large; a separate check below sees that no cell lies
        // outside the limits.
        Cells someCells; // that must be there
    };
    std::string manyLines = widthsLine(2) + "a\tb\r\n";
    // With the title line this makes 19,999 rows, nearly all empty. The one text far down, in row
    // 16380, shows that rows are kept in place right up near the limit.
    for (int r = 1; r < 19999; ++r)
        manyLines += r == 16380 ? "last\r\n" : "\r\n";
    // Each field holds the number of its own column, so "253" in column 253 proves that nothing
    // shifted where the surplus was cut.
    std::string wideLine = widthsLine(300);
    for (int c = 1; c <= 300; ++c)
        wideLine += (c > 1 ? "\t" : "") + std::to_string(c);
    wideLine += "\r\n";
    // The fields from t3 on are lost like any surplus fields and, unlike surplus widths, leave no
    // note. The line also has no line end.
    std::string titlesFirst; // no widths: the first line's separators add the columns
    for (int c = 1; c <= 400; ++c)
        titlesFirst += "t" + std::to_string(c) + "\t";
    const Case cases[] = {
        {"19,999 rows",
         manyLines,
         3,
         sheet::kMaxRows,
         QStringList{sheet::rowsLeftOutNote(19999)},
         {{{1, 0}, "a"}, {{2, 0}, "b"}, {{1, 16380}, "last"}}},
        {"300 widths and fields",
         wideLine,
         sheet::kMaxDataCols + 1,
         10,
         QStringList{sheet::colsLeftOutNote(300)},
         {{{1, 0}, "1"}, {{253, 0}, "253"}}},
        {"a million widths (some 2 MB)",
         widthsLine(1000000),
         sheet::kMaxDataCols + 1,
         10,
         QStringList{sheet::colsLeftOutNote(1000000)},
         {}},
        // The first TAB adds the only new column, and the rest of the line is data.
        {"400 titles in place of widths",
         titlesFirst,
         3,
         10,
         QStringList{},
         {{{1, 0}, "t1"}, {{2, 0}, "t2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        const QStringList notes = readNum(c.bytes, grid);
        EXPECT_EQ(grid.cols(), c.cols);
        EXPECT_EQ(grid.rows(), c.rows);
        EXPECT_EQ(notes, c.notes);
        const Cells cells = cellsOf(grid);
        for (const auto& [at, text] : c.someCells)
            EXPECT_EQ(cells.count(at) ? cells.at(at) : "<none>", text);
        // Data columns count from 1, so the last allowed one equals its limit; rows count from 0,
        // so a row must stay below its own.
        EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
            return cell.first.first <= sheet::kMaxDataCols && cell.first.second < sheet::kMaxRows;
        }));
    }
}

TEST(NumLimits, AFileWithinTheLimitsHasNoNotes) {
    GridModel grid;
    // Exactly as many widths as the catalogue holds: the limit itself is still within it.
    EXPECT_TRUE(readNum(widthsLine(sheet::kMaxDataCols) + "a\r\n", grid).isEmpty());
    EXPECT_EQ(grid.cols(), sheet::kMaxDataCols + 1);
}

// ---- a long read stopped -----------------------------------------------------------------

TEST(NumReadControl, AStopAskedForEndsTheReadAtTheNextCheckpoint) {
    std::string bytes = widthsLine(3);
    // Five megabytes, so that the stop has several checkpoints to come at before the end.
    while (bytes.size() < (size_t(5) << 20))
        bytes += "abc\tdef\tghi\r\n";
    {
        ReadControl control;
        // The control is not passed to readNum, which finds it through this scope. The braces end
        // the first scope before the second control is put in place.
        ReadControlScope scope(&control);
        GridModel grid;
        readNum(bytes, grid);
        EXPECT_EQ(control.done(), int64_t(bytes.size())) << "every byte is reported";
    }
    ReadControl control;
    // Asked for before the read starts, so the first checkpoint must already raise ReadCancelled.
    control.requestStop();
    ReadControlScope scope(&control);
    GridModel grid;
    EXPECT_THROW(readNum(bytes, grid), ReadCancelled);
    // Stopped within the first megabyte or so, not at the end of the file.
    EXPECT_LT(control.done(), int64_t(bytes.size()) / 4);
}
