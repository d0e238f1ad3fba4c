// Writing .xlsx and .ods: the texts XML cannot hold go through Office's escape and come
// back exactly, numbers are written as numbers exactly when the readers make the same
// text of them, a cell longer than a workbook holds stops the save with a message, and
// the workbook is made beside its target, so that only the target's disk must have room.
#include "common/filebytes.h"
#include "common/grids.h"
#include "common/privatemounts.h"
#include "common/qstringprint.h"
#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/xlsxfile.h"
#include "files/zipxml.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The files this process has open (their links in /proc, those to removed files
// included).
int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// One data column of texts under the title "Arvo": grid row r + 1 holds texts[r].
void column(GridModel& grid, const std::vector<std::string>& texts) {
    shape(grid, 1, int(texts.size()) + 1);
    grid.setCell(1, 0, "Arvo");
    for (size_t r = 0; r < texts.size(); ++r)
        grid.setCell(1, int(r) + 1, texts[r]);
}

// What our own file says of each cell of its first column, row by row from the title's
// on: for .xlsx the sheet's text of the cell (its <t>, or its <v> for a number) and
// whether it is a number (no type); for .ods whether its value type is "float".
struct WrittenCell {
    std::string text;
    bool number = false;
};

std::vector<WrittenCell> xlsxColumn(const QString& path) {
    const FileBytes bytes(path);
    ZipPackage zip(bytes.view());
    PackageXml xml(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    std::vector<WrittenCell> cells;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t != PackageXml::StartElement || xml.name() != "c" || xml.namespaceUri() != kMainNs)
            continue;
        WrittenCell cell;
        cell.number = !xml.attribute({}, "t").has_value();
        cell.text = xml.elementText();
        cells.push_back(cell);
    }
    return cells;
}

std::vector<WrittenCell> odsColumn(const QString& path) {
    const FileBytes bytes(path);
    ZipPackage zip(bytes.view());
    PackageXml xml(zip, QStringLiteral("content.xml"));
    std::vector<WrittenCell> cells;
    for (auto t = xml.next(); t != PackageXml::EndDocument; t = xml.next()) {
        if (t != PackageXml::StartElement || xml.name() != "table-cell")
            continue;
        WrittenCell cell;
        cell.number = xml.attributeOr(kOfficeNs, "value-type") == "float";
        if (cell.number)
            cell.text = xml.attributeOr(kOfficeNs, "value");
        cells.push_back(cell);
    }
    return cells;
}

// ---- texts XML cannot hold -----------------------------------------------------------

struct EscapeCase {
    const char* name;
    std::string cell;    // Windows-1252 bytes
    std::string written; // the text of the sheet's <t>, UTF-8
};

const EscapeCase kEscapes[] = {
    {"lone CR", "a\rb", "a_x000D_b"},
    {"CR LF keeps its CR", "rivi 1\r\nrivi 2", "rivi 1_x000D_\nrivi 2"},
    {"NUL does not end the text", std::string("x\0y\0", 4), "x_x0000_y_x0000_"},
    {"NUL first", std::string("\0loppu", 6), "_x0000_loppu"},
    {"TAB and LF stay as they are", "a\tb\nc", "a\tb\nc"},
    {"other C0 controls", "\x01\x08\x0B\x0C\x1B\x1F", "_x0001__x0008__x000B__x000C__x001B__x001F_"},
    {"an underscore that would start an escape", "_x0041_", "_x005F_x0041_"},
    {"the escape of an underscore itself", "_x005F_", "_x005F_x005F_"},
    {"lower-case digits are an escape too", "_x00e4_", "_x005F_x00e4_"},
    {"underscores that start no escape", "a_b _x12_ _x004G_ _X0041_ _",
     "a_b _x12_ _x004G_ _X0041_ _"},
    {"DEL, C1 and the undefined bytes are characters XML holds", "\x7F\x80\x81\x8D\x9D\xE4",
     "\x7F\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x9D\xC3\xA4"},
};

} // namespace

