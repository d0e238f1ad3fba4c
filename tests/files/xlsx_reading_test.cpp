// Reading .xlsx: packages as other programs write them (the central directory trusted,
// names in another case or with backslashes, the workbook found by the relationships),
// values as Excel shows them, and hostile packages refused or read with their work
// bounded, counted in bytes inflated or stopped by a flag.
#include "common/grids.h"
#include "files/odsfile.h"
#include "files/readcontrol.h"
#include "files/xlsxfile.h"
#include "files/zipxml.h"
#include "platform/gridmodel.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- zips made byte by byte ---------------------------------------------------------------

// One entry of a zip written here, with the liberties other writers take.
struct Entry {
    std::string name; // as stored: "\\" stays
    // Uncompressed bytes. rawZip deflates them itself and takes the checksum from them, so a test
    // never handles compressed data.
    QByteArray data;
    // False stores the bytes as they are (method 0). The crowd of empty entries uses that and so
    // skips thousands of calls of zlib.
    bool deflate = true;
    bool dataDescriptor = false;    // sizes also after the data (with them in the header)
    bool localTimeDiffers = false;  // the local header's time is not the directory's
    // Only the uncompressed size can be falsified. It goes into the local header, the data
    // descriptor and the directory alike, while the compressed size and the checksum stay true, so
    // what a test sees comes from this one number.
    std::optional<uint32_t> stated; // an uncompressed size the headers state instead
};

