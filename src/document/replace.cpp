/*
 * Finds and replaces text in a catalogue's cells without writing to the grid: replacing one cell
 * yields a new text and an outcome, and the caller stores it. A replacer is prepared once from the
 * options and then used for many cells; a scope says which cells take part. Literal searches work
 * on Windows-1252 bytes, and regular expressions on the text converted to QString. Counting over a
 * scope and stepping to the next match both rest on the same rules for a single cell, so their
 * answers agree.
 */
#include "document/replace.h"

#include "catalogue/sums.h"
#include "files/worksheet.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"

namespace {

// Folds byte for byte, so the length never changes and the folded needle's size is still the
// length of a match.
void foldInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(foldCp1252(static_cast<unsigned char>(text[i])));
}

// Whether Windows-1252 holds every character of text: its bytes read back the same.
bool fitsCp1252(const QString& text, std::string& bytes) {
    // bytes is filled even when the answer is false; callers must look at the result before using
    // it.
    bytes = toCp1252(text);
    return fromCp1252(bytes) == text;
}

} // namespace

// The whole cell must equal the marker; a marker inside a longer text is ordinary text.
bool isMarkerCell(std::string_view text) {
    return text == kLineMarker || text == kSumMarker;
}

// Leaves out row 0 and column 0. A grid with only its header gives bottom 0 under top 1, a scope
// without cells. The flags are held by pointer and must outlive the scope.
CellScope CellScope::catalogue(const GridModel& grid, const RowFlags* shown) {
    return {1, 1, grid.cols() - 1, grid.rows() - 1, shown};
}

bool CellScope::holdsRow(const GridModel& grid, int r) const {
    // Limits are checked before the cell is read, so a scope made before the grid shrank asks for
    // no missing row.
    if (r < std::max(top, 1) || r > bottom || r >= grid.rows())
        return false;
    // Without flags every row counts as shown; a row the flags do not reach counts as hidden.
    if (shown != nullptr &&
        (static_cast<size_t>(r) >= shown->size() || (*shown)[static_cast<size_t>(r)] == 0))
        return false;
    // A separator row shows no text but its marker: a text written into it would be
    // saved unseen.
    return !isSeparatorRow(grid, r);
}

bool CellScope::holds(const GridModel& grid, int c, int r) const {
    if (c < std::max(left, 1) || c > right || c >= grid.cols() || !holdsRow(grid, r))
        return false;
    return !isMarkerCell(grid.cell(c, r));
}

CellReplacer::CellReplacer(const FindOptions& options)
    : options_(options) {
    std::string replacement;
    // A replacement that does not fit is only noted here, since matches can still be counted and
    // stepped through; replace() reports it for the cells that match.
    replacementFits_ = fitsCp1252(options.replacement, replacement);
    replacement_ = std::move(replacement);
    if (options.regex) {
        if (options.find.isEmpty())
            return; // only "Koko solu" with the empty cells
        QString pattern = options.find;
        // The group keeps alternatives together: a|b becomes \A(?:a|b)\z, while \Aa|b\z would also
        // accept "ax". \z is the very end, where $ would also match before a final line break.
        if (options.wholeCell)
            pattern = QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z");
        regex_.setPattern(pattern);
        regex_.setPatternOptions(options.matchCase ? QRegularExpression::NoPatternOption
                                                   : QRegularExpression::CaseInsensitiveOption);
        valid_ = regex_.isValid();
        if (!valid_)
            error_ = QStringLiteral("Säännöllinen lauseke ei kelpaa: %1").arg(regex_.errorString());
        return;
    }
    std::string needle;
    // A search text with a character outside Windows-1252 can be in no cell, so a literal search
    // then finds nothing. A regular expression does not come this far.
    findFits_ = fitsCp1252(options.find, needle);
    // finder_ exists only for a non-empty literal looked for inside cells. The other searches go
    // cell by cell, and literalCount() may be called only when it is set.
    if (!options.wholeCell && !needle.empty() && findFits_)
        finder_.emplace(needle, options.matchCase ? CaseRule::Exact : CaseRule::Windows1252Letters);
    // literalWholeCell() folds only the cell's bytes, so the needle has to be folded already.
    if (!options.matchCase)
        foldInto(std::string(needle), needle);
    needle_ = std::move(needle);
}

