/*
 * Checks the worksheet writer by building each expected file a second time from hand-written
 * records and comparing bytes. The pieces follow one another in a fixed order: expectedHead, one
 * colInfo per data column, kDimensions, one label per cell row by row, then kTail. The fixed
 * pieces take 1709 + 34 + 89 = 1832 bytes, a column adds 16 and a cell 12 plus its text, and the
 * offsets and sizes in the tests rest on these numbers. Some tests call the record writers alone,
 * others compare whole files in memory or on disk. kLimitCases drives two tests, one for the
 * messages and one for the old file's survival.
 */
#include "bytes_util.h"
#include "common/filebytes.h"
#include "common/grids.h"
#include "files/worksheet.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

// The fixed head of every worksheet, spelled out record by record from the file
// layout, independently of the writer. The font height of font 5 is given.
std::string expectedHead(unsigned fontHeight) {
    // Each record starts with four bytes, type and body length, before the body spelled out here.
    // The landmark offsets are sums of these sizes: BOF 10, WRITEACCESS 116 and INDEX 20 put
    // CODEPAGE at 146. Adding or resizing a record moves everything after it.
    std::string h;
    h += record(0x0409, "00 00 10 00 46 18");                               // BOF
    // The body is always 112 bytes: one length byte, 8 characters and 103 spaces of padding. A
    // name of another length needs a different padding to keep the later offsets.
    h += record(0x005C, "08 'Vorkasti' " + dump(std::string(103, ' ')));    // WRITEACCESS
    h += record(0x020B, "11 05 00 00 00 00 01 00 17 05 00 00 DB 06 00 00"); // INDEX
    // Low byte first, as in all numbers here: 0x04E4 is 1252, the code page in which the format
    // texts and cell texts are stored.
    h += record(0x0042, "E4 04");                                           // CODEPAGE
    h += record(0x000D, "01 00");                                           // CALCMODE
    h += record(0x000C, "64 00");                                           // CALCCOUNT
    h += record(0x000F, "01 00");                                           // REFMODE
    h += record(0x0011, "00 00");                                           // ITERATION
    h += record(0x0010, "FC A9 F1 D2 4D 62 50 3F");                         // DELTA
    h += record(0x005F, "01 00");                                           // SAVERECALC
    h += record(0x000E, "01 00");                                           // PRECISION
    h += record(0x0022, "00 00");                                           // DATEMODE
    h += record(0x002A, "00 00");                                           // PRINTHEADERS
    h += record(0x002B, "00 00");                                           // PRINTGRIDLINES
    h += record(0x0082, "01 00");                                           // GRIDSET
    h += record(0x0080, "00 00 00 00 00 00 00 00");                         // GUTS
    h += record(0x0225, "00 00 FF 00");                                     // DEFAULTROWHEIGHT
    h += record(0x008C, "01 00 66 01");                                     // COUNTRY
    h += record(0x008D, "00 00");                                           // HIDEOBJ
    h += record(0x0081, "C1 04");                                           // WSBOOL
    // Font records carry no index; their order gives it. The format skips index 4, so the fifth
    // record below is font 5. C8 00 is 200 twentieths of a point, or 10 pt.
    for (int i = 0; i < 4; ++i)
        h += record(0x0231, "C8 00 00 00 FF 7F 05 'Arial'"); // FONT 0-3
    // The only bytes of the head that depend on the argument, and so on the chosen font size.
    h += record(0x0231, dump(le16(fontHeight)) + " 00 00 FF 7F 05 'Arial'");
    h += record(0x0014, "");                        // HEADER
    h += record(0x0015, "");                        // FOOTER
    h += record(0x0083, "00 00");                   // HCENTER
    h += record(0x0084, "00 00");                   // VCENTER
    h += record(0x0026, "00 00 00 00 00 00 E8 3F"); // LEFTMARGIN
    h += record(0x0027, "00 00 00 00 00 00 E8 3F"); // RIGHTMARGIN
    h += record(0x0028, "00 00 00 00 00 00 F0 3F"); // TOPMARGIN
    h += record(0x0029, "00 00 00 00 00 00 F0 3F"); // BOTTOMMARGIN
    h += record(0x00A1, "00 00 66 01 01 00 01 00 01 00 04 00 20 20 20 20 00 00 00 00"
                        "00 00 E0 3F 00 00 00 00 00 00 E0 3F 20 20"); // PAGESETUP
    h += record(0x0040, "00 00");                                     // BACKUP
    h += record(0x0056, "1B 00");                                     // BUILTINFMTCOUNT
    // FORMAT: 00 00, length byte, text; "\x80" is the euro sign in code page 1252.
    const char* formats[] = {
        "General",
        "0",
        "0.00",
        "#,##0",
        "#,##0.00",
        "#,##0\\ _\x80;\\-#,##0\\ _\x80",
        "#,##0\\ _\x80;[Red]\\-#,##0\\ _\x80",
        "#,##0.00\\ _\x80;\\-#,##0.00\\ _\x80",
        "#,##0.00\\ _\x80;[Red]\\-#,##0.00\\ _\x80",
        "#,##0\\ \"\x80\";\\-#,##0\\ \"\x80\"",
        "#,##0\\ \"\x80\";[Red]\\-#,##0\\ \"\x80\"",
        "#,##0.00\\ \"\x80\";\\-#,##0.00\\ \"\x80\"",
        "#,##0.00\\ \"\x80\";[Red]\\-#,##0.00\\ \"\x80\"",
        "0\\ %",
        "0.00\\ %",
        "0.00E+00",
        "#\" \"?/?",
        "#\" \"?\?/?\?",
        "d/m/yyyy",
        "d/mmm/yy",
        "d/mmm",
        "mmm/yy",
        "h:mm\\ AM/PM",
        "h:mm:ss\\ AM/PM",
        "h:mm",
        "h:mm:ss",
        "d/m/yyyy\\ h:mm",
        "##0.0E+0",
        "mm:ss",
        "@",
        "_-* #,##0\\ \"\x80\"_-;\\-* #,##0\\ \"\x80\"_-;_-* \"-\"\\ \"\x80\"_-;_-@_-",
        "_-* #,##0\\ _\x80_-;\\-* #,##0\\ _\x80_-;_-* \"-\"\\ _\x80_-;_-@_-",
        "_-* #,##0.00\\ \"\x80\"_-;\\-* #,##0.00\\ \"\x80\"_-;_-* \"-\"?\?\\ \"\x80\"_-;_-@_-",
        "_-* #,##0.00\\ _\x80_-;\\-* #,##0.00\\ _\x80_-;_-* \"-\"?\?\\ _\x80_-;_-@_-"};
    for (std::string_view f : formats) {
        // The length is a single byte, so a format text can have at most 255 bytes.
        h += record(0x041E, "00 00 " + dump(std::string(1, char(f.size()))) + " " + dump(f));
    }
    h += record(0x0019, "00 00"); // WINDOWPROTECT
    // XF: font, format, type and protection, alignment 20, used attributes, area CE00,
    // border 0.
    auto xf = [&](const char* fontFormat, const char* typeProt, const char* used) {
        // Twelve bytes of body, so each XF takes 16 in the file: 22 of them from offset 1303 end
        // at 1655, where the first STYLE begins.
        h += record(0x0443, std::string(fontFormat) + " " + typeProt + " 20 " + used +
                                " 00 CE 00 00 00 00");
    };
    // XF records are also numbered by position. Labels refer to 21 and column records to 15, so
    // inserting one here would change the look of cells and columns.
    xf("00 00", "F5 FF", "00");
    xf("01 00", "F5 FF", "F4");
    xf("01 00", "F5 FF", "F4");
    xf("02 00", "F5 FF", "F4");
    xf("02 00", "F5 FF", "F4");
    for (int i = 5; i <= 14; ++i)
        xf("00 00", "F5 FF", "F4");
    // XF 15, the one the column records name.
    xf("00 00", "01 00", "00");
    xf("01 21", "F5 FF", "F8");
    xf("01 1F", "F5 FF", "F8");
    xf("01 20", "F5 FF", "F8");
    xf("01 1E", "F5 FF", "F8");
    xf("01 0D", "F5 FF", "F8");
    // XF 21, used by every label. It is the only one that names font 5, which is how the chosen
    // font size reaches the cells.
    xf("05 00", "01 00", "08");
    // The low byte of the first word is an XF index and the 80 after it marks a built-in style: 10
    // 80 ties this style to XF 16, and 14 80 below ties the last one to XF 20.
    h += record(0x0293, "10 80 03 FF"); // STYLE Comma
    h += record(0x0293, "11 80 06 FF");
    h += record(0x0293, "12 80 04 FF");
    h += record(0x0293, "13 80 07 FF");
    h += record(0x0293, "00 80 00 FF"); // Normal
    h += record(0x0293, "14 80 05 FF");
    h += record(0x0055, "08 00"); // DEFCOLWIDTH
    return h;
}

