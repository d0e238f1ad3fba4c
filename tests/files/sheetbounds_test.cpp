// What the spreadsheet readers make of files built to hurt them (counts past any integer,
// rows of a million cells repeated for every row), of the widths a file does not state,
// of the encodings and separators other programs write .csv in, of a password-protected
// .ods, and of a stop asked for in the middle of a read; an .ods saved on a full disk.
// Every file is made by the test.
#include "common/filebytes.h"
#include "common/grids.h"
#include "common/smalldisk.h"
#include "common/zips.h"
#include "files/csvfile.h"
#include "files/odsfile.h"
#include "files/readcontrol.h"
#include "files/sheetcells.h"
#include "files/xlsxfile.h"
#include "files/zipxml.h"
#include "platform/gridmodel.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int64_t kHuge = INT64_MAX;

QByteArray odsContent(const QByteArray& rows, const QByteArray& styles = {}) {
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
           "<office:automatic-styles>" +
           styles +
           "</office:automatic-styles><office:body><office:spreadsheet><table:table "
           "table:name=\"t\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

std::string ods(const QByteArray& rows, const QByteArray& styles = {}) {
    return zipOf({{"content.xml", odsContent(rows, styles)}});
}

QByteArray textCell(const char* text, int64_t repeat = 1) {
    QByteArray cell = "<table:table-cell office:value-type=\"string\"";
    if (repeat > 1)
        cell += " table:number-columns-repeated=\"" + QByteArray::number(qint64(repeat)) + "\"";
    return cell + "><text:p>" + text + "</text:p></table:table-cell>";
}

QByteArray row(const QByteArray& cells, int64_t repeat = 1) {
    QByteArray r = "<table:table-row";
    if (repeat > 1)
        r += " table:number-rows-repeated=\"" + QByteArray::number(qint64(repeat)) + "\"";
    return r + ">" + cells + "</table:table-row>";
}

bool withinCatalogue(const Cells& cells) {
    for (const auto& [at, text] : cells)
        if (at.first < 1 || at.first > sheet::kMaxDataCols || at.second < 0 ||
            at.second >= sheet::kMaxRows)
            return false;
    return true;
}

} // namespace

// ---- places no sheet has ---------------------------------------------------------------

TEST(SheetBuilderBounds, NegativePlacesAreDroppedAndHugeOnesCountedWithoutWrapping) {
    struct Case {
        const char* name;
        void (*add)(SheetBuilder&);
        Cells cells;
        QStringList notes;
    };
    const Case cases[] = {
        {"a negative row or column",
         [](SheetBuilder& b) {
             b.addUtf8(-1, 0, "x");
             b.addUtf8(0, -5, "x");
             b.addBytes(INT64_MIN, 1, "x");
             b.addRepeated(-3, 10, 0, 2, "x");
             b.addRepeated(0, 1, -3, 10, "x");
             b.addUtf8(1, 0, "kept");
         },
         {{{1, 1}, "kept"}},
         {}},
        {"a run of rows reaching past INT64_MAX",
         [](SheetBuilder& b) {
             b.addUtf8(0, 0, "a");
             b.addRepeated(kHuge - 1, kHuge, 0, 1, "x");
         },
         {{{1, 0}, "a"}},
         {sheet::rowsLeftOutNote(kHuge)}},
        {"a run of columns reaching past INT64_MAX",
         [](SheetBuilder& b) { b.addRepeated(0, 1, kHuge - 1, kHuge, "x"); },
         {},
         {sheet::colsLeftOutNote(kHuge)}},
        {"a cell counted at the last place there is",
         [](SheetBuilder& b) {
             b.addUtf8(2, 2, "c");
             b.countCell(kHuge, kHuge);
         },
         {{{3, 2}, "c"}},
         {sheet::rowsLeftOutNote(kHuge), sheet::colsLeftOutNote(kHuge)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        SheetBuilder builder(grid, false);
        c.add(builder);
        const SheetReadResult result = builder.finish();
        EXPECT_EQ(cellsOf(grid), c.cells);
        EXPECT_TRUE(withinCatalogue(cellsOf(grid)));
        EXPECT_EQ(result.notes, c.notes);
        EXPECT_LE(grid.rows(), sheet::kMaxRows);
        EXPECT_LE(grid.cols(), sheet::kMaxDataCols + 1);
    }
}

// Runs of rows and cells whose sums pass any integer: the rows after them are past the
// catalogue, never at a negative or a small row number again. The empty runs are read
// through; the first text past the last row ends the reading.
TEST(OdsBounds, RunsWhoseSumPassesInt64AreHeldAtTheLimitAndNeverWrap) {
    const QByteArray rows = row(textCell("a"), 16000) + row("<table:table-cell/>", kHuge) +
                            row("<table:table-cell/>", kHuge) +
                            row("<table:table-cell table:number-columns-repeated=\"" +
                                QByteArray::number(qint64(kHuge)) + "\"/>" +
                                "<table:table-cell table:number-columns-repeated=\"" +
                                QByteArray::number(qint64(kHuge)) + "\"/>" + textCell("c")) +
                            row(textCell("d"));
    GridModel grid;
    const SheetReadResult result = readOds(ods(rows), grid);
    EXPECT_EQ(grid.rows(), 16000);
    EXPECT_EQ(grid.cols(), 2);
    const Cells cells = cellsOf(grid);
    EXPECT_EQ(cells.size(), size_t(16000));
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
        return cell.second == "a";
    })) << "c and d must not land on any row the catalogue holds";
    EXPECT_EQ(result.notes,
              (QStringList{sheet::rowsPastLimitNote(), sheet::colsLeftOutNote(kHuge)}));
}

