// Our .xlsx, .ods and .csv files read by real readers: python3-openpyxl, python3-odf,
// Gnumeric's ssconvert, LibreOffice and Python's csv module give the texts we wrote
// (tests/files/read_sheets.py prints what each reader sees). The programs come from
// scripts/deps-extra.txt; a missing one fails the test.
#include "common/grids.h"
#include "common/qstringprint.h"
#include "files/catalogueio.h"
#include "files/csvfile.h"
#include "files/filebytes.h"
#include "files/odsfile.h"
#include "files/xlsxfile.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

const QString kScript = QStringLiteral(KOKOELMO_TEST_DATA "/../files/read_sheets.py");
const QString kPython = QStringLiteral("/usr/bin/python3"); // Debian's, with its packages

using Texts = std::map<std::pair<int, int>, QString>; // (row, column from 0) -> text

// What tends to break a writer or a reader: Finnish letters and the euro sign, XML's
// markup characters, CSV's quotes and separators, spaces that XML folds, tabs, line
// breaks, a text that looks like a formula or a number with a leading zero, and empty
// cells between texts.
void catalogue(GridModel& grid) {
    grid.setCols(5);
    grid.setRows(5);
    const int widths[] = {0, 100, 150, 60, 250};
    for (int c = 1; c < 5; ++c)
        grid.setColWidth(c, widths[c]);
    const char* texts[5][4] = {
        {"Nimi", "Tekijä", "Hinta €", "Huom"},
        {"Äänilevy", "Åsa \"Öberg\"", "12,50 €", "a;b,c"},
        {"  kaksi  välilyöntiä ", "", "a\tb", "rivi 1\nrivi 2"},
        {"<&>", "=A1+1", "0012", ""},
        {"viimeinen", "", "", "z"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 1; c < 5; ++c)
            grid.setText(c, r, QString::fromUtf8(texts[r][c - 1]));
}

Texts expected(const GridModel& grid) {
    Texts t;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 1; c < grid.cols(); ++c)
            if (!grid.cell(c, r).empty())
                t[{r, c - 1}] = grid.text(c, r);
    return t;
}

std::optional<QByteArray> run(const QString& program, const QStringList& args,
                              int timeoutMs = 120000) {
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/deps-extra.txt)";
        return std::nullopt;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// The non-empty texts of what read_sheets.py printed.
Texts textsOf(const QJsonObject& doc) {
    Texts t;
    const QJsonArray rows = doc["rows"].toArray();
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows[r].toArray();
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].toString().isEmpty())
                t[{r, c}] = cells[c].toString();
    }
    return t;
}

std::optional<QJsonObject> readWith(const QStringList& args) {
    auto out = run(kPython, QStringList{kScript} + args);
    if (!out)
        return std::nullopt;
    return QJsonDocument::fromJson(*out).object();
}

class SpreadsheetInterop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        catalogue(grid);
        xlsx = dir.filePath("kirjat.xlsx");
        ods = dir.filePath("kirjat.ods");
        saveXlsxFile(grid, 12, xlsx);
        saveOdsFile(grid, 12, ods);
    }
    // soffice or ssconvert made a UTF-8 CSV of a file; Python's csv reads it.
    void expectCsvOf(const QString& csv, const char* who) {
        auto doc = readWith({"csv", csv, "utf-8", ","});
        ASSERT_TRUE(doc.has_value()) << who;
        EXPECT_EQ(textsOf(*doc), expected(grid)) << who;
    }
    QTemporaryDir dir;
    GridModel grid;
    QString xlsx;
    QString ods;
};

} // namespace

TEST_F(SpreadsheetInterop, OpenpyxlReadsOurWorkbookWithItsWidthsAndFrozenTitles) {
    auto doc = readWith({"openpyxl", xlsx});
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(textsOf(*doc), expected(grid));
    // Widths in characters of 7 pixels.
    const QJsonObject widths = (*doc)["widths"].toObject();
    for (int c = 1; c < 5; ++c)
        EXPECT_NEAR(widths[QString::number(c)].toDouble() * 7, grid.colWidth(c), 7)
            << "column " << c;
    EXPECT_EQ((*doc)["frozen"].toString(), "A2");
}

