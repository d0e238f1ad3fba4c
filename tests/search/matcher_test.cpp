/*
 * Checks where a needle matches in one catalogue row, which rows an all-at-once search copies into
 * a result grid, and how a single text is matched under two case rules. The helpers build grids
 * with titles in row 0 and searchable data from row 1 and column 1 on. A slow matcher on a joined
 * string must first agree with a table of hand-worked positions, and then serves as the reference
 * for random rows and catalogues. Each test builds its own grids, so no test depends on what
 * another left behind.
 */
#include "platform/gridmodel.h"
#include "search/matcher.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>; // the cells of columns 1, 2, ... of one row

// A catalogue of the given rows (row 0 holds the titles "T1", "T2", ...; column 0 "c0").
void fill(GridModel& g, const std::vector<Cells>& rows) {
    // Starting at 1 gives the grid a data column even when the rows are empty. The widest row sets
    // the width, and shorter rows get no cells written past their end.
    size_t cols = 1;
    for (const Cells& r : rows)
        cols = std::max(cols, r.size());
    g.setCols(int(cols) + 1);
    g.setRows(int(rows.size()) + 1);
    for (int c = 1; c <= int(cols); ++c)
        g.setCell(c, 0, "T" + std::to_string(c));
    for (size_t r = 0; r < rows.size(); ++r) {
        g.setCell(0, int(r) + 1, "c0");
        for (size_t c = 0; c < rows[r].size(); ++c)
            g.setCell(int(c) + 1, int(r) + 1, rows[r][c]);
    }
}

// The matching rule spelled out on a joined string, to check the matcher against.
std::vector<int> naivePositions(const Cells& cells, const std::string& needle, char sep) {
    // The last cell gets a separator too: {"a", "b"} with a tab becomes "a\tb\t". The final
    // separator is counted in the length, but the loop bound below keeps a match from using it.
    std::string joined;
    for (const std::string& c : cells)
        joined += c + sep;
    // Folds A to Z only. Bytes such as 0xC4 come back unchanged, so a-umlaut and its capital stay
    // different.
    auto fold = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
    std::vector<int> out;
    // Signed lengths let l - n go below zero for a needle longer than the text; unsigned ones
    // would wrap to a huge bound.
    const long long l = (long long)joined.size(), n = (long long)needle.size();
    if (n == 0 || l - n <= 0)
        return out;
    // Positions count from 1. Stopping at l - n rather than l - n + 1 leaves out the window that
    // ends on the final separator: for "ab " (l = 3) the needle "ab" may start at 1, while "ab "
    // has no start left.
    for (long long p = 1; p <= l - n; ++p) {
        bool ok = true;
        for (long long k = 0; k < n && ok; ++k)
            ok = fold(joined[size_t(p - 1 + k)]) == fold(needle[size_t(k)]);
        if (ok)
            out.push_back(int(p));
    }
    return out;
}

// One row, one needle and the expected 1-based starts in the joined text. An empty list also means
// that rowMatches must return false.
struct MatchCase {
    const char* name;
    Cells cells;
    std::string needle;
    char separator;
    std::vector<int> positions;
};

