// The filter: its text parsed into terms, the rows it shows, the marker rows, the
// sums of what is shown, and the row map following row operations.

#include "catalogue/sums.h"
#include "document/filter.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A grid with the titles given and one row per entry of `rows`, cells as given.
void fill(GridModel& grid, const std::vector<std::string>& titles,
          const std::vector<std::vector<std::string>>& rows) {
    // Column 0 takes neither title nor data and row 0 takes the titles, so entry 0 of `rows` lands
    // in grid row 1. With four titles the grid is five columns wide. The size is set before any
    // cell is written.
    grid.setCols(static_cast<int>(titles.size()) + 1);
    grid.setRows(static_cast<int>(rows.size()) + 1);
    for (size_t c = 0; c < titles.size(); ++c)
        grid.setCell(static_cast<int>(c) + 1, 0, titles[c]);
    // A row may be shorter than the titles: {"#line#"} writes column 1 only and the other cells
    // are left alone.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
}

// The rows shown, header left out.
std::vector<int> shownRows(const RowFlags& flags) {
    std::vector<int> rows;
    // Flags are indexed by grid row with the header at 0, so starting at 1 gives the same row
    // numbers that the tests write beside their data.
    for (size_t r = 1; r < flags.size(); ++r)
        if (flags[r])
            rows.push_back(static_cast<int>(r));
    return rows;
}

// Parses and filters against the same grid, because a term such as Maa=Suomi is tied to a column
// through that grid's titles. The parser's message is dropped here; the tests that care about it
// call parseFilter themselves.
std::vector<int> shown(const GridModel& grid, const QString& text,
                       const std::vector<ValueFilter>& values = {}) {
    return shownRows(filterRows(grid, parseFilter(text, grid), values));
}

// The numbers beside the rows are grid rows, and the expected lists below use them. Inserting a
// row in the middle would shift them all.
class Coins : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 4 differs from rows 1 and 3 only by its small s, row 5 has a year that is no number
        // and an empty value. In row 6 the e is written as \x65 because a hex escape takes in
        // every hex digit that follows, so a plain e after \xc4 would become part of it.
        fill(grid, {"Maa", "Vuosi", "Nimi", "Arvo"},
             {
                 {"Suomi", "1952", "Vanha Helsinki", "10"}, // 1
                 {"Ruotsi", "1955", "Kruunu", "5.5"},       // 2
                 {"Suomi", "1964", "Markka", "2"},          // 3
                 {"suomi", "1950", "Penni \"vanha\"", "1"}, // 4
                 {"Norja", "x", "Helsinki-kruunu", ""},     // 5
                 {"\xc4\x65tiland", "1951", "Vanha", "3"},  // 6: "Äetiland"
             });
    }
    GridModel grid;
};

} // namespace