TEST(XlsxWriting, ControlCharactersAndEscapeLookalikesAreEscapedAndComeBackExactly) {
    QTemporaryDir dir;
    std::vector<std::string> texts;
    for (const EscapeCase& c : kEscapes)
        texts.push_back(c.cell);
    GridModel grid;
    column(grid, texts);
    const QString path = dir.filePath("merkit.xlsx");
    saveXlsxFile(grid, 10, path);

    const std::vector<WrittenCell> written = xlsxColumn(path);
    ASSERT_EQ(written.size(), std::size(kEscapes) + 1);
    for (size_t i = 0; i < std::size(kEscapes); ++i) {
        SCOPED_TRACE(kEscapes[i].name);
        EXPECT_EQ(written[i + 1].text, kEscapes[i].written);
        EXPECT_FALSE(written[i + 1].number);
    }
    GridModel back;
    const SheetReadResult result = readXlsx(FileBytes(path).view(), back);
    EXPECT_EQ(cellsOf(back), cellsOf(grid));
    EXPECT_TRUE(result.notes.isEmpty()) << result.notes.join('\n').toStdString();
}

// ---- numbers -------------------------------------------------------------------------

namespace {

struct NumberCase {
    const char* text;
    bool xlsxNumber; // written as a number in .xlsx
    bool odsNumber;  // in .ods
};

// The readers make a number's text with sheet::numberText: the shortest text that reads
// back as the same double, integers without ".0". Only such texts are numbers.
const NumberCase kNumbers[] = {
    {"1952", true, true},
    {"12.25", true, true},
    {"-3", true, true},
    {"0", true, true},
    {"0.1", true, true},
    {"1e+21", true, true},
    {"1e-07", true, true},
    {"123456789012345", true, true},
    {"0123", false, false},
    {"1.50", false, false},
    {"1e5", false, false},
    {"12,5", false, false},
    {"2024-01-31", false, false},
    {"13:45:00", false, false},
    {"-0", false, false},
    {"+3", false, false},
    {" 3", false, false},
    {"3 ", false, false},
    {"1.", false, false},
    {".5", false, false},
    {"0x10", false, false},
    {"inf", false, false},
    {"nan", false, false},
    {"1e999", false, false},
    {"12 €", false, false},
    // The shortest text of these needs 17 digits, which libxlsxwriter's file form of a
    // number ("%.16G") does not give: they stay text in .xlsx, so that they come back
    // the same. The largest double's 16-digit form would even read back as infinity.
    {"0.30000000000000004", false, true},
    {"1.7976931348623157e+308", false, true},
    {"5e-324", true, true},
};

} // namespace

TEST(SpreadsheetNumbers, ANumbersOwnTextIsWrittenAsTheNumberAndEveryCellComesBackTheSame) {
    QTemporaryDir dir;
    std::vector<std::string> texts;
    for (const NumberCase& c : kNumbers)
        texts.push_back(c.text);
    GridModel grid;
    column(grid, texts);
    const QString xlsx = dir.filePath("luvut.xlsx");
    const QString ods = dir.filePath("luvut.ods");
    saveXlsxFile(grid, 10, xlsx);
    saveOdsFile(grid, 10, ods);

    const std::vector<WrittenCell> inXlsx = xlsxColumn(xlsx);
    const std::vector<WrittenCell> inOds = odsColumn(ods);
    ASSERT_EQ(inXlsx.size(), std::size(kNumbers) + 1);
    ASSERT_EQ(inOds.size(), std::size(kNumbers) + 1);
    EXPECT_FALSE(inXlsx[0].number);
    EXPECT_FALSE(inOds[0].number);
    for (size_t i = 0; i < std::size(kNumbers); ++i) {
        const NumberCase& c = kNumbers[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inXlsx[i + 1].number, c.xlsxNumber);
        EXPECT_EQ(inOds[i + 1].number, c.odsNumber);
        if (c.odsNumber) {
            EXPECT_EQ(inOds[i + 1].text, c.text) << "the value is the text itself";
        }
    }
    for (const QString& path : {xlsx, ods}) {
        SCOPED_TRACE(path.toStdString());
        GridModel back;
        if (path == xlsx)
            readXlsx(FileBytes(path).view(), back);
        else
            readOds(FileBytes(path).view(), back);
        EXPECT_EQ(cellsOf(back), cellsOf(grid));
    }
}