// Positions count separators as well: {"", "", "auto?kuva"} joins to two tabs and then the text,
// so "auto" starts at 3 and "kuva" at 8. Names become test names, so two of them must not differ
// in punctuation alone.
const MatchCase kMatchCases[] = {
    {"letters match in either case", {"xABCx"}, "abc", ' ', {2}},
    {"upper-case needle finds lower-case text", {"kirja"}, "KIRJA", ' ', {1}},
    {"a-umlaut does not match its capital", {"\xC4"}, "\xE4", ' ', {}},
    {"capital A-umlaut does not match the small one", {"\xE4"}, "\xC4", ' ', {}},
    {"a-umlaut matches itself", {"x\xE4"}, "\xE4", ' ', {2}},
    {"only letters fold: @ is not a backquote", {"`"}, "@", ' ', {}},
    {"only letters fold: @ in the text is not a backquote", {"x@"}, "X`", ' ', {}},
    {"only letters fold: [ is not a brace, inside the needle", {"A{"}, "a[", ' ', {}},
    {"only letters fold: a brace is not [, inside the text", {"a["}, "A{", ' ', {}},
    {"blank separator joins neighbouring cells", {"Helsinki", "1952"}, "helsinki 1952", ' ', {1}},
    {"tab separator keeps the cells apart", {"Helsinki", "1952"}, "helsinki 1952", '\t', {}},
    {"tab in the needle crosses cells in all-at-once", {"x", "y", "z"}, "x\ty\tz", '\t', {1}},
    {"a needle ending in a blank never uses the final separator", {"abc", "xyz"}, "xyz ", ' ', {}},
    {"a needle ending in a blank matches between cells", {"abc", "xyz"}, "abc ", ' ', {1}},
    {"overlapping matches each count", {"aaa"}, "aa", ' ', {1, 2}},
    {"matches in several cells", {"ab", "xab"}, "ab", '\t', {1, 5}},
    {"empty cells are runs of separators", {"a", "", "", "b"}, "a   b", ' ', {1}},
    {"a needle of separators finds empty cells", {"a", "", "b"}, "\t\t", '\t', {2}},
    {"a needle starting with the separator", {"a", "b"}, " b", ' ', {2}},
    {"digits are found with the first-byte scan", {"Helsinki", "1952"}, "1952", ' ', {10}},
    {"needle longer than the row", {"ab"}, "abc", ' ', {}},
    {"needle as long as the row's text", {"ab"}, "ab", ' ', {1}},
    {"needle as long as the joined text", {"ab"}, "ab ", ' ', {}},
    {"a cell's own blank is ordinary text", {"a b"}, "A B", '\t', {1}},
    {"an all-empty row", {"", "", ""}, "x", ' ', {}},
    {"the last column is searched", {"", "", "auto?kuva"}, "kuva", '\t', {8}},
    {"an empty needle matches nothing", {"abc"}, "", ' ', {}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const MatchCase& mc, std::ostream* os) {
    *os << mc.name;
}

class MatchTable : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, PositionsAndRowMatchAgree) {
    const MatchCase& mc = GetParam();
    GridModel g;
    fill(g, {mc.cells});
    // The table is held against both real functions and the naive rule, so an error in the
    // reference shows here before the random tests lean on it.
    EXPECT_EQ(matchPositions(g, 1, mc.needle, mc.separator), mc.positions);
    EXPECT_EQ(rowMatches(g, 1, mc.needle, mc.separator), !mc.positions.empty());
    if (!mc.needle.empty()) {
        EXPECT_EQ(naivePositions(mc.cells, mc.needle, mc.separator), mc.positions);
    }
}

INSTANTIATE_TEST_SUITE_P(Matching, MatchTable, testing::ValuesIn(kMatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so other characters become underscores. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string s;
                             for (const char* p = info.param.name; *p; ++p)
                                 s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return s;
                         });

TEST(Matching, ColumnZeroIsNeverSearched) {
    GridModel g;
    fill(g, {{"x", "y"}});
    // Written after fill, which puts "c0" there; the needle now stands in column 0 and nowhere
    // else.
    g.setCell(0, 1, "abc");
    EXPECT_FALSE(rowMatches(g, 1, "abc", ' '));
}

TEST(Matching, AGridOfColumnZeroOnlyHoldsNoMatch) {
    GridModel g;
    g.setRows(3);
    g.setCell(0, 1, "abc");
    // The needle equals the separator, so a join that counted a closing separator as text would
    // report a match here.
    EXPECT_TRUE(matchPositions(g, 1, " ", ' ').empty());
}

