// The reports as PDF files, read back with poppler's tools: every row once, the header
// on every page, the page set-up as asked, sums and rules, pictures at print
// resolution, labels where the grid puts them, and nothing left when a report stops.

#include "common/grids.h"
#include "common/smalldisk.h"
#include "pictures/testjpeg.h"
#include "platform/handler.h"
#include "reports/pdftools.h"
#include "reports/report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A catalogue of `rows` items in columns "Tunnus", "Nimi", ..., each cell naming its
// row and column (R0001, B0001, ...), the last column naming pictures.
void fillCatalogue(GridModel& grid, int rows, int dataCols, int width = 100) {
    // Row 0 holds the titles and the columns count from 1: 323 items with 8 data columns fill rows
    // 0 to 323 and columns 1 to 9, the ninth for the pictures.
    shape(grid, dataCols + 1, rows + 1);
    const char* titles[] = {"Tunnus", "Nimi", "Maa", "Vuosi", "Kunto", "Hinta", "Huom", "Paikka"};
    for (int c = 1; c <= dataCols; ++c) {
        // Only eight titles are named; a ninth data column would be called "Sarake9" instead of
        // reading past the array.
        grid.setCell(c, 0, c <= 8 ? titles[c - 1] : "Sarake" + std::to_string(c));
        grid.setColWidth(c, width);
    }
    grid.setCell(dataCols + 1, 0, "Kuvat");
    // The letter comes from the column and the number from the row: row 7 of column 2 is "B0007".
    // Four digits are a minimum width, so row 12345 gives five. No two cells share a text, which
    // lets the tests count each one in the whole PDF.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= dataCols; ++c)
            grid.setCell(c, r,
                         QStringLiteral("%1%2")
                             .arg(QChar('A' + c - 1))
                             .arg(r, 4, 10, QChar('0'))
                             .toStdString());
}

// Each test gets a fresh grid and a temporary folder that goes away with it. The usual path is to
// fill the grid, take the input from inputFor, save to pdf() and ask pdftools what the file holds.
class ReportTest : public testing::Test {
protected:
    // Call this after the grid is filled: the rows are listed at once, so later rows would be
    // missed. The grid itself is only pointed to. The date is fixed because the printed pages are
    // searched for it.
    ReportInput inputFor(std::vector<int> columns) {
        ReportInput input;
        input.grid = &grid;
        input.columns = std::move(columns);
        input.rows = rowsWithText(grid);
        input.pictureFolder = dir.path() + "/";
        input.date = QDate(2026, 12, 17);
        return input;
    }
    QString pdf(const QString& name = QStringLiteral("out.pdf")) { return dir.filePath(name); }

    QTemporaryDir dir;
    GridModel grid;
};

TEST_F(ReportTest, ListPrintsEveryRowOnceWithHeadersAndPageNumbersOnEveryPage) {
    // 323 rows of columns whose words cannot all stand side by side on one page: the
    // last columns continue on pages of their own, down and then across, each of those
    // led by the first column again.
    fillCatalogue(grid, 323, 8, 150);
    // The long word goes on from column 2, and a column is made wide enough for its longest word,
    // so the eight cannot fit side by side. Column 1 keeps its bare id, which the checks below use
    // to tell rows apart.
    for (int r = 1; r <= 323; ++r)
        for (int c = 2; c <= 8; ++c)
            grid.setCell(c, r, grid.text(c, r).toStdString() + " Kokoelmaesineluettelo");
    ReportOptions options;
    options.title = QStringLiteral("Kolikot");
    ReportInput input = inputFor(defaultColumns(grid));
    ASSERT_EQ(input.rows.size(), 323u);
    saveReportPdf(pdf(), input, options);

    const pdftools::Info info = pdftools::info(pdf());
    const QStringList pages = pdftools::pageTexts(pdf());
    // Checked first because the loops below index the page texts by pdfinfo's page count.
    ASSERT_EQ(pages.size(), info.pages);
    ASSERT_GT(info.pages, 2);
    // Down, then across: every row of the first columns, then every row of the rest.
    int across = 0;
    // The last column's title first appears where the second band starts, so this index is also
    // the number of pages in one band.
    while (across < info.pages && !pages[across].contains("Paikka"))
        ++across;
    // Also keeps the remainder below from dividing by zero, which would happen if the last column
    // stood on the first page.
    ASSERT_GT(across, 1);
    ASSERT_LT(across, info.pages - 1);
    // Holds only for exactly two bands: with three bands of 10 pages "Paikka" would first appear
    // at index 20, and 30 % 20 is 10.
    ASSERT_EQ(info.pages % across, 0) << "every band of columns has as many pages";
    const QString all = pages.join('\n');
    for (int r = 1; r <= 323; ++r) {
        // One column near the start, one in the middle and one at the end stand for the rest; a
        // column printed in both bands would be counted twice.
        for (QChar column : {QChar('B'), QChar('E'), QChar('H')}) {
            const QString id = QStringLiteral("%1%2").arg(column).arg(r, 4, 10, QChar('0'));
            ASSERT_EQ(pdftools::occurrences(all, id), 1) << id.toStdString();
        }
        // The first column stands in every band of columns.
        const QString first = QStringLiteral("A%1").arg(r, 4, 10, QChar('0'));
        // With two bands this comes to 2, once at the left of each.
        ASSERT_EQ(pdftools::occurrences(all, first), info.pages / across) << first.toStdString();
    }
    for (int p = 0; p < info.pages; ++p) {
        SCOPED_TRACE(p + 1);
        const bool firstBand = p < across;
        EXPECT_TRUE(pages[p].contains("Tunnus"));
        EXPECT_EQ(pages[p].contains("Paikka"), !firstBand);
        // The count is of whole words, so "sivu 1 / 1" would not be found inside "sivu 1 / 12".
        EXPECT_EQ(pdftools::occurrences(pages[p],
                                        QStringLiteral("sivu %1 / %2").arg(p + 1).arg(info.pages)),
                  1);
        EXPECT_TRUE(pages[p].contains("17.12.2026"));
        // The title heads the first page and stands in every footer.
        EXPECT_EQ(pages[p].count("Kolikot"), p == 0 ? 2 : 1);
        // The same rows on the same page of every band: the page's first and last
        // item are those of the first band's page.
        if (!firstBand) {
            // The ids of the first column tell which rows a page holds, since that column is
            // repeated in the second band.
            static const QRegularExpression id(QStringLiteral("\\bA\\d{4}\\b"));
            QStringList here, there;
            for (auto it = id.globalMatch(pages[p]); it.hasNext();)
                here << it.next().captured(0);
            // The remainder gives the page at the same height in the first band: with 10 pages to
            // a band, index 13 is compared with index 3. Sheets laid side by side line up only if
            // both bands break at the same rows.
            for (auto it = id.globalMatch(pages[p % across]); it.hasNext();)
                there << it.next().captured(0);
            EXPECT_EQ(here, there);
        }
    }
    // The corners of the print order: the first band opens with the first row, the second band
    // opens with the first row of the last column, and the first band closes with the last row.
    EXPECT_TRUE(pages[0].contains("A0001"));
    EXPECT_TRUE(pages[across].contains("H0001"));
    EXPECT_TRUE(pages[across - 1].contains("A0323"));
}

