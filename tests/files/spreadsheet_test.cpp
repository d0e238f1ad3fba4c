// The spreadsheet formats (.xlsx, .ods, .csv): files made by LibreOffice, Gnumeric and
// openpyxl read with known cells, our own files read back whole, the limits, and
// damaged or hostile files refused with a message.
#include "common/filebytes.h"
#include "common/grids.h"
#include "common/zips.h"
#include "files/catalogueformat.h"
#include "files/catalogueio.h"
#include "files/csvfile.h"
#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/xlsxfile.h"
#include "files/zipxml.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The trailing slash lets a file name be appended straight to it, as readFile() and the CSV
// fixture test do.
const QString kSheets = QStringLiteral(KOKOELMO_TEST_DATA "/sheets/");

// Cells given as UTF-8 text, stored as the Windows-1252 bytes the grid keeps.
Cells cp1252Cells(std::initializer_list<std::pair<std::pair<int, int>, const char*>> cells) {
    // Keys are (column, row). Data columns count from 1, since the grid's column 0 holds no data,
    // and rows count from 0. A key given twice would keep the later text.
    Cells out;
    for (const auto& [at, text] : cells)
        out[at] = toCp1252(QString::fromUtf8(text));
    return out;
}

// The format follows from the name's ending, and the dialect a CSV read would report is dropped. A
// test that checks the dialect calls readSpreadsheetFile() itself.
SheetReadResult readFile(const QString& name, GridModel& grid) {
    CsvDialect csv;
    return readSpreadsheetFile(formatForOpening(name), kSheets + name, grid, csv);
}

// source.fods as LibreOffice and Gnumeric write it out: every converted value as the
// catalogue shows it. "漢字" holds two characters that Windows-1252 lacks.
const Cells& sourceCells() {
    // Built once, on the first call, and handed out by reference. A test that needs a variation
    // copies it first, as the CSV test does for its one differing cell.
    static const Cells cells = cp1252Cells({
        {{1, 0}, "Nimi"},
        {{2, 0}, "Tekijä"},
        {{3, 0}, "Arvo"},
        {{4, 0}, "Hinta €"},
        {{1, 1}, "Äänilevy"},
        {{2, 1}, "Åsa Öberg"},
        {{3, 1}, "1999"},
        {{4, 1}, "12.5"},
        {{1, 2}, "Päivä"},
        {{2, 2}, "?? ja €"},
        {{3, 2}, "2024-01-31"},
        {{4, 2}, "25"},
        {{1, 3}, "Osittain lihava"},
        {{2, 3}, "rivi 1\nrivi 2"},
        {{3, 3}, "13:45:30"},
        {{4, 3}, "TOSI"},
        {{1, 4}, "0.1"},
        {{2, 4}, "sama"},
        {{3, 4}, "sama"},
        {{4, 4}, "-7"},
    });
    return cells;
}

const QString kReplacedOne =
    QStringLiteral("1 solussa oli merkkejä, joita luettelo ei voi tallentaa: ne korvattiin "
                   "merkillä \"?\".");

// What differs from program to program for one source sheet. The cells are the same for the four
// files and come from sourceCells(). Widths are in pixels and start at grid column 1.
struct FixtureCase {
    const char* file;
    std::vector<int> widths; // data columns
    std::optional<int> fontSize;
};

TEST(SpreadsheetFixtures, FilesOfLibreOfficeAndGnumericGiveTheSourceCellsWidthsAndFont) {
    const FixtureCase cases[] = {
        {"lo_sheet.ods", {100, 150, 80, 80}, 12},
        {"lo_sheet.xlsx", {100, 150, 80, 80}, 12},
        // Gnumeric keeps its own default font, Sans 10.
        {"gn_sheet.ods", {100, 150, 80, 80}, 10},
        {"gn_sheet.xlsx", {100, 150, 80, 80}, 10},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        GridModel grid;
        const SheetReadResult result = readFile(QString::fromLatin1(c.file), grid);
        EXPECT_EQ(cellsOf(grid), sourceCells());
        EXPECT_EQ(grid.rows(), 5);
        EXPECT_EQ(grid.cols(), 5);
        // Index 0 here is grid column 1, which is why the failure message adds 1 to the index.
        std::vector<int> widths;
        for (int col = 1; col < grid.cols(); ++col)
            widths.push_back(grid.colWidth(col));
        // Each program rounds the width to its own unit: a pixel either way is the same.
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1) << "column " << i + 1;
        // Both sides are optional values, so a reader that finds no font size fails here as surely
        // as one that finds a wrong one.
        EXPECT_EQ(result.fontSize, c.fontSize);
        EXPECT_EQ(result.notes, QStringList{kReplacedOne});
    }
}

TEST(SpreadsheetFixtures, LibreOfficeCsvInWindows1252WithSemicolonsIsSniffedAndRead) {
    GridModel grid;
    CsvDialect csv;
    const SheetReadResult result =
        readSpreadsheetFile(CatalogueFormat::Csv, kSheets + "lo_sheet_1252.csv", grid, csv);
    // The inner parentheses keep the comma of the braced value from splitting the macro's
    // arguments; other comparisons below have them for the same reason.
    EXPECT_EQ(csv, (CsvDialect{';', CsvDialect::Encoding::Windows1252}));
    Cells expected = sourceCells();
    expected[{4, 3}] = "TRUE"; // CSV holds the text LibreOffice showed
    EXPECT_EQ(cellsOf(grid), expected);
    EXPECT_TRUE(result.notes.isEmpty()) << result.notes.join('\n').toStdString();
}

TEST(SpreadsheetFixtures, OpenpyxlWorkbookGivesDatesBooleansAndItsDefaultFont) {
    GridModel grid;
    const SheetReadResult result = readFile(QStringLiteral("px_sheet.xlsx"), grid);
    // A date without a time of day comes as the date alone, one with a time gets "T" and the time,
    // and booleans come as the Finnish words. Row 3 has no entry for column 1, because cellsOf()
    // leaves empty cells out; a reader that stored a stray text there would fail the comparison.
    EXPECT_EQ(cellsOf(grid), cp1252Cells({{{1, 0}, "Nimi"},
                                          {{2, 0}, "Määrä"},
                                          {{3, 0}, "Päivä"},
                                          {{4, 0}, "Kyllä"},
                                          {{1, 1}, "Kolikko"},
                                          {{2, 1}, "3"},
                                          {{3, 1}, "2023-12-24"},
                                          {{4, 1}, "TOSI"},
                                          {{1, 2}, "Seteli"},
                                          {{2, 2}, "2.25"},
                                          {{3, 2}, "2023-12-24T18:30:00"},
                                          {{4, 2}, "EPÄTOSI"},
                                          {{2, 3}, "? ja ä"}}));
    EXPECT_EQ(result.fontSize, 14);
    EXPECT_NEAR(grid.colWidth(1), 140, 1); // 20 characters of 7 pixels
    EXPECT_EQ(result.notes, QStringList{kReplacedOne});
}

// ---- our own files read back ---------------------------------------------------------