// Random rows over a small alphabet of the bytes that matter (letters of both cases,
// the separators, a-umlaut in both cases, bytes 0x20 apart that are no letters), with
// empty cells, against the rule spelled out on a joined string.
TEST(Matching, AgreesWithTheJoinedTextRuleOnRandomRows) {
    const std::string alphabet = std::string("aAbB \t@`[{") + "\xE4\xC4";
    // The fixed seed, with a plain remainder instead of a library distribution, gives the same
    // sequence on each standard library, so a reported round number can be replayed.
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 3000; ++round) {
        Cells cells(size_t(1 + pick(5)));
        for (std::string& c : cells) {
            // A quarter of the cells are empty outright and pick(6) adds more zeros, about three
            // in eight altogether; the rest hold 1 to 5 bytes.
            int len = pick(4) == 0 ? 0 : pick(6);
            for (int k = 0; k < len; ++k)
                c += alphabet[size_t(pick(int(alphabet.size())))];
        }
        std::string needle;
        // Needles have 1 to 4 bytes, short enough for chance matches to occur and never empty.
        for (int k = 0, n = 1 + pick(4); k < n; ++k)
            needle += alphabet[size_t(pick(int(alphabet.size())))];
        const char sep = pick(2) ? ' ' : '\t';
        GridModel g;
        fill(g, {cells});
        ASSERT_EQ(matchPositions(g, 1, needle, sep), naivePositions(cells, needle, sep))
            << "round " << round;
    }
}

// ---- all at once ------------------------------------------------------------------

std::vector<std::string> rowTexts(const GridModel& g, int r) {
    // Column 0 is included, so comparing with a vector of four or eight strings checks the column
    // count along with the texts.
    std::vector<std::string> out;
    for (int c = 0; c < g.cols(); ++c)
        out.emplace_back(g.cell(c, r));
    return out;
}

// A catalogue of `n` rows of three data columns; row i holds "item i" in column 1, and
// "match" in the column given by `where` for the rows that `hit` selects.
void catalogue(GridModel& st, int n, const std::function<bool(int)>& hit, int where = 2) {
    std::vector<Cells> rows;
    for (int i = 1; i <= n; ++i) {
        // The empty cells are written out on purpose: when a test fills the same grid a second
        // time, they overwrite the "a match" of the first filling.
        Cells r{"item " + std::to_string(i), "", ""};
        if (hit(i))
            r[size_t(where - 1)] = "a match";
        rows.push_back(r);
    }
    fill(st, rows);
    // The widths all differ, so a width copied to the wrong column shows up.
    st.setColWidth(0, 8);
    st.setColWidth(1, 120);
    st.setColWidth(2, 60);
    st.setColWidth(3, 45);
}

TEST(AllAtOnce, TwelveMatchesGiveThirteenRowsInCatalogueOrder) {
    GridModel st, res;
    // Selects 3, 6, ... 36, which is twelve rows; item 39 is left out by the upper limit. Result
    // row r must therefore hold item 3 * r.
    catalogue(st, 40, [](int i) { return i % 3 == 0 && i <= 36; });
    EXPECT_EQ(collectAllAtOnce(st, "MATCH", res), 12);
    ASSERT_EQ(res.rows(), 13);
    ASSERT_EQ(res.cols(), 4);
    for (int r = 1; r <= 12; ++r) {
        EXPECT_EQ(res.cell(1, r), "item " + std::to_string(3 * r));
        EXPECT_EQ(res.cell(2, r), "a match");
        EXPECT_EQ(res.cell(0, r), "") << "column 0 of a result stays empty";
    }
}

TEST(AllAtOnce, ThreeMatchesGiveTenRowsTheRestEmpty) {
    GridModel st, res;
    catalogue(st, 20, [](int i) { return i == 2 || i == 5 || i == 19; });
    EXPECT_EQ(collectAllAtOnce(st, "match", res), 3);
    // Three results and the title row need only 4 rows, but the grid is expected to keep at least
    // ten. Rows 4 to 9 are the filler.
    ASSERT_EQ(res.rows(), 10);
    EXPECT_EQ(res.cell(1, 1), "item 2");
    EXPECT_EQ(res.cell(1, 2), "item 5");
    EXPECT_EQ(res.cell(1, 3), "item 19");
    for (int r = 4; r < 10; ++r)
        EXPECT_EQ(rowTexts(res, r), std::vector<std::string>(4, "")) << "row " << r;
}