// Calls f once for each cell with matches, row by row and left to right; countMatches() relies on
// the rows coming together.
void CellReplacer::forEachMatchingCell(
    const GridModel& grid, const CellScope& scope,
    const std::function<void(int c, int r, int matches)>& f) const {
    if (!valid_ || !findFits_)
        return;
    const int left = std::max(scope.left, 1);
    const int right = std::min(scope.right, grid.cols() - 1);
    const int bottom = std::min(scope.bottom, grid.rows() - 1);
    for (int r = std::max(scope.top, 1); r <= bottom; ++r) {
        if (!scope.holdsRow(grid, r))
            continue;
        // Whole-cell searches and regular expressions need each cell's own limits, so the cells
        // are read one by one.
        if (!finder_) {
            for (int c = left; c <= right; ++c) {
                if (!scope.holds(grid, c, r))
                    continue;
                if (const int n = count(grid.cell(c, r)); n > 0)
                    f(c, r, n);
            }
            continue;
        }
        // A literal is searched over the bytes of the whole row at once, and a hit is then traced
        // back to its cell.
        const GridModel::RowTexts texts = grid.rowTexts(r, left);
        const std::string_view bytes = texts.bytes();
        const size_t n = needle_.size();
        size_t hint = 0;
        int col = -1;
        int matches = 0;
        bool marker = false;
        for (size_t at = finder_->find(bytes, 0); at != std::string_view::npos;) {
            const GridModel::RowTexts::CellSpan span = texts.cellAt(at, hint);
            // Hits come in column order, so none of the later ones can be in scope; the last
            // cell's count is still handed over after the loop.
            if (span.col > right)
                break;
            if (at + n > span.end) { // a match across the end of a cell is none
                // Goes on one byte further and not n, because a proper match in the next cell may
                // overlap the one turned down.
                at = finder_->find(bytes, at + 1);
                continue;
            }
            // The first hit in a new cell closes the count of the one before. Whether the cell is
            // a marker is settled once here, and a marker's matches stay 0, so f never hears of
            // it.
            if (span.col != col) {
                if (matches > 0)
                    f(col, r, matches);
                col = span.col;
                matches = 0;
                marker = isMarkerCell(bytes.substr(span.begin, span.end - span.begin));
            }
            matches += marker ? 0 : 1;
            // Continues after the match, as literalCount() does, so overlapping matches are
            // counted alike in both.
            at = finder_->find(bytes, at + n);
        }
        if (matches > 0)
            f(col, r, matches);
    }
}

// Matches do not overlap: "aa" is found twice in "aaaa", at 0 and 2. An empty needle would never
// move on.
int CellReplacer::literalCount(std::string_view cell) const {
    int n = 0;
    for (size_t at = finder_->find(cell, 0); at != std::string_view::npos;
         at = finder_->find(cell, at + needle_.size()))
        ++n;
    return n;
}

bool CellReplacer::literalWholeCell(std::string_view cell) const {
    // Equal sizes also keep needle_[i] within range in the loop below.
    if (cell.size() != needle_.size())
        return false;
    if (options_.matchCase)
        return cell == needle_;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (foldCp1252(static_cast<unsigned char>(cell[i])) !=
            static_cast<unsigned char>(needle_[i]))
            return false;
    }
    return true;
}

int CellReplacer::count(std::string_view cell) const {
    if (!valid_ || !findFits_)
        return 0;
    // An empty search text means the empty cells, and only as a whole-cell search; otherwise it
    // matches nothing. This comes before the literal and regex ways, which need something to look
    // for.
    if (options_.find.isEmpty())
        return options_.wholeCell && cell.empty() ? 1 : 0;
    if (!options_.regex)
        return options_.wholeCell ? (literalWholeCell(cell) ? 1 : 0) : literalCount(cell);
    int n = 0;
    for (auto it = regex_.globalMatch(fromCp1252(cell)); it.hasNext(); it.next())
        ++n;
    return n;
}