// Zip fields are little-endian, so the low byte goes first. Bits above the sixteenth are dropped.
void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// Low half first: 0x04034b50 becomes the bytes 50 4B 03 04, which begin with the letters "PK".
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate, as zip method 8 wants it: the negative window bits leave out zlib's own header and
// trailer. The stopping tests call this too, to work out how many compressed bytes a package
// holds, so rawZip must go on compressing with the same settings.
QByteArray deflated(const QByteArray& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, which is why a single call with Z_FINISH can be
    // expected to end the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A zip of the entries; `after`: bytes past the end record.
std::string rawZip(const std::vector<Entry>& entries, const std::string& after = {}) {
    // Both halves grow in one loop: each entry's header and body go to `out` while its directory
    // record is collected aside, since the directory has to follow all the entries.
    std::string out;
    std::string directory;
    for (const Entry& e : entries) {
        const QByteArray body = e.deflate ? deflated(e.data) : e.data;
        // The checksum is of the uncompressed bytes whichever method is used, and is right even
        // when the stated size is not.
        const auto crc = uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        const uint32_t size = e.stated.value_or(uint32_t(e.data.size()));
        // Taken before anything of this entry is written: the directory record must point at the
        // start of the local header, and `out` grows from here on.
        const auto offset = uint32_t(out.size());
        const uint16_t flags = e.dataDescriptor ? 0x08 : 0;
        const uint16_t method = e.deflate ? 8 : 0;
        // Two 16-bit fields in one number: the low half 0x6000 is the time, the high half 0x5A21
        // the date. Adding 0x20 moves the minutes by one, so the differing local header says
        // 12:01.
        const uint32_t time = 0x5A216000; // 2025-01-01 12:00
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put32(out, e.localTimeDiffers ? time + 0x20 : time);
        put32(out, crc);
        put32(out, uint32_t(body.size()));
        put32(out, size);
        put16(out, uint16_t(e.name.size()));
        put16(out, 0);
        out += e.name;
        out.append(body.constData(), size_t(body.size()));
        // Flag 0x08 announces this block. Writers that use it often leave zeros in the local
        // header; here the header has the sizes as well, and a reader must accept both together.
        if (e.dataDescriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, uint32_t(body.size()));
            put32(out, size);
        }
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put32(directory, time);
        put32(directory, crc);
        put32(directory, uint32_t(body.size()));
        put32(directory, size);
        put16(directory, uint16_t(e.name.size()));
        put32(directory, 0); // extra and comment lengths
        put32(directory, 0); // disk, internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += e.name;
    }
    // The end record states where the directory begins, so the position is noted before the
    // directory is appended.
    const auto at = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put32(out, 0);
    // Both counts, those of this disk and of the whole archive, keep only 16 bits: 65,538 entries
    // would be stated as 2. A reader that is to notice such a crowd cannot go by this field alone.
    put16(out, uint16_t(entries.size()));
    put16(out, uint16_t(entries.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, at);
    // The archive comment is stated as empty even when `after` follows. Those bytes are thus
    // announced nowhere, and the end record has to be searched for instead of being expected at
    // the very end.
    put16(out, 0);
    return out + after;
}

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kRelsNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const QByteArray kR =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Only the common beginning of the relationship types; relationships() appends the last word, such
// as "worksheet".
const QByteArray kTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The one sheet is bound to the id rId1, so wherever a package has workbook relationships the
// worksheet must come first in their list. `inside` goes before <sheets>, where workbookPr
// belongs.
QByteArray workbookXml(const QByteArray& inside = {}) {
    return "<workbook " + kMain + " " + kR + ">" + inside +
           "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The rows are pasted in unchecked and unescaped, which lets the hostile tests put damaged or
// oversized markup in the middle of an otherwise normal sheet.
QByteArray sheetXml(const QByteArray& rows) {
    return "<worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>";
}

QByteArray relationships(std::initializer_list<std::pair<const char*, QByteArray>> typeTarget) {
    QByteArray xml = "<Relationships " + kRelsNs + ">";
    // Ids follow the order of the list, beginning with rId1. Putting sharedStrings before
    // worksheet would make the workbook's sheet point at the strings.
    int id = 0;
    for (const auto& [type, target] : typeTarget)
        xml += "<Relationship Id=\"rId" + QByteArray::number(++id) + "\" Type=\"" + kTypes + type +
               "\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// A1 refers to the shared string of index 0 and B1 carries its own text, so reading both right
// needs the sheet and the strings part to be found.
const QByteArray kTwoCells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                             "<c r=\"B1\" t=\"inlineStr\"><is><t>oma</t></is></c></row>";
// Built from kMain, so it has to stay below it: globals of one source file are initialised in the
// order they are declared.
const QByteArray kStrings = "<sst " + kMain + "><si><t>jaettu</t></si></sst>";

// A workbook of the usual parts, as Excel lays them out.
std::vector<Entry> usualWorkbook() {
    // The order matters to foreignPackages(), which changes entries by index: [3] is the sheet and
    // [4] the shared strings. A new part should go to the end.
    return {
        {"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", workbookXml()},
        {"xl/_rels/workbook.xml.rels", relationships({{"worksheet", "worksheets/sheet1.xml"},
                                                      {"sharedStrings", "sharedStrings.xml"}})},
        {"xl/worksheets/sheet1.xml", sheetXml(kTwoCells)},
        {"xl/sharedStrings.xml", kStrings},
    };
}

// Keys are {column, row}. Column A is 1, while the sheet's first row is 0.
const Cells kTwoCellsRead{{{1, 0}, "jaettu"}, {{2, 0}, "oma"}};

// Gives the message of the PackageError that reading ends in. Other exceptions are not caught here
// and fail the test that called.
QString refusal(const std::string& bytes) {
    GridModel grid;
    try {
        readXlsx(bytes, grid);
    } catch (const PackageError& e) {
        return e.text();
    }
    // A marker instead of an empty string, so that a failed expectation prints plainly that the
    // package was accepted.
    return QStringLiteral("<read without an error>");
}

} // namespace

// ---- packages as other programs write them ----------------------------------------------

namespace {

// Packages as other writers make them, each with the two cells kTwoCellsRead. Excel opens
// them all; LibreOffice 7.4 does not read those of backslashes or of names in another
// case, and finds no sheet through a target of "." and "//" segments.
struct ForeignPackage {
    const char* name;
    std::vector<Entry> entries;
    std::string after = {};
    // False leaves the package out of the comparison with LibreOffice; it is still read by the
    // catalogue's own test.
    bool libreOfficeReads = true;
    // The parts that LibreOffice finds by their content types.
    const char* workbook = "/xl/workbook.xml";
    // Used only for the content types that the LibreOffice test adds. The names begin with a
    // slash, unlike the entry names in the zip.
    const char* sheet = "/xl/worksheets/sheet1.xml";
    const char* strings = "/xl/sharedStrings.xml";
};

std::vector<ForeignPackage> foreignPackages() {
    std::vector<ForeignPackage> cases;
    {
        auto e = usualWorkbook();
        // Entry 3 is the sheet. Its local header says one minute more than the directory, so a
        // reader that demands equal headers would refuse it.
        e[3].localTimeDiffers = true;
        cases.push_back({"a local header's time differs from the directory's", e});
    }
    {
        auto e = usualWorkbook();
        for (Entry& entry : e)
            entry.dataDescriptor = true;
        cases.push_back({"sizes in the local headers beside data descriptors", e});
    }
    // 300 bytes are far more than the 22 of the end record itself, so looking only at the last 22
    // bytes finds nothing.
    cases.push_back({"bytes after the end record", usualWorkbook(), std::string(300, '\0')});
    {
        auto e = usualWorkbook();
        for (Entry& entry : e)
            std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
        cases.push_back({"names written with backslashes", e, {}, false});
    }
    {
        // Only the entry names change; the relationships still say "worksheets/sheet1.xml" and
        // "sharedStrings.xml", so the lookup has to ignore case.
        auto e = usualWorkbook();
        e[4].name = "xl/SharedStrings.xml";
        e[3].name = "XL/Worksheets/Sheet1.XML";
        cases.push_back({"names in another case than their relationships", e, {}, false});
    }
    // Targets are resolved from the folder of the part they belong to: "sivut/eka.xml" becomes
    // kirja/sivut/eka.xml, and "../yhteiset/t.xml" climbs out of kirja to yhteiset/t.xml. A
    // leading slash starts from the root of the package. Reading the decoy instead gives "väärä",
    // which the comparison of cells catches.
    cases.push_back(
        {"the workbook elsewhere, found by the relationships",
         {{"_rels/.rels", relationships({{"officeDocument", "/kirja/book.xml"}})},
          {"kirja/book.xml", workbookXml()},
          {"kirja/_rels/book.xml.rels",
           relationships({{"worksheet", "sivut/eka.xml"}, {"sharedStrings", "../yhteiset/t.xml"}})},
          {"kirja/sivut/eka.xml", sheetXml(kTwoCells)},
          {"yhteiset/t.xml", kStrings},
          // Where a reader that assumes the usual places would look.
          {"xl/worksheets/sheet1.xml",
           sheetXml("<row><c t=\"inlineStr\"><is><t>väärä</t></is></c></row>")}},
         {},
         true,
         "/kirja/book.xml",
         "/kirja/sivut/eka.xml",
         "/yhteiset/t.xml"});
    // From the folder xl, "./worksheets//sheet1.xml" comes to xl/worksheets/sheet1.xml, and
    // "../xl/./sharedStrings.xml" goes up to the root and back down to xl/sharedStrings.xml.
    cases.push_back({"targets with \".\", \"..\" and empty segments",
                     {{"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
                      {"xl/workbook.xml", workbookXml()},
                      {"xl/_rels/workbook.xml.rels",
                       relationships({{"worksheet", "./worksheets//sheet1.xml"},
                                      {"sharedStrings", "../xl/./sharedStrings.xml"}})},
                      {"xl/worksheets/sheet1.xml", sheetXml(kTwoCells)},
                      {"xl/sharedStrings.xml", kStrings}},
                     {},
                     false,
                     "/xl/workbook.xml"});
    return cases;
}

} // namespace

TEST(XlsxPackages, WorkbooksOfOtherWritersAreReadWithTheirCells) {
    // A package that is refused is recorded as a failure and the loop goes on, so one run shows
    // every kind of package that does not read.
    for (const ForeignPackage& c : foreignPackages()) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        try {
            readXlsx(rawZip(c.entries, c.after), grid);
        } catch (const PackageError& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        EXPECT_EQ(cellsOf(grid), kTwoCellsRead);
    }
}

TEST(XlsxPackages, ValuesReadAsExcelShowsThem) {
    // This element has the same local name as the real workbookPr but another namespace, and no
    // date1904. A reader that matched local names alone would fall back to the 1900 system when it
    // met it.
    const QByteArray x15 =
        "<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
        "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
        "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>";
    // A cell's s attribute is an index into cellXfs, not a format id: s="1" leads to the built-in
    // date format 14, s="2" to format 164 and s="5" to 167. "[Magenta]" and "[Red]" contain the
    // letters m and d, which must not be taken for months and days.
    const QByteArray dateStyles =
        "<styleSheet " + kMain +
        "><numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"[Magenta]0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[Red][&lt;0]0.0;[Blue]0.0\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/><numFmt numFmtId=\"167\" "
        "formatCode=\"[$-40B]d.m.yyyy\"/></numFmts><cellXfs count=\"6\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
        "<xf numFmtId=\"167\"/></cellXfs></styleSheet>";
    // D1 holds 0.5, half a day, which under "[h]:mm" reads as 12:00:00. F1 is a boolean without a
    // value, so column 6 is missing from the expected cells, unlike G1, whose 0 is a real false.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c>"
                            "<c r=\"B1\" s=\"2\"><v>0</v></c><c r=\"C1\" s=\"3\"><v>2.5</v></c>"
                            "<c r=\"D1\" s=\"4\"><v>0.5</v></c><c r=\"E1\" s=\"5\"><v>2</v></c>"
                            "<c r=\"F1\" t=\"b\"/><c r=\"G1\" t=\"b\"><v>0</v></c>"
                            "<c r=\"H1\" t=\"b\"><v>1</v></c></row>";
    struct Case {
        const char* name;
        QByteArray workbookInside;
        Cells cells;
    };
    // Serial 1 is 1900-01-01 in the 1900 system and 1904-01-02 in the 1904 one. A colour or
    // a locale in brackets shows no time; [h] does. An empty boolean is an empty cell.
    const Cells common{{{2, 0}, "0"},
                       {{3, 0}, "2.5"},
                       {{4, 0}, "12:00:00"},
                       {{7, 0}, "EP\xC4TOSI"},
                       {{8, 0}, "TOSI"}};
    // Works on a copy of `common`, adding the two cells that depend on the date system: A1 with
    // serial 1 and E1 with serial 2.
    const auto with = [&](const char* a1, const char* e1) {
        Cells cells = common;
        cells[{1, 0}] = a1;
        cells[{5, 0}] = e1;
        return cells;
    };
    const Case cases[] = {
        {"the 1900 system", "", with("1900-01-01", "1900-01-02")},
        {"the 1904 system", "<workbookPr date1904=\"1\"/>", with("1904-01-02", "1904-01-03")},
        {"the 1904 system, workbookPr repeated in an extension",
         "<workbookPr date1904=\"1\"/>" + x15, with("1904-01-02", "1904-01-03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        // There are no relationship parts in this package or in most of the hostile ones, so the
        // reader has to find the workbook, the styles and the sheet by their usual names.
        readXlsx(rawZip({{"xl/workbook.xml", workbookXml(c.workbookInside)},
                         {"xl/styles.xml", dateStyles},
                         {"xl/worksheets/sheet1.xml", sheetXml(rows)}}),
                 grid);
        EXPECT_EQ(cellsOf(grid), c.cells);
    }
}

namespace {

// The catalogue's own tests do without this part, but LibreOffice needs it to find the others. The
// styles are declared even for packages that have none.
QByteArray contentTypes(const char* workbook, const char* sheet, const char* strings) {
    const QByteArray office = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    const auto part = [&](const char* name, const char* type) {
        return "<Override PartName=\"" + QByteArray(name) + "\" ContentType=\"" + office + type +
               "\"/>";
    };
    return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
           part(workbook, "sheet.main+xml") + part(sheet, "worksheet+xml") +
           part(strings, "sharedStrings+xml") + part("/xl/styles.xml", "styles+xml") + "</Types>";
}

// The value cases of ValuesReadAsExcelShowsThem that LibreOffice shows as the catalogue
// does: a date of the 1904 system (its workbookPr repeated in an extension), a colour's
// bracket and an empty boolean.
const Cells kValuesShown{{{1, 0}, "1904-01-02"}, {{2, 0}, "0"}, {{4, 0}, "x"}};

// The date format is spelled out as year-month-day with escaped hyphens, because the built-in
// format 14 follows the locale and LibreOffice could then show the date in another form. The "x"
// in D1 stands after the empty boolean, so a C1 that was skipped or filled in shows at once.
std::vector<Entry> valuesWorkbook() {
    return {
        {"_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml",
         workbookXml("<workbookPr date1904=\"1\"/><extLst><ext "
                     "uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" xmlns:x15=\"http://"
                     "schemas.microsoft.com/office/spreadsheetml/2010/11/main\"><x15:workbookPr "
                     "chartTrackingRefBase=\"1\"/></ext></extLst>")},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}})},
        {"xl/styles.xml",
         "<styleSheet " + kMain +
             "><numFmts count=\"2\"><numFmt numFmtId=\"164\" "
             "formatCode=\"[Magenta]0\"/><numFmt numFmtId=\"165\" "
             "formatCode=\"yyyy\\-mm\\-dd\"/></numFmts><cellXfs count=\"3\">"
             "<xf numFmtId=\"0\"/><xf numFmtId=\"165\" applyNumberFormat=\"1\"/>"
             "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         sheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>0</v></c>"
                  "<c r=\"C1\" t=\"b\"/><c r=\"D1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")},
    };
}

} // namespace