TEST(AllAtOnce, TitlesAndWidthsComeFromTheCatalogueAtTheFirstMatch) {
    GridModel st, res;
    catalogue(st, 5, [](int i) { return i == 4; });
    st.setCell(0, 0, "corner");
    // The result grid starts with another column count and a width of 33 throughout, so values
    // left over from before cannot pass for copied ones.
    res.setCols(8);
    for (int c = 0; c < 8; ++c)
        res.setColWidth(c, 33);
    collectAllAtOnce(st, "match", res);
    // The title of column 0 is copied, unlike the cells below it, which stay empty in a result.
    EXPECT_EQ(rowTexts(res, 0), (std::vector<std::string>{"corner", "T1", "T2", "T3"}));
    EXPECT_EQ(res.colWidth(0), 8);
    EXPECT_EQ(res.colWidth(1), 120);
    EXPECT_EQ(res.colWidth(2), 60);
    EXPECT_EQ(res.colWidth(3), 45);
}

TEST(AllAtOnce, NoMatchLeavesEightEmptyColumnsTenRowsAndTheOldWidths) {
    GridModel st, res;
    catalogue(st, 5, [](int) { return false; });
    // What an earlier search left: 12 columns, 20 rows, titles and texts, own widths.
    res.setCols(12);
    res.setRows(20);
    for (int c = 0; c < 12; ++c) {
        res.setColWidth(c, 40 + c);
        res.setCell(c, 0, "old title");
        // Row 7 lies inside the ten rows that remain, so shrinking the grid is not enough to
        // remove this text; it has to be cleared.
        res.setCell(c, 7, "old result");
    }
    EXPECT_EQ(collectAllAtOnce(st, "nothing", res), 0);
    EXPECT_EQ(res.rows(), 10);
    EXPECT_EQ(res.cols(), 8);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(rowTexts(res, r), std::vector<std::string>(8, "")) << "row " << r;
    // Each column began with its own width, so this shows that the widths were kept column by
    // column and not reset to a common value.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(res.colWidth(c), 40 + c);
}

TEST(AllAtOnce, AnEarlierLongerResultIsEmptiedFirst) {
    GridModel st, res;
    catalogue(st, 30, [](int i) { return i <= 20; });
    EXPECT_EQ(collectAllAtOnce(st, "match", res), 20);
    EXPECT_EQ(res.rows(), 21);
    // The second filling leaves item 30 as the sole match. Result rows 2 to 9 held matches a
    // moment ago and must now be blank.
    catalogue(st, 30, [](int i) { return i == 30; });
    EXPECT_EQ(collectAllAtOnce(st, "match", res), 1);
    EXPECT_EQ(res.rows(), 10);
    EXPECT_EQ(res.cell(1, 1), "item 30");
    for (int r = 2; r < 10; ++r)
        EXPECT_EQ(rowTexts(res, r), std::vector<std::string>(4, "")) << "row " << r;
}

TEST(AllAtOnce, TheLastColumnIsSearchedAndTheTitlesAreNot) {
    GridModel st, res;
    catalogue(
        st, 6, [](int i) { return i == 6; }, 3);
    // The title contains the needle, so a search that began at row 0 would count 2.
    st.setCell(1, 0, "match in a title");
    EXPECT_EQ(collectAllAtOnce(st, "match", res), 1);
    EXPECT_EQ(res.cell(1, 1), "item 6");
    EXPECT_EQ(res.cell(3, 1), "a match");
}