// ---- cells longer than a workbook holds ----------------------------------------------

namespace {

struct LongCase {
    const char* name;
    int row;
    std::string text;
    QString message; // empty: saved whole
};

} // namespace

TEST(XlsxWriting, ACellLongerThanAWorkbookHoldsStopsTheSaveAndSaysWhereItIs) {
    const QString tail = QStringLiteral(
        " Tallenna luettelo .xls- tai .ods-tiedostoksi: niihin teksti mahtuu kokonaan.");
    const LongCase cases[] = {
        {"as long as a cell holds", 2, std::string(32767, 'a'), {}},
        {"a character more", 2, std::string(32768, 'a'),
         QStringLiteral("Rivin 2 sarakkeen \"Kuvaus\" teksti on 32768 merkkiä pitkä, mutta "
                        ".xlsx-tiedoston soluun mahtuu enintään 32767 merkkiä.") +
             tail},
        {"as long as the catalogue's cell", 3, std::string(65527, 'b'),
         QStringLiteral("Rivin 3 sarakkeen \"Kuvaus\" teksti on 65527 merkkiä pitkä, mutta "
                        ".xlsx-tiedoston soluun mahtuu enintään 32767 merkkiä.") +
             tail},
        {"control characters take seven each", 2, std::string(32760, 'c') + "\r\x01",
         QStringLiteral("Rivin 2 sarakkeen \"Kuvaus\" teksti on 32762 merkkiä pitkä, ja "
                        ".xlsx-tiedostossa se vie 32774 merkkiä, koska sen ohjausmerkit "
                        "kirjoitetaan siihen seitsemän merkin koodeina; soluun mahtuu enintään "
                        "32767 merkkiä.") +
             tail},
        {"a title", 0, std::string(40000, 'd'),
         QStringLiteral("Sarakkeen 2 otsikko on 40000 merkkiä pitkä, mutta .xlsx-tiedoston "
                        "soluun mahtuu enintään 32767 merkkiä.") +
             tail},
    };
    const int openBefore = openFiles();
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("pitkat.xlsx");
        writeBytes(path, "old bytes");
        GridModel grid;
        shape(grid, 3, 4);
        grid.setCell(1, 0, "Nimi");
        grid.setCell(2, 0, "Kuvaus");
        grid.setCell(1, 1, "ensimmäinen");
        grid.setCell(2, c.row, c.text);
        grid.setCell(3, 3, "viimeinen");
        try {
            saveXlsxFile(grid, 10, path);
            EXPECT_TRUE(c.message.isEmpty()) << "saved";
            GridModel back;
            readXlsx(FileBytes(path).view(), back);
            EXPECT_EQ(cellsOf(back), cellsOf(grid));
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Tiedostoon \"%1\" ei voinut kirjoittaa. ")
                                        .arg(QDir::toNativeSeparators(path)) +
                                    c.message);
            EXPECT_EQ(fileBytes(path), "old bytes");
        }
        EXPECT_EQ(filesIn(dir.path()), QStringList{"pitkat.xlsx"}) << "no temporary file stays";
    }
    // Nor does a temporary file stay open, taking its room on the disk unseen.
    EXPECT_EQ(openFiles(), openBefore);
}

// ---- the workbook's own temporary files ----------------------------------------------