// What LibreOffice shows of the packages it opens (as CSV, read by Python's csv) is what
// the catalogue reads of them.
TEST(XlsxPackages, LibreOfficeShowsTheCellsThatAreRead) {
    QTemporaryDir dir;
    struct Made {
        QString path;
        Cells cells;
    };
    // Each file with the cells expected of it, gathered first so that LibreOffice is started only
    // once for all of them.
    std::vector<Made> made;
    int n = 0;
    // Checks the catalogue's reading and then writes the very same bytes to disk, so both programs
    // are judged on one package. The entries are taken by value because the content types are
    // added to them. ASSERT_TRUE returns from this lambda only, not from the test.
    const auto write = [&](std::vector<Entry> entries, const std::string& after,
                           const ForeignPackage& types, const Cells& cells) {
        entries.push_back(
            {"[Content_Types].xml", contentTypes(types.workbook, types.sheet, types.strings)});
        const std::string zip = rawZip(entries, after);
        GridModel grid;
        readXlsx(zip, grid);
        EXPECT_EQ(cellsOf(grid), cells) << types.name;
        const QString path = dir.filePath(QStringLiteral("k%1.xlsx").arg(++n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zip.data(), qint64(zip.size()));
        made.push_back({path, cells});
    };
    for (const ForeignPackage& c : foreignPackages())
        if (c.libreOfficeReads)
            write(c.entries, c.after, c, kTwoCellsRead);
    // Made only for its default part names, which are those that valuesWorkbook() uses.
    write(valuesWorkbook(), {}, ForeignPackage{"values"}, kValuesShown);

    // The profile inside the temporary folder keeps the run apart from the user's own settings and
    // from an office already open. The filter options ask for commas and UTF-8, and must agree
    // with the arguments given to read_sheets.py below.
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profile"),
                     QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                     QStringLiteral("--outdir"),
                     dir.filePath(QStringLiteral("csv"))};
    for (const Made& m : made)
        args << m.path;
    QProcess office;
    office.start(QStringLiteral("soffice"), args);
    // Also false when soffice cannot be started at all, hence the hint at the list of
    // dependencies. The limit of five minutes covers all the files together.
    ASSERT_TRUE(office.waitForFinished(300000)) << "soffice (scripts/deps-extra.txt)";
    for (const Made& m : made) {
        SCOPED_TRACE(m.path.toStdString());
        // The converter keeps the base name: k1.xlsx becomes csv/k1.csv.
        const QString csv =
            dir.filePath(QStringLiteral("csv/") + QFileInfo(m.path).completeBaseName() + ".csv");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KOKOELMO_TEST_DATA "/../files/read_sheets.py"),
                      QStringLiteral("csv"), csv, QStringLiteral("utf-8"), QStringLiteral(",")});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Built in the shape of cellsOf(): CSV columns count from 0 and the grid's data from 1,
        // and an empty field counts as no cell. The text is UTF-8 here while the grid keeps one
        // byte for a letter such as Ä, so the expected values of this test should stay within
        // ASCII.
        Cells shown;
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput())
                                    .object()[QStringLiteral("rows")]
                                    .toArray();
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].toArray().size(); ++c)
                if (const QString text = rows[r].toArray()[c].toString(); !text.isEmpty())
                    shown[{c + 1, r}] = text.toStdString();
        EXPECT_EQ(shown, m.cells);
    }
}