// The same 34 bytes (14 + 20) for every grid: appendDimensions takes no grid, and the tests expect
// this text for sheets of different shapes.
const std::string kDimensions = record(0x0200, "00 00 01 00 00 00 02 00 00 00") +
                                record(0x0208, "00 00 00 00 02 00 FF 00 00 00 00 00 40 01 0F 00");

// WINDOW1, WINDOW2, SELECTION, GCW (bit-field size 32, columns 0-7 clear, all others
// set), EOF.
const std::string kTail = record(0x003D, "68 01 0F 00 8C 28 82 23 00 00") +
                          record(0x023E, "B6 00 00 00 00 00 00 00 00 00") +
                          record(0x001D, "03 00 00 00 00 00 00 01 00 00 00 00 00 00 00") +
                          record(0x00AB, "20 00 00 " + dump(std::string(31, '\xFF'))) +
                          record(0x000A, "");

// row and col are the sheet's own, counted from 0, so grid column 1 is col 0 here. The body is
// four 16-bit words and the text, hence 8 + size; with the record header an empty cell takes 12
// bytes. The 21 is the XF with font 5.
std::string label(unsigned row, unsigned col, std::string_view text) {
    return le16(0x0204) + le16(8 + unsigned(text.size())) + le16(row) + le16(col) + le16(21) +
           le16(unsigned(text.size())) + std::string(text);
}

