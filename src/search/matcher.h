#pragma once
// Matching a search text against the rows of a catalogue grid.
//
// A row is searched as its joined text: the cells of columns 1 .. cols()-1, in column
// order, each followed by one separator (a blank for find-next, a TAB for all-at-once).
// With L the length of the joined text and n that of the needle, the start positions
// 1 .. L-n are tried, so the row's final separator never takes part in a match while
// the separators between cells do: "helsinki 1952" finds the neighbouring cells
// "Helsinki" and "1952" with blank separators, not with TABs. Case is ignored for the
// ASCII letters alone; the bytes are Windows-1252, so 'ä' (0xE4) and 'Ä' (0xC4) differ.
// Every matching start position counts, overlapping ones included.
//
// The joined text is never built: the matcher walks the row's cells in place and
// looks for the needle's first byte inside each cell, so a search over the largest
// catalogue reads each byte about once. The all-at-once search, when the needle holds
// no TAB (so that no match can reach over a separator), reads each row's texts as one
// run instead, sixteen bytes a step.
//
// The needle is Windows-1252 bytes; the search box's text becomes that through
// toCp1252(). An empty needle matches nothing here: callers do nothing at all for an
// empty search text (no dialog, no results window), so they test for it first.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GridModel;

inline constexpr char kFindNextSeparator = ' ';
inline constexpr char kAllAtOnceSeparator = '\t';

// 1-based start positions of every match in the joined text of `row`, in increasing
// order (find-next presents each one).
std::vector<int> matchPositions(const GridModel& g, int row, std::string_view needle,
                                char separator);

// Whether the joined text of `row` holds at least one match; stops at the first.
bool rowMatches(const GridModel& g, int row, std::string_view needle, char separator);

// The all-at-once search into the results grid: empties every cell of `results`
// (titles included; widths stay), sets its row count to 10 and then its column count
// to 8; then every row 1 .. rows()-1 of `st` whose joined text (TAB separators) holds
// a match is copied, in catalogue order, into the next result row r = 1, 2, ...: the
// results take st's column count, at the first result also st's titles (row 0,
// columns 0 .. cols()-1) and column widths, grow to r + 1 rows when shorter, and row r
// gets the cells of columns 1 .. cols()-1 (column 0 stays empty). Returns the number
// of matching rows. With an empty needle nothing at all is done and 0 is returned.
// Showing the window and its font and row height are the window's business.
int collectAllAtOnce(const GridModel& st, std::string_view needle, GridModel& results);

// Which letters match either case: the search's rule (the 26 ASCII letters alone), or
// every letter Windows-1252 holds in both cases ("äyri" finds "Äyri"; platform/
// convert.h foldCp1252).
enum class CaseRule { AsciiLetters, Windows1252Letters, Exact };

// A text looked for inside single cells: a filter's word. The needle is Windows-1252
// bytes and not empty.
class CellMatcher {
public:
    explicit CellMatcher(std::string_view needle, CaseRule rule = CaseRule::AsciiLetters);
    ~CellMatcher();
    CellMatcher(CellMatcher&&) noexcept;
    CellMatcher& operator=(CellMatcher&&) noexcept;

    // Whether one cell of columns 1 .. cols()-1 of `row` holds the needle.
    bool inRow(const GridModel& g, int row) const;
    // Whether `text` holds the needle.
    bool inText(std::string_view text) const;
    // The first offset from `from` on where the needle is in `text`, or npos: a row's
    // texts read as one run (GridModel::rowTexts), many bytes a step.
    size_t find(std::string_view text, size_t from) const;

private:
    class Finder;
    std::unique_ptr<Finder> finder_;
};