// An empty second entry in a term means any cell, while {1} ties it to the column titled Maa. A
// comparison leaves the text empty and carries its number instead, so 1.5e3 is expected as 1500.
TEST_F(Coins, ParserSplitsWordsKeepsQuotedBlanksAndFindsColumnsByTitle) {
    struct Case {
        const char* name;
        QString text;
        std::vector<FilterTerm> terms;
        QString message;
    };
    using Op = FilterTerm::Op;
    // A faulty term is dropped alone: "Hinta>3 suomi" still yields the word suomi, together with
    // the message. With two faults only the first is reported, and an empty value such as "Maa="
    // gives neither term nor message.
    const Case cases[] = {
        {"blanks split words",
         "  suomi   1952 ",
         {{Op::Contains, {}, "suomi"}, {Op::Contains, {}, "1952"}},
         ""},
        {"quotes keep blanks",
         "\"Vanha Helsinki\" x",
         {{Op::Contains, {}, "Vanha Helsinki"}, {Op::Contains, {}, "x"}},
         ""},
        {"quotes inside a word", "Van\"ha H\"el", {{Op::Contains, {}, "Vanha Hel"}}, ""},
        {"unclosed quote runs to the end", "\"a b", {{Op::Contains, {}, "a b"}}, ""},
        {"empty quotes are nothing", "\"\"", {}, ""},
        {"column term, title without case", "maa=Suomi", {{Op::Contains, {1}, "Suomi"}}, ""},
        {"quoted value of a column term", "Nimi=\"Vanha H\"", {{Op::Contains, {3}, "Vanha H"}}, ""},
        {"greater", "Vuosi>1950", {{Op::Greater, {2}, "", 1950}}, ""},
        {"less", "Vuosi<1960", {{Op::Less, {2}, "", 1960}}, ""},
        {"at least", "Vuosi>=1.5e3", {{Op::GreaterOrEqual, {2}, "", 1500}}, ""},
        {"at most", "VUOSI<=-3", {{Op::LessOrEqual, {2}, "", -3}}, ""},
        {"a quoted operator is a character", "\"a=b\"", {{Op::Contains, {}, "a=b"}}, ""},
        {"a leading operator is a word", ">5", {{Op::Contains, {}, ">5"}}, ""},
        {"unknown column filters nothing",
         "Hinta>3 suomi",
         {{Op::Contains, {}, "suomi"}},
         "Ei saraketta \"Hinta\""},
        {"not a number filters nothing", "Vuosi>vanha", {}, "\"vanha\" ei ole luku"},
        {"comma is no decimal point", "Arvo<1,5", {}, "\"1,5\" ei ole luku"},
        {"first fault is told", "A=1 B=2", {}, "Ei saraketta \"A\""},
        {"empty value filters nothing", "Maa=", {}, ""},
        {"typed letters become Windows-1252",
         QString::fromUtf8("Ä"),
         {{Op::Contains, {}, "\xc4"}},
         ""},
    };
    for (const Case& c : cases) {
        const ParsedFilter parsed = parseFilter(c.text, grid);
        EXPECT_EQ(parsed.terms, c.terms) << c.name;
        EXPECT_EQ(parsed.message.toStdString(), c.message.toStdString()) << c.name;
    }
}

// Terms are joined by "and", each on its own: "suomi vanha" picks row 4, where the first word is
// in Maa and the second in Nimi.
TEST_F(Coins, EveryTermMustHoldWordsInAnyCellColumnTermsInTheirColumn) {
    struct Case {
        const char* name;
        QString text;
        std::vector<int> rows;
    };
    // The range Vuosi>=1950 Vuosi<1955 takes 1952, 1950 and 1951, and leaves out 1955 because the
    // upper bound is strict. Row 5 fails every comparison: its year is text, and its empty value
    // does not count as 0.
    const Case cases[] = {
        {"ASCII case ignored", "SUOMI", {1, 3, 4}},
        {"substring", "uom", {1, 3, 4}},
        {"accented letters fold too", QString::fromUtf8("äetiland"), {6}},
        {"accented letter as written", QString::fromUtf8("Äetiland"), {6}},
        {"all words must hold", "suomi vanha", {1, 4}},
        {"a word never spans two cells", "\"Suomi 1952\"", {}},
        {"column term restricts the word", "Maa=suomi", {1, 3, 4}},
        {"word of another column", "Maa=vanha", {}},
        {"numbers: greater", "Vuosi>1951", {1, 2, 3}},
        {"numbers: range", "Vuosi>=1950 Vuosi<1955", {1, 4, 6}},
        {"text cells never compare", "Vuosi<9999", {1, 2, 3, 4, 6}},
        {"decimals by the sum rule", "Arvo>5", {1, 2}},
        {"empty cell is no number", "Arvo<=0", {}},
        {"quoted text with its blank", "\"vanha helsinki\"", {1}},
        {"quote marks inside a cell", "\"\"vanha", {4, 1, 6}},
        {"unknown column shows every row", "Hinta=3", {1, 2, 3, 4, 5, 6}},
        {"empty filter shows every row", "", {1, 2, 3, 4, 5, 6}},
        {"nothing matches", "zzz", {}},
    };
    for (const Case& c : cases) {
        // shownRows gives ascending rows, but one case lists its rows as 4, 1, 6, so a copy of the
        // expectation is sorted before comparing.
        std::vector<int> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown(grid, c.text), expected) << c.name;
    }
}

