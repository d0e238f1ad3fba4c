// What we write is read by real spreadsheet programs: LibreOffice, Gnumeric's ssconvert
// and python3-xlrd open our worksheet with the same texts and column widths. The
// programs come from scripts/deps-extra.txt; a missing one fails the test.
#include "common/grids.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "platform/gridmodel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <utility>

namespace {

// Data columns are grid columns 1 to 4. Column 0 of the grid never reaches the worksheet, so grid
// column c is worksheet column c - 1 throughout these tests.
constexpr int kDataCols = 4;
constexpr int kRows = 6;
// Indexed by worksheet column. The 2000 is there to meet the limit of 1771 pixels, so the checks
// below compare against min(width, 1771).
const int kWidths[kDataCols] = {100, 150, 80, 2000};

// A small catalogue with what tends to break: Finnish letters and the euro sign,
// characters that CSV and XML quote, a long text, empty cells, a column wider than the
// format holds.
void catalogue(GridModel& grid) {
    // One column more than the data, for the grid's own column 0. The size has to be set before
    // widths and texts are given to places inside it.
    grid.setCols(kDataCols + 1);
    grid.setRows(kRows);
    for (int c = 1; c <= kDataCols; ++c)
        grid.setColWidth(c, kWidths[c - 1]);
    const char* texts[kRows][kDataCols] = {
        {"Nimi", "Tekijä", "Hinta €", "Kuvat"},
        {"Äänilevy", "Åsa \"Öberg\"", "12,50 €", "a1?a2"},
        {"Öljyväri <&>", "", "x;y,z", ""},
        {"", "tab-free ~ tilde", "'quoted'", "1999"},
        {"", "", "", ""},
        {"viimeinen", "ÅÄÖåäö", "€€€", "z"},
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 1; c <= kDataCols; ++c)
            grid.setText(c, r, QString::fromUtf8(texts[r][c - 1]));
    QString longText;
    // Thirty pieces of 8 characters make 240. The text goes into worksheet column 1 of row 4,
    // which is otherwise empty, so no two neighbouring rows are alike.
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("pitkä %1 ").arg(i % 10);
    grid.setText(2, 4, longText.left(300));
}

using Texts = std::map<std::pair<int, int>, QString>; // (worksheet column, row) -> text

// Empty cells get no entry, because the tests drop empty cells from what the programs report too.
// Grid place (2, 4) becomes key {1, 4}.
Texts expectedTexts(const GridModel& grid) {
    Texts t;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 1; c < grid.cols(); ++c)
            if (!grid.cell(c, r).empty())
                t[{c - 1, r}] = grid.text(c, r);
    return t;
}

// The failure recorded here does not end the test, since a function that returns a value cannot
// use ASSERT. Callers must check for an empty path themselves and stop.
QString tool(const QString& name, const char* package) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        ADD_FAILURE() << name.toStdString() << " is not installed: install the package " << package
                      << " (listed in scripts/deps-extra.txt)";
    return path;
}

// Runs a program to its end; its standard output, or nothing after a failure.
std::optional<QByteArray> run(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    // Also false when the program could not be started at all, so a missing program ends in this
    // branch as well.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The second wait lets the killed process end before p is destroyed; QProcess complains
        // when it is destroyed with its process still running.
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish in " << timeoutMs << " ms";
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crash is checked for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (" << p.exitCode()
                      << "): " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // A program that succeeds and prints nothing gives an empty byte array, which is still a value
    // and differs from nullopt.
    return p.readAllStandardOutput();
}

// Each test gets its own fixture object, and with it a fresh folder, grid and saved worksheet, so
// files converted by one test cannot be met by another.
class Interop : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        catalogue(grid);
        xls = dir.filePath("kirjat.xls");
        saveWorksheetFile(grid, 12, xls);
    }

    // The width relations between columns, which every program must keep whatever
    // unit it shows widths in (the last column is held at 1771 pixels).
    void expectSameWidthRatios(const std::map<int, double>& widths, const char* who) {
        // Column 0 is the divisor for all the others, so without it there is nothing to compare.
        ASSERT_EQ(widths.count(0), 1u) << who;
        for (int c = 1; c < kDataCols; ++c) {
            ASSERT_EQ(widths.count(c), 1u) << who << ": column " << c;
            // The expected ratios are 150/100 = 1.5, 80/100 = 0.8 and, after the limit, 1771/100 =
            // 17.71 instead of 20.
            double ours = std::min(kWidths[c], 1771) / double(kWidths[0]);
            double theirs = widths.at(c) / widths.at(0);
            // The 1.5 % leaves room for each program's rounding to its own unit. For the last
            // column that is about 0.27 either way, so an unlimited 20 would still fail.
            EXPECT_NEAR(theirs, ours, ours * 0.015) << who << ": column " << c;
        }
    }

    QTemporaryDir dir;
    GridModel grid;
    QString xls;
};

} // namespace

