#pragma once
// Narrowing a catalogue to the rows the user looks for. A filter never copies or moves
// a cell: it is a row map over the grid, one flag per row, that a view hides rows by.
//
// The filter text is split into terms at blanks; quotes keep blanks together
// ("Vanha Helsinki") and are not part of the term. A term is
//  - a word: some cell of the row (columns 1 ..) holds it, case ignored for every letter
//    Windows-1252 holds in both cases, as find and replace ignores it ("äyri" finds
//    "Äyri"; the search box keeps its own rule, the ASCII letters alone: see
//    search/matcher.h);
//  - Title=word: the cell of the column titled so (title compared without case) holds it;
//  - Title>n, Title<n, Title>=n, Title<=n: the cell of that column is a number, by the
//    sums' rule for numbers, and compares so with n.
// Every term must hold for a row to be shown. A term whose title names no column, or
// whose comparison has no number to compare with, filters nothing and is told in
// ParsedFilter::message. A term that begins with "=", "<" or ">" is a word.
//
// A column's value list lets through the rows whose cell in that column is one of the
// values checked (the empty text stands for the empty cells); lists and the text
// combine: a row is shown when it passes all of them.
//
// Marker rows: a row holding a "#sum#" cell is always shown (it sums what is shown), even
// when it is a separator too, and
// a separator row ("#line#") is shown while a row of the section it heads (the rows
// below it up to the next separator) is shown. The header row is always shown.

#include "catalogue/history.h"
#include "platform/gridmodel.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FilterTerm {
    enum class Op { Contains, Less, LessOrEqual, Greater, GreaterOrEqual };
    Op op = Op::Contains;
    std::vector<int> cols; // the columns titled so; empty: any column of the row
    std::string text;      // Windows-1252 (Contains)
    long double number = 0;
    bool operator==(const FilterTerm&) const = default;
};

struct ParsedFilter {
    std::vector<FilterTerm> terms;
    QString message; // why a term filters nothing; empty when every term filters
};

ParsedFilter parseFilter(const QString& text, const GridModel& grid);

struct ValueFilter {
    int col = 0;
    std::set<std::string> allowed; // cell texts; "" lets the empty cells through
};

// Rows that are neither the header, a separator nor a row holding a sum: the rows a
// filter decides on and "N / M riviä" counts.
bool isDataRow(const GridModel& grid, int r);

// The shown data rows and all data rows.
struct RowCounts {
    int shown = 0;
    int total = 0;
    bool operator==(const RowCounts&) const = default;
};

// The count as the window says it, in Finnish digits: "1 999 riviä", and under a
// filter "16 / 1 999 riviä".
QString rowCountText(const RowCounts& counts, bool filtered);

// What each row is to the marker rules below (a separator, a row holding a sum), kept
// while the grid stays the same: finding the rows that hold a sum reads every byte of
// the catalogue, and a filter needs them again at every pause in typing.
class RowKinds {
public:
    // The kind of each row 0 .. grid.rows()-1: bit 1 a separator, bit 2 a sum.
    const std::vector<unsigned char>& of(const GridModel& grid);

private:
    const GridModel* grid_ = nullptr;
    uint64_t stamp_ = 0;
    std::vector<unsigned char> kinds_;
};

// The flag of every row 0 .. rows()-1 (1: shown). `stop`, asked between slices of a few
// thousand rows, ends the work early when it returns true (a newer filter is waiting);
// the result is then incomplete and is not to be used. `counts`, when given, gets
// countRows() of the result, counted on the way. `kinds`, when given, keeps the rows'
// kinds for the next filter of the same grid. Large catalogues are read on two threads
// between the questions to `stop`; nothing else may change the grid meanwhile.
using RowFlags = std::vector<unsigned char>;
RowFlags filterRows(const GridModel& grid, const ParsedFilter& filter,
                    const std::vector<ValueFilter>& values, const std::function<bool()>& stop = {},
                    RowCounts* counts = nullptr, RowKinds* kinds = nullptr);

// Shows the separators heading a shown row and every sum row: the marker rules above,
// applied to flags whose data rows are decided.
void showMarkerRows(const GridModel& grid, RowFlags& flags);

RowCounts countRows(const GridModel& grid, const RowFlags& flags);

// The distinct texts of column c over the data rows, each with the number of rows
// holding it ("" for the empty cells), in the catalogue's sort order (catalogue/sort.h)
// with the empty cells last. `passing`, when given, limits the rows to those it flags:
// a value list counts the rows that the other filters let through, as a spreadsheet's
// AutoFilter does.
std::vector<std::pair<std::string, int>> columnValues(const GridModel& grid, int c,
                                                      const RowFlags* passing = nullptr);

// The filter less what it says of column c: its terms on c alone dropped (a term on
// several columns, or on any, stays) and c's value list dropped. What the value list of
// c is counted over.
struct FilterWithout {
    ParsedFilter text;
    std::vector<ValueFilter> values;
    bool empty() const { return text.terms.empty() && values.empty(); }
};
FilterWithout filterWithoutColumn(const ParsedFilter& filter,
                                  const std::vector<ValueFilter>& values, int c);

// The columns a filter decides by: those its column terms name and those with a value
// list.
std::set<int> filteredColumns(const ParsedFilter& filter, const std::vector<ValueFilter>& values);

// What the value lists keep, in words, for the bar: "Maa: 3 arvoa, Vuosi: 1 arvo"
// (titles from row 0; an untitled column by its number); empty without value lists.
QString valueFiltersText(const GridModel& grid, const std::vector<ValueFilter>& values);

// The row map kept beside a grid while a filter is on: it follows row operations, so
// that an edited or a new row stays shown until the filter is changed, and a row that
// undo or redo changes is shown, so that nothing hidden changes unseen.
class RowMap final : public RowFollower {
public:
    bool active() const { return active_; }
    const RowFlags& flags() const { return flags_; }
    bool shown(int r) const {
        return !active_ || (r >= 0 && static_cast<size_t>(r) < flags_.size() && flags_[size_t(r)]);
    }
    // `counts`: countRows() of the flags, when known already.
    void set(RowFlags flags, std::optional<RowCounts> counts = std::nullopt);
    // The counts given to set(), until the map or its rows change.
    const std::optional<RowCounts>& counts() const { return counts_; }
    void clear();
    // A new row k is shown; rows k.. move down one.
    void rowInserted(int k) override;
    // Row k is gone; rows k+1.. move up one.
    void rowRemoved(int k) override;
    // Row `from` is taken out and put back at `to` (a dragged row).
    void rowMoved(int from, int to) override;
    // Row first + i is the row that was first + order[i].
    void rowsReordered(int first, const std::vector<int>& order) override;
    // The grid's row count changed by something else: rows added at the end are shown.
    void resize(int rows) override;
    // Row r changed: it is shown.
    void rowChanged(int r) override;
    // Shows the separators and sum rows that the rows shown call for (see showMarkerRows);
    // hides none, so a row shown because it changed stays shown.
    void showMarkers(const GridModel& grid);
    // The rows shown from r down (r included, the header never), at most `most` of them;
    // none while no filter is on.
    std::vector<int> shownFrom(int r, size_t most) const;
    // Row r when it is shown, else the nearest shown row below it, else above it; 0 when
    // no row below the header is shown.
    int nearestShown(int r) const;

private:
    RowFlags flags_;
    bool active_ = false;
    std::optional<RowCounts> counts_;
};