TEST_F(Coins, ValueListsLetThroughCheckedValuesAndCombineWithTheText) {
    // Listed values are compared whole and with their case: row 4, "suomi", is not let through by
    // "Suomi", although the typed word suomi would find it.
    EXPECT_EQ(shown(grid, "", {{1, {"Suomi", "Norja"}}}), (std::vector<int>{1, 3, 5}));
    // The empty text stands for the empty cells.
    EXPECT_EQ(shown(grid, "", {{4, {""}}}), (std::vector<int>{5}));
    // Lists on different columns must both hold: Suomi gives rows 1 and 3, the years give 2 and 3,
    // and only 3 is in both.
    EXPECT_EQ(shown(grid, "", {{1, {"Suomi"}}, {2, {"1964", "1955"}}}), (std::vector<int>{3}));
    // The word alone would show rows 1, 4 and 6; the list then keeps the one whose Maa is exactly
    // Suomi.
    EXPECT_EQ(shown(grid, "vanha", {{1, {"Suomi"}}}), (std::vector<int>{1}));
    // A list with nothing checked hides every data row, which is not the same as having no list
    // for the column.
    EXPECT_EQ(shown(grid, "", {{1, {}}}), (std::vector<int>{}));
}

// Suomi stands in three rows but counts 2, since row 5 holds #sum# in its other column and is
// therefore no data row. The separator's own text is not offered as a value either.
TEST(Filter, ColumnValuesCountDataRowsOnly) {
    GridModel grid;
    fill(grid, {"Maa", "Arvo"},
         {{"Suomi", "1"}, {"#line#"}, {"Ruotsi", "2"}, {"", "3"}, {"Suomi", "#sum#"}, {"Suomi"}});
    const std::vector<std::pair<std::string, int>> expected = {
        {"Ruotsi", 1}, {"Suomi", 2}, {"", 1}};
    EXPECT_EQ(columnValues(grid, 1), expected) << "the empty cells last";
}

// The order of the catalogue's sort: Finnish letters after z, case ignored, numbers by
// value; only the rows given when the other filters have their say.
TEST(Filter, ColumnValuesComeInTheCataloguesOrderOverTheRowsGiven) {
    GridModel grid;
    fill(grid, {"Nimi"},
         {{"Juhlaraha 10"}, {"\xC4\xE4ni"}, {"juhlaraha 2"}, {"Zeta"}, {"Juhlaraha 1"}, {"Aalto"}});
    std::vector<std::string> order;
    for (const auto& [text, count] : columnValues(grid, 1))
        order.push_back(text);
    // Digits inside a text are compared as numbers, so 2 comes before 10, where a plain character
    // order would put 10 first.
    EXPECT_EQ(order, (std::vector<std::string>{"Aalto", "Juhlaraha 1", "juhlaraha 2",
                                               "Juhlaraha 10", "Zeta", "\xC4\xE4ni"}));
    // One flag per grid row, header included: rows 1 and 3 pass, which are "Juhlaraha 10" and
    // "juhlaraha 2". The values come out in sorted order, not in row order.
    const RowFlags passing = {0, 1, 0, 1, 0, 0, 0};
    const std::vector<std::pair<std::string, int>> some = {{"juhlaraha 2", 1}, {"Juhlaraha 10", 1}};
    EXPECT_EQ(columnValues(grid, 1, &passing), some);
}