// One record covers one column, so first and last column are the same number. width is the stored
// value, 37 per pixel, not pixels. The 15 is the XF index.
std::string colInfo(unsigned col, unsigned width) {
    return le16(0x007D) + le16(12) + le16(col) + le16(col) + le16(width) + le16(15) + le16(0) +
           le16(0);
}

} // namespace

TEST(WorksheetWriter, HeadHoldsEveryTemplateRecordAtItsOffset) {
    QByteArray head;
    // The height is stored in twentieths of a point: 12 pt gives 240, which is F0 00 at offset
    // 332.
    worksheet::appendHead(head, 12);
    std::string expected = expectedHead(240);
    // Tested before the writer's output, so that a slip in the expected text is not blamed on the
    // writer. The equal sizes also keep the loop below within both buffers.
    ASSERT_EQ(expected.size(), 1709u) << "the expected head itself is malformed";
    ASSERT_EQ(head.size(), 1709);
    // Compared byte by byte, stopping at the first mismatch, because its offset leads straight to
    // the faulty record.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(uint8_t(head[qsizetype(i)]), uint8_t(expected[i])) << "first difference at " << i;
    // Landmarks other programs and our reader depend on.
    std::string h = str(head);
    EXPECT_EQ(h.substr(0, 4), hex("09 04 06 00"));         // BOF
    EXPECT_EQ(h.substr(146, 6), hex("42 00 02 00 E4 04")); // CODEPAGE 1252
    EXPECT_EQ(h.substr(328, 6), hex("31 02 0C 00 F0 00")); // font 5, height at 332
    EXPECT_EQ(h.substr(462, 14), hex("1E 04 0A 00 00 00 07 'General'"));
    EXPECT_EQ(h.substr(1297, 4), hex("19 00 02 00")); // WINDOWPROTECT
    EXPECT_EQ(h.substr(1303, 4), hex("43 04 0C 00")); // XF 0
    EXPECT_EQ(h.substr(1639, 16), hex("43 04 0C 00 05 00 01 00 20 08 00 CE 00 00 00 00")); // XF 21
    EXPECT_EQ(h.substr(1655, 8), hex("93 02 04 00 10 80 03 FF"));                          // STYLE
    EXPECT_EQ(h.substr(1703, 6), hex("55 00 02 00 08 00")); // DEFCOLWIDTH
}