// ---- repeated rows of many cells --------------------------------------------------------

// A row of more cells than the catalogue's columns, repeated for every row the catalogue
// holds: only the columns it holds are repeated. The work is counted in the cells the
// reader hands on, which a row's surplus must not multiply.
TEST(OdsBounds, ARepeatedRowCostsOnlyTheColumnsTheCatalogueHolds) {
    QByteArray manyCells;
    for (int c = 0; c < 3000; ++c)
        manyCells += textCell("x");
    struct Case {
        const char* name;
        QByteArray cells;
        int64_t fileCols;
    };
    const Case cases[] = {
        {"3,000 cells, each its own element", manyCells, 3000},
        {"a million cells in one run", textCell("x", 1000000), 1000000},
        {"runs of a million, again and again",
         textCell("x", 1000000) + textCell("y", 1000000) + textCell("z", 1000000), 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        const SheetReadResult result = readOds(ods(row(c.cells, sheet::kMaxRows)), grid);
        EXPECT_EQ(grid.rows(), sheet::kMaxRows);
        EXPECT_EQ(grid.cols(), sheet::kMaxDataCols + 1);
        EXPECT_EQ(grid.cell(sheet::kMaxDataCols, sheet::kMaxRows - 1), "x");
        EXPECT_EQ(result.notes, QStringList{sheet::colsLeftOutNote(c.fileCols)});
        // The stored cells and a count or two a row; 3,000 x 16,381 before the bound.
        EXPECT_LE(result.cellsVisited, int64_t(sheet::kMaxRows) * (sheet::kMaxDataCols + 4));
    }
}

// ---- widths a file does not state --------------------------------------------------------

TEST(SheetWidths, AFileThatStatesNoWidthsOpensWithTheDefaultWidths) {
    const QByteArray styles =
        "<style:style style:name=\"co1\" style:family=\"table-column\">"
        "<style:table-column-properties style:column-width=\"1in\"/></style:style>";
    const char kMain[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    auto xlsx = [&](const QByteArray& cols) {
        return zipOf({{"xl/workbook.xml", QByteArray("<workbook ") + kMain +
                                              "><sheets><sheet name=\"a\"/></sheets></workbook>"},
                      {"xl/worksheets/sheet1.xml",
                       QByteArray("<worksheet ") + kMain + ">" + cols +
                           "<sheetData><row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is>"
                           "</c></row></sheetData></worksheet>"}});
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool xlsx;
        int firstWidth; // of column 1; the others are the default
    };
    const int d = GridModel::kDefaultColWidth;
    const Case cases[] = {
        {".ods without column styles", ods(row(textCell("a") + textCell("b") + textCell("c"))),
         false, d},
        {".ods with a width for the first column only",
         ods("<table:table-column table:style-name=\"co1\"/>" +
                 row(textCell("a") + textCell("b") + textCell("c")),
             styles),
         false, 96},
        {".xlsx without columns", xlsx(""), true, d},
        {".xlsx with a width for the first column only",
         xlsx("<cols><col min=\"1\" max=\"1\" width=\"20\"/></cols>"), true, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The catalogue open before, with widths of its own in every column.
        GridModel grid;
        shape(grid, 6, 4);
        grid.setColWidth(0, 8);
        for (int col = 1; col <= 6; ++col)
            grid.setColWidth(col, 200 + col);
        if (c.xlsx)
            readXlsx(c.bytes, grid);
        else
            readOds(c.bytes, grid);
        ASSERT_EQ(grid.cols(), 4);
        EXPECT_EQ(grid.colWidth(0), 8) << "the fixed column keeps its width";
        EXPECT_EQ(grid.colWidth(1), c.firstWidth);
        EXPECT_EQ(grid.colWidth(2), d);
        EXPECT_EQ(grid.colWidth(3), d);
    }
}

// ---- a password ---------------------------------------------------------------------------

TEST(OdsPassword, APasswordProtectedFileIsNamedSoNotDamaged) {
    // As LibreOffice saves with a password: the manifest tells how content.xml was
    // encrypted, and content.xml is no XML.
    const QByteArray manifest =
        "<?xml version=\"1.0\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" "
        "manifest:size=\"3021\"><manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
        "manifest:checksum=\"aGVsbG8=\"><manifest:algorithm "
        "manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\" "
        "manifest:initialisation-vector=\"aGVsbG8=\"/><manifest:key-derivation "
        "manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\" "
        "manifest:iteration-count=\"100000\" manifest:salt=\"aGVsbG8=\"/>"
        "</manifest:encryption-data></manifest:file-entry></manifest:manifest>";
    const std::string file =
        zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
               {"META-INF/manifest.xml", manifest},
               {"content.xml", QByteArray("\x93\x1f\xc2\x07\xee\x01\x9a\x55garbled", 15)}});
    GridModel grid;
    shape(grid, 2, 3);
    grid.setCell(1, 1, "ennen");
    try {
        readOds(file, grid);
        ADD_FAILURE() << "read without an error";
    } catch (const PackageError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Tiedosto on suojattu salasanalla. Kokoelmo ei voi "
                                           "avata salasanalla suojattuja tiedostoja."));
    }
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 1}, "ennen"}})) << "the open catalogue stays";

    // A manifest without encryption-data is no refusal.
    const std::string plain = zipOf({{"META-INF/manifest.xml", "<manifest/>"},
                                     {"content.xml", odsContent(row(textCell("a")))}});
    EXPECT_NO_THROW(readOds(plain, grid));
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "a"}}));
}