TEST(AllAtOnce, ARowWithSeveralMatchesIsListedOnce) {
    GridModel st, res;
    // The needle occurs twice in the first cell and once in the second, yet the row counts once.
    // Row 2 of the result must be empty, not a repeat.
    fill(st, {{"abab", "ab"}, {"x", "y"}});
    EXPECT_EQ(collectAllAtOnce(st, "ab", res), 1);
    EXPECT_EQ(res.rows(), 10);
    EXPECT_EQ(res.cell(1, 2), "");
}

TEST(AllAtOnce, CellsAreJoinedWithTabs) {
    GridModel st, res;
    fill(st, {{"Helsinki", "1952"}});
    EXPECT_EQ(collectAllAtOnce(st, "helsinki 1952", res), 0);
    // The same two cells match once the needle carries the tab that joins them; a blank does not
    // stand in for it.
    EXPECT_EQ(collectAllAtOnce(st, "helsinki\t1952", res), 1);
}

TEST(AllAtOnce, HeaderOnlyCatalogueGivesTenEmptyRowsOfEightColumns) {
    GridModel st, res;
    st.setCols(5);
    // The needle stands in the title row, the only text here, so the outcome must equal that of a
    // search without a match.
    st.setCell(1, 0, "abc");
    EXPECT_EQ(collectAllAtOnce(st, "abc", res), 0);
    EXPECT_EQ(res.rows(), 10);
    EXPECT_EQ(res.cols(), 8);
}

TEST(AllAtOnce, AnEmptyNeedleLeavesTheResultsAlone) {
    GridModel st, res;
    catalogue(st, 3, [](int) { return true; });
    res.setRows(3);
    res.setCell(0, 1, "kept");
    EXPECT_EQ(collectAllAtOnce(st, "", res), 0);
    // The return value 0 is the same as for no match; the untouched row count, 3 instead of 10,
    // tells the two apart.
    EXPECT_EQ(res.rows(), 3);
    EXPECT_EQ(res.cell(0, 1), "kept");
}

TEST(AllAtOnce, TheCatalogueIsNotChanged) {
    GridModel st, res;
    catalogue(st, 8, [](int i) { return i % 2; });
    // The spy and the stamp are taken after the catalogue is filled, so only changes made by the
    // search itself count.
    QSignalSpy changed(&st, &GridModel::dataChanged);
    const uint64_t stamp = st.columnStamp(2);
    collectAllAtOnce(st, "match", res);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(st.columnStamp(2), stamp);
}

TEST(AllAtOnce, ViewsHearOfTheNewResultsOnce) {
    GridModel st, res;
    catalogue(st, 50, [](int i) { return i % 2; });
    QSignalSpy changed(&res, &GridModel::dataChanged);
    collectAllAtOnce(st, "match", res);
    // There are 25 matching rows, so a signal for each copied row or cell would give a far higher
    // count.
    EXPECT_EQ(changed.count(), 1);
}