TEST(WorksheetWriter, EmptyTenByThirtyOneGivesTheWholeFileByteForByte) {
    GridModel grid;
    shape(grid, 10, 31);
    QByteArray file = writeWorksheet(grid, 10);
    // 1832 fixed bytes + 10 columns × 16 + 310 cells × 12 = 5712.
    ASSERT_EQ(file.size(), 5712);

    std::string expected = expectedHead(200);
    // No width is set in this test, so the columns come out at 3700, the stored value for 100
    // pixels.
    for (unsigned c = 0; c < 10; ++c)
        expected += colInfo(c, 3700);
    expected += kDimensions;
    for (unsigned r = 0; r < 31; ++r)
        for (unsigned c = 0; c < 10; ++c)
            expected += label(r, c, "");
    expected += kTail;
    ASSERT_EQ(expected.size(), 5712u);
    EXPECT_TRUE(str(file) == expected);
    // The spot checks name the place that went wrong, which the whole-file comparison above does
    // not. Columns start at 1709, the dimensions at 1709 + 160 = 1869 and the first cell at 1869 +
    // 34 = 1903.
    EXPECT_EQ(str(file).substr(1709, 16), hex("7D 00 0C 00 00 00 00 00 74 0E 0F 00 00 00 00 00"));
    EXPECT_EQ(str(file).substr(1869, 34), kDimensions);
    EXPECT_EQ(str(file).substr(1903, 12), hex("04 02 08 00 00 00 00 00 15 00 00 00"));
    EXPECT_EQ(str(file).substr(5712 - 89, 14), hex("3D 00 0A 00 68 01 0F 00 8C 28 82 23 00 00"));
    EXPECT_EQ(str(file).substr(5712 - 4), hex("0A 00 00 00"));
}

TEST(WorksheetWriter, RecordWritersGiveExactBytes) {
    QByteArray out;
    worksheet::appendColInfo(out, 0, 100);
    EXPECT_EQ(dump(view(out)), "7D 00 0C 00 00 00 00 00 74 0E 0F 00 00 00 00 00");
    out.clear();
    // 1771 × 37 = 65527, or FFF7: the widest whole pixel count whose product still fits in 16
    // bits.
    worksheet::appendColInfo(out, 255, 1771);
    EXPECT_EQ(dump(view(out)), "7D 00 0C 00 FF 00 FF 00 F7 FF 0F 00 00 00 00 00");
    out.clear();
    // Row 0x0102 is written 02 01, which would show swapped bytes; a row below 256 could hide them
    // less plainly. The body length 0B is 8 + 3.
    worksheet::appendLabel(out, 0x0102, 3, "abc");
    EXPECT_EQ(dump(view(out)), "04 02 0B 00 02 01 03 00 15 00 03 00 61 62 63");
    out.clear();
    worksheet::appendDimensions(out);
    EXPECT_EQ(str(out), kDimensions);
    out.clear();
    worksheet::appendTail(out);
    // 14 + 14 + 19 + 38 + 4 bytes, from WINDOW1 to EOF.
    EXPECT_EQ(out.size(), 89);
    EXPECT_EQ(str(out), kTail);
}

TEST(WorksheetWriter, FontSizeIsTheHeightAtByte332) {
    struct Case {
        int size;
        const char* bytes;
    } cases[] = {{10, "C8 00"}, {16, "40 01"}, {8, "A0 00"}, {14, "18 01"}};
    GridModel grid;
    shape(grid, 2, 3);
    for (const Case& c : cases) {
        QByteArray file = writeWorksheet(grid, c.size);
        EXPECT_EQ(dump(view(file).substr(332, 2)), c.bytes) << "font size " << c.size;
        // Bytes 264 to 327 are the four 16-byte font records before font 5; they must not follow
        // the chosen size.
        EXPECT_EQ(view(file).substr(264, 64), expectedHead(200).substr(264, 64))
            << "fonts 0-3 stay 10 pt";
    }
}