TEST_F(Interop, XlrdReadsOurTextsWidthsAndFontSize) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        FAIL() << "/usr/bin/python3 is missing";
    // Fonts and column widths are filled in by xlrd only with formatting_info=True. The fonts are
    // collected as a set, so one entry in the list means that all cells share that height.
    const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
cells = [[r, c, sheet.cell_value(r, c)] for r in range(sheet.nrows) for c in range(sheet.ncols)
         if sheet.cell_type(r, c) == xlrd.XL_CELL_TEXT and sheet.cell_value(r, c) != ""]
fonts = sorted({book.font_list[book.xf_list[sheet.cell_xf_index(r, c)].font_index].height
                for r in range(sheet.nrows) for c in range(sheet.ncols)})
print(json.dumps({"biff": book.biff_version, "rows": sheet.nrows, "cols": sheet.ncols,
                  "cells": cells, "fonts": fonts,
                  "widths": {str(k): v.width for k, v in sheet.colinfo_map.items()}}))
)";
    auto out = run(python, {"-c", script, xls}, 120000);
    ASSERT_TRUE(out.has_value()) << "python3-xlrd could not read the file";
    QJsonObject doc = QJsonDocument::fromJson(*out).object();
    // The number xlrd uses for BIFF 4.0.
    EXPECT_EQ(doc["biff"].toInt(), 40);
    EXPECT_EQ(doc["rows"].toInt(), kRows);
    EXPECT_EQ(doc["cols"].toInt(), kDataCols);
    Texts texts;
    for (const QJsonValue& v : doc["cells"].toArray()) {
        QJsonArray cell = v.toArray();
        // The script gives row, column, text, while Texts is keyed by column first: [1, 0,
        // "Äänilevy"] becomes the entry {0, 1}.
        texts[{cell[1].toInt(), cell[0].toInt()}] = cell[2].toString();
    }
    EXPECT_EQ(texts, expectedTexts(grid));
    // xlrd gives font heights in twentieths of a point: 12 x 20 = 240.
    EXPECT_EQ(doc["fonts"].toArray(), QJsonArray{240}) << "every cell in the 12-point font";
    QJsonObject widths = doc["widths"].toObject();
    // A pixel is 37 of the file's width units, so 100 pixels are 3700. The limit follows from the
    // 16-bit field: 1771 x 37 = 65527 fits, 1772 x 37 = 65564 does not. A column without a width
    // reads as 0 and fails.
    for (int c = 0; c < kDataCols; ++c)
        EXPECT_EQ(widths[QString::number(c)].toInt(), std::min(kWidths[c], 1771) * 37) << c;
}