// Random catalogues over the bytes that matter (letters of both cases, the neighbours
// of the letter ranges, TAB and blank, a-umlaut in both cases), with rows long enough
// for matches to fall anywhere in a run of sixteen bytes and across cell boundaries:
// the rows found are those whose joined text holds the needle by the spelled-out rule.
TEST(AllAtOnce, FindsTheRowsOfTheJoinedTextRuleOnRandomCatalogues) {
    const std::string alphabet = std::string("aAzZbB \t@`[{") + "\xE4\xC4";
    std::mt19937 rng(20261217);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 300; ++round) {
        std::vector<Cells> rows(size_t(1 + pick(30)));
        for (Cells& cells : rows) {
            cells.resize(size_t(1 + pick(6)));
            for (std::string& c : cells) {
                // Up to 39 bytes, so a cell can span more than two runs of sixteen; a third or
                // more of the cells are empty, which puts separators side by side.
                const int len = pick(3) == 0 ? 0 : pick(40);
                for (int k = 0; k < len; ++k)
                    c += alphabet[size_t(pick(int(alphabet.size())))];
            }
        }
        std::string needle;
        for (int k = 0, n = 1 + pick(5); k < n; ++k)
            needle += alphabet[size_t(pick(int(alphabet.size())))];
        GridModel st, res;
        fill(st, rows);
        std::vector<Cells> expected;
        for (Cells cells : rows) {
            // The grid is as wide as its longest row, so a shorter row is searched with empty
            // cells at its end. In a grid of three data columns {"a"} joins to "a\t\t\t", where
            // "\t\t" matches; unpadded it would be "a\t", with no match. The loop copies each row,
            // so the padding does not alter the input.
            cells.resize(size_t(st.cols() - 1));
            if (!naivePositions(cells, needle, '\t').empty())
                expected.push_back(cells);
        }
        // An assertion that stops the test, because the loop below reads as many result rows as
        // were expected. The order is compared too: results must follow the catalogue.
        ASSERT_EQ(collectAllAtOnce(st, needle, res), int(expected.size())) << "round " << round;
        for (size_t i = 0; i < expected.size(); ++i) {
            for (int c = 1; c < st.cols(); ++c)
                ASSERT_EQ(res.cell(c, int(i) + 1), expected[i][size_t(c - 1)])
                    << "round " << round << ", result " << i + 1;
        }
    }
}

} // namespace

// A filter's words fold every letter Windows-1252 holds in both cases, at any place in
// a cell (long cells go through the many-bytes-a-step path too); the search's own rule
// folds the ASCII letters alone.
TEST(CellMatching, TheWindows1252RuleFoldsEveryLetterTheAsciiRuleOnlyAToZ) {
    // The two flags are the expected outcomes for the same needle and text under the Windows-1252
    // rule and under the default rule.
    struct Case {
        const char* needle;
        const char* text;
        bool cp1252;
        bool ascii;
    };
    // Forty bytes of filler that no needle contains move the text away from the start of the cell.
    const std::string pad(40, '.');
    // Some literals are split because a hex escape takes in all hex digits that follow: "\xE5bo"
    // would read the b as part of the number. The pairs also rule out a single fixed distance
    // between cases: 0xC4 and 0xE4 are 0x20 apart, 0x8A and 0x9A 0x10, 0x9F and 0xFF 0x60, while
    // 0xD7 and 0xF7 are 0x20 apart and must not match.
    const Case cases[] = {
        {"\xE4yri", "\xC4YRI", true, false}, // äyri / ÄYRI
        {"\xF6ljy", "\xD6ljy", true, false}, // öljy / Öljy
        {"\xE5"
         "bo",
         "\xC5"
         "BO",
         true, false},                         // åbo / ÅBO
        {"\xE9mile", "\xC9MILE", true, false}, // émile / ÉMILE
        {"\x9A"
         "akki",
         "\x8A"
         "AKKI",
         true, false},                 // šakki / ŠAKKI
        {"\x9C", "\x8C", true, false}, // œ / Œ
        {"\x9E", "\x8E", true, false}, // ž / Ž
        {"\xFF", "\x9F", true, false}, // ÿ / Ÿ
        {"abc", "ABC", true, true},
        {"\xD7", "\xF7", false, false}, // × and ÷ are no letters
        {"\xDF", "SS", false, false},   // ß stays itself
        {"a", "\xC1", false, false},    // a never finds Á
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        // The text is tried alone, in the middle of a long cell and at its very end, where a scan
        // in blocks has to deal with the leftover bytes.
        for (const std::string& text : {std::string(c.text), pad + c.text + pad, pad + c.text}) {
            EXPECT_EQ(CellMatcher(c.needle, CaseRule::Windows1252Letters).inText(text), c.cp1252);
            EXPECT_EQ(CellMatcher(c.needle).inText(text), c.ascii);
        }
        // The needle in capitals finds the small letters as well.
        EXPECT_EQ(CellMatcher(c.text, CaseRule::Windows1252Letters).inText(pad + c.needle),
                  c.cp1252);
    }
}