// Qt's PDF writer deflates at zlib's own default level, which a stream's zlib header
// tells (0x78 0x9C): the program leaves zlib's defaults to zlib.
TEST_F(ReportTest, PdfStreamsAreDeflatedAtZlibsOwnDefaultLevel) {
    fillCatalogue(grid, 40, 3);
    saveReportPdf(pdf(), inputFor({1, 2, 3}), ReportOptions{});
    QFile file(pdf());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int streams = 0;
    // The file is searched as plain bytes. "endstream" holds the same word, so a hit with "end"
    // right before it is passed over.
    for (qsizetype at = bytes.indexOf("stream"); at >= 0; at = bytes.indexOf("stream", at + 1)) {
        if (at >= 3 && bytes.mid(at - 3, 3) == "end")
            continue;
        // The data starts after the six letters of the keyword and its line end, which is CR LF or
        // a lone LF; one byte off and the two header bytes would be misread.
        qsizetype data = at + 6;
        data += bytes.mid(data, 2) == "\r\n" ? 2 : 1;
        // The filter is named in the stream's own dictionary, which lies after the previous
        // object's end. If "endobj" is the nearer of the two, the name found belongs to an earlier
        // object.
        if (bytes.lastIndexOf("/FlateDecode", at) < bytes.lastIndexOf("endobj", at))
            continue; // a stream that is not deflated
        ++streams;
        EXPECT_EQ(bytes.mid(data, 2).toHex(), "789c") << "the stream at byte " << data;
    }
    // Without this the test would pass on a file in which the loop had found nothing to check.
    EXPECT_GT(streams, 0);
    EXPECT_TRUE(pdftools::pageTexts(pdf()).join('\n').contains("B0040"));
}

TEST_F(ReportTest, ListOfTheLargestCatalogueHoldsEveryRowOnce) {
    fillCatalogue(grid, 16381, 8, 80);
    ReportInput input = inputFor({1, 2, 3, 4, 5, 6, 7, 8});
    saveReportPdf(pdf(), input, ReportOptions{});
    const QStringList pages = pdftools::pageTexts(pdf());
    EXPECT_EQ(pages.size(), pdftools::info(pdf()).pages);
    QHash<QString, int> seen;
    // Rows up to 9999 have four digits and the later ones five, so both lengths are accepted,
    // between word edges.
    static const QRegularExpression id(QStringLiteral("\\bA(\\d{4}|\\d{5})\\b"));
    for (const QString& page : pages) {
        // The first and the last title on every page mean that all eight columns fit in one band,
        // so each id is due just once.
        EXPECT_TRUE(page.contains("Tunnus") && page.contains("Paikka"));
        for (auto it = id.globalMatch(page); it.hasNext();)
            ++seen[it.next().captured(0)];
    }
    // The number of different ids shows that no row is missing; the loop after it shows that none
    // is printed twice.
    EXPECT_EQ(seen.size(), 16381);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        ASSERT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST_F(ReportTest, OnlyTheRowsAskedForArePrintedAndTheFilterIsSaidOnTheFirstPage) {
    fillCatalogue(grid, 60, 2);
    ReportInput input = inputFor({1, 2});
    // Set after inputFor, which lists all rows. The flag alone brings the sentence about the
    // filter; the rows printed are the ones given here.
    input.rows = {3, 5, 40};
    input.filtered = true;
    saveReportPdf(pdf(), input, ReportOptions{});
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    for (QString id : {"A0003", "A0005", "A0040", "B0040"})
        EXPECT_EQ(pdftools::occurrences(text, id), 1) << id.toStdString();
    EXPECT_FALSE(text.contains("A0004"));
    EXPECT_TRUE(text.contains("Vain suodattimen näyttämät rivit."));
}

TEST_F(ReportTest, SumCellsPrintTheirSumsAndSeparatorRowsPrintNoMarker) {
    shape(grid, 3, 8);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Arvo");
    // The first sum is 1 + 2 + 3.5 + 99 = 105.50, the 99 coming from the separator row.
    const char* rows[][2] = {{"eka", "1"},       {"toka", "2"},    {"kolmas", "3.5"},
                             {"#line#", "99"},   {"yht", "#sum#"}, {"neljas", "1e3"},
                             {"kaikki", "#sum#"}};
    for (int r = 0; r < 7; ++r) {
        grid.setCell(1, r + 1, rows[r][0]);
        grid.setCell(2, r + 1, rows[r][1]);
    }
    saveReportPdf(pdf(), inputFor({1, 2}), ReportOptions{});
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    // The rule row's cells are not printed, but the screen's sums count them.
    EXPECT_TRUE(text.contains("105.50")) << text.toStdString();
    // "1e3" is read as 1000 and the sum cell above is not added again: 105.50 + 1000 = 1105.50,
    // where adding it would give 1211.00.
    EXPECT_TRUE(text.contains("1105.50")) << text.toStdString();
    EXPECT_FALSE(text.contains("#sum#"));
    EXPECT_FALSE(text.contains("#line#"));
    EXPECT_FALSE(text.contains("99"));
    // The rule is drawn across the printed columns.
    const QImage page = pdftools::render(pdf(), 1, 100, dir.filePath("rule"));
    ASSERT_FALSE(page.isNull());
    // Counts the pixel rows dark enough to be a rule. Two columns of 100 screen pixels at 96 dpi
    // are 208 pixels wide at 100 dpi, and eight tenths of that is 166, worked out in whole numbers
    // from left to right. A line of short words leaves far more white than that.
    int darkRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
        darkRows += dark > 2 * 100 * 100 / 96 * 8 / 10; // most of two 100-pixel columns
    }
    EXPECT_GE(darkRows, 1);
}

