#pragma once
// Finding and replacing texts in many cells at once, and the cells such a change may
// touch.
//
// A search is literal unless a regular expression is asked for: "." and "(" are
// themselves. Without "Sama kirjainkoko" case is ignored for every letter that
// Windows-1252 holds in both cases (a–z, ä/Ä, ö/Ö, å/Å, é/É, š/Š, ž/Ž, œ/Œ, ÿ/Ÿ …), so
// "äyri" finds "Äyri". "Koko solu" matches a cell whose whole text is the search text;
// with an empty search text it matches the empty cells, which fills the blanks.
//
// A change never touches the title row, the separator rows, the marker cells ("#line#",
// "#sum#") or, under a filter, the rows it hides. A cell whose new text would be longer than a cell
// may hold, or would hold a character that Windows-1252 lacks, is left as it was and counted:
// nothing is half-replaced.

#include "document/filter.h"
#include "search/matcher.h"

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class GridModel;

struct FindOptions {
    QString find;
    QString replacement;
    bool matchCase = false; // "Sama kirjainkoko"
    bool wholeCell = false; // "Koko solu"
    bool regex = false;     // "Säännöllinen lauseke"
};

// The cells a change may touch: the rectangle (grid coordinates, inclusive) less row 0,
// column 0, the separator rows, the marker cells and the rows `shown` flags 0 (when
// given).
struct CellScope {
    int left = 1;
    int top = 1;
    int right = 0;
    int bottom = 0;
    const RowFlags* shown = nullptr;

    // Every data cell of the grid.
    static CellScope catalogue(const GridModel& grid, const RowFlags* shown);
    // Whether (c, r) is in the scope and may be changed.
    bool holds(const GridModel& grid, int c, int r) const;
    // Whether row r may hold cells of the scope (shown, no separator, within the rows).
    bool holdsRow(const GridModel& grid, int r) const;
};

// A marker cell: "#line#" or "#sum#" as the whole text.
bool isMarkerCell(std::string_view text);

class CellReplacer {
public:
    explicit CellReplacer(const FindOptions& options);

    // False for a regular expression that does not compile; error() says why.
    bool valid() const { return valid_; }
    QString error() const { return error_; }

    // The matches in a cell's text (Windows-1252).
    int count(std::string_view cell) const;
    // Calls f(c, r, matches) for every cell of scope holding a match, in reading order.
    // A plain search reads each row's texts as one run, many bytes a step.
    void forEachMatchingCell(const GridModel& grid, const CellScope& scope,
                             const std::function<void(int c, int r, int matches)>& f) const;

    enum class Outcome { NoMatch, Replaced, TooLong, NotCp1252 };
    // The cell's text with every match replaced into `out` (Replaced), or why it stays.
    Outcome replace(std::string_view cell, std::string& out) const;

private:
    int literalCount(std::string_view cell) const;
    bool literalWholeCell(std::string_view cell) const;
    QString expand(const QRegularExpressionMatch& match) const;

    FindOptions options_;
    bool valid_ = true;
    QString error_;
    bool findFits_ = true;        // the search text is all Windows-1252
    bool replacementFits_ = true; // the replacement is all Windows-1252
    std::string needle_;          // folded unless the case matters
    std::string replacement_;
    QRegularExpression regex_;
    std::optional<CellMatcher> finder_; // a plain search: in a cell or a row's run
};

// What a replace-all or a count found.
struct ReplaceCounts {
    int matches = 0;   // places replaced (or found, for a count)
    int cells = 0;     // cells changed (or holding a match)
    int rows = 0;      // rows of those cells
    int tooLong = 0;   // cells left: the text would have been too long
    int notCp1252 = 0; // cells left: the replacement holds a character the catalogue lacks
};

// The matches in scope, for the bar's live count.
ReplaceCounts countMatches(const GridModel& grid, const CellReplacer& replacer,
                           const CellScope& scope);

// The cell after (c, r) in scope, row by row, that holds a match, wrapping round at the
// end; (c, r) itself last.
std::optional<std::pair<int, int>> nextMatch(const GridModel& grid, const CellReplacer& replacer,
                                             const CellScope& scope, int c, int r);

// The bar's words: "123 osumaa 98 rivillä", "Korvattiin 123 kohtaa 98 rivillä." and the
// cells left as they were.
QString matchCountText(const ReplaceCounts& counts);
QString replacedText(const ReplaceCounts& counts);