// A catalogue with what each format must carry over: spaces that XML folds, tabs, line
// breaks, quotes and separators that CSV quotes, markup characters, the euro sign and
// the five bytes Windows-1252 leaves undefined, empty cells between and after texts.
void catalogue(GridModel& grid) {
    // Five data columns and seven rows. The texts below reach column 5 and row 6, the last ones,
    // so even a format that stores only filled cells can carry the whole extent.
    shape(grid, 5, 7);
    // None of these is a multiple of 7 pixels, the width of a character in a workbook. Rounding to
    // whole characters on saving would turn 37 into 35, and the exact comparison of widths would
    // fail.
    const int widths[] = {100, 150, 37, 250, 64};
    for (int c = 1; c <= 5; ++c)
        grid.setColWidth(c, widths[c - 1]);
    // The texts are Windows-1252 bytes already, as the grid keeps them, so \x80 is the euro sign
    // and no conversion runs. "0012" and "=A1+1" must come back as texts: read as a number the
    // first would lose its zeros, and the second must not become a formula.
    const std::pair<std::pair<int, int>, std::string> cells[] = {
        {{1, 0}, "Nimi"},
        {{2, 0}, "Hinta \x80"},
        {{5, 0}, "Kuvat"},
        {{1, 1}, "  kaksi  v\xE4lily\xF6nti\xE4  "},
        {{2, 1}, "a\tb\t\tc"},
        {{3, 1}, "rivi 1\nrivi 2\n\nrivi 4"},
        {{4, 1}, "\"lainattu\"; pilkku, ja <&> merkit"},
        {{1, 2}, "\x81\x8D\x8F\x90\x9D"},
        {{5, 3}, "1999"},
        {{2, 4}, "0012"},
        {{3, 5}, "=A1+1"},
        {{1, 6}, "viimeinen"},
        {{5, 6}, "z"},
    };
    for (const auto& [at, text] : cells)
        grid.setCell(at.first, at.second, text);
}

// A format with the file name to save under. The name also labels the failures of that turn of the
// loop.
struct Written {
    CatalogueFormat format;
    const char* name;
};

TEST(SpreadsheetRoundTrip, SavedThenOpenedGivesTheSameCellsWidthsAndFontSize) {
    QTemporaryDir dir;
    for (const Written& w :
         {Written{CatalogueFormat::Xlsx, "a.xlsx"}, Written{CatalogueFormat::Ods, "a.ods"},
          Written{CatalogueFormat::Csv, "a.csv"}}) {
        SCOPED_TRACE(w.name);
        // The grid is filled anew for each format, so nothing a save or read did in one turn can
        // hide a fault in the next.
        GridModel grid;
        catalogue(grid);
        const QString path = dir.filePath(QString::fromLatin1(w.name));
        const CsvDialect dialect;
        saveCatalogueFile(w.format, grid, 14, dialect, path);

        // The catalogue open before has other widths, and more columns: a file with widths
        // brings its own, a CSV file (which has none) leaves the open catalogue's.
        GridModel back;
        // Eight data columns and three rows against the file's five and seven: the read has to
        // drop columns and add rows, so leftovers of the old shape would show.
        shape(back, 8, 3);
        for (int c = 1; c <= 8; ++c)
            back.setColWidth(c, 30 + c);
        CsvDialect read;
        const SheetReadResult result = readSpreadsheetFile(w.format, path, back, read);
        // Widths are indexed by grid column, so index 0 is left alone. For CSV the expected widths
        // become 31 to 35, those set on the catalogue that was open before the read.
        GridContents want = contentsOf(grid);
        if (w.format == CatalogueFormat::Csv)
            for (int c = 1; c <= 5; ++c)
                want.widths[size_t(c)] = 30 + c;
        EXPECT_EQ(contentsOf(back), want);
        EXPECT_EQ(cellsOf(back), cellsOf(grid));
        // The five undefined bytes must not count as replaced. In the XML formats they travel as
        // U+0081 and the like, which map back to the same bytes, as the text conversion test below
        // shows for two of them.
        EXPECT_TRUE(result.notes.isEmpty()) << result.notes.join('\n').toStdString();
        // A CSV file has no place for the font size 14, so the dialect is checked in its stead.
        if (w.format == CatalogueFormat::Csv)
            EXPECT_EQ(read, dialect);
        else
            EXPECT_EQ(result.fontSize, 14);
    }
}

TEST(SpreadsheetRoundTrip, CsvKeepsTheSeparatorAndEncodingItCameWith) {
    QTemporaryDir dir;
    for (char separator : {',', ';', '\t'})
        for (auto encoding : {CsvDialect::Encoding::Utf8, CsvDialect::Encoding::Utf8WithMark,
                              CsvDialect::Encoding::Windows1252}) {
            // The catalogue must hold text outside ASCII for this to work: plain ASCII is the same
            // in UTF-8 and Windows-1252. Its byte \xE4 before "l" is no UTF-8, which tells a
            // Windows-1252 file from a UTF-8 one without a mark.
            const CsvDialect dialect{separator, encoding};
            SCOPED_TRACE(testing::Message()
                         << "separator " << int(separator) << ", encoding " << int(encoding));
            GridModel grid;
            catalogue(grid);
            const QString path = dir.filePath(QStringLiteral("k.csv"));
            saveCsvFile(grid, dialect, path);
            GridModel back;
            CsvDialect read;
            readCsvFile(path, back, read);
            EXPECT_EQ(read, dialect);
            // The cell with both a semicolon and a comma, and the one with tabs, meet each
            // separator in turn, so this also checks that the written quotes keep such texts in
            // one cell.
            EXPECT_EQ(cellsOf(back), cellsOf(grid));
        }
}

TEST(SpreadsheetRoundTrip, OdsStartsWithItsStoredMimetype) {
    GridModel grid;
    catalogue(grid);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    writeOds(grid, 10, buffer);
    const QByteArray bytes = buffer.data();
    // The zip's first local header names "mimetype", stored (method 0), and its text
    // follows the name at byte 38.
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("PK\x03\x04", 4));
    // Bytes 8 and 9 of a local header hold the compression method. The length is given because a
    // byte array made from the literal alone would stop at the first NUL and be empty.
    EXPECT_EQ(bytes.mid(8, 2), QByteArray("\0\0", 2));
    // A local header is 30 bytes long before its name, and "mimetype" takes the next 8, hence 38
    // below.
    EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
    // The text is 46 bytes. Finding it at 38 also shows that no extra field stands between the
    // name and the data, which would push it further on.
    EXPECT_EQ(bytes.mid(38, 46), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
}

TEST(SpreadsheetRoundTrip, OdsKeepsCarriageReturnsAndLeavesOutControlsXmlCannotHold) {
    GridModel grid;
    shape(grid, 3, 2);
    // An XML parser turns a bare CR into a line feed, so the writer has to put it in another form.
    // One CR stands inside the text and one at its end, where trimming could also lose it.
    grid.setCell(1, 0, "a\rb\r");
    grid.setCell(2, 0, "x\x01y\x1F");
    // White space alone: a reader that folds or trims spaces would leave this cell empty, and it
    // would then be missing from the comparison.
    grid.setCell(3, 1, " \t ");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    writeOds(grid, 10, buffer);
    GridModel back;
    // The view points into the buffer's own bytes without copying them, so the buffer has to stay
    // alive and unwritten while readOds() runs.
    readOds(std::string_view(buffer.data().constData(), size_t(buffer.data().size())), back);
    // The controls leave no trace and no substitute: "x", \x01, "y", \x1F comes back as "xy".
    EXPECT_EQ(cellsOf(back), (Cells{{{1, 0}, "a\rb\r"}, {{2, 0}, "xy"}, {{3, 1}, " \t "}}));
}