TEST(WorksheetWriter, CellsGoRowByRowFromTheHeaderRowAndColumnZeroIsNeverWritten) {
    GridModel grid;
    shape(grid, 3, 2);
    grid.setColWidth(1, 100);
    grid.setColWidth(2, 150);
    grid.setColWidth(3, 80);
    // Both texts sit in grid column 0, which must leave no trace in the file.
    grid.setCell(0, 0, "hidden");
    grid.setCell(0, 1, "hidden too");
    grid.setCell(1, 0, "Nimi");
    grid.setCell(3, 0, "Hinta");
    grid.setCell(2, 1, "x");
    QByteArray file = writeWorksheet(grid, 12);

    // Widths 100, 150 and 80 times 37. Grid column 1 becomes sheet column 0, and unset cells still
    // get an empty label.
    std::string body = colInfo(0, 3700) + colInfo(1, 5550) + colInfo(2, 2960) + kDimensions +
                       label(0, 0, "Nimi") + label(0, 1, "") + label(0, 2, "Hinta") +
                       label(1, 0, "") + label(1, 1, "x") + label(1, 2, "");
    EXPECT_EQ(str(file), expectedHead(240) + body + kTail);
    // Three columns, six cells and 10 bytes of text: "Nimi" 4, "Hinta" 5 and "x" 1.
    EXPECT_EQ(file.size(), 1832 + 16 * 3 + 12 * 2 * 3 + 10);
    EXPECT_EQ(file.indexOf("hidden"), -1);
}

TEST(WorksheetWriter, LongCellTextAndWindows1252BytesAreWrittenAsTheyAre) {
    GridModel grid;
    shape(grid, 2, 2);
    // Over 255 bytes, so a length kept in one byte would show.
    grid.setCell(1, 1, std::string(300, 'k'));
    grid.setText(2, 1, QStringLiteral("äöå€"));
    std::string file = str(writeWorksheet(grid, 10));

    size_t at = file.find(label(1, 0, std::string(300, 'k')));
    ASSERT_NE(at, std::string::npos);
    // From the start of a label, the body length is at 2 and the text length at 10, after type,
    // length, row, column and XF.
    EXPECT_EQ(word(file, at + 2), 308u) << "body length";
    EXPECT_EQ(word(file, at + 10), 300u) << "text length";
    // Four characters become four bytes, E4 F6 E5 80, so the text length is 4 and the body length
    // 0C.
    EXPECT_NE(file.find(hex("04 02 0C 00 01 00 01 00 15 00 04 00 E4 F6 E5 80")), std::string::npos);
}

TEST(WorksheetWriter, ColumnWiderThanTheFormatHoldsIsStoredAtTheWidest) {
    struct Case {
        int pixels;
        unsigned stored;
    } cases[] = {{1771, 65527}, {1772, 65527}, {2000, 65527}, {0, 0}, {-5, 0}, {1, 37}};
    for (const Case& c : cases) {
        GridModel grid;
        shape(grid, 1, 1);
        grid.setColWidth(1, c.pixels);
        std::string file = str(writeWorksheet(grid, 10));
        // The width lies 8 bytes into the first column record, after type, length, first and last
        // column. 2000 pixels would give 74000, which wraps to 8464 in 16 bits; the writer must
        // store 65527 instead, and 0 for negative widths.
        EXPECT_EQ(word(file, 1709 + 8), c.stored) << c.pixels << " pixels";
    }
}