TEST_F(SpreadsheetInterop, OdfpyReadsOurSpreadsheet) {
    auto doc = readWith({"odf", ods});
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(textsOf(*doc), expected(grid));
}

TEST_F(SpreadsheetInterop, SsconvertReadsBothPackages) {
    for (const QString& file : {xlsx, ods}) {
        const QString csv = file + QStringLiteral(".gnumeric.csv");
        ASSERT_TRUE(run(QStringLiteral("ssconvert"),
                        {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), file, csv})
                        .has_value());
        expectCsvOf(csv, qPrintable(file));
    }
}

// LibreOffice converts each package into the other, which the other reader reads (its
// CSV export drops the tab inside a text). LibreOffice 7.4 reads the tab of our .ods
// (text:tab, as it writes one itself) as nothing: that one text is expected without it.
TEST_F(SpreadsheetInterop, LibreOfficeReadsBothPackages) {
    struct Conversion {
        QString from;
        const char* to;
        const char* reader;
    };
    for (const Conversion& c :
         {Conversion{xlsx, "ods", "odf"}, Conversion{ods, "xlsx", "openpyxl"}}) {
        SCOPED_TRACE(c.from.toStdString());
        QTemporaryDir out;
        ASSERT_TRUE(run(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=file://") + out.filePath("profile"),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QString::fromLatin1(c.to), QStringLiteral("--outdir"), out.path(), c.from},
                        300000)
                        .has_value());
        const QString converted =
            out.filePath(QFileInfo(c.from).completeBaseName() + "." + QString::fromLatin1(c.to));
        auto doc = readWith({QString::fromLatin1(c.reader), converted});
        ASSERT_TRUE(doc.has_value());
        Texts texts = expected(grid);
        if (c.from == ods)
            texts[{2, 2}] = QStringLiteral("ab");
        EXPECT_EQ(textsOf(*doc), texts);
    }
}

TEST_F(SpreadsheetInterop, PythonCsvReadsOurCsvInEveryDialect) {
    struct Case {
        CsvDialect dialect;
        const char* encoding;
        const char* delimiter;
    };
    using E = CsvDialect::Encoding;
    for (const Case& c :
         {Case{{';', E::Utf8WithMark}, "utf-8-sig", ";"}, Case{{',', E::Utf8}, "utf-8", ","},
          Case{{'\t', E::Windows1252}, "cp1252", "TAB"}, Case{{'\t', E::Utf16LE}, "utf-16", "TAB"},
          Case{{',', E::Utf32BE}, "utf-32", ","}}) {
        SCOPED_TRACE(c.encoding);
        const QString csv = dir.filePath(QStringLiteral("kirjat.csv"));
        saveCsvFile(grid, c.dialect, csv);
        auto doc = readWith({"csv", csv, c.encoding, c.delimiter});
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(textsOf(*doc), expected(grid));
        EXPECT_EQ((*doc)["rows"].toArray().size(), grid.rows());
    }
}