namespace {

// A compound file as Excel writes a workbook encrypted with a password: the streams
// "EncryptionInfo" and "EncryptedPackage" (what they hold does not matter here). Sectors of
// 512 bytes: the allocation table, the directory, then the package's 4096 bytes.
QByteArray encryptedWorkbook() {
    // Writes the lowest `size` bytes of the value at an absolute position, low byte first, as the
    // compound format stores its numbers.
    const auto le = [](QByteArray& out, qsizetype at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    constexpr uint32_t kEnd = 0xFFFFFFFE;
    constexpr uint32_t kFree = 0xFFFFFFFF;
    // The header takes 512 bytes, and ten sectors follow: 0 is the allocation table, 1 the
    // directory and 2 to 9 the package. Sector s therefore begins at 512 * (s + 1).
    QByteArray file(512 * 11, '\0');
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    le(file, 24, 0x3E, 2);   // minor version
    le(file, 26, 3, 2);      // major version: sectors of 512 bytes
    le(file, 28, 0xFFFE, 2); // byte order
    le(file, 30, 9, 2);      // sector shift
    le(file, 32, 6, 2);      // mini sector shift
    le(file, 44, 1, 4);      // allocation sectors
    le(file, 48, 1, 4);      // the directory's first sector
    // Streams shorter than this live in the mini stream. The package is exactly 4096 bytes, so it
    // stays in ordinary sectors and the file needs neither a mini stream nor its table.
    le(file, 56, 4096, 4);   // mini stream cutoff
    le(file, 60, kEnd, 4);   // no mini allocation table
    le(file, 68, kEnd, 4);   // no more allocation sectors
    le(file, 76, 0, 4);      // the allocation table is in sector 0
    // The header has room for the places of 109 allocation sectors, filling it to byte 512. One is
    // in use, and the rest must be marked free, since a zero would mean sector 0.
    for (int i = 1; i < 109; ++i)
        le(file, 76 + 4 * i, kFree, 4);
    const qsizetype table = 512; // sector 0
    // 128 numbers of four bytes fill the sector. Everything starts as free, and the used sectors
    // are then marked over it.
    for (int i = 0; i < 128; ++i)
        le(file, table + 4 * i, kFree, 4);
    le(file, table, 0xFFFFFFFD, 4); // the table itself
    le(file, table + 4, kEnd, 4);   // the directory
    // Each entry names the next sector of the stream: 2 leads to 3 and so on to 9, which ends the
    // chain. Eight sectors of 512 bytes make the 4096 that the directory states.
    for (int s = 2; s < 10; ++s)    // the package
        le(file, table + 4 * s, s == 9 ? kEnd : uint32_t(s + 1), 4);
    // Fills one directory record of 128 bytes. The left sibling is always none, so the tree is
    // described by `right` and `child` alone.
    const auto entry = [&](int i, const char16_t* name, int type, uint32_t right, uint32_t child,
                           uint32_t start, uint64_t size) {
        const qsizetype at = 1024 + 128 * i;
        int n = 0;
        for (; name[n] != 0; ++n)
            le(file, at + 2 * n, name[n], 2);
        // The length is in bytes and counts the ending zero: "EncryptionInfo" has 14 letters, so
        // 30 is written.
        le(file, at + 64, uint64_t(2 * (n + 1)), 2);
        file[at + 66] = char(type);
        file[at + 67] = 1; // black
        le(file, at + 68, kFree, 4);
        le(file, at + 72, right, 4);
        le(file, at + 76, child, 4);
        le(file, at + 116, start, 4);
        le(file, at + 120, size, 8);
    };
    // The root's child is record 1, whose right sibling is record 2. The format orders names by
    // length before letters, so the 14 letters of "EncryptionInfo" come before the 16 of
    // "EncryptedPackage" and the longer name belongs on the right.
    entry(0, u"Root Entry", 5, kFree, 1, kEnd, 0);
    // An empty stream owns no sector, so its start is the end mark.
    entry(1, u"EncryptionInfo", 2, 2, kFree, kEnd, 0);
    entry(2, u"EncryptedPackage", 2, kFree, kFree, 2, 4096);
    // The directory sector holds four records. The last is unused, and its links must say "none",
    // because zeros would point at the root.
    for (int i = 3; i < 4; ++i) {
        le(file, 1024 + 128 * i + 68, kFree, 4);
        le(file, 1024 + 128 * i + 72, kFree, 4);
        le(file, 1024 + 128 * i + 76, kFree, 4);
    }
    return file;
}

} // namespace

TEST(XlsxPackages, APasswordProtectedWorkbookIsToldAsSuch) {
    const QByteArray encrypted = encryptedWorkbook();
    // A compound file that a reader of them (python3-olefile) lists as such.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("salattu.xlsx"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(encrypted), encrypted.size());
    }
    // An independent reader has to list both streams. This shows that the refusal below is for a
    // well-formed compound file and not for damage in the bytes made here.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, olefile\n"
                                 "print(sorted('/'.join(p) for p in "
                                 "olefile.OleFileIO(sys.argv[1]).listdir()))"),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0)
        << python.readAllStandardError().toStdString() << " (python3-olefile)";
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "['EncryptedPackage', 'EncryptionInfo']");

    EXPECT_EQ(refusal(encrypted.toStdString()),
              QStringLiteral("Tiedosto on suojattu salasanalla. Kokoelmo ei voi avata "
                             "salasanalla suojattuja tiedostoja."));
    // A compound file of another kind (an .xls renamed) is no workbook, nothing more.
    QByteArray other = encrypted;
    // Names are in UTF-16, hence the zeros and the explicit length: nine letters and the eight
    // zeros between them are 17 bytes. Both texts are equally long, so no offset moves. Only
    // "EncryptedPackage" matches; "EncryptionInfo" differs at its ninth letter and stays.
    other.replace(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d", 17),
                  QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0x", 17));
    const QString why = refusal(other.toStdString());
    EXPECT_FALSE(why.contains(QStringLiteral("salasanalla"))) << why.toStdString();
}