// ---- .ods written: what XML cannot hold -------------------------------------------------

TEST(OdsWriting, CellsLosingControlCharactersAreCountedForTheUser) {
    GridModel grid;
    shape(grid, 3, 3);
    grid.setCell(1, 0, std::string("nul\0here", 8));
    grid.setCell(2, 0, "soh\x01 and us\x1F");
    grid.setCell(3, 0, "tab\tcr\rlf\n kept");
    grid.setCell(1, 2, "\x7F\x80 kept too");
    grid.setCell(2, 2, "\x1B");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const QStringList notes = writeOds(grid, 10, buffer);
    EXPECT_EQ(notes, QStringList{QStringLiteral("3 solussa oli ohjausmerkkejä, joita "
                                                ".ods-tiedostoon ei voi tallentaa: ne jätettiin "
                                                "pois.")});
    GridModel back;
    readOds(std::string_view(buffer.data().constData(), size_t(buffer.data().size())), back);
    EXPECT_EQ(cellsOf(back), (Cells{{{1, 0}, "nulhere"},
                                    {{2, 0}, "soh and us"},
                                    {{3, 0}, "tab\tcr\rlf\n kept"},
                                    {{1, 2}, "\x7F\x80 kept too"}}));

    GridModel clean;
    shape(clean, 1, 2);
    clean.setCell(1, 0, "a\tb\r\nc");
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeOds(clean, 10, again).isEmpty());
}

// ---- .csv from other programs -----------------------------------------------------------