// ---- limits ----------------------------------------------------------------------------

TEST(SpreadsheetLimits, RowsColumnsAndLongTextsPastTheCatalogueAreCutWithAMessage) {
    std::string csv;
    // 255 fields "0" to "254" in the first record. The field "252" is the 253rd, so it lands in
    // the last data column; the two after it are past the limit.
    for (int c = 0; c < 255; ++c)
        csv += (c ? "," : "") + std::to_string(c);
    csv += "\n";
    // 16382 short records, which with the first one and the long one after them make 16384, three
    // more than fit.
    for (int r = 1; r < 16383; ++r)
        csv += "x\n";
    // The over-long text stands in the last record, which is left out. It must therefore bring no
    // note about shortening, and only two notes are expected.
    csv += std::string(70000, 'y') + "\n";
    GridModel grid;
    CsvDialect dialect;
    const SheetReadResult result = readCsv(csv, grid, dialect);
    EXPECT_EQ(grid.rows(), 16381);
    // 253 data columns and column 0.
    EXPECT_EQ(grid.cols(), 254);
    EXPECT_EQ(grid.cell(253, 0), "252");
    EXPECT_EQ(result.notes,
              (QStringList{QStringLiteral("Tiedostossa on 16384 riviä, luetteloon mahtuu 16381: "
                                          "rivit 16382–16384 jätettiin pois."),
                           QStringLiteral("Tiedostossa on 255 saraketta, luetteloon mahtuu 253: "
                                          "sarakkeet 254–255 jätettiin pois.")}));

    // The same long text again, now in the second row, where it is kept: this time it is cut to
    // 65527 characters and the note says so.
    GridModel one;
    const SheetReadResult cut = readCsv("a\n" + std::string(70000, 'y') + "\n", one, dialect);
    EXPECT_EQ(one.cell(1, 1).size(), size_t(65527));
    EXPECT_EQ(cut.notes, QStringList{QStringLiteral("1 solun teksti oli yli 65527 merkkiä pitkä "
                                                    "ja lyhennettiin 65527 merkkiin.")});
}

// ---- CSV -------------------------------------------------------------------------------

struct CsvCase {
    // The expected cells are Windows-1252 bytes whatever the encoding of the input: the UTF-8 case
    // gives \xC3\xA4 and expects \xE4.
    const char* name;
    std::string bytes;
    CsvDialect dialect;
    Cells cells;
};

