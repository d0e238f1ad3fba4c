// The TAB-separated text of ranges on the clipboard, both ways.

#include "common/qstringprint.h"
#include "files/clipboardtext.h"

#include <gtest/gtest.h>
#include <random>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Prints rows so that a failure can be read and empty parts still show: {{"a", ""}} becomes
// [<a><>], which can't be mistaken for a row with one cell.
std::string show(const CellRows& rows) {
    std::string out;
    for (const QStringList& row : rows) {
        out += "[";
        for (const QString& cell : row)
            out += "<" + cell.toStdString() + ">";
        out += "]";
    }
    return out;
}

} // namespace

TEST(ClipboardText, WritesCellsQuotingOnlyThoseWithTabsLineEndsOrQuotes) {
    struct Case {
        const char* name;
        CellRows rows;
        const char* text;
    };
    // Each row ends with a line feed, the last one too. A quoted cell has its own quotes doubled
    // and then a pair put around it, so a lone quote comes out as four: two around and two for the
    // one inside.
    const Case cases[] = {
        {"plain cells", {{"a", "b"}, {"c", "d"}}, "a\tb\nc\td\n"},
        {"empty cells keep their places", {{"", "b", ""}, {"", "", ""}}, "\tb\t\n\t\t\n"},
        {"letters beyond ASCII as UTF-8", {{u("ä€"), u("Öljy")}}, "ä€\tÖljy\n"},
        {"a TAB", {{"a\tb", "c"}}, "\"a\tb\"\tc\n"},
        {"a line break", {{"a\nb"}}, "\"a\nb\"\n"},
        {"a carriage return", {{"a\rb"}}, "\"a\rb\"\n"},
        {"quotes doubled", {{"sanoi \"hei\""}}, "\"sanoi \"\"hei\"\"\"\n"},
        {"a lone quote", {{"\""}}, "\"\"\"\"\n"},
        {"other marks left alone", {{"1,5; 'x' \\"}}, "1,5; 'x' \\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toClipboardText(c.rows), u(c.text));
    }
}

TEST(ClipboardText, ReadsPlainTextAndWhatSpreadsheetsCopy) {
    struct Case {
        const char* name;
        const char* text;
        CellRows rows;
    };
    // A line end closes its row and does not open another, so the text with and without the last
    // one gives the same rows, while an empty line is a row with one empty cell. A quote has
    // meaning only at the start of a cell, and only if its closing quote is followed by a TAB, a
    // line end or the end of the text; otherwise the marks stay in the cell as they are.
    const Case cases[] = {
        {"LF ends", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
        {"no end after the last row", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"CR LF ends", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"CR ends", "a\rb\r", {{"a"}, {"b"}}},
        {"one cell", "x", {{"x"}}},
        {"empty cells and an empty row", "\tb\t\n\n", {{"", "b", ""}, {""}}},
        {"a TAB at the very end", "a\t", {{"a", ""}}},
        {"quoted TAB and line breaks",
         "\"a\tb\"\t\"c\nd\"\t\"e\r\nf\"\n",
         {{"a\tb", "c\nd", "e\r\nf"}}},
        {"doubled quotes", "\"sanoi \"\"hei\"\"\"\tx\n", {{"sanoi \"hei\"", "x"}}},
        {"quoted empty cell", "\"\"\tx\n", {{"", "x"}}},
        {"a quote inside a plain cell", "5\" levy\tx\n", {{"5\" levy", "x"}}},
        {"quotes that do not close the cell", "\"a\" b\tc\n", {{"\"a\" b", "c"}}},
        {"a quote never closed", "\"abc\tx\n", {{"\"abc", "x"}}},
        {"UTF-8 letters", "ä\t€\n", {{u("ä"), u("€")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(fromClipboardText(u(c.text))), show(c.rows));
    }
    // No text means no rows at all, not one row with an empty cell.
    EXPECT_TRUE(fromClipboardText(QString()).empty());
}

// Whatever the cells hold, the text reads back into the same cells.
TEST(ClipboardText, AnyRangeReadsBackIntoTheSameCells) {
    // A fixed seed makes the same 500 ranges in each run.
    std::mt19937 random(20261217);
    // Plain letters together with the characters that force quoting, so short cells often hold
    // several of them side by side, such as a quote before a line end.
    const QString alphabet = u("ab Zä€\t\n\r\"'x1");
    for (int round = 0; round < 500; ++round) {
        const int rows = 1 + static_cast<int>(random() % 4);
        const int cols = 1 + static_cast<int>(random() % 4);
        CellRows range;
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < cols; ++c) {
                QString cell;
                // Zero to four characters, so empty cells occur, also as the only cell of a range.
                const int n = static_cast<int>(random() % 5);
                for (int i = 0; i < n; ++i)
                    cell += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
                row.append(cell);
            }
            range.push_back(row);
        }
        ASSERT_EQ(show(fromClipboardText(toClipboardText(range))), show(range));
    }
}

// A paste reads within the grid's limits: the reading stops at the first row or column
// past them, having handed over no more than they allow, however long the text.
TEST(ClipboardText, ReadingStopsAtTheFirstRowOrColumnPastTheLimits) {
    struct Case {
        const char* name;
        QString text;
        bool whole;
        int rows;  // rows started
        int cells; // cells handed over
    };
    // The limits are three rows and three columns. "At the limits" starts three rows with 3, 1 and
    // 1 cells, the last an empty line, which makes 5. A fourth column or row is not handed over,
    // so the million TABs stop after 3 cells.
    const Case cases[] = {
        {"within", "a\tb\nc\td\n", true, 2, 4},
        {"at the limits", "a\tb\tc\nd\n\n", true, 3, 5},
        {"a column too many", "a\tb\tc\td\n", false, 1, 3},
        {"a TAB at the end is a cell too many", "a\tb\tc\t", false, 1, 3},
        {"a row too many", "a\nb\nc\nd", false, 3, 3},
        {"a million TABs", QString(1'000'000, '\t'), false, 1, 3},
        {"a million lines", QString("a\n").repeated(1'000'000), false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = 0;
        int cells = 0;
        // The first callback runs as each row starts and the second for each cell; returning true
        // lets the reading go on.
        const bool whole = readClipboardText(
            c.text, 3, 3, [&] { ++rows; },
            [&](QStringView) {
                ++cells;
                return true;
            });
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cells, c.cells);
    }
    int cells = 0;
    // Well within the limits, so the false result comes from the callback alone. The refused cell
    // has been counted, and c is never handed over.
    EXPECT_FALSE(readClipboardText(
        u"a\tstop\tc", 3, 3, [] {},
        [&](QStringView cell) {
            ++cells;
            return cell != u"stop";
        }));
    EXPECT_EQ(cells, 2) << "a cell refused ends the reading";
}