TEST(Filter, SeparatorsShowWithTheirSectionAndSumRowsAlways) {
    GridModel grid;
    fill(grid, {"Maa", "Arvo"},
         {
             {"Suomi", "1"},     // 1
             {"#line#"},         // 2: heads rows 3..5
             {"Ruotsi", "2"},    // 3
             {"Suomi", "3"},     // 4
             {"", "#sum#"},      // 5
             {"#line#"},         // 6: heads rows 7..8
             {"Ruotsi", "4"},    // 7
             {"Norja", "#sum#"}, // 8: a sum row, whatever else it holds
             {"#line#"},         // 9: heads nothing
         });
    // Rows 1 and 4 match. Separator 2 comes along because row 4 lies in its section, separator 6
    // does not because its section has no match, and the sum rows 5 and 8 show regardless.
    EXPECT_EQ(shown(grid, "suomi"), (std::vector<int>{1, 2, 4, 5, 8}));
    EXPECT_EQ(shown(grid, "ruotsi"), (std::vector<int>{2, 3, 5, 6, 7, 8}));
    // Row 8 holds the word but is a sum row, so it does not count as a match and separator 6 stays
    // hidden.
    EXPECT_EQ(shown(grid, "norja"), (std::vector<int>{5, 8}));
    // The text of a marker is not searched: "line" finds no separator, and just the two sum rows
    // remain.
    EXPECT_EQ(shown(grid, "line"), (std::vector<int>{5, 8}));
    const RowCounts counts = countRows(grid, filterRows(grid, parseFilter("suomi", grid), {}));
    // Markers are counted on neither side: the data rows are 1, 3, 4 and 7, of which 1 and 4 are
    // shown.
    EXPECT_EQ(counts.shown, 2);
    EXPECT_EQ(counts.total, 4);
}

TEST(Filter, SumCellsAddUpOnlyTheShownRowsAbove) {
    GridModel grid;
    fill(grid, {"Maa", "Arvo"},
         {{"Suomi", "1"},
          {"Ruotsi", "2"},
          {"Suomi", "3.5"},
          {"", "#sum#"},
          {"Suomi", "4"},
          {"Ruotsi", "x"},
          {"", "#sum#"}});
    // The sums read the map's flags through a pointer, so the map is declared first and outlives
    // them.
    RowMap map;
    map.set(filterRows(grid, parseFilter("suomi", grid), {}));
    ColumnSums sums;
    sums.countOnly(&map.flags());
    // Above row 4 the shown rows are 1 and 3, giving 1 + 3.5.
    EXPECT_EQ(sums.sumAbove(grid, 2, 4), 4.5L);
    // The sum runs from the top and does not start again at the earlier sum row: 1 + 3.5 + 4.
    EXPECT_EQ(sums.sumAbove(grid, 2, 7), 8.5L);
    // A new filter is a new set of rows: the sums follow once told.
    map.set(filterRows(grid, parseFilter("ruotsi", grid), {}));
    sums.countOnly(&map.flags());
    // The shown rows are now 2 and 6; the x in row 6 is no number and adds nothing, which leaves
    // 2.
    EXPECT_EQ(sums.sumAbove(grid, 2, 7), 2.0L);
    // An edit of a shown cell is summed at once.
    grid.setCell(2, 2, "20");
    EXPECT_EQ(sums.sumAbove(grid, 2, 4), 20.0L);
    // A null pointer lifts the restriction, so the result must agree with columnSum, which knows
    // nothing of the filter.
    sums.countOnly(nullptr);
    EXPECT_EQ(sums.sumAbove(grid, 2, 7), columnSum(grid, 2, 7));
}

TEST(Filter, RowMapFollowsInsertsRemovalsAndReorderingAndShowsNewRows) {
    RowMap map;
    EXPECT_TRUE(map.shown(5)); // no filter: everything
    map.set({1, 0, 1, 0});
    // The new row enters at index 1 as shown and the flags from there on move one down. A row just
    // added must not vanish under the filter.
    map.rowInserted(1);
    EXPECT_EQ(map.flags(), (RowFlags{1, 1, 0, 1, 0}));
    map.rowRemoved(2);
    EXPECT_EQ(map.flags(), (RowFlags{1, 1, 1, 0}));
    // Entry i of the list names the old row that moves to place i: {1, 1, 1, 0} read in the order
    // 0, 3, 1, 2 gives {1, 0, 1, 1}. Reading the list the other way round would give {1, 1, 0, 1}.
    map.rowsReordered(0, {0, 3, 1, 2});
    EXPECT_EQ(map.flags(), (RowFlags{1, 0, 1, 1}));
    // The flag is taken out at 1 and put back at 3, with those between closing up, so the hidden
    // row stays hidden at its new place.
    map.rowMoved(1, 3);
    EXPECT_EQ(map.flags(), (RowFlags{1, 1, 1, 0}));
    map.rowMoved(3, 1);
    EXPECT_EQ(map.flags(), (RowFlags{1, 0, 1, 1}));
    map.rowMoved(0, 4); // outside: nothing
    EXPECT_EQ(map.flags(), (RowFlags{1, 0, 1, 1}));
    // Rows added at the end by growing are shown, like inserted ones.
    map.resize(6);
    EXPECT_EQ(map.flags(), (RowFlags{1, 0, 1, 1, 1, 1}));
    EXPECT_FALSE(map.shown(1));
    // With a filter on, a row beyond the map is not shown, whereas without one every row is, as
    // row 5 was at the start.
    EXPECT_FALSE(map.shown(99));
    map.rowRemoved(99); // outside: nothing
    map.rowsReordered(4, {0, 1, 2});
    EXPECT_EQ(map.flags().size(), 6u);
    map.clear();
    EXPECT_FALSE(map.active());
    EXPECT_TRUE(map.shown(1));
}