TEST_F(ReportTest, UnderAFilterASumAddsUpTheRowsShownAsTheGridDoes) {
    shape(grid, 3, 6);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Arvo");
    const char* rows[][2] = {{"eka", "1"}, {"toka", "20"}, {"kolmas", "300"}, {"yht", "#sum#"}};
    for (int r = 0; r < 4; ++r) {
        grid.setCell(1, r + 1, rows[r][0]);
        grid.setCell(2, r + 1, rows[r][1]);
    }
    // One flag for each grid row, the title row included, so index 2 is "toka". The input keeps
    // only a pointer to this vector, which must live until the report is saved.
    const std::vector<unsigned char> shown = {1, 1, 0, 1, 1, 1};
    ReportInput input = inputFor({1, 2});
    // The rows to print and the rows to add up are given separately, and a caller must keep the
    // two in step.
    input.rows = {1, 3, 4};
    input.filtered = true;
    input.shownRows = &shown;
    saveReportPdf(pdf(), input, ReportOptions{});
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    // 1 + 300, without the hidden 20; the sum of all rows would be 321.00.
    EXPECT_TRUE(text.contains("301.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("321.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("toka"));
}

TEST_F(ReportTest, LongTextWrapsInsideItsCellAndPushesTheNextRowDown) {
    shape(grid, 3, 4);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Kuvaus");
    // Narrow columns force the long description onto several lines, while "alku" and "loppu" mark
    // its two ends.
    grid.setColWidth(1, 60);
    grid.setColWidth(2, 90);
    grid.setCell(1, 1, "eka");
    grid.setText(2, 1,
                 QStringLiteral("alku pitkä kuvaus jossa on monta sanaa peräkkäin ") +
                     QStringLiteral("ja niin edelleen ").repeated(12) + QStringLiteral("loppu"));
    grid.setCell(1, 2, "toka");
    saveReportPdf(pdf(), inputFor({1, 2}), ReportOptions{});
    const QStringList lines = pdftools::pageTexts(pdf()).join('\n').split('\n');
    // Gives the first line of the whole text that holds the word, or -1. The layout mode keeps
    // cells of one printed line on one text line, so line numbers stand for heights on the page.
    auto lineOf = [&](const QString& word) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (pdftools::occurrences(lines[i], word) > 0)
                return int(i);
        return -1;
    };
    // These come first because a missing word has line -1, which could satisfy an order check by
    // accident.
    for (QString word :
         {"alku", "pitkä", "kuvaus", "jossa", "monta", "sanaa", "peräkkäin", "loppu"})
        EXPECT_GE(lineOf(word), 0) << word.toStdString();
    // Equal lines mean the row's cells start level; the next two checks show that the text wraps
    // and that the following row starts below its last line.
    EXPECT_EQ(lineOf("alku"), lineOf("eka"));
    EXPECT_GT(lineOf("loppu"), lineOf("alku"));
    EXPECT_GT(lineOf("toka"), lineOf("loppu"));
}

TEST_F(ReportTest, CellsTheFontJoinsOrCannotDrawAloneKeepTheirShapedText) {
    shape(grid, 3, 6);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Hinta");
    // "fiilis" and "office" hold letter pairs and triples the font joins into one glyph, "AVATAR"
    // has kerned pairs, and the others are plain or accented Latin-1.
    const char* names[] = {"Markka 1964", "fiilis", "Åsa Öberg", "AVATAR", "office"};
    for (int r = 1; r <= 5; ++r)
        grid.setText(1, r, QString::fromUtf8(names[r - 1]));
    grid.setText(2, 1, QStringLiteral("5 €"));
    grid.setText(2, 2, QStringLiteral("½ × 3"));
    saveReportPdf(pdf(), inputFor({1, 2}), ReportOptions{});
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    // The shaper's ligatures stay: their single glyphs read as the ligature characters.
    // (poppler reads the narrow spaces around "€" and "×" as none.)
    for (const char* expected :
         {"Markka 1964", "\uFB01ilis", "Åsa Öberg", "AVATAR", "o\uFB03ce", "5€", "½×3"})
        EXPECT_EQ(pdftools::occurrences(text, QString::fromUtf8(expected)), 1)
            << expected << "\n"
            << text.toStdString();
}