QString CellReplacer::expand(const QRegularExpressionMatch& match) const {
    // "\1" and "$1" name a group; "\\" and "$$" are the characters themselves.
    const QString& r = options_.replacement;
    QString out;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QChar ch = r.at(i);
        if ((ch == u'\\' || ch == u'$') && i + 1 < r.size()) {
            const QChar next = r.at(i + 1);
            // Group 0 is the whole match. With three groups, $12 is group 1 followed by "2", since
            // 12 is more than 3; $9 names no group and stays as written.
            if (next.isDigit()) {
                qsizetype end = i + 1;
                int group = 0;
                // The longest number that names a group of the expression.
                while (end < r.size() && r.at(end).isDigit() &&
                       group * 10 + r.at(end).digitValue() <= regex_.captureCount()) {
                    group = group * 10 + r.at(end).digitValue();
                    ++end;
                }
                if (end > i + 1) {
                    out += match.captured(group);
                    // The loop's ++i then steps to the first character after the number.
                    i = end - 1;
                    continue;
                }
            } else if (next == ch) {
                out += ch;
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

// out holds a usable text only when the outcome is Replaced. It must not be the storage cell
// points to, as it is overwritten while cell is still being read.
CellReplacer::Outcome CellReplacer::replace(std::string_view cell, std::string& out) const {
    if (!valid_ || !findFits_)
        return Outcome::NoMatch;
    // Measures out, so out must be filled before this is called. The limit is in bytes.
    auto checked = [&](Outcome fits) {
        if (fits == Outcome::NotCp1252)
            return fits;
        return out.size() > size_t(worksheet::kMaxTextBytes) ? Outcome::TooLong : Outcome::Replaced;
    };
    if (options_.find.isEmpty()) {
        if (!options_.wholeCell || !cell.empty())
            return Outcome::NoMatch;
        out = replacement_;
        return checked(replacementFits_ ? Outcome::Replaced : Outcome::NotCp1252);
    }
    if (!options_.regex) {
        if (options_.wholeCell) {
            if (!literalWholeCell(cell))
                return Outcome::NoMatch;
            out = replacement_;
            return checked(replacementFits_ ? Outcome::Replaced : Outcome::NotCp1252);
        }
        size_t at = finder_->find(cell, 0);
        if (at == std::string_view::npos)
            return Outcome::NoMatch;
        // Asked only after a match is found, so a cell without one is NoMatch and not an unfit
        // replacement.
        if (!replacementFits_)
            return Outcome::NotCp1252;
        out.clear();
        size_t from = 0;
        // from is the end of the last match. Replacing "ab" by "x" in "abcab" appends "x", then
        // "c" and "x", and an empty tail. Text put in is not searched again.
        for (; at != std::string_view::npos; at = finder_->find(cell, from)) {
            out.append(cell.substr(from, at - from));
            out.append(replacement_);
            from = at + needle_.size();
        }
        out.append(cell.substr(from));
        return checked(Outcome::Replaced);
    }
    // Positions here are those of the QString, not of the cell's bytes.
    const QString text = fromCp1252(cell);
    QString result;
    qsizetype from = 0;
    bool any = false;
    for (auto it = regex_.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        // Group references work in regular expressions alone; a literal replacement keeps $1 as
        // plain text.
        result += expand(match);
        from = match.capturedEnd();
        any = true;
    }
    if (!any)
        return Outcome::NoMatch;
    result += QStringView(text).mid(from);
    // fitsCp1252() fills out before checked() measures it. The whole result is tested, since an
    // expression's replacement was not ruled out by replacementFits_.
    return checked(fitsCp1252(result, out) ? Outcome::Replaced : Outcome::NotCp1252);
}

ReplaceCounts countMatches(const GridModel& grid, const CellReplacer& replacer,
                           const CellScope& scope) {
    ReplaceCounts counts;
    int lastRow = 0;
    replacer.forEachMatchingCell(grid, scope, [&](int, int r, int n) {
        counts.matches += n;
        ++counts.cells;
        // Rows in a scope start from 1, so the initial 0 makes the first match count as a new row.
        counts.rows += r != lastRow ? 1 : 0;
        lastRow = r;
    });
    return counts;
}

// Searches onward from the cell after (c, r), wraps round at the end of the scope, and comes to
// the starting cell last, so a lone match is found again.
std::optional<std::pair<int, int>> nextMatch(const GridModel& grid, const CellReplacer& replacer,
                                             const CellScope& scope, int c, int r) {
    const int left = std::max(scope.left, 1);
    const int right = std::min(scope.right, grid.cols() - 1);
    const int top = std::max(scope.top, 1);
    const int bottom = std::min(scope.bottom, grid.rows() - 1);
    if (left > right || top > bottom)
        return std::nullopt;
    const long width = right - left + 1;
    const long cells = width * (bottom - top + 1);
    // The place of (c, r) in the scope's reading order; before the scope: just before it.
    long at = -1;
    // With columns 1 .. 3 and rows 1 .. 2, cell (2, 1) has place 1 and the search starts from
    // place 2, which is (3, 1). A column left of the scope is clamped to left - 1, so that row's
    // first cell is tried first.
    if (r >= top && r <= bottom)
        at = (r - top) * width + std::clamp(c, left - 1, right) - left;
    else if (r > bottom)
        at = cells - 1;
    for (long step = 1; step <= cells; ++step) {
        // at is at least -1 and step at least 1, so the remainder is never negative. From place 1
        // of 6, step 6 gives 1 again.
        const long i = (at + step) % cells;
        const int cc = left + static_cast<int>(i % width);
        const int rr = top + static_cast<int>(i / width);
        if (scope.holds(grid, cc, rr) && replacer.count(grid.cell(cc, rr)) > 0)
            return std::make_pair(cc, rr);
    }
    return std::nullopt;
}

namespace {
// The singular goes with 1 alone; 0 takes the other form, as in "0 osumaa".
QString plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}
} // namespace

QString matchCountText(const ReplaceCounts& counts) {
    return plural(counts.matches, "osuma", "osumaa") + QStringLiteral(" ") +
           QStringLiteral("%1 rivillä").arg(counts.rows);
}

// Cells left as they were get a sentence of their own by reason, and only when there are some.
// countMatches() does not fill those two counts.
QString replacedText(const ReplaceCounts& counts) {
    QString text = QStringLiteral("Korvattiin ") + plural(counts.matches, "kohta", "kohtaa") +
                   QStringLiteral(" %1 rivillä.").arg(counts.rows);
    if (counts.tooLong > 0)
        text += QStringLiteral(" ") + plural(counts.tooLong, "solu", "solua") +
                QStringLiteral(" jätettiin ennalleen: teksti olisi ollut liian pitkä.");
    if (counts.notCp1252 > 0)
        text += QStringLiteral(" ") + plural(counts.notCp1252, "solu", "solua") +
                QStringLiteral(" jätettiin ennalleen: korvaava teksti sisältää merkkejä, joita "
                               "luettelo ei voi tallentaa.");
    return text;
}