TEST(Filter, RowMapShowsChangedRowsAndTheMarkersTheyNeedButHidesNothing) {
    GridModel grid;
    fill(grid, {"Maa"}, {{"Suomi"}, {"#line#"}, {"Norja"}, {"#line#"}, {"Ruotsi"}, {"#sum#"}});
    RowMap map;
    // Were this call to create flags, the map would begin to act as a filter that nobody has set.
    map.rowChanged(1); // no filter: nothing to keep
    EXPECT_TRUE(map.flags().empty());
    // Row 1 and the separator in row 4 start as shown; Norja in row 3, its separator in row 2 and
    // the sum row 6 start hidden.
    map.set({1, 1, 0, 0, 1, 0, 0});
    map.rowChanged(3);  // Norja changed under the filter
    map.rowChanged(99); // outside: nothing
    // Comes after rowChanged, since a separator is brought back by the shown rows of its section.
    map.showMarkers(grid);
    // Norja's separator comes back; the sum row always shows; the separator heading no
    // shown row stays as it was (shown), for a row shown is never hidden by markers.
    EXPECT_EQ(map.flags(), (RowFlags{1, 1, 1, 1, 1, 0, 1}));
    // The 10 goes beyond the six data rows and the list simply ends at row 6; hidden row 5 is
    // passed over.
    EXPECT_EQ(map.shownFrom(2, 10), (std::vector<int>{2, 3, 4, 6}));
    EXPECT_EQ(map.shownFrom(0, 2), (std::vector<int>{1, 2})) << "never the header";
    // A row that is itself shown is its own answer.
    EXPECT_EQ(map.nearestShown(3), 3);
    EXPECT_EQ(map.nearestShown(5), 6) << "below first";
    map.set({1, 1, 0, 0});
    EXPECT_EQ(map.nearestShown(3), 1) << "then above";
    map.set({1, 0, 0});
    // Row 0 is the header, so 0 serves as the answer when no data row is shown.
    EXPECT_EQ(map.nearestShown(2), 0) << "none shown";
    map.clear();
    EXPECT_TRUE(map.shownFrom(1, 10).empty()) << "no filter, no map";
}

TEST(Filter, RowMapKeepsTheCountsOfItsFilterUntilItsRowsChange) {
    RowMap map;
    // The counts are handed in along with the flags: one row shown of two data rows.
    map.set({1, 1, 0}, RowCounts{1, 2});
    map.resize(3); // the same rows
    ASSERT_TRUE(map.counts().has_value());
    EXPECT_EQ(*map.counts(), (RowCounts{1, 2}));
    for (const auto& change : std::vector<std::function<void(RowMap&)>>{
             [](RowMap& m) { m.rowInserted(1); }, [](RowMap& m) { m.rowRemoved(1); },
             [](RowMap& m) { m.rowMoved(1, 2); }, [](RowMap& m) { m.rowChanged(2); },
             [](RowMap& m) { m.resize(5); }}) {
        // Set afresh for each change, because the change before has already dropped the counts and
        // the check would otherwise pass without testing anything.
        map.set({1, 1, 0}, RowCounts{1, 2});
        change(map);
        EXPECT_FALSE(map.counts().has_value());
    }
}