TEST(WorksheetPath, OnlyALowerCaseNumEndingBecomesXls) {
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"lower-case .num", "/home/a/kirjat.num", "/home/a/kirjat.xls"},
        {"upper-case .NUM kept", "/home/a/kirjat.NUM", "/home/a/kirjat.NUM"},
        {"mixed case kept", "/home/a/kirjat.Num", "/home/a/kirjat.Num"},
        {".xls kept", "/home/a/kirjat.xls", "/home/a/kirjat.xls"},
        {"only the last four", "/home/a.num/kirjat.num.bak", "/home/a.num/kirjat.num.bak"},
        {"bare .num", ".num", ".xls"},
        {"no extension", "kirjat", "kirjat"},
    };
    // The comparison is case-sensitive and looks only at the end of the path, so a ".num" in a
    // folder name or before another ending stays.
    for (const Case& c : cases)
        EXPECT_EQ(worksheetPathFor(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

// ---- the format's limits ---------------------------------------------------------------

namespace {

// One grid to try and the outcome expected; cellBytes 0 leaves the cells without text, and
// messagePart is read only when refused is true.
struct LimitCase {
    const char* name;
    int dataCols;
    int rows;
    int cellBytes; // length of the text in cell (1, rows - 1)
    bool refused;
    const char* messagePart;
};

// Each limit is tried at the last value that fits and the first that does not. Rows and columns
// are stored from 0, so 65,536 rows end at 65535, the largest 16-bit number. The cell message
// counts as the grid does: with three rows, the text is in column 1, row 2.
const LimitCase kLimitCases[] = {
    {"65,536 rows fit", 1, 65536, 0, false, ""},
    {"65,537 rows refused", 1, 65537, 0, true, "rivejä on enemmän kuin 65536"},
    {"256 data columns fit", 256, 2, 0, false, ""},
    {"257 data columns refused", 257, 2, 0, true, "sarakkeita on enemmän kuin 256"},
    {"65,527-byte cell fits", 2, 3, 65527, false, ""},
    // 8 + 65,528 would wrap the record's 16-bit body length to 0.
    {"65,528-byte cell refused", 2, 3, 65528, true, "sarakkeen 1 rivin 2 solussa on yli 65527"},
    {"65,535-byte cell refused", 2, 3, 65535, true, "yli 65527 merkkiä"},
};

// The long text goes into the last row of the first data column, so the rows above it are accepted
// before the limit is met.
void shapeFor(GridModel& grid, const LimitCase& c) {
    shape(grid, c.dataCols, c.rows);
    if (c.cellBytes > 0)
        grid.setCell(1, c.rows - 1, std::string(size_t(c.cellBytes), 'a'));
}

} // namespace

TEST(WorksheetWriter, CatalogueBeyondTheFormatIsRefusedWithAClearMessage) {
    for (const LimitCase& c : kLimitCases) {
        GridModel grid;
        shapeFor(grid, c);
        if (c.refused) {
            try {
                writeWorksheet(grid, 10);
                // Reached only if no exception came, which would otherwise let the case pass
                // unnoticed.
                ADD_FAILURE() << c.name << ": written";
            } catch (const WorksheetLimitError& e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("Tiedostoa ei voi tallentaa: ")))
                    << e.what();
                EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.messagePart)))
                    << c.name << ": " << e.what();
            }
        } else {
            QByteArray file = writeWorksheet(grid, 10);
            // Exact size, so a cell dropped or cut short at the limit is noticed even though the
            // content is not compared.
            EXPECT_EQ(file.size(),
                      1832 + 16LL * c.dataCols + 12LL * c.rows * c.dataCols + c.cellBytes)
                << c.name;
        }
    }
}

TEST(WorksheetWriter, RefusedCatalogueLeavesTheOldFileByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kirjat.xls");
    const std::string old = "old catalogue bytes";
    for (const LimitCase& c : kLimitCases) {
        if (!c.refused)
            continue;
        // Written anew for each case, so damage done in one cannot carry over to the next.
        writeBytes(path, old);
        GridModel grid;
        shapeFor(grid, c);
        EXPECT_THROW(saveWorksheetFile(grid, 10, path), WorksheetLimitError) << c.name;
        EXPECT_EQ(str(fileBytes(path)), old) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kirjat.xls"})
            << c.name << ": no temporary file left";
    }
    // The same refusal with no earlier file at the path: not even an empty one may appear.
    GridModel big;
    big.setCols(2);
    big.setRows(65537);
    const QString fresh = dir.filePath("uusi.xls");
    EXPECT_THROW(saveWorksheetFile(big, 10, fresh), WorksheetLimitError);
    EXPECT_FALSE(QFile::exists(fresh)) << "no file is created for a refused catalogue";
}

// ---- writing to disk --------------------------------------------------------------------

TEST(WorksheetWriter, SaveReplacesTheFileWithTheNewBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kirjat.xls");
    // Far longer than the new file of 1832 + 48 + 144 + 4 = 2028 bytes, so any remainder of the
    // old content would show.
    writeBytes(path, std::string(100000, 'x'));
    GridModel grid;
    shape(grid, 3, 4);
    grid.setCell(2, 3, "uusi");
    saveWorksheetFile(grid, 11, path);
    EXPECT_EQ(fileBytes(path), writeWorksheet(grid, 11));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kirjat.xls"});
}