// Control characters through the real readers: a CR, a TAB and a line feed in a text
// reach them as they are; a NUL and the other controls reach a CSV reader too, and are
// left out of .ods (which has no way to write them, and says so on saving).
TEST(SpreadsheetInteropControls, CrTabNulAndOtherControlsReachTheRealReaders) {
    QTemporaryDir dir;
    GridModel grid;
    controlCharacterGrid(grid);
    const Texts all = expected(grid);
    Texts odsTexts = all;
    odsTexts[{0, 2}] = QStringLiteral("nulx");
    odsTexts[{1, 0}] = QStringLiteral("sohusesc");

    const QString ods = dir.filePath(QStringLiteral("ohjaus.ods"));
    EXPECT_EQ(saveOdsFile(grid, 10, ods).size(), 1);
    auto odf = readWith({"odf", ods});
    ASSERT_TRUE(odf.has_value());
    EXPECT_EQ(textsOf(*odf), odsTexts);
    GridModel back;
    CsvDialect unused;
    readSpreadsheetFile(CatalogueFormat::Ods, ods, back, unused);
    EXPECT_EQ(expected(back), odsTexts) << "our own reader";

    using E = CsvDialect::Encoding;
    for (const auto& [dialect, encoding] :
         {std::pair{CsvDialect{';', E::Utf8WithMark}, "utf-8-sig"},
          std::pair{CsvDialect{'\t', E::Utf16LE}, "utf-16"}}) {
        SCOPED_TRACE(encoding);
        const QString csv = dir.filePath(QStringLiteral("ohjaus.csv"));
        saveCsvFile(grid, dialect, csv);
        auto doc = readWith({"csv", csv, encoding, dialect.separator == '\t' ? "TAB" : ";"});
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(textsOf(*doc), all);
        CsvDialect read;
        readSpreadsheetFile(CatalogueFormat::Csv, csv, back, read);
        EXPECT_EQ(read, dialect);
        EXPECT_EQ(cellsOf(back), cellsOf(grid)) << "our own reader";
    }
}

// ---- numbers and the texts XML cannot hold -------------------------------------------

namespace {

// A column of numbers in the readers' form and of texts that only look like numbers,
// and a column of texts with control characters and escape lookalikes.
struct Mixed {
    std::string number; // Windows-1252 bytes; empty: no cell
    bool isNumber;
    std::string text;
    QString escaped; // the text as an Office workbook holds it
};

const std::vector<Mixed>& mixed() {
    static const std::vector<Mixed> rows = {
        {"1952", true, "a\rb", "a_x000D_b"},
        {"12.25", true, std::string("x\0y\x01z", 5), "x_x0000_y_x0001_z"},
        {"-3", true, "_x0041_ ja _x005F_", "_x005F_x0041_ ja _x005F_x005F_"},
        {"0.5", true, "t\tu", "t\tu"},
        {"0123", false, "\x1F loppu", "_x001F_ loppu"},
        {"1.50", false, "rivi 1\r\nrivi 2", "rivi 1_x000D_\nrivi 2"},
        {"1e5", false, "\xE4\x80", "ä€"},
        {"12,5", false, "", ""},
        {"2024-01-31", false, "", ""},
    };
    return rows;
}
const QString kMixedSum = QStringLiteral("1961.75"); // of the numbers alone

void mixedCatalogue(GridModel& grid) {
    grid.setCols(3);
    grid.setRows(int(mixed().size()) + 1);
    grid.setCell(1, 0, "Arvo");
    grid.setCell(2, 0, "Merkit");
    for (int i = 0; i < int(mixed().size()); ++i) {
        grid.setCell(1, i + 1, mixed()[size_t(i)].number);
        grid.setCell(2, i + 1, mixed()[size_t(i)].text);
    }
}

// LibreOffice's conversion of file into `to`, in the folder out.
std::optional<QString> convertWithLibreOffice(const QString& file, const char* to,
                                              const QTemporaryDir& out) {
    if (!run(QStringLiteral("soffice"),
             {QStringLiteral("-env:UserInstallation=file://") + out.filePath("profile"),
              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QString::fromLatin1(to),
              QStringLiteral("--outdir"), out.path(), file},
             300000))
        return std::nullopt;
    const QString ext = QString::fromLatin1(to).section(u':', 0, 0);
    return out.filePath(QFileInfo(file).completeBaseName() + u'.' + ext);
}

} // namespace