TEST(Filter, StopEndsTheWorkEarly) {
    GridModel grid;
    fill(grid, {"Maa"}, {});
    grid.setRows(20000);
    int asked = 0;
    // The callback says stop when asked the second time. A count of exactly 2 shows both that the
    // work asks again as it proceeds and that it does not ask once more after a yes.
    filterRows(grid, parseFilter("x", grid), {}, [&] { return ++asked >= 2; });
    EXPECT_EQ(asked, 2);
}

// 200 random catalogues, each with random filters: the rows shown are those a plain
// reading of the rules picks, and the catalogue written is the same with a filter on.
// Every tenth catalogue is large enough to be read in slices on two threads. Between the
// filters a cell changes, and the rows' kinds kept from the filter before follow it.
TEST(FilterProperty, ShownRowsEqualAPlainReferenceAndTheFileStaysTheSame) {
    // A fixed seed makes every run draw the same catalogues, so a round named in a failure can be
    // run again.
    QRandomGenerator rng(27);
    const std::vector<std::string> pieces = {"a",     "B",      "ab",  "Ab c", "1",
                                             "12",    "-3.5",   "1e2", "\xe4", "\xc4",
                                             "#sum#", "#line#", "",    " 7",   "x=y"};
    // The return type is deduced as std::string, a copy. That matters below, where a temporary
    // list is passed in and is gone once the call ends.
    auto pick = [&](const std::vector<std::string>& from) {
        return from[rng.bounded(static_cast<int>(from.size()))];
    };
    // Every letter of Windows-1252 in either case, as Unicode makes it small.
    auto foldLetters = [](const std::string& s) { return toCp1252(fromCp1252(s).toLower()); };
    for (int round = 0; round < 200; ++round) {
        GridModel grid;
        const int cols = 1 + rng.bounded(4);
        // From 3000 to 8999 rows in every tenth round, otherwise 1 to 25. The header is included,
        // so 1 means a catalogue without data rows.
        const int rows = round % 10 == 9 ? 3000 + rng.bounded(6000) : 1 + rng.bounded(25);
        grid.setCols(cols + 1);
        grid.setRows(rows);
        const std::vector<std::string> titles = {"Maa", "Vuosi", "Arvo", "Nimi"};
        for (int c = 1; c <= cols; ++c)
            grid.setCell(c, 0, titles[static_cast<size_t>(c - 1)]);
        // About one cell in three gets two pieces joined. This also makes near markers such as
        // "#sum#a", which must be treated as ordinary text.
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c <= cols; ++c)
                grid.setCell(c, r, pick(pieces) + (rng.bounded(3) == 0 ? pick(pieces) : ""));
        // Lives across the five filters of a round but not across rounds, since the kinds belong
        // to one grid.
        RowKinds kinds;
        for (int f = 0; f < 5; ++f) {
            // A grid with just the header has no data row to change. The new piece may be a marker
            // or may overwrite one, which changes the row's kind.
            if (f > 0 && rows > 1)
                grid.setCell(1 + rng.bounded(cols), 1 + rng.bounded(rows - 1), pick(pieces));
            // Taken after the edit, so any difference found at the end of the round comes from the
            // filtering.
            const QByteArray before = writeWorksheet(grid, 10);
            // A word and maybe a column term.
            const std::string word = pick({"a", "b", "1", "ab", "\xe4", "c", "y"});
            const int termCol = 1 + rng.bounded(cols);
            const int kind = rng.bounded(3); // 0 none, 1 "=", 2 ">"
            QString text = QString::fromLatin1(word.c_str());
            if (kind == 1)
                text += " " + QString::fromStdString(titles[size_t(termCol - 1)]) + "=b";
            if (kind == 2)
                text += " " + QString::fromStdString(titles[size_t(termCol - 1)]) + ">1";
            RowCounts counts;
            const RowFlags flags =
                filterRows(grid, parseFilter(text, grid), {}, {}, &counts, &kinds);
            EXPECT_EQ(counts, countRows(grid, flags)) << "counted on the way as after it";

            // The reference: each data row by the rules, then the markers.
            std::vector<int> data(static_cast<size_t>(rows), 0);
            // Marker rows get a value here too, but it is not used: the second pass decides about
            // them by their own rules.
            for (int r = 1; r < rows; ++r) {
                bool inAny = false;
                for (int c = 1; c <= cols; ++c)
                    inAny = inAny ||
                            foldLetters(std::string(grid.cell(c, r))).find(foldLetters(word)) !=
                                std::string::npos;
                // Stays true when the filter has no column term, leaving the word alone to decide.
                bool term = true;
                if (kind == 1)
                    term = foldLetters(std::string(grid.cell(termCol, r))).find('b') !=
                           std::string::npos;
                if (kind == 2) {
                    const NumberValue n = numberValue(grid.cell(termCol, r));
                    // Text and numbers that overflow fail the comparison, just as a number not
                    // above 1 does.
                    term = n.number && !n.overflow && n.value > 1;
                }
                data[size_t(r)] = inAny && term;
            }
            std::vector<int> expected;
            for (int r = 1; r < rows; ++r) {
                bool sum = false;
                for (int c = 1; c <= cols; ++c)
                    sum = sum || grid.cell(c, r) == "#sum#";
                bool show = data[size_t(r)];
                // Tested before the separator: a row with #line# in column 1 and #sum# in another
                // column is a sum row and always shows.
                if (sum) {
                    show = true;
                } else if (grid.cell(1, r) == "#line#") {
                    show = false;
                    // The section ends at the next #line# in column 1, even if that row is also a
                    // sum row. Sum rows inside the section do not bring the separator back.
                    for (int s = r + 1; s < rows && grid.cell(1, s) != "#line#"; ++s) {
                        bool sumRow = false;
                        for (int c = 1; c <= cols; ++c)
                            sumRow = sumRow || grid.cell(c, s) == "#sum#";
                        show = show || (!sumRow && data[size_t(s)]);
                    }
                }
                if (show)
                    expected.push_back(r);
            }
            // Asserts rather than expects, so the first mismatch ends the test instead of
            // repeating through the remaining rounds.
            ASSERT_EQ(shownRows(flags), expected)
                << "round " << round << " filter " << text.toStdString();
            ASSERT_EQ(writeWorksheet(grid, 10), before) << "round " << round;
        }
    }
}

