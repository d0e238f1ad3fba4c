#pragma once
// Sum cells: a cell whose whole text is "#sum#" shows, on screen only, the sum of the
// numbers above it in its column. The sums are computed in extended precision (64-bit
// mantissa) top to bottom, and a number or running sum beyond the extended range makes
// the result -1.

#include "platform/gridmodel.h"

#include <QString>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSumMarker = "#sum#";
inline constexpr std::string_view kLineMarker = "#line#";

// A separator row: "#line#" is the whole text of its column 1.
inline bool isSeparatorRow(const GridModel& grid, int r) {
    return grid.cell(1, r) == kLineMarker;
}
// Whether a cell of row r is a sum cell.
bool holdsSum(const GridModel& grid, int r);

// Whether a cell text counts as a number: leading blanks, an optional sign, digits with
// at most one "." among them (either side may be empty, so "5.", ".5" and "." count),
// an optional exponent ("E" or "e", optional sign, at least one digit), nothing after.
bool isNumberText(std::string_view text);

// The value of a number text ("." gives 0); nothing when the text is not a number or
// its value lies beyond the extended range.
struct NumberValue {
    bool number = false;   // the text has the form of a number
    bool overflow = false; // ... but its value is out of range
    long double value = 0;
};
NumberValue numberValue(std::string_view text);

// The sum of the numbers in rows 1 .. r-1 of column c, uncached; -1 on overflow.
long double columnSum(const GridModel& grid, int c, int r);

// The same sums, each computed once and reused until a cell of its column changes; a
// sum further down continues from the nearest one above it.
class ColumnSums {
public:
    long double sumAbove(const GridModel& grid, int c, int r);
    // Only the rows r with counted[r] != 0 are added up from now on (rows beyond its
    // end are not); nullptr adds up every row. The vector is the caller's, and a change
    // of it is told by calling this again.
    void countOnly(const std::vector<unsigned char>* counted);

private:
    struct Partial {
        long double sum = 0;
        bool overflow = false;
    };
    struct Column {
        uint64_t stamp = 0;
        std::map<int, Partial> byRow; // sum of the rows above the key
    };
    std::vector<Column> columns_;
    const std::vector<unsigned char>* counted_ = nullptr;
};

// A sum as a sum cell shows it: fixed point with two decimals and "." (1234.50, -1.00),
// an exponent form from 1e18 on.
QString formatSum(long double sum);