TEST(SpreadsheetInteropMixed, OpenpyxlReadsNumbersAsNumbersAndTextsInOfficesEscape) {
    QTemporaryDir dir;
    GridModel grid;
    mixedCatalogue(grid);
    const QString xlsx = dir.filePath("luvut.xlsx");
    saveXlsxFile(grid, 12, xlsx);
    auto doc = readWith({"openpyxl", xlsx});
    ASSERT_TRUE(doc.has_value());
    const QJsonArray rows = (*doc)["rows"].toArray();
    const QJsonArray types = (*doc)["types"].toArray();
    ASSERT_EQ(rows.size(), int(mixed().size()) + 1);
    ASSERT_EQ(types.size(), rows.size());
    EXPECT_EQ(types[0].toArray()[0].toString(), "s");
    for (int i = 0; i < int(mixed().size()); ++i) {
        const Mixed& m = mixed()[size_t(i)];
        SCOPED_TRACE(m.number);
        const QJsonArray values = rows[i + 1].toArray();
        const QJsonArray kinds = types[i + 1].toArray();
        // A number comes as Python's shortest text of it, which is the readers' form.
        EXPECT_EQ(values[0].toString(), fromCp1252(m.number));
        EXPECT_EQ(kinds[0].toString(), m.isNumber ? "n" : "s");
        // openpyxl gives the text as the file holds it, Office's escapes undecoded: NUL
        // and all that follows it are there.
        EXPECT_EQ(values.size() > 1 ? values[1].toString() : QString(), m.escaped);
    }
}

TEST(SpreadsheetInteropMixed, LibreOfficeSumsTheNumbersOfOurWorkbookAndSpreadsheet) {
    QTemporaryDir dir;
    GridModel grid;
    mixedCatalogue(grid);
    for (const char* name : {"luvut.xlsx", "luvut.ods"}) {
        SCOPED_TRACE(name);
        const QString ours = dir.filePath(QString::fromLatin1(name));
        const QString summed = dir.filePath(QStringLiteral("summa-") + QString::fromLatin1(name));
        saveCatalogueFile(QString::fromLatin1(name).endsWith(".ods") ? CatalogueFormat::Ods
                                                                     : CatalogueFormat::Xlsx,
                          grid, 12, CsvDialect{}, ours);
        ASSERT_TRUE(readWith({"sum", ours, summed, "1"}).has_value());
        QTemporaryDir out;
        const auto csv =
            convertWithLibreOffice(summed, "csv:Text - txt - csv (StarCalc):44,34,76", out);
        ASSERT_TRUE(csv.has_value());
        auto doc = readWith({"csv", *csv, "utf-8", ","});
        ASSERT_TRUE(doc.has_value());
        const QJsonArray rows = (*doc)["rows"].toArray();
        ASSERT_EQ(rows.size(), int(mixed().size()) + 2);
        EXPECT_EQ(rows.last().toArray()[0].toString(), kMixedSum);
        // The texts that look like numbers are shown as they were written.
        for (int i = 0; i < int(mixed().size()); ++i)
            EXPECT_EQ(rows[i + 1].toArray()[0].toString(), fromCp1252(mixed()[size_t(i)].number));
    }
}

// LibreOffice reads our workbook and writes one of its own (the escapes its own), which
// we read back with every cell as it was; only LibreOffice makes CR LF inside a cell LF.
TEST(SpreadsheetInteropMixed, OurWorkbookThroughLibreOfficesComesBackWithItsControlCharacters) {
    QTemporaryDir dir;
    GridModel grid;
    mixedCatalogue(grid);
    const QString xlsx = dir.filePath("merkit.xlsx");
    saveXlsxFile(grid, 12, xlsx);
    QTemporaryDir out;
    const auto converted = convertWithLibreOffice(xlsx, "xlsx:Calc MS Excel 2007 XML", out);
    ASSERT_TRUE(converted.has_value());
    GridModel back;
    readXlsx(FileBytes(*converted).view(), back);
    GridModel expected;
    mixedCatalogue(expected);
    expected.setCell(2, 6, "rivi 1\nrivi 2");
    for (int r = 0; r < expected.rows(); ++r)
        for (int c = 1; c < expected.cols(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            EXPECT_EQ(back.cell(c, r), expected.cell(c, r));
        }
}