TEST(RowCountText, DigitsAreGroupedAsFinnishWritesThem) {
    // With false a single number is written, with true the shown rows and the total. The group
    // separator is a no-break space, so a plain space in the expected text would not match.
    EXPECT_EQ(rowCountText({29, 29}, false), QStringLiteral("29 riviä"));
    EXPECT_EQ(rowCountText({1999, 1999}, false), QString::fromUtf8("1\u00a0999 riviä"));
    EXPECT_EQ(rowCountText({16, 1999}, true), QString::fromUtf8("16 / 1\u00a0999 riviä"));
    EXPECT_EQ(rowCountText({0, 16381}, true), QString::fromUtf8("0 / 16\u00a0381 riviä"));
}

// A filter's word ignores the case of every letter Windows-1252 holds in both cases.
TEST(Filter, WordsFindTheirFinnishLettersInEitherCase) {
    GridModel grid;
    fill(grid, {"Nimi", "Maa"}, {{"\xC4yri", "Suomi"}, {"\xF6re", "Ruotsi"}, {"aari", "Suomi"}});
    // The cell has the capital and the filter the small letter; the next check has it the other
    // way round, and the last goes through a column term.
    EXPECT_EQ(shown(grid, QStringLiteral(u"äyri")), (std::vector<int>{1}));
    EXPECT_EQ(shown(grid, QStringLiteral(u"ÖRE")), (std::vector<int>{2}));
    EXPECT_EQ(shown(grid, QStringLiteral(u"Nimi=ÄYRI")), (std::vector<int>{1}));
}