TEST_F(ReportTest, WordsAreNeverSplitAcrossLinesAndAWordWiderThanAThirdOfThePageIsCut) {
    // Twelve columns of a collector's words, as narrow on the screen as the grid lets
    // them be: the list widens each to its longest word and wraps only between words.
    const char* titles[] = {"Nimike",   "Maa",   "Vuosi", "Kunto",    "Huomautus", "Paino",
                            "Sijainti", "Hinta", "Arvio", "Hankittu", "Metalli",   "Lisätieto"};
    // "#ei" and "tiedossa#" are the two words of one cell: a break between them is allowed, a
    // break inside either is not.
    const char* words[] = {"tyydyttävä", "erinomainen",    "pöytälaatikko", "#ei",
                           "tiedossa#",  "kokoelmakaappi", "hopeapitoinen", "kultareunus"};
    shape(grid, 13, 41);
    for (int c = 1; c <= 12; ++c) {
        grid.setText(c, 0, QString::fromUtf8(titles[c - 1]));
        grid.setColWidth(c, 20);
    }
    for (int r = 1; r <= 40; ++r) {
        grid.setText(1, r, QStringLiteral("Esine%1").arg(r));
        grid.setText(4, r, QString::fromUtf8(r % 2 ? "tyydyttävä" : "erinomainen"));
        grid.setText(5, r, QString::fromUtf8("pöytälaatikko kokoelmakaappi"));
        grid.setText(7, r, QString::fromUtf8("#ei tiedossa#"));
        grid.setText(11, r, QString::fromUtf8("hopeapitoinen kultareunus"));
        // The remaining columns hold four-digit numbers, 1900 + r * c, so row 10 of column 3 has
        // 1930; none of them can be mistaken for a word counted below.
        for (int c : {2, 3, 6, 8, 9, 10, 12})
            grid.setText(c, r, QString::number(1900 + r * c));
    }
    grid.setText(12, 40, QStringLiteral("Kokoelmaesineluettelonpitkäsanainenkuvausjokaeimahdu"));
    ReportOptions options;
    options.title = QStringLiteral("Kolikot ja mitalit");
    saveReportPdf(pdf(), inputFor(defaultColumns(grid)), options);
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    // The first column is repeated in each band, so its first item tells how many bands there are.
    // Whole words are counted, and "Esine10" does not add to the number.
    const int bands = pdftools::occurrences(text, QStringLiteral("Esine1"));
    ASSERT_GE(bands, 1);
    for (const char* word : words) {
        const QString w = QString::fromUtf8(word);
        // The expected number is counted from the grid by the same function: "tyydyttävä" stands
        // in the 20 odd rows and "kokoelmakaappi" in all 40. A word split across lines would be
        // missing from the PDF's count.
        int cells = 0;
        for (int r = 0; r <= 40; ++r)
            for (int c = 1; c <= 12; ++c)
                cells += pdftools::occurrences(grid.text(c, r), w);
        // Each whole, as many times as the cells hold it (the first column once a band).
        EXPECT_EQ(pdftools::occurrences(text, w), cells) << word << "\n" << text.toStdString();
    }
    EXPECT_EQ(pdftools::occurrences(text, QStringLiteral("Esine40")), bands);
    // The titles, on every page of their band, are never broken either: no part of one
    // stands without the rest.
    for (const char* title : titles) {
        const QString t = QString::fromUtf8(title);
        EXPECT_GE(pdftools::occurrences(text, t), 1) << title;
        // Looks for the first k letters not followed by the rest, such as "Huo" without "mautus".
        // Starting at three letters avoids chance hits on other words; "Maa" is too short for the
        // loop and has only the check above.
        for (qsizetype k = 3; k < t.size(); ++k)
            EXPECT_EQ(text.count(QRegularExpression(QRegularExpression::escape(t.left(k)) +
                                                    QStringLiteral("(?!") +
                                                    QRegularExpression::escape(t.mid(k)) + ")")),
                      0)
                << title << " broken after " << k;
    }
    // The word wider than a third of the page is cut, never wrapped.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Kokoelmaesine"))) << text.toStdString();
    // The ellipsis marks the cut, and the end of the word, checked next, must not turn up on
    // another line.
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("jokaeimahdu")));
    // The PDF's metadata carries the title.
    EXPECT_TRUE(pdftools::run("pdfinfo", {pdf()})
                    .contains(QRegularExpression(QStringLiteral("Title:\\s+Kolikot ja mitalit"))));
}