// The longest text a cell can hold fills its record's 16-bit body length to the last
// byte: the cell after it must still be read where it is.
TEST_F(Interop, TheLongestCellTextLeavesTheNextCellInPlaceForXlrdAndLibreOffice) {
    GridModel longest;
    longest.setCols(3);
    longest.setRows(2);
    // The 65527 bytes of text and the 8 bytes before them in the record make 65535, the most a
    // 16-bit length can state.
    longest.setCell(1, 0, std::string(worksheet::kMaxTextBytes, 'a'));
    // One cell after the long one in the same row and one in the next row: a wrong record length
    // would lose or garble them.
    longest.setCell(2, 0, "loppu");
    longest.setCell(1, 1, "seuraava");
    const QString path = dir.filePath("pisin.xls");
    saveWorksheetFile(longest, 10, path);

    auto xlrd = run(QStringLiteral("/usr/bin/python3"),
                    {"-c",
                     "import sys, xlrd\n"
                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                     "print(len(s.cell_value(0, 0)), s.cell_value(0, 1), s.cell_value(1, 0))",
                     path},
                    120000);
    ASSERT_TRUE(xlrd.has_value());
    EXPECT_EQ(xlrd->trimmed(), "65527 loppu seuraava");

    QString soffice = tool("soffice", "libreoffice-calc-nogui");
    ASSERT_FALSE(soffice.isEmpty());
    // A profile of its own keeps this run apart from a LibreOffice already open under the user's
    // profile, which could otherwise take over the request or hold the lock.
    QTemporaryDir profile;
    auto out = run(soffice,
                   {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                    "--headless", "--convert-to", "csv", "--outdir", dir.path(), path},
                   240000);
    ASSERT_TRUE(out.has_value());
    QFile csv(dir.filePath("pisin.csv"));
    // The exit code alone does not prove that a file was written, so opening it is the real check,
    // and the program's output is shown if that fails.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << out->toStdString();
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // The line end after the last row gives one more, empty piece, so the count is a minimum.
    ASSERT_GE(lines.size(), 2);
    // Splitting at commas is enough because none of these texts holds a comma or a quote.
    const QList<QByteArray> first = lines[0].trimmed().split(',');
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], QByteArray(worksheet::kMaxTextBytes, 'a'));
    EXPECT_EQ(first[1], "loppu");
    // Only the start is compared, as a separator for the row's empty second cell may follow.
    EXPECT_TRUE(lines[1].startsWith("seuraava"));
}

TEST_F(Interop, LibreOfficeOpensOurFileWithItsTextsAndWidths) {
    QString soffice = tool("soffice", "libreoffice-calc-nogui");
    ASSERT_FALSE(soffice.isEmpty());
    QTemporaryDir profile;
    auto out = run(soffice,
                   {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                    "--headless", "--convert-to", "fods", "--outdir", dir.path(), xls},
                   240000);
    ASSERT_TRUE(out.has_value());
    QFile fods(dir.filePath("kirjat.fods"));
    ASSERT_TRUE(fods.open(QIODevice::ReadOnly))
        << "LibreOffice wrote nothing: " << out->toStdString();

    // Flat OpenDocument: column styles with widths, then rows of cells with paragraphs.
    std::map<QString, double> styleWidth; // inches
    std::map<int, double> widths;
    Texts texts;
    // The row starts at -1 because each row element raises it before its cells are read. The
    // variable col counts cells within a row, column counts the widths collected.
    int row = -1, col = 0, column = 0;
    bool inTable = false;
    QXmlStreamReader xml(&fods);
    QString currentStyle;
    while (!xml.atEnd()) {
        xml.readNext();
        // Reading ends with the first table.
        if (xml.isEndElement() && xml.qualifiedName() == u"table:table")
            break;
        if (!xml.isStartElement())
            continue;
        const auto name = xml.qualifiedName();
        const auto attrs = xml.attributes();
        if (name == u"style:style") {
            // The name stands on the outer element and the width on one nested in it, so the name
            // is kept until the width comes.
            currentStyle = attrs.value("style:name").toString();
        } else if (name == u"style:table-column-properties") {
            QString w = attrs.value("style:column-width").toString();
            // A width in another unit is not stored; its columns then stay out of widths and the
            // ratio check fails on them.
            if (w.endsWith("in"))
                styleWidth[currentStyle] = w.chopped(2).toDouble();
        } else if (name == u"table:table") {
            inTable = true;
        } else if (inTable && name == u"table:table-column") {
            // A missing attribute converts to 0, which stands for a single column.
            int repeat = std::max(1, attrs.value("table:number-columns-repeated").toInt());
            QString style = attrs.value("table:style-name").toString();
            // The last column element may repeat far past the data, so the run is cut at
            // kDataCols.
            for (int i = 0; i < repeat && column < kDataCols; ++i)
                if (styleWidth.count(style))
                    widths[column++] = styleWidth[style];
        } else if (inTable && name == u"table:table-row") {
            // One element counts as one row. This holds as long as neighbouring rows of the
            // catalogue differ, since equal ones may be written as one repeated element.
            ++row;
            col = 0;
        } else if (inTable && name == u"table:table-cell") {
            int repeat = std::max(1, attrs.value("table:number-columns-repeated").toInt());
            QString text;
            // Reads up to the cell's own end tag. Other children are skipped whole, so paragraphs
            // inside them do not count as cell text.
            while (xml.readNextStartElement()) {
                if (xml.qualifiedName() == u"text:p")
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    xml.skipCurrentElement();
            }
            if (!text.isEmpty())
                texts[{col, row}] = text;
            // Empty neighbours may share one element: with a repeat of 2 the next cell lies two
            // columns on.
            col += repeat;
        }
    }
    // The loop also ends at malformed or cut-off XML, so this tells a full read from a broken one.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(texts, expectedTexts(grid));
    expectSameWidthRatios(widths, "LibreOffice");
}