namespace {

// UTF-16 or UTF-32 bytes of a text, with its byte-order mark, made here unit by unit.
std::string wide(std::u32string_view text, int unitBytes, bool bigEndian) {
    std::string out;
    auto unit = [&](uint32_t u) {
        for (int i = 0; i < unitBytes; ++i) {
            const int shift = 8 * (bigEndian ? unitBytes - 1 - i : i);
            out += char((u >> shift) & 0xFF);
        }
    };
    unit(0xFEFF);
    for (char32_t ch : text) {
        if (unitBytes == 2 && ch > 0xFFFF) {
            unit(0xD800 + ((ch - 0x10000) >> 10));
            unit(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            unit(ch);
        }
    }
    return out;
}

} // namespace

TEST(CsvEncodings, Utf16AndUtf32WithAByteOrderMarkAreRead) {
    using E = CsvDialect::Encoding;
    // Excel's "Unicode text": UTF-16LE, TABs, CR LF.
    const std::u32string_view text = U"Nimi\tHinta \u20AC\r\n\u00C4\u00E4nilevy\t12,50\r\n"
                                     U"\U0001F600 kolikko\t\"a\tb\"\r\n";
    const Cells cells = {{{1, 0}, "Nimi"},  {{2, 0}, "Hinta \x80"}, {{1, 1}, "\xC4\xE4nilevy"},
                         {{2, 1}, "12,50"}, {{1, 2}, "? kolikko"},  {{2, 2}, "a\tb"}};
    struct Case {
        const char* name;
        int unitBytes;
        bool bigEndian;
        E encoding;
    };
    for (const Case& c :
         {Case{"UTF-16LE", 2, false, E::Utf16LE}, Case{"UTF-16BE", 2, true, E::Utf16BE},
          Case{"UTF-32LE", 4, false, E::Utf32LE}, Case{"UTF-32BE", 4, true, E::Utf32BE}}) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        CsvDialect dialect;
        const SheetReadResult result = readCsv(wide(text, c.unitBytes, c.bigEndian), grid, dialect);
        EXPECT_EQ(dialect, (CsvDialect{'\t', c.encoding}));
        EXPECT_EQ(cellsOf(grid), cells);
        // The emoji is the one character the catalogue lacks.
        ASSERT_EQ(result.notes.size(), 1);
        EXPECT_TRUE(result.notes[0].startsWith(QStringLiteral("1 solussa")))
            << result.notes[0].toStdString();

        // Written back in the encoding it came in, with its mark.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeCsv(grid, dialect, out);
        EXPECT_TRUE(
            out.data().startsWith(QByteArray::fromStdString(wide(U"", c.unitBytes, c.bigEndian))));
        GridModel back;
        CsvDialect again;
        readCsv(out.data().toStdString(), back, again);
        EXPECT_EQ(again, dialect);
        EXPECT_EQ(cellsOf(back), cells);
    }
}

TEST(CsvEncodings, ACharacterCutBetweenTwoPiecesOfAWideFileIsKeptWhole) {
    // Over a megabyte of UTF-16 whose characters outside the BMP are two units each: the
    // pieces parsed one at a time split one of them between its two units.
    const std::u32string line = std::u32string(40, U'\U0001F600') + U";x\r\n";
    const int lines = 7000; // 168 bytes each: 1.18 MB
    std::u32string text;
    for (int r = 0; r < lines; ++r)
        text += line;
    GridModel grid;
    CsvDialect dialect;
    const SheetReadResult result = readCsv(wide(text, 2, false), grid, dialect);
    ASSERT_EQ(grid.rows(), lines);
    const Cells cells = cellsOf(grid);
    EXPECT_EQ(int(cells.size()), 2 * lines);
    // One "?" for each character the catalogue lacks, none for half a character.
    for (const auto& [at, bytes] : cells)
        if (bytes != (at.first == 1 ? std::string(40, '?') : "x")) {
            ADD_FAILURE() << "row " << at.second << ", column " << at.first << ": " << bytes;
            break;
        }
    EXPECT_EQ(result.notes,
              QStringList{QStringLiteral("%1 solussa oli merkkejä, joita luettelo ei voi "
                                         "tallentaa: ne korvattiin merkillä \"?\".")
                              .arg(lines)});
}

