// Sorting rows by a column: the order, and what stays in place.

#include "catalogue/sort.h"
#include "platform/gridmodel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Column 1 holds the texts given (Windows-1252 bytes) from row 1 on, column 2 the row's
// number, so that the rows can be told apart after the sort.
void fill(GridModel& grid, const std::vector<std::string>& texts) {
    grid.setCols(3);
    // One row more than there are texts, for the title row.
    grid.setRows(static_cast<int>(texts.size()) + 1);
    grid.setCell(1, 0, "Nimi");
    for (size_t i = 0; i < texts.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        grid.setCell(1, r, texts[i]);
        grid.setCell(2, r, std::to_string(r));
    }
}

// Gives the texts of column c as they would stand after the sort. sortedRowOrder returns only an
// order, whose entry i is the old row for place i, and the grid itself is left as it was. Entry 0,
// the title row, is skipped.
std::vector<std::string> column(const GridModel& grid, const std::vector<int>& order, int c) {
    std::vector<std::string> out;
    for (size_t i = 1; i < order.size(); ++i)
        out.emplace_back(grid.cell(c, order[i]));
    return out;
}

} // namespace

TEST(Sort, FinnishOrderWithNumbersByValueCaseIgnoredAndEmptyLast) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> ascending;
    };
    // The escapes \xe5, \xe4 and \xf6 are å, ä and ö. A hex escape takes in all hex digits after
    // it, so a text whose next letter is a to f would need a split literal.
    const Case cases[] = {
        {"å, ä, ö after z",
         {"\xf6ljy", "zeta", "\xe4iti", "alku", "\xe5land"},
         {"alku", "zeta", "\xe5land", "\xe4iti", "\xf6ljy"}},
        {"numbers inside texts by value", {"KM 12", "KM 2", "KM 1"}, {"KM 1", "KM 2", "KM 12"}},
        {"whole numbers by value", {"10", "9", "100", "1"}, {"1", "9", "10", "100"}},
        {"case ignored", {"b", "A", "a", "B"}, {"A", "a", "b", "B"}},
        {"empty cells last", {"", "b", "", "a"}, {"a", "b", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel grid;
        fill(grid, c.texts);
        EXPECT_EQ(column(grid, sortedRowOrder(grid, 1, SortOrder::Ascending), 1), c.ascending);
    }
}

TEST(Sort, EqualTextsKeepTheirOrderBothWays) {
    GridModel grid;
    // The rows by text: "a" in 2 and 4, "b" in either case in 1, 3 and 6, empty in 5. Descending
    // is therefore not ascending read backwards, which would give 5, 6, 3, 1, 4, 2.
    fill(grid, {"b", "a", "B", "a", "", "b"});
    EXPECT_EQ(column(grid, sortedRowOrder(grid, 1, SortOrder::Ascending), 2),
              (std::vector<std::string>{"2", "4", "1", "3", "6", "5"}));
    EXPECT_EQ(column(grid, sortedRowOrder(grid, 1, SortOrder::Descending), 2),
              (std::vector<std::string>{"1", "3", "6", "2", "4", "5"}))
        << "descending keeps equal texts in their order, and empty cells last";
}

TEST(Sort, EmptyRowsGoToTheEndOfTheirSection) {
    GridModel grid;
    fill(grid, {"b", "", "", "a"});
    // Though row 2 comes before row 3 in the grid, it ends up after it: rows with something in
    // another column go first, wholly empty ones last.
    grid.setCell(2, 2, "");      // row 2 wholly empty
    grid.setCell(2, 3, "muuta"); // row 3 has an empty cell in the column only
    EXPECT_EQ(column(grid, sortedRowOrder(grid, 1, SortOrder::Ascending), 2),
              (std::vector<std::string>{"4", "1", "muuta", ""}));
}

TEST(Sort, TitlesSeparatorsAndSumsStayAndEachSectionSortsAlone) {
    GridModel grid;
    // The fixed rows 3 and 7 leave three sections: rows 1 and 2, 4 to 6, and 8 and 9. Each is
    // ordered by itself, so the last "a" does not climb to the top.
    fill(grid, {"c", "a", "#line#", "z", "y", "x", "", "b", "a"});
    // Row 7 holds a sum in column 2: it stays, and the rows above it stay above it.
    grid.setCell(2, 7, "#sum#");
    const std::vector<int> order = sortedRowOrder(grid, 1, SortOrder::Ascending);
    EXPECT_EQ(order[0], 0) << "the header row stays";
    EXPECT_EQ(column(grid, order, 1),
              (std::vector<std::string>{"a", "c", "#line#", "x", "y", "z", "", "a", "b"}));
    // A row that stays has its own number as its entry in the order.
    EXPECT_EQ(order[3], 3);
    EXPECT_EQ(order[7], 7);
}

TEST(Sort, ByAnyColumnAndOfAGridWithoutDataRows) {
    GridModel grid;
    fill(grid, {"x", "y", "z"});
    // These replace the row numbers that fill wrote: 1, 2, 3 now belong to y, z, x.
    grid.setCell(2, 1, "3");
    grid.setCell(2, 2, "1");
    grid.setCell(2, 3, "2");
    EXPECT_EQ(column(grid, sortedRowOrder(grid, 2, SortOrder::Ascending), 1),
              (std::vector<std::string>{"y", "z", "x"}));

    GridModel titlesOnly;
    // With no texts the grid has the title row alone, and the order is still one entry long, not
    // empty.
    fill(titlesOnly, {});
    EXPECT_EQ(sortedRowOrder(titlesOnly, 1, SortOrder::Descending), std::vector<int>{0});
}