TEST_F(Interop, GnumericOpensOurFileWithItsTextsAndWidths) {
    QString ssconvert = tool("ssconvert", "gnumeric");
    ASSERT_FALSE(ssconvert.isEmpty());
    const QString out = dir.filePath("kirjat.gnumeric");
    // This exporter writes plain XML, which the reader below needs; Gnumeric's usual files are
    // compressed.
    ASSERT_TRUE(run(ssconvert, {"--export-type=Gnumeric_XmlIO:sax:0", xls, out}, 120000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    std::map<int, double> widths;
    Texts texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto attrs = xml.attributes();
        if (xml.qualifiedName() == u"gnm:ColInfo") {
            int first = attrs.value("No").toInt();
            int count = std::max(1, attrs.value("Count").toInt());
            // One ColInfo covers a run of columns: No 1 with Count 2 sets columns 1 and 2.
            for (int c = first; c < first + count && c < kDataCols; ++c)
                widths[c] = attrs.value("Unit").toDouble();
        } else if (xml.qualifiedName() == u"gnm:Cell") {
            // Cells state their own place here, so no counting of rows and repeats is needed.
            int r = attrs.value("Row").toInt();
            int c = attrs.value("Col").toInt();
            QString text = xml.readElementText();
            if (!text.isEmpty())
                texts[{c, r}] = text;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(texts, expectedTexts(grid));
    expectSameWidthRatios(widths, "Gnumeric");
}

// Control characters are bytes of a worksheet's text like any other: xlrd reads a CR, a
// TAB, a line feed, a NUL and the rest of them back as we wrote them, and so do we.
TEST(InteropControls, XlrdReadsControlCharactersAsWritten) {
    QTemporaryDir dir;
    GridModel grid;
    controlCharacterGrid(grid);
    const QString xls = dir.filePath("ohjaus.xls");
    saveWorksheetFile(grid, 10, xls);

    // JSON escapes control characters, so a NUL or a line feed passes through standard output
    // unchanged. Cells are kept whatever their type, as long as they are not empty.
    const char* script = R"(
import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[r, c, sheet.cell_value(r, c)] for r in range(sheet.nrows)
                  for c in range(sheet.ncols) if sheet.cell_value(r, c) != ""]))
)";
    auto out = run(QStringLiteral("/usr/bin/python3"), {"-c", script, xls}, 120000);
    ASSERT_TRUE(out.has_value()) << "python3-xlrd could not read the file";
    Texts read;
    for (const QJsonValue& v : QJsonDocument::fromJson(*out).array()) {
        const QJsonArray cell = v.toArray();
        read[{cell[1].toInt(), cell[0].toInt()}] = cell[2].toString();
    }
    EXPECT_EQ(read, expectedTexts(grid));

    GridModel back;
    readWorksheetFile(xls, back);
    // Our own reader is compared by the stored bytes of the cells, not by their converted texts.
    EXPECT_EQ(cellsOf(back), cellsOf(grid));
}