TEST_F(ReportTest, NumbersStandAtTheRightOfTheirCells) {
    shape(grid, 3, 4);
    grid.setCell(1, 0, "Nimi");
    grid.setCell(2, 0, "Hinta");
    // The sum is 5 + 1477.56 = 1482.56, so the column holds a short number, a long one and a
    // computed one to line up.
    const char* rows[][2] = {{"eka", "5"}, {"toka", "1477.56"}, {"kolmas", "#sum#"}};
    for (int r = 0; r < 3; ++r) {
        grid.setCell(1, r + 1, rows[r][0]);
        grid.setCell(2, r + 1, rows[r][1]);
    }
    saveReportPdf(pdf(), inputFor({1, 2}), ReportOptions{});
    const QString box = pdftools::run("pdftotext", {"-bbox", pdf(), "-"});
    // With -bbox each word comes in a tag of its own with its edges in points. The pattern stays
    // inside one tag and wants the word to be the tag's whole text, so "5" does not match
    // "1477.56". A word not found gives -1.
    auto rightOf = [&](const QString& word) {
        QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("xMax=\"([\\d.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(word)))
                .match(box);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    auto leftOf = [&](const QString& word) {
        QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("xMin=\"([\\d.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(word)))
                .match(box);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    // Two words that are both missing would have equal edges at -1, so one is shown to be present
    // before the comparisons.
    ASSERT_GT(rightOf("5"), 0) << box.toStdString();
    EXPECT_NEAR(rightOf("5"), rightOf("1477.56"), 1.0);
    EXPECT_NEAR(rightOf("5"), rightOf("1482.56"), 1.0);
    // The column's title stays at its left.
    EXPECT_LT(leftOf("Hinta"), leftOf("1477.56") - 20);
}

// The expected sizes are in PostScript points, 72 to the inch: A4's 210 mm are 210 * 72 / 25.4 =
// 595.28.
struct PageSetup {
    const char* name;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
    double width, height; // points
};

TEST_F(ReportTest, PdfPagesHaveTheSizeAndOrientationAsked) {
    fillCatalogue(grid, 5, 2);
    const PageSetup cases[] = {
        {"A4 portrait", QPageSize::A4, QPageLayout::Portrait, 595.28, 841.89},
        {"A4 landscape", QPageSize::A4, QPageLayout::Landscape, 841.89, 595.28},
        {"A3 landscape", QPageSize::A3, QPageLayout::Landscape, 1190.55, 841.89},
        {"A5 portrait", QPageSize::A5, QPageLayout::Portrait, 419.53, 595.28},
        {"Letter portrait", QPageSize::Letter, QPageLayout::Portrait, 612, 792},
    };
    for (const PageSetup& c : cases) {
        SCOPED_TRACE(c.name);
        ReportOptions options;
        options.paper = c.paper;
        options.orientation = c.orientation;
        // All kinds are saved with the same set-up, since the paper and its orientation must not
        // depend on what is printed on it.
        for (ReportKind kind : kReportKinds) {
            options.kind = kind;
            saveReportPdf(pdf(), inputFor({1, 2}), options);
            const pdftools::Info info = pdftools::info(pdf());
            EXPECT_NEAR(info.width, c.width, 1.0);
            EXPECT_NEAR(info.height, c.height, 1.0);
        }
    }
}

TEST_F(ReportTest, MarginsDownToZeroPlaceTheTitleWhereAsked) {
    fillCatalogue(grid, 3, 2);
    for (double margin : {0.0, 3.0, 25.0}) {
        SCOPED_TRACE(margin);
        ReportOptions options;
        options.title = QStringLiteral("Otsikko");
        options.marginsMm = QMarginsF(margin, margin, margin, margin);
        saveReportPdf(pdf(), inputFor({1, 2}), options);
        const QString box = pdftools::run("pdftotext", {"-bbox", pdf(), "-"});
        // The title also stands in the footer; match gives the first hit, which is the heading.
        // The edges are measured from the top left corner of the page.
        QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Otsikko<"))
                .match(box);
        ASSERT_TRUE(m.hasMatch()) << box.toStdString();
        // Millimetres to points: 25 mm are 70.87 points and 3 mm are 8.50.
        const double points = margin * 72 / 25.4;
        EXPECT_NEAR(m.captured(1).toDouble(), points, 1.5);
        EXPECT_NEAR(m.captured(2).toDouble(), points, 3.0);
    }
}

// The columns of a rendered page whose pixels are mostly dark from top to bottom of
// the label sheet: the labels' vertical edges.
std::vector<int> verticalEdges(const QImage& page, int top, int bottom) {
    // A pixel column counts as an edge when over eight tenths of it is darker than near-white,
    // which printed text does not reach. Neighbouring columns of one line are merged: dark columns
    // at 118, 119 and 120 give the single edge 118.
    std::vector<int> edges;
    for (int x = 0; x < page.width(); ++x) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            dark += qGray(page.pixel(x, y)) < 235;
        if (dark > (bottom - top) * 8 / 10 && (edges.empty() || x - edges.back() > 2))
            edges.push_back(x);
    }
    return edges;
}

TEST_F(ReportTest, LabelsFillExactlyTheGridAskedAtTheMarginsAsked) {
    fillCatalogue(grid, 45, 3);
    struct Case {
        const char* name;
        int columns, rows;
        double widthMm, heightMm, marginMm;
    } cases[] = {
        {"4 x 5 at 5 mm", 4, 5, 0, 0, 5},
        {"3 x 8 at 0 mm", 3, 8, 0, 0, 0},
        {"2 x 4 of 70 x 30 mm at 10 mm", 2, 4, 70, 30, 10},
    };
    const int dpi = 150;
    // Pixels to the millimetre, about 5.9 at 150 dpi; the checks divide by it to compare in
    // millimetres.
    const double px = dpi / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportOptions options;
        options.kind = ReportKind::Labels;
        options.labelColumns = c.columns;
        options.labelRows = c.rows;
        options.labelWidthMm = c.widthMm;
        options.labelHeightMm = c.heightMm;
        options.marginsMm = QMarginsF(c.marginMm, c.marginMm, c.marginMm, c.marginMm);
        saveReportPdf(pdf(), inputFor({1, 2, 3}), options);
        const int perPage = c.columns * c.rows;
        // Rounded up: 45 labels at 20 to a page take (45 + 19) / 20 = 3 pages, at 24 two and at 8
        // six.
        EXPECT_EQ(pdftools::info(pdf()).pages, (45 + perPage - 1) / perPage);
        const QString text = pdftools::pageTexts(pdf()).join('\n');
        for (int r = 1; r <= 45; ++r)
            EXPECT_EQ(pdftools::occurrences(text, QStringLiteral("A%1").arg(r, 4, 10, QChar('0'))),
                      1);

        // A label size of 0 means an even share of the page inside the margins: on A4, four
        // columns at 5 mm are (210 - 10) / 4 = 50 mm wide and five rows (297 - 10) / 5 = 57.4 mm
        // high.
        const double width = c.widthMm > 0 ? c.widthMm : (210 - 2 * c.marginMm) / c.columns;
        const double height = c.heightMm > 0 ? c.heightMm : (297 - 2 * c.marginMm) / c.rows;
        // The first page is full in every case, as the largest grid takes 24 of the 45 labels, so
        // each edge of the grid has a label beside it.
        const QImage page = pdftools::render(pdf(), 1, dpi, dir.filePath("labels"));
        ASSERT_FALSE(page.isNull());
        // The strip examined stops 1 mm short of the grid at both ends, so a small shift of the
        // outer lines does not thin out the dark columns.
        const int top = int((c.marginMm + 1) * px);
        const int bottom = int((c.marginMm + c.rows * height - 1) * px);
        const std::vector<int> edges = verticalEdges(page, top, bottom);
        // Neighbouring labels share a line, so four columns have five edges; doubled lines would
        // raise the number.
        ASSERT_EQ(edges.size(), size_t(c.columns + 1));
        for (int i = 0; i <= c.columns; ++i)
            EXPECT_NEAR(edges[size_t(i)] / px, c.marginMm + i * width, 1.0) << "edge " << i;
        // The page is turned so that the same helper finds the horizontal edges, which become
        // vertical. The left side of the page is now at the top, so the strip is bounded by the
        // label columns.
        const QImage turned = page.transformed(QTransform().rotate(90));
        // Turned a quarter clockwise, the top of the page is at the right.
        const std::vector<int> across = verticalEdges(
            turned, int((c.marginMm + 1) * px), int((c.marginMm + c.columns * width - 1) * px));
        // The edges come from left to right, which is from the bottom of the page upwards. Edge i
        // from the top is therefore entry rows - i, and its distance is measured from the right
        // side.
        ASSERT_EQ(across.size(), size_t(c.rows + 1));
        for (int i = 0; i <= c.rows; ++i)
            EXPECT_NEAR((turned.width() - 1 - across[size_t(c.rows - i)]) / px,
                        c.marginMm + i * height, 1.0)
                << "edge " << i;
    }
}

class PictureReportTest : public ReportTest {
protected:
    // Runs before each test of this fixture, after the folder and the grid exist.
    void SetUp() override {
        // A 24-megapixel photo, one turned by its EXIF data, one broken file, one missing.
        testjpeg::writeRgb(dir.filePath("iso.jpg"), testjpeg::photoLike(6000, 4000));
        testjpeg::writeOriented(dir.filePath("pysty.jpg"), 300, 600, 6);
        testjpeg::writeRgb(dir.filePath("pieni.jpg"), testjpeg::quadrants(40, 30));
        QFile broken(dir.filePath("rikki.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Starts with the two bytes that open a JPEG and goes on as text, so the file is present
        // but cannot be decoded.
        broken.write("\xff\xd8 not a picture");
        broken.close();
        shape(grid, 3, 5);
        grid.setCell(1, 0, "Nimi");
        grid.setCell(2, 0, "Maa");
        grid.setCell(3, 0, "Kuvat");
        // The last column names the pictures without their ".jpg", parted by "?". "poissa" has no
        // file, and the last row names no picture at all.
        const char* rows[][3] = {{"Markka", "Suomi", "iso?pysty?pieni"},
                                 {"Kruunu", "Ruotsi", "rikki"},
                                 {"Euro", "Saksa", "poissa?iso"},
                                 {"Dollari", "USA", ""}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid.setCell(c + 1, r + 1, rows[r][c]);
    }
};

TEST_F(PictureReportTest, PictureListShowsEachFirstPictureAtMost300DpiAndNamesTheMissingOnes) {
    ReportOptions options;
    options.kind = ReportKind::PictureList;
    saveReportPdf(pdf(), inputFor({1, 2}), options);
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    for (QString field : {"Nimi: Markka", "Maa: Suomi", "Nimi: Kruunu", "Nimi: Dollari"})
        EXPECT_EQ(text.count(field), 1) << field.toStdString();
    // A picture that cannot be read is named in the text just as one that is not there.
    EXPECT_TRUE(text.contains("rikki"));
    EXPECT_TRUE(text.contains("poissa"));
    const std::vector<pdftools::Picture> pictures = pdftools::pictures(pdf());
    ASSERT_EQ(pictures.size(), 1u); // iso: Markka's first; Euro's first is missing
    // One above 300 leaves room for rounding in the printed resolution. The lower bound keeps the
    // photo from being shrunk too far for print.
    EXPECT_LE(pictures[0].xppi, 301);
    EXPECT_LE(pictures[0].yppi, 301);
    EXPECT_GE(pictures[0].xppi, 150);
    EXPECT_GT(pictures[0].width, pictures[0].height);
}

TEST_F(PictureReportTest, ItemPagesShowEveryPictureOfTheRowTurnedAndNeverEnlarged) {
    ReportOptions options;
    options.kind = ReportKind::ItemPages;
    ReportInput input = inputFor({1, 2});
    saveReportPdf(pdf(), input, options);
    // One page for each item, including the one without pictures.
    EXPECT_EQ(pdftools::info(pdf()).pages, 4);
    const std::vector<pdftools::Picture> pictures = pdftools::pictures(pdf());
    // Whatever is not on page 1 goes to the second list; one entry, on page 3, then also shows
    // that pages 2 and 4 hold no picture.
    std::vector<pdftools::Picture> first, third;
    for (const pdftools::Picture& p : pictures) {
        EXPECT_LE(p.xppi, 301);
        EXPECT_LE(p.yppi, 301);
        (p.page == 1 ? first : third).push_back(p);
    }
    // The entries follow the cell's order: the large photo, the turned one and the small one. The
    // checks below rely on these places.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].page, 3);
    // The turned photo is a portrait; the small one keeps its 40 x 30 pixels at the
    // screen's size (96 dpi), not stretched to its box.
    EXPECT_LT(first[1].width, first[1].height);
    EXPECT_EQ(first[2].width, 40);
    EXPECT_NEAR(first[2].xppi, 96, 2);
    const QStringList pages = pdftools::pageTexts(pdf());
    EXPECT_TRUE(pages[1].contains("rikki"));
    EXPECT_TRUE(pages[2].contains("poissa"));
}

TEST_F(PictureReportTest, AMissingPhotoTakesASmallFrameSayingSoNeverTheWholePage) {
    // A row naming one photo that is not there; a label of the whole page.
    grid.setCell(3, 4, "poissa1");
    ReportInput input = inputFor({1});
    // Only the changed row is printed, so whatever is drawn in the examined area belongs to it.
    input.rows = {4};
    for (ReportKind kind : {ReportKind::PictureList, ReportKind::Labels, ReportKind::ItemPages}) {
        SCOPED_TRACE(reportKindName(kind).toStdString());
        ReportOptions options;
        options.kind = kind;
        options.labelColumns = 1;
        options.labelRows = 1;
        saveReportPdf(pdf(), input, options);
        const QString text = pdftools::pageTexts(pdf()).join('\n');
        EXPECT_EQ(text.count("kuva puuttuu"), 1) << text.toStdString();
        EXPECT_TRUE(text.contains("poissa1"));
        // What is drawn below the item's name and above the footer: the frames alone.
        const int dpi = 50;
        const QImage page = pdftools::render(pdf(), 1, dpi, dir.filePath("puuttuu"));
        ASSERT_FALSE(page.isNull());
        const double px = dpi / 25.4;
        // Skips the headings at the top, 30 mm in the lists and 16 mm on a label sheet, which has
        // less above its content.
        const int top = int(kind == ReportKind::Labels ? 16 * px : 30 * px);
        const int bottom = page.height() - int(25 * px);
        // Grows into the bounding box of all dark pixels, so an empty frame counts with its whole
        // area, not only its lines.
        QRect drawn;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                // The label's own frame (at the margins) is left out.
                if (qGray(page.pixel(x, y)) < 200 &&
                    !(kind == ReportKind::Labels &&
                      (x < 17 * px || y < 17 * px || x > page.width() - 17 * px)))
                    drawn |= QRect(x, y, 1, 1);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_LT(double(drawn.width()) * drawn.height(), page.width() * page.height() / 4.0)
            << drawn.width() / px << " x " << drawn.height() / px << " mm";
        // The area alone would let a tall, narrow frame through, so the height is limited as well.
        EXPECT_LE(drawn.height() / px, 25.0);
    }
}

TEST_F(ReportTest, LabelsAndItemPagesNameEachValueByItsColumnUnlessAskedNot) {
    fillCatalogue(grid, 3, 3);
    for (ReportKind kind : {ReportKind::Labels, ReportKind::ItemPages})
        for (bool titles : {true, false}) {
            SCOPED_TRACE(reportKindName(kind).toStdString() + (titles ? " with" : " without"));
            ReportOptions options;
            options.kind = kind;
            options.fieldTitles = titles;
            saveReportPdf(pdf(), inputFor({1, 2, 3}), options);
            const QString text = pdftools::pageTexts(pdf()).join('\n');
            // The column's title must be there exactly when it is asked for; the value itself is
            // checked in both cases below.
            EXPECT_EQ(text.contains("Nimi: B0002"), titles) << text.toStdString();
            EXPECT_EQ(text.contains("Maa: C0003"), titles);
            EXPECT_TRUE(text.contains("B0002") && text.contains("C0003"));
            // The first column is the item's name, without its title.
            EXPECT_TRUE(text.contains("A0001"));
            // Holds with titles on as well, since the first column heads the item and gets no
            // title of its own.
            EXPECT_FALSE(text.contains("Tunnus"));
        }
    // The name is set in bold: the PDF embeds the bold face beside the plain one.
    ReportOptions options;
    options.kind = ReportKind::Labels;
    saveReportPdf(pdf(), inputFor({1, 2, 3}), options);
    EXPECT_TRUE(pdftools::run("pdffonts", {pdf()}).contains("DejaVuSans-Bold"));
}

TEST_F(PictureReportTest, PictureListOf323RowsHoldsEveryRowOnce) {
    // Reshapes the grid that SetUp filled; with two data columns the pictures are again in column
    // 3, and every cell SetUp wrote is overwritten here or in the loop below.
    fillCatalogue(grid, 323, 2);
    for (int r = 1; r <= 323; ++r)
        grid.setCell(3, r, r % 2 ? "pieni" : "");
    ReportOptions options;
    options.kind = ReportKind::PictureList;
    saveReportPdf(pdf(), inputFor({1, 2}), options);
    const QString text = pdftools::pageTexts(pdf()).join('\n');
    for (int r = 1; r <= 323; ++r)
        ASSERT_EQ(pdftools::occurrences(text, QStringLiteral("A%1").arg(r, 4, 10, QChar('0'))), 1)
            << r;
    // The odd rows from 1 to 323 are 162, each with its own small picture.
    EXPECT_EQ(pdftools::pictures(pdf()).size(), 162u);
}

TEST_F(ReportTest, AStoppedReportLeavesNoFileAndTheEarlierOneAsItWas) {
    fillCatalogue(grid, 400, 3);
    {
        // The inner block closes the file, so its bytes are on the disk before the report starts.
        QFile earlier(pdf());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    int told = 0;
    EXPECT_THROW(saveReportPdf(pdf(), inputFor({1, 2, 3}), ReportOptions{},
                               [&](int done, int) {
                                   // Returning false asks the report to stop. The first call lets
                                   // it go on and the second refuses; a count of 2 shows that no
                                   // further call is made after that.
                                   ++told;
                                   return done < 2;
                               }),
                 ReportCancelled);
    EXPECT_EQ(told, 2);
    QFile earlier(pdf());
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    // The folder's listing shows that no half-written file under another name was left beside the
    // old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});

    // The same for a name that did not exist, stopped at the first call.
    const QString fresh = dir.filePath("uusi.pdf");
    EXPECT_THROW(
        saveReportPdf(fresh, inputFor({1}), ReportOptions{}, [](int, int) { return false; }),
        ReportCancelled);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});
}

TEST_F(ReportTest, AnUnwritablePlaceRaisesAnErrorAndLeavesNothing) {
    fillCatalogue(grid, 3, 1);
    const QString missingFolder = dir.filePath("ei/ole/out.pdf");
    EXPECT_THROW(saveReportPdf(missingFolder, inputFor({1}), ReportOptions{}), PlatformError);
    EXPECT_FALSE(QFile::exists(missingFolder));
    QDir(dir.path()).mkdir("lukittu");
    // The folder can be read and entered but not written to, so a new file in it is refused by the
    // system.
    QFile::setPermissions(dir.filePath("lukittu"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString locked = dir.filePath("lukittu/out.pdf");
    // The permission does not bind the superuser, for whom the save would succeed, so the rest is
    // skipped.
    if (QFileInfo(dir.filePath("lukittu")).isWritable())
        GTEST_SKIP() << "running as a user who writes anywhere";
    EXPECT_THROW(saveReportPdf(locked, inputFor({1}), ReportOptions{}), PlatformError);
    EXPECT_TRUE(QDir(dir.filePath("lukittu")).isEmpty());
}

TEST_F(ReportTest, AFullDiskRaisesAnErrorAndLeavesNothingButTheEarlierFile) {
    // The pattern picks the test suite below by name; if that suite is renamed, the name here must
    // follow, or the test with the small disk is not run.
    const smalldisk::Run run =
        smalldisk::runWithSmallDisk(dir.path(), 64, QStringLiteral("ReportOnFullDisk.*"));
    // A machine that cannot set up the small disk proves nothing about the report, so this is a
    // skip and not a failure.
    if (run.outcome == smalldisk::Outcome::NotAllowed)
        GTEST_SKIP() << "this machine does not allow a private mount namespace: " << run.output;
    EXPECT_EQ(run.outcome, smalldisk::Outcome::Passed) << run.output;
}

// Run only by the test above, with its folder a disk of 64 KiB.
TEST(ReportOnFullDisk, TheWriteFailsWithTheSystemsReasonAndNoPartialFileStays) {
    const QString folder = smalldisk::folder();
    // In an ordinary run of all tests no small disk is given, and the test steps aside.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ReportTest.AFullDiskRaisesAnErrorAndLeavesNothingButTheEarlierFile";
    GridModel grid;
    // Some 60 pages: far more than the disk holds.
    fillCatalogue(grid, 1500, 4);
    // Built by hand because this test has no fixture; there are no pictures to look up, so their
    // folder stays unset.
    ReportInput input;
    input.grid = &grid;
    input.columns = {1, 2, 3, 4};
    input.rows = rowsWithText(grid);
    const QString path = folder + QStringLiteral("/luettelo.pdf");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        ASSERT_EQ(earlier.write("earlier"), 7);
    }
    try {
        saveReportPdf(path, input, ReportOptions{});
        // Reached only if the save returns normally; FAIL records the failure and leaves the test.
        FAIL() << "a PDF larger than the disk was written";
    } catch (const PlatformError& e) {
        // The message must carry the system's own words for a full disk. They come in the locale's
        // encoding, hence the conversion.
        EXPECT_TRUE(e.text().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << e.text().toStdString();
    }
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"luettelo.pdf"});
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
}

TEST(ReportRows, TheEmptyRowsAtTheEndAreLeftOutAndTheLastColumnIsNotAField) {
    GridModel grid;
    shape(grid, 4, 30);
    grid.setCell(2, 3, "x");
    grid.setCell(4, 7, "kuva");
    // The list runs from row 1 to the last row with any text, here row 7, whose only text is in
    // the picture column. The empty rows in between stay, and rows 8 to 29 are dropped.
    EXPECT_EQ(rowsWithText(grid), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(defaultColumns(grid), (std::vector<int>{1, 2, 3}));
    grid.clearCells();
    EXPECT_TRUE(rowsWithText(grid).empty());
}

} // namespace
