/*
 * Checks which cell texts count as numbers, how a column is summed above a given row, and how the
 * result is written. A table of texts drives the number tests; the sum tests build a small grid
 * and ask both columnSum, which takes just the grid, and ColumnSums, an object that is asked again
 * after changes to the grid. The two have to agree. A sum that overflows is given as -1.
 */
#include "catalogue/sums.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct NumberCase {
    const char* name;
    const char* text;
    bool number;
    // Compared only when number is true. Fractions such as 0.2L need the suffix, since a double
    // 0.2 is a different value in extended precision.
    long double value;
};

const NumberCase kNumbers[] = {
    {"plain integer", "10", true, 10},
    {"decimal", "2.5", true, 2.5L},
    {"leading blank allowed", " 3", true, 3},
    {"trailing blank refused", "3 ", false, 0},
    {"comma is no decimal point", "1,5", false, 0},
    {"letters", "abc", false, 0},
    {"empty cell", "", false, 0},
    {"exponent", "1e3", true, 1000},
    {"capital exponent with sign", "2E-1", true, 0.2L},
    {"negative", "-2", true, -2},
    {"plus and point first", "+.5", true, 0.5L},
    {"point last", "5.", true, 5},
    {"lone point is zero", ".", true, 0},
    {"lone minus", "-", false, 0},
    {"exponent without digits", "1e", false, 0},
    {"two points", "1.2.3", false, 0},
    {"sum marker", "#sum#", false, 0},
    {"line marker", "#line#", false, 0},
    {"thousands separator", "1 000", false, 0},
    {"blank only", " ", false, 0},
};

class NumberGrammar : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberGrammar, DecidesWhatCountsAndItsValue) {
    const NumberCase& c = GetParam();
    NumberValue n = numberValue(c.text);
    // The two functions are asked separately, so that they can't come to disagree on what a number
    // is.
    EXPECT_EQ(isNumberText(c.text), c.number);
    EXPECT_EQ(n.number, c.number);
    EXPECT_FALSE(n.overflow);
    if (c.number) {
        EXPECT_EQ(n.value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberGrammar, testing::ValuesIn(kNumbers), [](const auto& info) {
    std::string s = info.param.name;
    // Test names may hold only letters, digits and underscores, so "plain integer" becomes
    // plain_integer. Names in the table have to remain different after this. The cast is needed
    // because isalnum is undefined for negative values.
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

// A grid whose column 1 holds the given texts from row 1 down.
std::unique_ptr<GridModel> column(std::initializer_list<const char*> cells) {
    auto g = std::make_unique<GridModel>();
    g->setCols(2);
    g->setRows(static_cast<int>(cells.size()) + 1);
    int r = 1;
    for (const char* t : cells)
        g->setCell(1, r++, t);
    return g;
}

} // namespace

TEST(ColumnSum, SkipsWhatIsNotANumber) {
    auto gHolder = column({"10", "2.5", " 3", "3 ", "1,5", "abc", "", "#sum#"});
    GridModel& g = *gHolder;
    // 10 + 2.5 + 3 from rows 1 to 3; rows 4 to 7 add nothing, and row 8 is the sum's own row.
    EXPECT_EQ(formatSum(columnSum(g, 1, 8)), "15.50");
    ColumnSums sums;
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 8)), "15.50");
}

TEST(ColumnSum, SumsDoNotAddEarlierSums) {
    auto gHolder = column({"1", "2", "3", "#sum#", "4", "#sum#"});
    GridModel& g = *gHolder;
    ColumnSums sums;
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 4)), "6.00");
    // 1 + 2 + 3 + 4. Counting the sum in row 4 as well would give 16.
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 6)), "10.00");
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 1)), "0.00") << "nothing above the first row";
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 0)), "0.00") << "the header row sums nothing";
}

TEST(ColumnSum, OverflowGivesMinusOne) {
    // 1e5000 is beyond the extended long double, whose largest value is about 1.19e4932. One such
    // cell spoils the whole sum. In the grid below each number fits, but 2e4932 does not.
    auto gHolder = column({"1", "1e5000", "2", "#sum#"});
    GridModel& g = *gHolder;
    EXPECT_EQ(formatSum(columnSum(g, 1, 4)), "-1.00");
    ColumnSums sums;
    EXPECT_EQ(formatSum(sums.sumAbove(g, 1, 4)), "-1.00");
    // A running sum beyond the range overflows too, and a real -1 is no overflow.
    auto bigHolder = column({"1e4932", "1e4932", "#sum#"});
    GridModel& big = *bigHolder;
    EXPECT_EQ(formatSum(columnSum(big, 1, 3)), "-1.00");
    auto minusOneHolder = column({"-1", "#sum#"});
    GridModel& minusOne = *minusOneHolder;
    EXPECT_EQ(formatSum(ColumnSums().sumAbove(minusOne, 1, 2)), "-1.00");
}

TEST(ColumnSum, CachedSumsFollowEveryChangeOfTheirColumn) {
    auto gHolder = column({"1", "2", "3", "#sum#", "4", "#sum#"});
    GridModel& g = *gHolder;
    ColumnSums sums;
    ASSERT_EQ(sums.sumAbove(g, 1, 6), 10);
    // Changes a row that is already summed: 1 + 20 + 3 = 24 for the first sum and 28 with the 4.
    g.setCell(1, 2, "20");
    EXPECT_EQ(sums.sumAbove(g, 1, 4), 24);
    EXPECT_EQ(sums.sumAbove(g, 1, 6), 28);
    // The new row pushes the last sum from row 6 to row 7, and its 100 makes 128. The "20" is now
    // in row 3, which the next change overwrites.
    g.insertRow(1);
    g.setCell(1, 1, "100");
    EXPECT_EQ(sums.sumAbove(g, 1, 7), 128);
    g.setCell(1, 3, "1e5000");
    EXPECT_EQ(sums.sumAbove(g, 1, 7), -1);
    EXPECT_EQ(sums.sumAbove(g, 1, 7), columnSum(g, 1, 7));
}

TEST(ColumnSum, ExtendedPrecisionKeepsDigitsADoubleLoses) {
    // 2^53 + 1 is exact with a 64-bit mantissa and lost in a double.
    auto gHolder = column({"9007199254740992", "1", "#sum#"});
    GridModel& g = *gHolder;
    // A double has 53 bits and would round the sum to 9007199254740992, so neither the reading nor
    // the adding may pass through one.
    EXPECT_EQ(columnSum(g, 1, 3), 9007199254740993.0L);
}

TEST(FormatSum, TwoDecimalsWithAPoint) {
    EXPECT_EQ(formatSum(1234.5L), "1234.50");
    EXPECT_EQ(formatSum(0), "0.00");
    EXPECT_EQ(formatSum(-1), "-1.00");
    EXPECT_EQ(formatSum(2.126L), "2.13");
    // A value this large is written with an exponent and 14 decimals instead of two.
    EXPECT_EQ(formatSum(1e20L), "1.00000000000000E+20");
}