// ---- hostile packages -----------------------------------------------------------------

TEST(XlsxHostile, RowNumbersPastTheSheetSaturateAndNeverReachTheTitles) {
    // A row without a number follows the one before it. After the largest 64-bit number a plain
    // increment would overflow, and the wrapped row could land on the titles. The same is tried
    // with a column reference that is too long to count, with the cell after it, and with a row
    // number of 26 digits.
    const QByteArray rows =
        "<row r=\"9223372036854775807\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>"
        "<row><c t=\"inlineStr\"><is><t>b</t></is></c></row><row><c t=\"inlineStr\">"
        "<is><t>c</t></is></c><c r=\"ZZZZZZZZZZZZZZ99999999999999999999999\" t=\"inlineStr\">"
        "<is><t>d</t></is></c><c t=\"inlineStr\"><is><t>e</t></is></c></row>"
        "<row r=\"99999999999999999999999999\"><c t=\"inlineStr\"><is><t>f</t></is></c></row>";
    GridModel grid;
    const SheetReadResult result =
        readXlsx(rawZip({{"xl/workbook.xml", workbookXml()},
                         {"xl/worksheets/sheet1.xml",
                          sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>otsikko</t>"
                                   "</is></c></row>" +
                                   rows)}}),
                 grid);
    // Nothing but the title is left: a to f all lie beyond the grid. The notes then give the
    // saturated size, Excel's own limits of 1,048,576 rows and 16,384 columns.
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "otsikko"}}));
    ASSERT_EQ(result.notes.size(), 2);
    EXPECT_TRUE(result.notes[0].startsWith(QStringLiteral("Tiedostossa on 1048576 riviä")));
    EXPECT_TRUE(result.notes[1].startsWith(QStringLiteral("Tiedostossa on 16384 saraketta")));

    // Rows count from 1, so zero and negative numbers are refused, not clamped. The last one is
    // the lowest 64-bit number, which cannot be negated without overflow.
    for (const char* r : {"0", "-1", "-9223372036854775808"}) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(refusal(rawZip({{"xl/workbook.xml", workbookXml()},
                                    {"xl/worksheets/sheet1.xml",
                                     sheetXml(QByteArray("<row r=\"") + r + "\"/>")}}))
                        .contains(QStringLiteral("rivin numero")));
    }
}

TEST(XlsxHostile, StylesPastWhatExcelKeepsStandForNone) {
    // Every cell format shows a date; those past the 65,536th are not kept.
    const QByteArray styles = "<styleSheet " + kMain + "><cellXfs>" +
                              QByteArray("<xf numFmtId=\"14\"/>").repeated(70000) +
                              "</cellXfs></styleSheet>";
    GridModel grid;
    readXlsx(rawZip({{"xl/workbook.xml", workbookXml()},
                     {"xl/styles.xml", styles},
                     {"xl/worksheets/sheet1.xml",
                      sheetXml("<row r=\"1\"><c r=\"A1\" s=\"65535\"><v>1</v></c>"
                               "<c r=\"B1\" s=\"65536\"><v>1</v></c></row>")}}),
             grid);
    // Indexes count from 0, so 65535 is the last format kept and shows a date. 65536 is the first
    // one dropped, and its cell shows the bare number instead of failing the read.
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "1900-01-01"}, {{2, 0}, "1"}}));
}