TEST(Csv, ReadsByRfc4180AndSniffsTheDialect) {
    using E = CsvDialect::Encoding;
    // Some expectations rest on a default or a tie. Input of ASCII alone counts as UTF-8, and one
    // without a separator as comma-separated. In "a;b,c" and "d;e,f" both separators occur once a
    // line, and the semicolon wins. A line break inside quotes keeps its CR LF, while outside
    // quotes CR LF, LF and a lone CR each end a record.
    const CsvCase cases[] = {
        {"commas, CR LF",
         "a,b\r\nc,d\r\n",
         {',', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b"}, {{1, 1}, "c"}, {{2, 1}, "d"}}},
        {"semicolons beat the commas inside a field",
         "a;b,c\nd;e,f\n",
         {';', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b,c"}, {{1, 1}, "d"}, {{2, 1}, "e,f"}}},
        {"tabs",
         "a\tb\nc\td\n",
         {'\t', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b"}, {{1, 1}, "c"}, {{2, 1}, "d"}}},
        {"separators in quotes do not count",
         "\"a;b;c\",d\ne,f\n",
         {',', E::Utf8},
         {{{1, 0}, "a;b;c"}, {{2, 0}, "d"}, {{1, 1}, "e"}, {{2, 1}, "f"}}},
        {"quoted line break, doubled quote",
         "\"x\r\ny\",\"say \"\"hi\"\"\"\n",
         {',', E::Utf8},
         {{{1, 0}, "x\r\ny"}, {{2, 0}, "say \"hi\""}}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF\xC3\xA4,\xE2\x82\xAC\n",
         {',', E::Utf8WithMark},
         {{{1, 0}, "\xE4"}, {{2, 0}, "\x80"}}},
        {"Windows-1252",
         "\xE4;\x80\n",
         {';', E::Windows1252},
         {{{1, 0}, "\xE4"}, {{2, 0}, "\x80"}}},
        {"lone CR ends a record; no end after the last",
         "a,b\rc,d",
         {',', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b"}, {{1, 1}, "c"}, {{2, 1}, "d"}}},
        {"an empty line is an empty row",
         "a,b\n\nc,d\n",
         {',', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b"}, {{1, 2}, "c"}, {{2, 2}, "d"}}},
        {"a quote inside a field and text after a closing quote are kept",
         "a\"b,\"c\"d\n",
         {',', E::Utf8},
         {{{1, 0}, "a\"b"}, {{2, 0}, "cd"}}},
        {"an unclosed quote runs to the end",
         "a,\"b\nc\n",
         {',', E::Utf8},
         {{{1, 0}, "a"}, {{2, 0}, "b\nc\n"}}},
        {"one column: no separator at all",
         "a\nb\n",
         {',', E::Utf8},
         {{{1, 0}, "a"}, {{1, 1}, "b"}}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        CsvDialect dialect;
        // Only the dialect and the cells matter here; notes on what was cut or replaced are the
        // limit tests' concern.
        readCsv(c.bytes, grid, dialect);
        EXPECT_EQ(dialect, c.dialect);
        EXPECT_EQ(cellsOf(grid), c.cells);
    }
}

// Every data column of every row is written, however few cells a row holds: an empty
// cell is its separator alone, an empty row its separators alone.
TEST(Csv, EmptyCellsAnywhereInARowAreWrittenAsBareSeparators) {
    struct Case {
        const char* name;
        int dataCols;
        Cells cells;
        std::string bytes;
    };
    // With four data columns a row has three separators, whatever it holds: "b" and "d" in columns
    // 2 and 4 give ";b;;d". The last row ends in a separator because its column 4 is empty, and
    // "x;y" is quoted for the semicolon in it. With one data column there is no separator to
    // write, so an empty row is a bare CR LF.
    const Case cases[] = {
        {"gaps at the start, inside and at the end",
         4,
         {{{2, 0}, "b"}, {{4, 0}, "d"}, {{1, 2}, "a"}, {{3, 2}, "x;y"}},
         ";b;;d\r\n;;;\r\na;;\"x;y\";\r\n"},
        {"one data column", 1, {{{1, 1}, "a"}}, "\r\na\r\n\r\n"},
        {"no cell at all", 2, {}, ";\r\n;\r\n;\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GridModel grid;
        // The three rows come from the shape and not from the texts, so the case without a cell
        // still has three records to write.
        shape(grid, k.dataCols, 3);
        for (const auto& [at, text] : k.cells)
            grid.setCell(at.first, at.second, text);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeCsv(grid, {';', CsvDialect::Encoding::Windows1252}, out);
        // The bytes are compared rather than read back, because a reader could accept a row with
        // fewer separators and so hide a writer that leaves them out.
        EXPECT_EQ(out.data().toStdString(), k.bytes);
    }
}

TEST(Csv, OneColumnWhoseTextsHoldSeparatorsComesBackAsOneColumn) {
    GridModel grid;
    shape(grid, 1, 3);
    grid.setCell(1, 1, "a,b;c\td");
    // Written with ";" or a tab, this text holds nothing that its own separator calls to be
    // quoted. A reader that took the bare comma for the separator would split it into "1" and "5".
    grid.setCell(1, 2, "1,5");
    for (char separator : {',', ';', '\t'}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeCsv(grid, {separator, CsvDialect::Encoding::Windows1252}, out);
        GridModel back;
        // The dialect read is not compared: a file of one column has no separator that could tell
        // which one it was written with.
        CsvDialect dialect;
        readCsv(out.data().toStdString(), back, dialect);
        EXPECT_EQ(cellsOf(back), cellsOf(grid)) << "separator " << int(separator);
    }
}

TEST(Csv, AFieldThatIsNoUtf8InAUtf8FileIsReadAsWindows1252) {
    GridModel grid;
    CsvDialect dialect;
    // The first record is there to settle the comma as separator; the record after it carries the
    // field under test.
    std::string csv = "a,b\n";
    csv += std::string(size_t(1) << 20, 'x'); // the sniffed head is plain ASCII
    csv += ",\xE4\n";
    // The first field of the second record, over a million characters, is shortened on the way.
    // Only the field after it is checked, so the notes are not looked at.
    readCsv(csv, grid, dialect);
    // The dialect stays what the head of the file suggested. The fallback is for the one field and
    // does not change how a later save would encode the file.
    EXPECT_EQ(dialect.encoding, CsvDialect::Encoding::Utf8);
    EXPECT_EQ(grid.cell(2, 1), "\xE4");
}

TEST(Csv, ReadingKeepsTheWidthsOfTheOpenCatalogue) {
    GridModel grid;
    shape(grid, 3, 5);
    grid.setColWidth(2, 222);
    CsvDialect dialect;
    readCsv("a,b,c,d\n", grid, dialect);
    // Four fields and column 0: the grid has grown from three data columns to four. The new one
    // has no earlier width to keep and takes the default, while column 2 keeps its 222.
    EXPECT_EQ(grid.cols(), 5);
    EXPECT_EQ(grid.colWidth(2), 222);
    EXPECT_EQ(grid.colWidth(4), grid.defaultColWidth());
}

// ---- damaged and hostile packages ------------------------------------------------------

QByteArray content(const QByteArray& rows) {
    // The rows go in exactly as given, unescaped and unchecked, so a test can pass broken XML; the
    // closing tags follow it regardless. namespaceOds() looks for the end of the last declaration
    // directly followed by the office:body tag, so the two must stay side by side.
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
           "<office:spreadsheet><table:table table:name=\"t\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

TEST(SpreadsheetHostile, RepeatedRunsOf2To31StoreOnlyWhatTheCatalogueHolds) {
    const std::string ods =
        zipOf({{"content.xml",
                content("<table:table-row table:number-rows-repeated=\"2147483648\">"
                        "<table:table-cell table:number-columns-repeated=\"2147483648\" "
                        "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                        "</table:table-row>")}});
    // The counts of 2147483648 are one more than a signed 32-bit integer holds. A reader that kept
    // them in one would see a negative count and store nothing, or go wrong in its limits.
    GridModel grid;
    const SheetReadResult result = readOds(ods, grid);
    EXPECT_EQ(grid.rows(), 16381);
    EXPECT_EQ(grid.cols(), 254);
    // The far corner: data column 253 and row 16380, the last of 16381 rows counted from 0.
    EXPECT_EQ(grid.cell(253, 16380), "x");
    // An assertion, not an expectation, because the next checks index into the list.
    ASSERT_EQ(result.notes.size(), 2);
    // The note on rows gives no number, unlike the CSV one: the sheet is not read to its end, so
    // its row count is not known.
    EXPECT_EQ(result.notes[0], sheet::rowsPastLimitNote());
    EXPECT_TRUE(result.notes[1].startsWith(QStringLiteral("Tiedostossa on 2147483648 saraketta")));
}

// Once a row with a text lies past the catalogue's last row, nothing after it can come
// in: the rest of the sheet is not read (the damage placed there is never met), and the
// note says the file has more rows than the catalogue holds.
TEST(SpreadsheetHostile, AnOdsSheetIsReadNoFurtherThanATextPastTheLastRow) {
    // A thousand empty rows repeated 2^40 times each. Added up they pass 10^15, so walking them
    // one by one would never finish.
    QByteArray tail;
    for (int i = 0; i < 1000; ++i)
        tail += "<table:table-row table:number-rows-repeated=\"1099511627776\"><table:table-cell/>"
                "</table:table-row>";
    // The text row is repeated 20000 times, so it fills the 16381 rows and goes beyond them. That
    // settles the end of the reading before the tail, and the unclosed tag after it, come up.
    const std::string ods = zipOf(
        {{"content.xml", content("<table:table-row table:number-rows-repeated=\"20000\">"
                                 "<table:table-cell office:value-type=\"string\"><text:p>a</text:p>"
                                 "</table:table-cell></table:table-row>" +
                                 tail + "<table:table-row><broken")}});
    GridModel grid;
    const SheetReadResult result = readOds(ods, grid);
    EXPECT_EQ(grid.rows(), 16381);
    EXPECT_EQ(grid.cell(1, 16380), "a");
    // One note and no exception: had the reader met the unclosed tag, it would have refused the
    // file.
    EXPECT_EQ(result.notes, QStringList{sheet::rowsPastLimitNote()});
}

TEST(SpreadsheetHostile, SpacesAskedFor2To31TimesAreCutToACell) {
    const std::string ods =
        zipOf({{"content.xml",
                content("<table:table-row><table:table-cell><text:p>x<text:s "
                        "text:c=\"2147483647\"/></text:p></table:table-cell></table:table-row>")}});
    GridModel grid;
    const SheetReadResult result = readOds(ods, grid);
    // The "x" and 65526 spaces. The count asked for must be cut before the text is built, or a
    // cell would need 2 GB first.
    EXPECT_EQ(grid.cell(1, 0).size(), size_t(65527));
    EXPECT_EQ(result.notes.size(), 1);
}

TEST(SpreadsheetHostile, LongTextsRepeatedPastTheTextBoundAreRefused) {
    // 253 columns of 64 KB over 16,381 rows: 270 GB from a file of a few hundred bytes.
    // The reading stops at the bound, 256 MB in.
    const std::string ods =
        zipOf({{"content.xml",
                content("<table:table-row table:number-rows-repeated=\"16381\"><table:table-cell "
                        "table:number-columns-repeated=\"253\"><text:p>x<text:s text:c=\"65526\"/>"
                        "</text:p></table:table-cell></table:table-row>")}});
    GridModel grid;
    // No single limit is passed here: the "x" and 65526 spaces are exactly the longest text, and
    // the rows and columns are exactly as many as fit. Only the sum is too much. A row takes 253 ×
    // 65527 bytes, about 16.6 MB, so the bound is met after some 16 rows.
    EXPECT_THROW(readOds(ods, grid), PlatformError);
}

TEST(SpreadsheetHostile, TrailingEmptyRunsOfLibreOfficeAddNothingAndNoMessage) {
    const std::string ods = zipOf(
        {{"content.xml", content("<table:table-row><table:table-cell office:value-type=\"string\">"
                                 "<text:p>a</text:p></table:table-cell><table:table-cell "
                                 "table:number-columns-repeated=\"1023\"/></table:table-row>"
                                 "<table:table-row table:number-rows-repeated=\"1048575\">"
                                 "<table:table-cell table:number-columns-repeated=\"1024\"/>"
                                 "</table:table-row>")}});
    GridModel grid;
    // The first row spans 1024 columns and the sheet 1048576 rows, both far past the limits. Since
    // nothing but empty cells lies out there, it must not be reported as left out.
    const SheetReadResult result = readOds(ods, grid);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.cols(), 2);
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "a"}}));
    EXPECT_TRUE(result.notes.isEmpty());
}

// The xlsx flag picks the reader, so that both package readers get bytes that are no package at
// all.
struct RefusedCase {
    const char* name;
    std::string bytes;
    bool xlsx;
};

TEST(SpreadsheetHostile, DamagedAndHostilePackagesAreRefusedWithAMessage) {
    // A package that reads well, with an empty table. Its first half lacks the directory, which a
    // zip keeps at its end.
    const std::string good = zipOf({{"content.xml", content("")}});
    // Deflated zeros shrink a thousandfold: 8 MiB of them is a small bomb.
    const std::string bomb = zipOf({{"content.xml", content(QByteArray(8 << 20, ' '))}});
    // Fully expanded, b is only 100 characters, so a bound on size cannot be what refuses this
    // one. The declarations of entities themselves have to.
    const std::string laughs =
        zipOf({{"content.xml", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><d>&b;</d>"}});
    // Apart from the fault it is named for, an entry is kept as sound as it can be: the 300 nested
    // elements are closed properly, so only their depth can be the reason. The XML cut to 60 bytes
    // ends inside the first namespace declaration.
    const RefusedCase cases[] = {
        {"not a zip", "just text", false},
        {"empty file", "", true},
        {"truncated zip", good.substr(0, good.size() / 2), false},
        {"zip without its content", zipOf({{"other.xml", "<a/>"}}), false},
        {"xlsx without a workbook", zipOf({{"xl/worksheets/sheet1.xml", "<a/>"}}), true},
        {"malformed XML", zipOf({{"content.xml", "<a><b></a>"}}), false},
        {"XML cut short", zipOf({{"content.xml", content("").left(60)}}), false},
        {"entities (billion laughs)", laughs, false},
        {"elements nested 300 deep",
         zipOf({{"content.xml",
                 content(QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300))}}),
         false},
        {"inflating a thousandfold", bomb, false},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        // A try block instead of EXPECT_THROW, because the message is checked too. An exception
        // that is no PackageError is not caught here and fails the test.
        try {
            if (c.xlsx)
                readXlsx(c.bytes, grid);
            else
                readOds(c.bytes, grid);
            ADD_FAILURE() << "read without an error";
        } catch (const PackageError& e) {
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
}

// ---- large parts, read in many chunks -------------------------------------------------

namespace {

// Rows of letters that hardly compress, as table rows of `cols` cells.
QByteArray odsRows(int rows, int cols, uint32_t seed) {
    // A fixed seed gives the same XML on each run, so a failure can be repeated. Random letters
    // also keep the part large once packed: one text repeated would shrink far more and could meet
    // the refusal of parts that inflate too much, instead of the fault under test.
    QRandomGenerator random(seed);
    QByteArray xml;
    for (int r = 0; r < rows; ++r) {
        xml += "<table:table-row>";
        for (int c = 0; c < cols; ++c) {
            QByteArray text(12, 'a');
            for (char& ch : text)
                ch = char('a' + random.bounded(26));
            xml += "<table:table-cell office:value-type=\"string\"><text:p>" + text +
                   "</text:p></table:table-cell>";
        }
        xml += "</table:table-row>";
    }
    return xml;
}

} // namespace

TEST(SpreadsheetLargeParts, ALargeSheetSavedThenOpenedGivesTheSameCells) {
    QTemporaryDir dir;
    GridModel grid;
    // 41 data columns, of which the loop fills 40; the last stays empty. The rows run from 0 to
    // 4000, which makes 160,040 texts.
    shape(grid, 41, 4001);
    QRandomGenerator random(29);
    for (int r = 0; r <= 4000; ++r)
        for (int c = 1; c <= 40; ++c) {
            // 1 to 14 characters, so no text is empty.
            std::string text(1 + random.bounded(14), 'a');
            // Half of the characters are ASCII letters and half are bytes \xE0 to \xFE. The latter
            // take two bytes each in UTF-8, so a chunk of the XML may end in the middle of one,
            // and the text must still come out whole.
            for (char& ch : text)
                ch = char(random.bounded(2) ? 'a' + random.bounded(26)
                                            : '\xe0' + random.bounded(31));
            grid.setCell(c, r, text);
        }
    for (const Written& w :
         {Written{CatalogueFormat::Xlsx, "iso.xlsx"}, Written{CatalogueFormat::Ods, "iso.ods"}}) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(QString::fromLatin1(w.name));
        saveCatalogueFile(w.format, grid, 10, CsvDialect(), path);
        GridModel back;
        CsvDialect read;
        readSpreadsheetFile(w.format, path, back, read);
        // A comparison of cells only: the empty 41st column is no part of it.
        EXPECT_EQ(cellsOf(back), cellsOf(grid));
    }
}

TEST(SpreadsheetLargeParts, AFaultLateInALargePartIsRefused) {
    // 120,000 cells of 93 bytes of XML, about 11 MB in all, so a fault placed after them is met
    // only when most of the part has been taken in.
    const QByteArray rows = odsRows(6000, 20, 31);
    // The first three faults come after the rows, so the reader has worked through them when it
    // fails. The last comes before them, so the reading has to be stopped from the reader's side.
    // content() still adds its closing tags to the body that is cut short, which leaves a tag
    // unfinished in mid-document.
    const std::pair<const char*, QByteArray> cases[] = {
        {"malformed XML at the end", rows + "<a><b></a>"},
        {"nested 300 deep at the end",
         rows + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)},
        {"cut short", rows + "<table:table-row><table:table-cell"},
        // Refused by the reader with most of the part still unread.
        {"a text repeated past the bound",
         "<table:table-row table:number-rows-repeated=\"16381\"><table:table-cell "
         "table:number-columns-repeated=\"253\"><text:p>x<text:s text:c=\"65526\"/>"
         "</text:p></table:table-cell></table:table-row>" +
             rows},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        const std::string ods = zipOf({{"content.xml", content(body)}});
        GridModel grid;
        // EXPECT_THROW also accepts classes derived from the one named, so the kinds of refusal
        // need not be told apart here.
        EXPECT_THROW(readOds(ods, grid), PlatformError);
    }
}

// ---- shared strings, read beside the sheet ---------------------------------------------

namespace {

// A workbook of `rows` rows of 8 cells whose texts are mostly shared strings (as Excel and
// LibreOffice write them), with the grid it must give. The strings' part is large enough
// to be read while much of the sheet is, so that cells are likely to wait for it.
struct SharedWorkbook {
    // The sheet element has a name only, with no reference to a part, and zip() packs no
    // relationships. The reader has to arrive at xl/worksheets/sheet1.xml without them.
    QByteArray workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                          "2006/main\"><sheets><sheet name=\"a\"/></sheets></workbook>";
    QByteArray styles;
    QByteArray strings;
    QByteArray sheet;
    // What cellsOf() must give after the read: keys are (column, row), and a cell that comes out
    // empty has no entry.
    Cells cells;
    std::vector<int> widths; // grid columns 1 to 8

    // Packed anew on each call from the parts as they are then, so a test can copy the workbook,
    // damage one part and pack it again.
    std::string zip() const {
        return zipOf({{"xl/workbook.xml", workbook},
                      {"xl/styles.xml", styles},
                      {"xl/sharedStrings.xml", strings},
                      {"xl/worksheets/sheet1.xml", sheet}});
    }
};

// The main namespace as a declaration ready to go inside a tag. Without it the built elements
// would belong to no namespace, and the readers know elements by theirs.
const char kMain[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

SharedWorkbook sharedWorkbook(int rows) {
    SharedWorkbook w;
    // Style 1 has a font of 14 points: the first cell's, so the catalogue's.
    w.styles = QByteArray("<styleSheet ") + kMain +
               "><fonts><font><sz val=\"11\"/></font><font><sz val=\"14\"/></font></fonts>"
               "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs></styleSheet>";
    // The seed is fixed, so the strings and the cells that use them are the same on each run. The
    // draws share one sequence: adding or moving one changes what comes after it.
    QRandomGenerator random(41);
    const int count = 40000;
    // Kept beside the XML under the same index, so a cell that refers to string i can be given its
    // expected text at once.
    std::vector<std::string> texts; // as the grid keeps them
    w.strings = QByteArray("<sst ") + kMain + ">";
    for (int i = 0; i < count; ++i) {
        QString text;
        // 1 to 12 characters. The alphabet has 31 characters, which is the bound of the draw: a
        // change to one needs a change to the other. It holds no markup characters, so the text
        // needs no escaping, and no "?", which replacedCells() relies on.
        for (int n = 1 + random.bounded(12); n > 0; --n)
            text += QChar(u"abcdefghijklmnopqrstuvwxyzäöÅ€ "[random.bounded(31)]);
        // Strings 7, 1007 and so on to 39007: 40 of the 40000 get the character.
        if (i % 1000 == 7)
            text += u'漢'; // a character the catalogue lacks: "?"
        // A text may start or end with spaces, or hold nothing else, and the attribute says that
        // they count.
        w.strings += "<si><t xml:space=\"preserve\">" + text.toUtf8() + "</t></si>";
        texts.push_back(toCp1252(text));
    }
    w.strings += "</sst>";
    w.sheet = QByteArray("<worksheet ") + kMain + "><cols>";
    for (int c = 1; c <= 8; ++c) {
        w.sheet += "<col min=\"" + QByteArray::number(c) + "\" max=\"" + QByteArray::number(c) +
                   "\" width=\"" + QByteArray::number(10 + c) + "\"/>";
        // The file has widths in characters, 11 to 18, and the grid in pixels, at 7 a character:
        // 77 to 126.
        w.widths.push_back((10 + c) * 7);
    }
    w.sheet += "</cols><sheetData>";
    for (int r = 0; r < rows; ++r) {
        w.sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < 8; ++c) {
            // References count rows from 1 and letters from A, so column 0 of row 0 is "A1", which
            // is grid column 1 of row 0.
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            const QByteArray style = r == 0 && c == 0 ? " s=\"1\"" : "";
            // This creates the entry before the kind of cell is known. A kind that gives no cell
            // must erase it again, after which the reference may not be used.
            std::string& cell = w.cells[{c + 1, r}];
            switch (c) {
            case 4: // a number
                w.sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r) + ".5</v></c>";
                cell = std::to_string(r) + ".5";
                break;
            case 5: // a boolean
                w.sheet +=
                    "<c r=\"" + ref + "\" t=\"b\"><v>" + QByteArray::number(r % 2) + "</v></c>";
                cell = r % 2 ? "TOSI" : "EP\xC4TOSI";
                break;
            case 6: // an inline string
                w.sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>r" + QByteArray::number(r) +
                           "</t></is></c>";
                cell = "r" + std::to_string(r);
                break;
            // The strings end at index 39999, and these begin at 40000. Column 8 therefore never
            // holds a text, which is why the grid below is expected to have 8 columns and not 9.
            case 7: // an index past the strings: no cell
                w.sheet +=
                    "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(count + r) + "</v></c>";
                w.cells.erase({c + 1, r});
                break;
            default: {
                // The first four columns draw from the strings at random, so a cell near the start
                // may need a string near the end of its part.
                const int i = random.bounded(count);
                w.sheet += "<c r=\"" + ref + "\"" + style + " t=\"s\"><v>" + QByteArray::number(i) +
                           "</v></c>";
                cell = texts[size_t(i)];
                if (cell.empty())
                    w.cells.erase({c + 1, r});
            }
            }
        }
        w.sheet += "</row>";
    }
    w.sheet += "</sheetData></worksheet>";
    return w;
}

// The number the reader's note should begin with. It counts cells: a string with a "?" counts
// again for each cell that uses it.
int replacedCells(const Cells& cells) {
    return int(std::count_if(cells.begin(), cells.end(), [](const auto& cell) {
        return cell.second.find('?') != std::string::npos;
    }));
}

} // namespace

TEST(SpreadsheetSharedStrings, CellsReadBeforeTheStringsAreKnownComeOutAsReadInOrder) {
    const SharedWorkbook w = sharedWorkbook(3000);
    GridModel grid;
    const SheetReadResult result = readXlsx(w.zip(), grid);
    EXPECT_EQ(cellsOf(grid), w.cells);
    EXPECT_EQ(grid.rows(), 3000);
    // Column 0 and seven data columns. The eighth has a width in the file but no text, so it adds
    // no column, and the widths are compared only up to 7.
    EXPECT_EQ(grid.cols(), 8);
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(grid.colWidth(c), w.widths[size_t(c - 1)]) << "column " << c;
    // The first cell's style leads to the second font, of 14 points. A reader that took the first
    // font of the list would give 11.
    EXPECT_EQ(result.fontSize, 14);
    ASSERT_EQ(result.notes.size(), 1);
    // The space after the number matters: without it, an expected 12 would also accept a note that
    // begins with 120.
    EXPECT_TRUE(result.notes[0].startsWith(QString::number(replacedCells(w.cells)) + u' '))
        << result.notes[0].toStdString();
}

TEST(SpreadsheetSharedStrings, AFaultInTheStringsIsToldAndOneInTheSheetIsNotKeptWaiting) {
    const SharedWorkbook w = sharedWorkbook(3000);
    // The 6 characters taken off are the closing sst tag. The mismatched pair goes in before it,
    // so the strings are sound up to their very end.
    const QByteArray brokenStrings = w.strings.chopped(6) + "<a></b></sst>";
    // Known as damaged while the sheet is still being read.
    const QByteArray stringsBrokenEarly = "<sst><a></b>" + w.strings;
    // The 24 characters taken off close sheetData and the worksheet; the fault then follows the
    // last row.
    const QByteArray brokenSheet = w.sheet.chopped(24) + "<a></b></sheetData></worksheet>";
    const char* const strings = "xl/sharedStrings.xml";
    const char* const sheet = "xl/worksheets/sheet1.xml";
    struct Case {
        const char* name;
        QByteArray strings;
        QByteArray sheet;
        // The part the message names: the first, or the second where there is one. A
        // failing sheet stops the strings' reading, so its fault is told unless the
        // strings' was met already.
        std::pair<const char*, const char*> partInMessage;
        // The grid as it was, always: the strings failed, so no cell could go in.
        bool gridKept;
    };
    // The outcome may depend on which of the two parts gets ahead, so the cases fix only what
    // holds either way. With both damaged, the message may name either part. With the sheet alone
    // damaged, the grid may be untouched or partly filled.
    const Case cases[] = {
        {"the strings damaged at their end", brokenStrings, w.sheet, {strings, nullptr}, true},
        {"the strings damaged at their start",
         stringsBrokenEarly,
         w.sheet,
         {strings, nullptr},
         true},
        {"the sheet damaged at its end", w.strings, brokenSheet, {sheet, nullptr}, false},
        {"both damaged", brokenStrings, brokenSheet, {strings, sheet}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedWorkbook broken = w;
        broken.strings = c.strings;
        broken.sheet = c.sheet;
        GridModel grid;
        // A catalogue with one text stands open before the read, so a grid left as it was can be
        // told from one that was emptied.
        shape(grid, 2, 3);
        grid.setCell(1, 1, "ennen");
        try {
            readXlsx(broken.zip(), grid);
            ADD_FAILURE() << "read without an error";
        } catch (const PackageError& e) {
            // A null second name matches nothing, so a case with one permitted part cannot pass by
            // way of the other.
            const auto names = [&](const char* part) {
                return part != nullptr && e.text().contains(QLatin1String(part));
            };
            EXPECT_TRUE(names(c.partInMessage.first) || names(c.partInMessage.second))
                << e.text().toStdString();
        }
        const Cells before{{{1, 1}, "ennen"}};
        // The second half lets the damaged sheet pass with an untouched grid, which happens when
        // it fails before the strings are complete.
        if (c.gridKept || cellsOf(grid) == before) {
            EXPECT_EQ(cellsOf(grid), before);
        } else {
            // The strings were read whole before the sheet failed: what came before the
            // fault (up to the chunk it is in) is in the grid, the cells that waited for the
            // strings included.
            EXPECT_GT(grid.rows(), 2000);
            // The first cell is a shared string, so finding its text shows that cells which waited
            // were filled in and not dropped.
            EXPECT_EQ(cellsOf(grid).at({1, 0}), w.cells.at({1, 0}));
        }
    }
}

// ---- texts and names ---------------------------------------------------------------------

TEST(SpreadsheetText, Utf8BecomesWindows1252WithAQuestionMarkForEachCharacterItLacks) {
    struct Case {
        const char* utf8;
        std::string cp1252;
        bool replaced;
    };
    // One literal is split before its "b", because a hex escape takes in as many hex digits as
    // follow, and "b" is one. The number of question marks shows the rule: a well-formed character
    // of three or four bytes gives one, while malformed input gives one for each byte.
    const Case cases[] = {
        {"", "", false},
        {"plain ASCII", "plain ASCII", false},
        {"\xC3\xA4\xC3\xB6 \xC3\x85", "\xE4\xF6 \xC5", false},         // Latin-1 range
        {"\xE2\x82\xAC \xE2\x80\x9C\xC5\xA0", "\x80 \x93\x8A", false}, // the code page's own
        {"\xC2\x81\xC2\x9D", "\x81\x9D", false}, // undefined bytes map to themselves
        {"\xC2\x80", "?", true},                 // a C1 control the code page lacks
        {"a\xE6\xBC\xA2"
         "b",
         "a?b", true},                   // three bytes, one character
        {"\xF0\x9F\x98\x80", "?", true}, // four bytes, one character
        {"\xFF\xC3", "??", true},        // no UTF-8: a "?" per byte
        {"\xC0\x80", "??", true},        // an overlong NUL
        {"\xED\xA0\x80", "???", true},   // a surrogate written out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The output starts with a text of its own, so a conversion that overwrites instead of
        // appending is caught.
        std::string out = "x";
        EXPECT_EQ(appendUtf8AsCp1252(c.utf8, out), c.replaced);
        EXPECT_EQ(out, "x" + c.cp1252);
    }
}

TEST(SpreadsheetText, OfficeEscapesInSharedAndInlineStringsAreDecodedRunByRun) {
    struct Case {
        const char* name;
        QByteArray item; // the inside of <si> and of <is>
        std::string cell;
    };
    // An escape is decoded once: _x005F_ gives an underscore, and the "x0041_" after it stays
    // text. Split between two runs, "_x00" and "41_" make no escape, though the joined text looks
    // like one. The lookalikes each miss one thing: a small x, a fourth digit, the closing
    // underscore, or a hex digit. The length of 5 is given for the text with a NUL, where a plain
    // literal would end.
    const Case cases[] = {
        {"CR", "<t>a_x000D_b</t>", "a\rb"},
        {"NUL and the other controls", "<t>x_x0000_y_x0001__x001F_</t>",
         std::string("x\0y\x01\x1F", 5)},
        {"lower-case digits", "<t>_x000d_</t>", "\r"},
        {"an escaped underscore is the text of an escape", "<t>_x005F_x0041_</t>", "_x0041_"},
        {"characters of the code page", "<t>_x20AC__x00E4_</t>", "\x80\xE4"},
        {"a pair beyond the first plane is one character", "<t>_xD83D__xDE00_</t>", "?"},
        {"half a pair stays as written", "<t>_xD800_z</t>", "_xD800_z"},
        {"lookalikes are text", "<t>_X000D_ _x00D_ _x000D _x00G0_ _x</t>",
         "_X000D_ _x00D_ _x000D _x00G0_ _x"},
        {"each run is escaped on its own", "<r><t>_x00</t></r><r><t>41_ _x0042_</t></r>",
         "_x0041_ B"},
        {"phonetic runs are left out", "<t>k_x0009_</t><rPh><t>_x0041_</t></rPh>", "k\t"},
    };
    QByteArray strings = QByteArray("<sst ") + kMain + ">";
    QByteArray sheet = QByteArray("<worksheet ") + kMain + "><sheetData>";
    Cells expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        strings += "<si>" + cases[i].item + "</si>";
        const QByteArray row = QByteArray::number(i + 1);
        // The same item goes into column A by its index among the shared strings and into column B
        // as an inline string, so the two ways of reading must agree.
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" +
                 QByteArray::number(i) + "</v></c><c r=\"B" + row + "\" t=\"inlineStr\"><is>" +
                 cases[i].item + "</is></c></row>";
        expected[{1, i}] = cases[i].cell;
        expected[{2, i}] = cases[i].cell;
    }
    strings += "</sst>";
    sheet += "</sheetData></worksheet>";
    const std::string xlsx =
        zipOf({{"xl/workbook.xml", QByteArray("<workbook ") + kMain +
                                       "><sheets><sheet name=\"a\"/></sheets></workbook>"},
               {"xl/sharedStrings.xml", strings},
               {"xl/worksheets/sheet1.xml", sheet}});
    GridModel grid;
    readXlsx(xlsx, grid);
    const Cells cells = cellsOf(grid);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (int c : {1, 2}) {
            // Looked up one by one before the whole is compared, so that a failure names the case
            // and the column. The whole comparison at the end then catches cells that should not
            // be there.
            const auto found = cells.find({c, i});
            ASSERT_NE(found, cells.end()) << "column " << c;
            EXPECT_EQ(found->second, cases[i].cell) << "column " << c;
        }
    }
    EXPECT_EQ(cells, expected);
}

TEST(SpreadsheetText, ElementsAreKnownByTheirNamespaceNotTheirPrefix) {
    // Other prefixes for the same namespaces, a default namespace, and a table of a
    // foreign namespace before the real one.
    const std::string ods = zipOf(
        {{"content.xml", "<?xml version=\"1.0\"?><o:document-content "
                         "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:x=\"urn:example:other\"><o:body><o:spectrum><x:table><x:table-row>"
                         "<x:table-cell><p>vieras</p></x:table-cell></x:table-row></x:table>"
                         "<table xmlns=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                         "xmlns:tx=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><table-row>"
                         "<table-cell o:value-type=\"float\" o:value=\"2.50\"/><table-cell>"
                         "<tx:p>a<tx:s tx:c=\"2\"/>b</tx:p></table-cell></table-row></table>"
                         "</o:spectrum></o:body></o:document-content>"}});
    GridModel grid;
    readOds(ods, grid);
    // "vieras" from the foreign table is missing, as it should be. The number comes from the value
    // attribute, since its cell has no text, and 2.50 loses its last zero.
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "2.5"}, {{2, 0}, "a  b"}}));
}

} // namespace

namespace {

// The body of a first table, inside content() and its declarations of office, table and
// text; extra: more declarations on the document element.
std::string namespaceOds(const QByteArray& body, const QByteArray& extra = {}) {
    QByteArray xml = content(body);
    // The replacement puts the declarations behind the last one that content() writes. If
    // content() changed so that the pattern no longer occurred, nothing would be replaced and the
    // tests would run without their declarations.
    if (!extra.isEmpty())
        xml.replace("\"><office:body>", "\" " + extra + "><office:body>");
    return zipOf({{"content.xml", xml}});
}

// One sound row. Where a document must be accepted, its "a" has to arrive in the first row, so the
// elements placed before it may not add a row.
const QByteArray kCell = "<table:table-row><table:table-cell office:value-type=\"string\">"
                         "<text:p>a</text:p></table:table-cell></table:table-row>";

} // namespace

TEST(SpreadsheetNamespaces, NamesAgainstTheNamespaceRulesAreRefusedWithExpatsReason) {
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray declarations;
        const char* reason;
    };
    // Two cases are easily misread. The prefix t is bound to the same namespace as table, so
    // table:a and t:a are one attribute written twice. The accent U+0301 may stand inside a name
    // but not begin one, and after the colon a new name begins.
    const Case cases[] = {
        {"an element's prefix never declared", "<q:x/>" + kCell, "", "unbound prefix"},
        {"an attribute's prefix never declared", "<table:table-row q:a=\"1\"/>" + kCell, "",
         "unbound prefix"},
        {"a prefix used past the element that declared it",
         "<table:table-row><q:x xmlns:q=\"urn:q\"/><q:y/></table:table-row>", "", "unbound prefix"},
        {"a prefix undeclared", kCell, "xmlns:q=\"\"", "must not undeclare prefix"},
        {"xml bound to another namespace", kCell, "xmlns:xml=\"urn:x\"", "reserved prefix (xml)"},
        {"xmlns declared as a prefix", kCell, "xmlns:xmlns=\"urn:x\"", "reserved prefix (xmlns)"},
        {"another prefix bound to the xml namespace", kCell,
         "xmlns:q=\"http://www.w3.org/XML/1998/namespace\"", "reserved namespace"},
        {"the default namespace bound to the xmlns namespace",
         "<x xmlns=\"http://www.w3.org/2000/xmlns/\"/>" + kCell, "", "reserved namespace"},
        {"one attribute twice under two prefixes of one namespace",
         "<table:table-row table:a=\"1\" t:a=\"2\"/>" + kCell,
         "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"", "duplicate attribute"},
        {"an element name of two colons", "<table:a:b/>" + kCell, "", "invalid token"},
        {"an attribute name of two colons", "<table:table-row table:a:b=\"1\"/>" + kCell, "",
         "invalid token"},
        {"a name starting with a colon", "<:a/>" + kCell, "", "invalid token"},
        {"a digit after the colon", "<table:1a/>" + kCell, "", "invalid token"},
        {"a combining accent after the colon",
         "<table:\xCC\x81"
         "a/>" +
             kCell,
         "", "invalid token"},
        {"a declaration of a prefix that is no name", kCell, "xmlns:1q=\"urn:x\"", "invalid token"},
        {"a colon in an instruction's target", "<?a:b c?>" + kCell, "", "invalid token"},
        {"a reference to an entity of a prefixed name", "<table:table-row>&a:b;</table:table-row>",
         "", "invalid token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        try {
            readOds(namespaceOds(c.body, c.declarations), grid);
            ADD_FAILURE() << "read without an error";
        } catch (const PackageError& e) {
            // The reason is looked for as a part of the message. A document that is refused for
            // some other fault fails here, so a case cannot pass by accident.
            EXPECT_TRUE(e.text().contains(QLatin1String(c.reason))) << e.text().toStdString();
        }
    }
}

TEST(SpreadsheetNamespaces, NamesWithinTheRulesAreRead) {
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray declarations;
    };
    const Case cases[] = {
        {"the xml prefix, never declared", "<table:table-column xml:space=\"preserve\"/>" + kCell,
         ""},
        {"the xml prefix declared as the rules have it", kCell,
         "xmlns:xml=\"http://www.w3.org/XML/1998/namespace\""},
        {"the default namespace undeclared", "<x xmlns=\"\"><y/></x>" + kCell, ""},
        {"a prefix declared again inside",
         "<q:x xmlns:q=\"urn:one\"><q:y xmlns:q=\"urn:two\"/></q:x>" + kCell, ""},
        {"a letter outside ASCII after the colon",
         "<table:\xC3\xA4"
         "a/>" +
             kCell,
         ""},
        {"an attribute beside the same name with a prefix",
         "<table:table-column a=\"1\" table:a=\"2\"/>" + kCell, ""},
        {"an attribute whose name only starts like a declaration",
         "<table:table-column xmlnsq=\"1\"/>" + kCell, ""},
        {"an instruction without a colon", "<?ab c?>" + kCell, ""},
        {"many namespaces declared, few used", kCell,
         [] {
             QByteArray many;
             // 300 prefixes are declared on the document element and none of them is used, so
             // declaring alone must not count against the bound that the next test passes.
             for (int i = 0; i < 300; ++i)
                 many +=
                     "xmlns:q" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\" ";
             return many.trimmed();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        readOds(namespaceOds(c.body, c.declarations), grid);
        // The cell has to be in the first row and be the only one: the elements and columns before
        // it are passed over without a trace.
        EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "a"}}));
    }
}

TEST(SpreadsheetNamespaces, MoreNamespacesInUseThanTheBoundAreRefused) {
    QByteArray body;
    // Each element declares its own prefix and uses it at once. The declaration ends with the
    // element, but the namespace still counts as used. office and table are in use before the
    // first of these, so kMaxNamespaces more go past the bound.
    for (int i = 0; i < int(zipxml::kMaxNamespaces); ++i)
        body += "<q" + QByteArray::number(i) + ":x xmlns:q" + QByteArray::number(i) +
                "=\"urn:" + QByteArray::number(i) + "\"/>";
    GridModel grid;
    try {
        readOds(namespaceOds(body + kCell), grid);
        ADD_FAILURE() << "read without an error";
    } catch (const PackageError& e) {
        // The word, Finnish for "namespaces", shows that it was this bound that refused the
        // document and not another one.
        EXPECT_TRUE(e.text().contains(QStringLiteral("nimiavaruutta"))) << e.text().toStdString();
    }
}