TEST(WorksheetWriter, FailedSaveRaisesAPlatformErrorAndKeepsTheOldFile) {
    QTemporaryDir dir;
    GridModel grid;
    shape(grid, 2, 2);

    // A folder in the way: even root cannot write a file over a directory.
    const QString folder = dir.filePath("kansio.xls");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + "/inside.txt", "keep");
    try {
        saveWorksheetFile(grid, 10, folder);
        ADD_FAILURE() << "wrote over a folder";
    } catch (const WorksheetLimitError&) {
        ADD_FAILURE() << "not a limit";
    } catch (const PlatformError& e) {
        // The message must name the path in the platform's own separators, as the user would see
        // it.
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(folder))) << e.what();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(str(fileBytes(folder + "/inside.txt")), "keep");

    // A folder that does not exist.
    EXPECT_THROW(saveWorksheetFile(grid, 10, dir.filePath("puuttuu/kirjat.xls")), PlatformError);
    // Saving must not create the missing folder on its own.
    EXPECT_FALSE(QFile::exists(dir.filePath("puuttuu")));

    // An existing file whose name is as long as a name can be: the new file, written
    // beside it under a longer temporary name, cannot be put in place, and the old one
    // must come through unchanged.
    const QString longName = dir.filePath(QString(251, 'k') + ".xls");
    writeBytes(longName, "old bytes");
    EXPECT_THROW(saveWorksheetFile(grid, 10, longName), PlatformError);
    EXPECT_EQ(str(fileBytes(longName)), "old bytes");
}

TEST(WorksheetWriter, LargeCatalogueIsWrittenWholeAcrossBlocks) {
    GridModel grid;
    shape(grid, 254, 1000);
    // r * 1000 + c is different for every cell, so a cell written twice or in the wrong place
    // cannot match by chance.
    for (int r = 0; r < 1000; ++r)
        for (int c = 1; c <= 254; ++c)
            grid.setCell(c, r, std::to_string(r * 1000 + c));
    // The longest text there is, where a block is nearly full.
    grid.setCell(7, 420, std::string(65527, 'L'));
    // Next to the previous cell in the same row, so the two longest records follow each other
    // directly, 65,539 bytes each.
    grid.setCell(8, 420, std::string(65527, 'M'));
    QByteArray inMemory = writeWorksheet(grid, 9);
    EXPECT_GT(inMemory.size(), 3 << 20);

    QTemporaryDir dir;
    const QString path = dir.filePath("iso.xls");
    saveWorksheetFile(grid, 9, path);
    QByteArray onDisk = fileBytes(path);
    ASSERT_EQ(onDisk.size(), inMemory.size());
    EXPECT_TRUE(onDisk == inMemory);
    std::string file = str(onDisk);
    // Searching for both labels joined proves that nothing comes between them. It also checks the
    // content against label, since the comparison above only shows that memory and disk agree.
    EXPECT_NE(
        file.find(label(420, 6, std::string(65527, 'L')) + label(420, 7, std::string(65527, 'M'))),
        std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 89), kTail);
}

TEST(WorksheetWriter, TextLongerThanTheWriteBufferIsWrittenWholeInItsPlace) {
    GridModel grid;
    shape(grid, 1, 3);
    // Short texts on both sides of the long one reveal a wrong order, such as the long text going
    // out ahead of bytes still waiting in a buffer.
    grid.setCell(1, 0, "before");
    grid.setCell(1, 1, std::string(65527, 'q'));
    grid.setCell(1, 2, "after");
    std::string expected = expectedHead(200) + colInfo(0, 3700) + kDimensions +
                           label(0, 0, "before") + label(1, 0, std::string(65527, 'q')) +
                           label(2, 0, "after") + kTail;
    // The saved file below is held against the same independent bytes, not against this result, so
    // a mistake common to both ways of writing would still show.
    EXPECT_TRUE(str(writeWorksheet(grid, 10)) == expected);
    QTemporaryDir dir;
    saveWorksheetFile(grid, 10, dir.filePath("q.xls"));
    EXPECT_TRUE(str(fileBytes(dir.filePath("q.xls"))) == expected);
}