TEST(XlsxHostile, PartNamesThatLeaveThePackageAreRefused) {
    // Targets start from xl, one level down. "../../x" climbs once too often, and "a/../../../x"
    // does the same after a detour. The empty segment in "..//../x" must not count as a level,
    // "/../x" starts at the root already, and backslashes separate folders as slashes do.
    for (const char* target : {"..//../x", "../../x", "/../x", "a/../../../x", "..\\..\\x"}) {
        SCOPED_TRACE(target);
        // A sheet lies at the usual place, so a reader that quietly fell back to it would read the
        // package and fail this test.
        const QString why =
            refusal(rawZip({{"xl/workbook.xml", workbookXml()},
                            {"xl/_rels/workbook.xml.rels", relationships({{"worksheet", target}})},
                            {"xl/worksheets/sheet1.xml", sheetXml(kTwoCells)}}));
        EXPECT_TRUE(why.contains(QStringLiteral("paketin ulkopuolella"))) << why.toStdString();
    }
}

namespace {

// Letters that deflate about a hundredfold (less than the ratio bound lets by).
QByteArray letters(qsizetype size, uint32_t seed) {
    // All "a", with a letter from b to y at every 64th place. The fixed seed gives the same bytes,
    // and so the same compressed size, on every run.
    QByteArray out(size, 'a');
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < size; i += 64)
        out[i] = char('b' + random.bounded(24));
    return out;
}

// Reads an entry to its end or its refusal; what it inflated by then.
int64_t inflatedWhenRefused(const std::string& zip, const QString& part, QString* why) {
    // The part is opened outside the try block: a refusal at opening goes on to the caller, and
    // only one met while reading ends up in `why`.
    ZipPackage package(zip);
    PackageXml xml(package, part);
    try {
        while (xml.next() != PackageXml::EndDocument) {
        }
        *why = QStringLiteral("<read whole>");
    } catch (const PackageError& e) {
        *why = e.text();
    }
    // The reader outlives the exception, so its count can still be asked for after the refusal.
    return xml.inflated();
}

} // namespace

TEST(XlsxHostile, ALongTagOrCommentIsRefusedAsSoonAsItPassesTheBound) {
    const QByteArray longText = letters(8 << 20, 7); // eight times the bound
    struct Case {
        const char* name;
        QByteArray xml;
    };
    // The replaced letters scatter ">" and "->" through the text. Inside quotes or a comment they
    // end nothing, so a scanner that stopped at the first one would see a short token and miss the
    // bound.
    const Case cases[] = {
        {"an attribute", "<c r=\"A1\" x=\"" + longText + "\"/>"},
        {"an attribute in single quotes, full of \">\"",
         "<c x='" + QByteArray(longText).replace('b', '>') + "'/>"},
        {"an element's name", "<c" + longText + "/>"},
        {"a comment", "<!--" + longText + "-->"},
        {"a comment full of \">\" and \"->\"",
         "<!--" + QByteArray(longText).replace("ab", "->") + "-->"},
        {"an instruction", "<?pi " + longText + "?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = rawZip(
            {{"xl/workbook.xml", workbookXml()}, {"xl/worksheets/sheet1.xml", sheetXml(c.xml)}});
        QString why;
        const int64_t inflated =
            inflatedWhenRefused(zip, QStringLiteral("xl/worksheets/sheet1.xml"), &why);
        EXPECT_TRUE(why.contains(QStringLiteral("yli 1 megatavun pituinen"))) << why.toStdString();
        // The text is 8 MiB, so this limit, the bound and 128 KiB more, is met only if reading
        // stops soon after the bound and not once the token has been inflated whole.
        EXPECT_LE(inflated, zipxml::kMaxTokenBytes + 2 * 65536);
        // The whole reader must give the same reason as the part reader alone, without rewording
        // it.
        EXPECT_EQ(refusal(zip), why);
    }
    // Every XML part of a package, those of .ods too.
    GridModel grid;
    EXPECT_THROW(readOds(rawZip({{"content.xml", "<a><!--" + longText + "--></a>"}}), grid),
                 PackageError);
}

TEST(XlsxHostile, LongMarkupWithinTheBoundAndLongTextsAreRead) {
    // Each spans many chunks of the reading; ">", "--", "?" and "]]" where they end nothing.
    const QByteArray near = letters(zipxml::kMaxTokenBytes - 4096, 9);
    // Three times the bound on tokens: that bound is for markup, and text between tags may be
    // longer.
    const QByteArray longText = letters(3 << 20, 11);
    // The end marks are placed to mislead: "?" right after "<?pi ", "->" throughout the comment,
    // ">" inside single quotes, a single quote inside double ones, and "]]" without its ">" in the
    // CDATA section. Mistaking one of them would upset everything after it.
    const QByteArray rows = "<!--" + QByteArray(near).replace("ab", "->") + "-->" + "<?pi ?" +
                            near + "?>" + "<row r=\"1\" x='" + QByteArray(near).replace('b', '>') +
                            "' y=\"'\">" + "<c r=\"A1\" t=\"inlineStr\"><is><t>" + longText +
                            "</t></is></c>" + "<c r=\"B1\" t=\"inlineStr\"><is><t><![CDATA[<&]]" +
                            longText + "]]></t></is></c>" +
                            "<c r=\"C1\" t=\"inlineStr\"><is><t>loppu</t></is></c></row>";
    GridModel grid;
    const SheetReadResult result = readXlsx(
        rawZip({{"xl/workbook.xml", workbookXml()}, {"xl/worksheets/sheet1.xml", sheetXml(rows)}}),
        grid);
    // A cell keeps 65,527 characters. In B1 the four characters "<&]]" count too, which leaves
    // 65,523 of the long text.
    EXPECT_EQ(grid.cell(1, 0), longText.left(65527).toStdString());
    EXPECT_EQ(grid.cell(2, 0), ("<&]]" + longText).left(65527).toStdString());
    // The short cell after the two long ones shows that the reader was still in step once their
    // surplus was skipped.
    EXPECT_EQ(grid.cell(3, 0), "loppu");
    // One note covers both shortened cells, with their number in it.
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].startsWith(QStringLiteral("2 solun teksti oli yli 65527 merkkiä")));
}