namespace {

// Letters that hardly compress, in rows x cols cells.
void randomCatalogue(GridModel& grid, int rows, int cols, uint32_t seed) {
    shape(grid, cols, rows);
    QRandomGenerator random(seed);
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            std::string text(12, 'a');
            for (char& ch : text)
                ch = char('a' + random.bounded(26));
            grid.setCell(c, r, text);
        }
}

} // namespace

TEST(XlsxWriting, TheWorkbookIsMadeBesideItsTargetAndAFullDiskIsToldNotSavedHalf) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("tmp") && QDir(dir.path()).mkdir("kohde"));
    // /tmp (TMPDIR) a disk of 16 KiB, the target's folder one of 4 MiB.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TMPDIR"), dir.filePath("tmp"));
    extra.insert(QStringLiteral("KOKOELMO_TEST_TARGET"), dir.filePath("kohde"));
    const privatemounts::Run run = privatemounts::runWithMounts(
        QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\" && "
                       "mount -t tmpfs -o size=4m tmpfs \"$2\""),
        {dir.filePath("tmp"), dir.filePath("kohde")}, extra, QStringLiteral("XlsxOnSmallDisks.*"));
    if (run.outcome == privatemounts::Outcome::NotAllowed)
        GTEST_SKIP() << "this machine does not allow a private mount namespace: " << run.output;
    EXPECT_EQ(run.outcome, privatemounts::Outcome::Passed) << run.output;
}

// Run only by the test above, with a full /tmp and a target folder of 4 MiB.
TEST(XlsxOnSmallDisks, AFullTmpFailsNothingAndAFullTargetDiskKeepsTheOldFile) {
    const QString target = qEnvironmentVariable("KOKOELMO_TEST_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "run by XlsxWriting.TheWorkbookIsMadeBesideItsTargetAndAFullDiskIsTold"
                        "NotSavedHalf";
    // Its rows take some 520 KB while the workbook is made: far more than /tmp holds,
    // well within the target's disk.
    GridModel grid;
    randomCatalogue(grid, 1000, 8, 7);
    const QString path = target + QStringLiteral("/kokoelma.xlsx");
    saveXlsxFile(grid, 10, path);
    GridModel back;
    readXlsx(FileBytes(path).view(), back);
    EXPECT_EQ(cellsOf(back), cellsOf(grid));

    // Catalogues about as large as the disk holds, and one far larger: each is saved
    // whole, or not at all with the system's reason. libxlsxwriter itself ignores a
    // refused write of its temporary files and calls the workbook that lacks rows done.
    const QString full =
        QStringLiteral("Tiedostoon \"%1\" ei voinut kirjoittaa. %2 (")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    std::map<QString, int> outcomes; // the reason in parentheses, or "saved"
    for (int rows = 2600; rows <= 16000; rows += rows < 4400 ? 200 : 11600) {
        SCOPED_TRACE(rows);
        const QByteArray before = fileBytes(path);
        GridModel large;
        randomCatalogue(large, rows, 8, uint32_t(rows));
        try {
            saveXlsxFile(large, 10, path);
            ++outcomes[QStringLiteral("saved")];
            GridModel again;
            readXlsx(FileBytes(path).view(), again);
            EXPECT_EQ(cellsOf(again), cellsOf(large));
        } catch (const PlatformError& e) {
            EXPECT_TRUE(e.text().startsWith(full)) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(u')')) << e.text().toStdString();
            ++outcomes[e.text().mid(full.size()).section(u' ', 0, 2)];
            EXPECT_EQ(fileBytes(path), before);
        }
        EXPECT_EQ(filesIn(target), QStringList{"kokoelma.xlsx"}) << "no temporary file stays";
    }
    // Rows that fit the disk but not a second time in the sheet's part are refused before
    // the copy; rows that do not fit at all, as soon as they fill it.
    EXPECT_TRUE(outcomes.contains(QStringLiteral("saved")));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("työkirjan kokoamiseen tarvitaan")));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("työkirjan rivit eivät")));
}