TEST(CsvSeparators, TheSeparatorGivingTheSameCountOnMostLinesWins) {
    struct Case {
        const char* name;
        std::string bytes;
        char separator;
    };
    std::string longTitled = "Kolikot, mitalit ja setelit, 2024\r\n\r\n";
    for (int r = 0; r < 40; ++r)
        longTitled += "Nimi " + std::to_string(r) + ";1,5;Suomi\r\n";
    std::string commasInTexts;
    for (int r = 0; r < 30; ++r)
        commasInTexts += r % 3 ? "a, b, c\tx\r\n" : "a\tb\r\n";
    const Case cases[] = {
        {"a title line with commas over ';' data",
         "Luettelo, osa 1, 2024\r\nNimi;Vuosi;Maa\r\nMarkka;1964;Suomi\r\nKruunu;1972;Ruotsi\r\n",
         ';'},
        // As many lines of one comma as of two semicolons: the more fields win.
        {"a title over forty ';' lines with decimal commas", longTitled, ';'},
        {"TABs on every line, commas on most", commasInTexts, '\t'},
        {"one line without a line end", "a,b,c", ','},
        {"the usual count is the one of more fields on a tie", "a;b,c,d\r\ne;f,g,h\r\n", ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sniffCsv(c.bytes).separator, c.separator);
    }
    GridModel grid;
    CsvDialect dialect;
    readCsv(cases[0].bytes, grid, dialect);
    EXPECT_EQ(grid.cell(1, 0), "Luettelo, osa 1, 2024");
    EXPECT_EQ(grid.cell(3, 3), "Ruotsi");
}

// ---- a long read stopped --------------------------------------------------------------

TEST(CsvReadControl, AStopAskedForEndsTheReadWithReadCancelled) {
    std::string bytes;
    while (bytes.size() < (size_t(6) << 20))
        bytes += "abc;def;\"g\r\nh\";1,5\r\n";
    {
        ReadControl control;
        ReadControlScope scope(&control);
        GridModel grid;
        CsvDialect dialect;
        readCsv(bytes, grid, dialect);
        EXPECT_EQ(control.done(), int64_t(bytes.size())) << "every byte is reported";
        EXPECT_EQ(grid.rows(), sheet::kMaxRows);
    }
    ReadControl control;
    control.requestStop();
    ReadControlScope scope(&control);
    GridModel grid;
    CsvDialect dialect;
    EXPECT_THROW(readCsv(bytes, grid, dialect), ReadCancelled);
    // The first checkpoint stopped it: a megabyte read of six.
    EXPECT_LE(control.done(), int64_t(1) << 20);
}

// ---- .ods saved on a full disk ----------------------------------------------------------

TEST(OdsFullDisk, ASaveThatDoesNotFitFailsInTheProgramsWordsAndKeepsTheEarlierFile) {
    QTemporaryDir dir;
    const smalldisk::Run run =
        smalldisk::runWithSmallDisk(dir.path(), 64, QStringLiteral("OdsOnFullDisk.*"));
    if (run.outcome == smalldisk::Outcome::NotAllowed)
        GTEST_SKIP() << "this machine does not allow a private mount namespace: " << run.output;
    EXPECT_EQ(run.outcome, smalldisk::Outcome::Passed) << run.output;
}

// Run only by the test above, with its folder a disk of 64 KiB.
TEST(OdsOnFullDisk, TheWriteFailsWithTheSentenceOfAFailedWriteAndTheSystemsReason) {
    const QString folder = smalldisk::folder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by OdsFullDisk.ASaveThatDoesNotFitFailsInTheProgramsWordsAndKeeps"
                        "TheEarlierFile";
    // Random letters that hardly compress: far more than the disk holds.
    GridModel grid;
    shape(grid, 20, 2000);
    uint32_t seed = 7;
    for (int r = 0; r < 2000; ++r)
        for (int c = 1; c <= 20; ++c) {
            std::string text(12, 'a');
            for (char& ch : text) {
                seed = seed * 1103515245 + 12345;
                ch = char('a' + (seed >> 16) % 26);
            }
            grid.setCell(c, r, text);
        }
    const QString path = folder + QStringLiteral("/luettelo.ods");
    writeBytes(path, "earlier");
    try {
        saveOdsFile(grid, 10, path);
        FAIL() << "an .ods larger than the disk was written";
    } catch (const PlatformError& e) {
        EXPECT_TRUE(e.text().startsWith(
            QStringLiteral("Tiedostoon \"%1\" ei voinut kirjoittaa. ").arg(path)))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << e.text().toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"luettelo.ods"});
    EXPECT_EQ(fileBytes(path), "earlier");
}