TEST(XlsxHostile, APartInUtf16IsScannedByItsCharactersNotItsBytes) {
    // Characters whose bytes in UTF-16 are "<" and a quote ("\u3C3E", "\u2722"), then a
    // text longer than the bound, in which a scan of bytes would find no quote to end on;
    // a declaration and a comment that end in UTF-16 too.
    const QString text = QStringLiteral("\u3C3E\u2722") + QString(700000, u'a');
    QString rows = QStringLiteral("<row r=\"1\"><c t=\"inlineStr\"><is><t>") + text +
                   QStringLiteral("</t></is></c></row>");
    // Each row holds its own number, so a row lost or doubled between two chunks shows up as a
    // shift in the last one.
    for (int r = 2; r <= 20000; ++r)
        rows +=
            QStringLiteral("<row r=\"%1\"><c t=\"inlineStr\"><is><t>%1</t></is></c></row>").arg(r);
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!-- x -->") +
                        QString::fromUtf8(sheetXml(rows.toUtf8()));
    for (const QStringConverter::Encoding encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        SCOPED_TRACE(encoding);
        // The declaration says only "UTF-16", so the mark at the start is what tells the reader
        // the byte order.
        QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray utf16 = encode(xml);
        GridModel grid;
        try {
            readXlsx(
                rawZip({{"xl/workbook.xml", workbookXml()}, {"xl/worksheets/sheet1.xml", utf16}}),
                grid);
        } catch (const PackageError& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
        // Of the 20,000 rows the grid keeps 16,381. The last has index 16380 and must hold
        // "16381".
        EXPECT_EQ(grid.rows(), 16381);
        // The two odd characters do not exist in the grid's one-byte text and become question
        // marks. They count towards the length, so 65,525 letters fill the rest of the 65,527.
        EXPECT_EQ(grid.cell(1, 0), "??" + std::string(65525, 'a'));
        EXPECT_EQ(grid.cell(1, 16380), "16381");
    }
}

TEST(XlsxHostile, ZipBombsAndCrowdsOfEntriesAreRefusedBeforeTheirBytesAreInflated) {
    const QByteArray spaces(1 << 20, ' ');
    struct Case {
        const char* name;
        std::string zip;
        const char* reason;
    };
    // A workbook that would read normally, so the number of entries is the only thing left to
    // refuse it for. With these two the package has two entries more than the bound.
    std::vector<Entry> crowd = {{"xl/workbook.xml", workbookXml()},
                                {"xl/worksheets/sheet1.xml", sheetXml(kTwoCells)}};
    for (int i = 0; i < zipxml::kMaxEntries; ++i)
        crowd.push_back({"e" + std::to_string(i), {}, false});
    // The first two differ only in the size they state. 600 MiB is over the absolute limit; 100
    // MiB is well under it, so only the ratio to the compressed size can refuse that one.
    const Case cases[] = {
        {"a sheet that says it inflates to 600 MB",
         rawZip({{"xl/workbook.xml", workbookXml()},
                 {"xl/worksheets/sheet1.xml", sheetXml(spaces), true, false, false, 600u << 20}}),
         "yli 512 megatavuksi"},
        {"a sheet that says it inflates a thousandfold",
         rawZip({{"xl/workbook.xml", workbookXml()},
                 {"xl/worksheets/sheet1.xml", sheetXml(spaces), true, false, false, 100u << 20}}),
         "yli 400-kertaiseksi"},
        {"more entries than the bound", rawZip(crowd), "yli 65536 osaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusal(c.zip).contains(QLatin1String(c.reason)))
            << refusal(c.zip).toStdString();
    }
    // Refused as it opens: not a byte inflated.
    ZipPackage package(cases[0].zip);
    // Opening the part has to throw by itself, before anything is asked of the reader.
    EXPECT_THROW(PackageXml(package, QStringLiteral("xl/worksheets/sheet1.xml")), PackageError);
    EXPECT_EQ(package.inflated(), 0);

    // A sheet that says less than it holds is refused as soon as it passes what it said.
    const QByteArray bomb = sheetXml(QByteArray(64 << 20, ' '));
    const std::string liar =
        rawZip({{"xl/workbook.xml", workbookXml()},
                {"xl/worksheets/sheet1.xml", bomb, true, false, false, 1u << 20}});
    QString why;
    // At most 64 KiB past the stated size may be inflated, a small part of the 64 MiB inside.
    EXPECT_LE(inflatedWhenRefused(liar, QStringLiteral("xl/worksheets/sheet1.xml"), &why),
              (1 << 20) + 65536);
    EXPECT_NE(why, QStringLiteral("<read whole>"));
}

TEST(XlsxHostile, SharedStringsPastTheCellsOfTheCatalogueAreNeitherReadNorKept) {
    // As many strings as the catalogue has data cells: 4,144,393, the number in the note expected
    // below.
    const auto limit = qsizetype(sheet::kMaxRows) * sheet::kMaxDataCols;
    QByteArray strings = "<sst " + kMain + "><si><t>eka</t></si>";
    // Empty strings, written in ways that deflate less than the ratio bound lets by.
    const char* const empty[] = {"<si/>", "<si />", "<si></si>", "<si><t/></si>"};
    QRandomGenerator random(13);
    // "eka" has index 0 and the empty ones take 1 to limit - 2, which puts "viimeinen" at limit -
    // 1, the last index that is kept.
    for (qsizetype i = 0; i < limit - 2; ++i)
        strings += empty[random.bounded(4)];
    // The last string within the bound, to show that the limit does not cut one too early.
    strings += "<si><t>viimeinen</t></si>";
    // Past the bound: more strings, then damage that a reading to the end would meet.
    strings += QByteArray("<si><t>x</t></si>").repeated(100000) + "<a></b></sst>";
    // A1 and B1 ask for the first and the last string kept, and C1 for one past the bound. D1
    // points at an empty string: it gives no cell but is not counted as left out, so the note
    // speaks of one cell.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>" +
                            QByteArray::number(limit - 1) + "</v></c><c r=\"C1\" t=\"s\"><v>" +
                            QByteArray::number(limit + 5) +
                            "</v></c><c r=\"D1\" t=\"s\"><v>1</v>"
                            "</c></row>";
    GridModel grid;
    const SheetReadResult result = readXlsx(rawZip({{"xl/workbook.xml", workbookXml()},
                                                    {"xl/sharedStrings.xml", strings},
                                                    {"xl/worksheets/sheet1.xml", sheetXml(rows)}}),
                                            grid);
    EXPECT_EQ(cellsOf(grid), (Cells{{{1, 0}, "eka"}, {{2, 0}, "viimeinen"}}));
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_EQ(result.notes[0],
              QStringLiteral("Tiedostossa on yli 4144393 jaettua tekstiä, enemmän kuin luettelossa "
                             "on soluja: 1 solun teksti jätettiin pois."));
}

// ---- stopping --------------------------------------------------------------------------

namespace {

// A workbook whose shared strings take long to read (64 MB of them) and whose sheet is
// damaged at its start.
std::string failingSheetBesideLongStrings() {
    const QByteArray text = letters(64 << 20, 3);
    QByteArray strings = "<sst " + kMain + ">";
    // Cut into strings of 1000 letters, about 67,000 of them, so that no single text is long and
    // the time goes into reading many chunks.
    for (qsizetype at = 0; at < text.size(); at += 1000)
        strings += "<si><t>" + text.mid(at, 1000) + "</t></si>";
    strings += "</sst>";
    return rawZip({{"xl/workbook.xml", workbookXml()},
                   {"xl/sharedStrings.xml", strings},
                   {"xl/worksheets/sheet1.xml", "<worksheet><a></b></worksheet>"}});
}

} // namespace

TEST(XlsxStopping, APartReaderWhoseFlagIsRaisedStopsAtItsNextChunk) {
    const std::string zip = rawZip({{"a.xml", "<a>" + letters(4 << 20, 5) + "</a>"}});
    ZipPackage package(zip);
    std::atomic<bool> stop{false};
    PackageXml xml(package, QStringLiteral("a.xml"), &stop);
    ASSERT_EQ(xml.next(), PackageXml::StartElement);
    // The first element has been delivered, so some of the part is inflated already. Whatever is
    // added after the flag would show as a difference from this count.
    const int64_t before = xml.inflated();
    stop = true;
    // Without the flag the loop would run to the end of the part and throw nothing, and the
    // expectation would fail.
    EXPECT_THROW(while (xml.next() != PackageXml::EndDocument){}, PackageStopped);
    EXPECT_EQ(xml.inflated(), before);
}

TEST(XlsxStopping, AFailingSheetStopsTheSharedStringsInsteadOfWaitingForThem) {
    const std::string zip = failingSheetBesideLongStrings();
    // Declared outside the block, so that it outlives the scope that refers to it and its count
    // can be checked once the read is over.
    ReadControl control;
    {
        const ReadControlScope scope(&control);
        GridModel grid;
        shape(grid, 2, 3);
        // Something in the grid beforehand, to see that a failed read leaves the earlier contents
        // alone.
        grid.setCell(1, 1, "ennen");
        try {
            readXlsx(zip, grid);
            ADD_FAILURE() << "read without an error";
        } catch (const PackageError& e) {
            // The message must name the sheet, the real cause. The stop it brings to the strings
            // is a consequence and must not be what the caller is told.
            EXPECT_TRUE(e.text().contains(QStringLiteral("xl/worksheets/sheet1.xml")))
                << e.text().toStdString();
        }
        EXPECT_EQ(cellsOf(grid), (Cells{{{1, 1}, "ennen"}}));
    }
    // The strings' thread reports what it read to the same control: it stopped far from
    // its end (the sheet fails in its first chunk, the strings take hundreds of them).
    EXPECT_GT(control.done(), 0);
    // Almost all of the zip is the strings, so less than half of its size means that their reading
    // was cut short.
    EXPECT_LT(control.done(), int64_t(zip.size()) / 2);
}

TEST(XlsxStopping, AStopAskedForEndsTheReadWithReadCancelledAndAReadReportsItsBytes) {
    const std::string zip = rawZip(usualWorkbook());
    {
        ReadControl control;
        const ReadControlScope scope(&control);
        GridModel grid;
        readXlsx(zip, grid);
        EXPECT_EQ(cellsOf(grid), kTwoCellsRead);
        // Every part read counts its compressed bytes, the strings' from their own thread:
        // here all of the parts.
        int64_t compressed = 0;
        // Worked out with the same deflated() that rawZip uses. Headers, names and the directory
        // are not counted, only the bodies of the parts.
        for (const Entry& e : usualWorkbook())
            compressed += deflated(e.data).size();
        EXPECT_EQ(control.done(), compressed);
    }
    struct Case {
        const char* name;
        std::string zip;
        bool ods;
    };
    const Case cases[] = {
        {"a workbook", zip, false},
        {"an .ods", rawZip({{"content.xml", "<a/>"}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadControl control;
        // Asked for before the read begins, so the read must end at its first check, with no bytes
        // counted in done().
        control.requestStop();
        const ReadControlScope scope(&control);
        GridModel grid;
        if (c.ods)
            EXPECT_THROW(readOds(c.zip, grid), ReadCancelled);
        else
            EXPECT_THROW(readXlsx(c.zip, grid), ReadCancelled);
        EXPECT_EQ(control.done(), 0);
    }
}
