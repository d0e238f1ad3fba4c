/*
 * Turns a filter text and value lists into one shown/hidden flag per grid row, and keeps such
 * flags in step with the grid afterwards. The text is split into raw terms and these are resolved
 * against the titles in row 0, so parsed terms hold column numbers and must be parsed anew when
 * columns move or are retitled. Filtering decides the rows slice by slice on up to two threads,
 * and only then applies the marker rules, because a separator's flag depends on the final flags of
 * the rows below it. Columns and rows count from 1 for data; index 0 holds titles or the header.
 */
#include "document/filter.h"

#include "catalogue/sort.h"
#include "catalogue/sums.h"
#include "platform/convert.h"
#include "search/matcher.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// The terms of a filter text: split at blanks outside quotes, the quotes dropped. Each
// term also tells where its first operator outside quotes is, so that a quoted "<" is
// a plain character.
struct RawTerm {
    QString text;
    qsizetype op = -1; // index into text of the first unquoted '=', '<' or '>'
};

// An unclosed quote runs to the end of the text. Quotes may stand inside a term: Maa="Suur Suomi"
// gives one term with the text Maa=Suur Suomi and op 3.
std::vector<RawTerm> splitTerms(const QString& text) {
    std::vector<RawTerm> terms;
    RawTerm current;
    bool quoted = false;
    bool any = false; // "" is a term of its own, even though empty
    auto finish = [&] {
        if (any)
            terms.push_back(current);
        // The whole term is reset, op included; an index left over from the term before would cut
        // the next one at the wrong place.
        current = RawTerm();
        any = false;
    };
    for (QChar ch : text) {
        if (ch == u'"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && ch.isSpace()) {
            finish();
        } else {
            // Only the first operator is kept. The index is the text's length before the character
            // is appended, so in ab<c it is 2.
            if (!quoted && current.op < 0 && (ch == u'=' || ch == u'<' || ch == u'>'))
                current.op = current.text.size();
            current.text += ch;
            any = true;
        }
    }
    // The last term has no blank after it to end it.
    finish();
    return terms;
}

// Several columns may share a title, and all of them are returned; a term on them holds when one
// of them passes.
std::vector<int> columnsTitled(const GridModel& grid, const QString& title) {
    std::vector<int> cols;
    for (int c = 1; c < grid.cols(); ++c) {
        if (grid.text(c, 0).trimmed().compare(title, Qt::CaseInsensitive) == 0)
            cols.push_back(c);
    }
    return cols;
}

// Contains has no bound to compare with, and passes() handles it before coming here.
bool compares(FilterTerm::Op op, long double value, long double bound) {
    switch (op) {
    case FilterTerm::Op::Less:
        return value < bound;
    case FilterTerm::Op::LessOrEqual:
        return value <= bound;
    case FilterTerm::Op::Greater:
        return value > bound;
    case FilterTerm::Op::GreaterOrEqual:
        return value >= bound;
    case FilterTerm::Op::Contains:
        break;
    }
    return false;
}

// A term made ready for the rows: its word's matcher built once.
struct Check {
    // Points into the filter's own terms, so the filter must outlive the checks.
    const FilterTerm* term;
    // Set for Contains terms only; passes() dereferences it without asking, after looking at op.
    std::optional<CellMatcher> matcher;
};

// Called from two threads at once for different rows, so it may change neither the grid nor the
// check. The columns of a term are alternatives, and so a comparison without columns would pass no
// row; parseFilter drops such terms.
bool passes(const GridModel& grid, int r, const Check& check) {
    const FilterTerm& t = *check.term;
    if (t.op == FilterTerm::Op::Contains) {
        if (t.cols.empty())
            return check.matcher->inRow(grid, r);
        return std::any_of(t.cols.begin(), t.cols.end(),
                           [&](int c) { return check.matcher->inText(grid.cell(c, r)); });
    }
    return std::any_of(t.cols.begin(), t.cols.end(), [&](int c) {
        // A cell that is not a number, or whose number overflowed, fails every comparison, so
        // Vuosi<1900 and Vuosi>=1900 can both hide the same row.
        const NumberValue n = numberValue(grid.cell(c, r));
        return n.number && !n.overflow && compares(t.op, n.value, t.number);
    });
}

// What a row is to the marker rules: bit 1 a separator, bit 2 a row holding a sum.
enum : unsigned char { kSeparator = 1, kSum = 2 };

// The bits combine: a separator that also holds a sum gets 3, and a plain data row gets 0.
unsigned char markerKind(const GridModel& grid, int r) {
    return static_cast<unsigned char>((isSeparatorRow(grid, r) ? kSeparator : 0) |
                                      (holdsSum(grid, r) ? kSum : 0));
}

// Runs work(first, last) over the rows first .. last-1, the upper half on a thread of its
// own when there are rows enough to pay for starting it (a few tens of microseconds).
// The work only reads the grid and writes its own rows' entries.
template <class F> void onTwoThreads(int first, int last, F&& work) {
    constexpr int kRowsWorthAThread = 1024;
    // An empty or backward range, as from a grid without rows, also ends up here and does nothing.
    // hardware_concurrency() may return 0 when the number is not known, which counts as one
    // thread.
    if (last - first < kRowsWorthAThread || std::thread::hardware_concurrency() < 2) {
        work(first, last);
        return;
    }
    // For rows 1 .. 4096 (first 1, last 4097) the middle is 2049: this thread takes 1 .. 2048 and
    // the other 2049 .. 4096.
    const int middle = first + (last - first) / 2;
    std::future<void> upper;
    try {
        // The lambda holds references to this call's locals, so the function must not return
        // before it is done. Should the work below throw, the future's destructor still waits for
        // it.
        upper = std::async(std::launch::async, [&] { work(middle, last); });
    } catch (const std::system_error&) {
        work(first, last); // no thread to be had: one does it all
        return;
    }
    work(first, middle);
    // Waits for the upper half and passes on an exception thrown there.
    upper.get();
}

// The marker rules (see showMarkerRows) over rows whose kinds are known.
void showMarkers(const std::vector<unsigned char>& kinds, RowFlags& flags) {
    // The two may differ in length; rows that only one of them knows are left alone.
    const size_t rows = std::min(kinds.size(), flags.size());
    if (rows > 0)
        flags[0] = 1;
    // From the bottom up, so that each separator knows whether its section shows a row.
    bool sectionShown = false;
    // Row 0 is left out of the loop. With a separator in rows 1 and 3, row 2 hidden and row 4
    // shown, row 4 sets sectionShown, row 3 is shown and resets it, row 2 leaves it false and row
    // 1 is hidden.
    for (size_t i = rows; i-- > 1;) {
        if (kinds[i] & kSeparator) {
            flags[i] = sectionShown || (kinds[i] & kSum) ? 1 : 0;
            sectionShown = false;
        } else if (kinds[i] & kSum) {
            // sectionShown is left as it was: a sum row is shown regardless of the filter, so it
            // does not make its section's separator show.
            flags[i] = 1;
        } else {
            sectionShown = sectionShown || flags[i] != 0;
        }
    }
}

} // namespace

// Terms that cannot filter are dropped rather than kept as failing ones, so a half-typed filter
// does not hide everything.
ParsedFilter parseFilter(const QString& text, const GridModel& grid) {
    ParsedFilter parsed;
    auto tell = [&parsed](const QString& message) {
        // The first problem found is the one told; later ones do not replace it.
        if (parsed.message.isEmpty())
            parsed.message = message;
    };
    for (const RawTerm& raw : splitTerms(text)) {
        FilterTerm term;
        // -1 means no operator and 0 a term that begins with one; either way the term is a word,
        // with cols left empty for the whole row.
        if (raw.op <= 0) {
            term.text = toCp1252(raw.text);
            if (!term.text.empty())
                parsed.terms.push_back(std::move(term));
            continue;
        }
        const QString title = raw.text.left(raw.op);
        QString value = raw.text.mid(raw.op + 1);
        const QChar op = raw.text[raw.op];
        // For Vuosi>=1900 op is 5, title is "Vuosi" and value is "=1900"; the "=" is cut off and
        // 1900 is left to compare with. After a first "=" the value is taken as it stands, so in
        // Maa==x the text looked for is "=x".
        if (op != u'=' && value.startsWith(u'=')) {
            term.op = op == u'<' ? FilterTerm::Op::LessOrEqual : FilterTerm::Op::GreaterOrEqual;
            value.remove(0, 1);
        } else if (op != u'=') {
            term.op = op == u'<' ? FilterTerm::Op::Less : FilterTerm::Op::Greater;
        }
        term.cols = columnsTitled(grid, title.trimmed());
        if (term.cols.empty()) {
            tell(QStringLiteral("Ei saraketta \"%1\"").arg(title));
            continue;
        }
        if (term.op == FilterTerm::Op::Contains) {
            term.text = toCp1252(value);
            // Maa= with nothing after it is a term still being typed: it is dropped without a
            // message.
            if (!term.text.empty())
                parsed.terms.push_back(std::move(term));
            continue;
        }
        const NumberValue n = numberValue(toCp1252(value));
        if (!n.number || n.overflow) {
            tell(QStringLiteral("\"%1\" ei ole luku").arg(value));
            continue;
        }
        term.number = n.value;
        parsed.terms.push_back(std::move(term));
    }
    return parsed;
}

bool isDataRow(const GridModel& grid, int r) {
    return r > 0 && !isSeparatorRow(grid, r) && !holdsSum(grid, r);
}

const std::vector<unsigned char>& RowKinds::of(const GridModel& grid) {
    const auto rows = static_cast<size_t>(grid.rows());
    // The stamp is what tells that the grid's contents changed, and the address alone could not.
    // The reference returned is to the cache itself, so a later call for a changed grid overwrites
    // what it refers to.
    if (grid_ == &grid && stamp_ == grid.stamp() && kinds_.size() == rows)
        return kinds_;
    kinds_.assign(rows, 0);
    // Each thread writes its own rows' bytes, and the vector is sized beforehand so that nothing
    // is reallocated meanwhile. Row 0 keeps the kind 0 though it is not a data row, so readers of
    // the kinds start from 1.
    onTwoThreads(1, grid.rows(), [&](int first, int last) {
        for (int r = first; r < last; ++r)
            kinds_[static_cast<size_t>(r)] = markerKind(grid, r);
    });
    grid_ = &grid;
    stamp_ = grid.stamp();
    return kinds_;
}

RowFlags filterRows(const GridModel& grid, const ParsedFilter& filter,
                    const std::vector<ValueFilter>& values, const std::function<bool()>& stop,
                    RowCounts* counts, RowKinds* known) {
    const int rows = grid.rows();
    // The header keeps this 1, since the slices start from row 1.
    RowFlags flags(static_cast<size_t>(rows), 1);
    std::vector<Check> checks;
    for (const FilterTerm& t : filter.terms) {
        Check check{&t, std::nullopt};
        if (t.op == FilterTerm::Op::Contains)
            check.matcher.emplace(t.text, CaseRule::Windows1252Letters);
        checks.push_back(std::move(check));
    }
    // Marker rows are decided like any other here; showMarkers() then overwrites their flags.
    auto decide = [&](int first, int last) {
        for (int r = first; r < last; ++r) {
            // A list with nothing allowed hides every data row. The lists are asked before the
            // text terms, which are skipped once a list has failed.
            bool shown = std::all_of(values.begin(), values.end(), [&](const ValueFilter& v) {
                return v.allowed.contains(std::string(grid.cell(v.col, r)));
            });
            shown = shown && std::all_of(checks.begin(), checks.end(), [&](const Check& check) {
                        return passes(grid, r, check);
                    });
            flags[static_cast<size_t>(r)] = shown ? 1 : 0;
        }
    };
    // A slice of the largest catalogue takes a few milliseconds.
    constexpr int kSliceRows = 4096;
    // With 10000 rows the slices are 1 .. 4096, 4097 .. 8192 and 8193 .. 9999.
    for (int r = 1; r < rows; r += kSliceRows) {
        // The first slice is done without asking. On an early return the marker rules have not
        // been applied and counts has not been written.
        if (r > 1 && stop && stop())
            return flags;
        onTwoThreads(r, std::min(rows, r + kSliceRows), decide);
    }
    RowKinds own;
    // Without a cache from the caller the kinds are worked out into a local one, which must live
    // until the counting below.
    const std::vector<unsigned char>& kinds = (known != nullptr ? *known : own).of(grid);
    showMarkers(kinds, flags);
    if (counts != nullptr) {
        *counts = {};
        // Kind 0 from row 1 on is the same rule as isDataRow(), without reading the cells again.
        for (size_t i = 1; i < kinds.size(); ++i) {
            if (kinds[i] == 0) {
                ++counts->total;
                counts->shown += flags[i] != 0 ? 1 : 0;
            }
        }
    }
    return flags;
}

// Rows beyond the shorter of grid and flags are not touched. Separators can also be switched off
// here, when no data row of their section is shown.
void showMarkerRows(const GridModel& grid, RowFlags& flags) {
    const int rows = std::min(grid.rows(), static_cast<int>(flags.size()));
    std::vector<unsigned char> kinds(static_cast<size_t>(std::max(rows, 0)), 0);
    for (int r = 1; r < rows; ++r)
        kinds[static_cast<size_t>(r)] = markerKind(grid, r);
    showMarkers(kinds, flags);
}

RowCounts countRows(const GridModel& grid, const RowFlags& flags) {
    RowCounts counts;
    for (int r = 1; r < grid.rows(); ++r) {
        if (!isDataRow(grid, r))
            continue;
        ++counts.total;
        // A row the flags do not reach counts in the total but not as shown.
        if (static_cast<size_t>(r) < flags.size() && flags[static_cast<size_t>(r)] != 0)
            ++counts.shown;
    }
    return counts;
}

std::vector<std::pair<std::string, int>> columnValues(const GridModel& grid, int c,
                                                      const RowFlags* passing) {
    // std::less<> lets find() take the string_view as it is, so a string is made only for a text
    // met for the first time.
    std::map<std::string, int, std::less<>> counts;
    for (int r = 1; r < grid.rows(); ++r) {
        if (!isDataRow(grid, r))
            continue;
        // A row beyond the flags counts as not passing, as in countRows().
        if (passing != nullptr &&
            (static_cast<size_t>(r) >= passing->size() || (*passing)[static_cast<size_t>(r)] == 0))
            continue;
        const std::string_view text = grid.cell(c, r);
        auto found = counts.find(text);
        if (found == counts.end())
            counts.emplace(std::string(text), 1);
        else
            ++found->second;
    }
    std::vector<std::pair<std::string, int>> values(counts.begin(), counts.end());
    // One key for each value, made once: a column of a large catalogue has thousands.
    const QCollator collator = catalogueCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(values.size());
    for (const auto& [text, count] : values)
        keys.push_back(collator.sortKey(fromCp1252(text)));
    // Indices are sorted instead of the values, so that values[i] and keys[i] stay a pair.
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const bool emptyA = values[a].first.empty();
        const bool emptyB = values[b].first.empty();
        // When just one is empty, a comes first if b is the empty one.
        if (emptyA != emptyB)
            return emptyB;
        const int cmp = keys[a].compare(keys[b]);
        // Texts the collator holds equal ("markka", "Markka") keep the bytes' order.
        return cmp != 0 ? cmp < 0 : values[a].first < values[b].first;
    });
    std::vector<std::pair<std::string, int>> sorted;
    sorted.reserve(values.size());
    // Each index occurs once in order, so no value is moved from twice.
    for (size_t i : order)
        sorted.push_back(std::move(values[i]));
    return sorted;
}

FilterWithout filterWithoutColumn(const ParsedFilter& filter,
                                  const std::vector<ValueFilter>& values, int c) {
    FilterWithout rest;
    for (const FilterTerm& term : filter.terms) {
        // A word on the whole row has no cols and a title shared by two columns has two, so both
        // stay.
        if (!(term.cols.size() == 1 && term.cols.front() == c))
            rest.text.terms.push_back(term);
    }
    for (const ValueFilter& v : values) {
        if (v.col != c)
            rest.values.push_back(v);
    }
    return rest;
}

std::set<int> filteredColumns(const ParsedFilter& filter, const std::vector<ValueFilter>& values) {
    std::set<int> cols;
    // Words without a column add nothing, as their cols are empty.
    for (const FilterTerm& term : filter.terms)
        cols.insert(term.cols.begin(), term.cols.end());
    for (const ValueFilter& v : values)
        cols.insert(v.col);
    return cols;
}

QString valueFiltersText(const GridModel& grid, const std::vector<ValueFilter>& values) {
    QStringList parts;
    for (const ValueFilter& v : values) {
        QString title = fromCp1252(grid.cell(v.col, 0));
        // The number counts the values checked in the list, not the rows they let through.
        if (title.isEmpty())
            title = QStringLiteral("sarake %1").arg(v.col);
        const size_t n = v.allowed.size();
        parts << QStringLiteral("%1: %2 %3")
                     .arg(title)
                     .arg(n)
                     .arg(n == 1 ? QStringLiteral("arvo") : QStringLiteral("arvoa"));
    }
    return parts.join(QStringLiteral(", "));
}

// Leaving counts out also drops the earlier ones, which would belong to other flags.
void RowMap::set(RowFlags flags, std::optional<RowCounts> counts) {
    flags_ = std::move(flags);
    active_ = true;
    counts_ = counts;
}

// With active_ false, shown() answers true for every row, so the empty flags hide nothing.
void RowMap::clear() {
    flags_.clear();
    active_ = false;
    counts_.reset();
}

void RowMap::rowInserted(int k) {
    counts_.reset();
    // k may equal the size, for a row added at the end; rowRemoved() needs an existing row.
    if (!active_ || k < 0 || static_cast<size_t>(k) > flags_.size())
        return;
    flags_.insert(flags_.begin() + k, 1);
}

void RowMap::rowRemoved(int k) {
    counts_.reset();
    if (!active_ || k < 0 || static_cast<size_t>(k) >= flags_.size())
        return;
    flags_.erase(flags_.begin() + k);
}

void RowMap::rowMoved(int from, int to) {
    counts_.reset();
    const auto size = static_cast<int>(flags_.size());
    if (!active_ || from < 0 || to < 0 || from >= size || to >= size)
        return;
    // `to` is the place after the removal: moving row 1 to 3 in rows a b c d gives a c d b.
    const unsigned char moved = flags_[static_cast<size_t>(from)];
    flags_.erase(flags_.begin() + from);
    flags_.insert(flags_.begin() + to, moved);
}

void RowMap::rowsReordered(int first, const std::vector<int>& order) {
    counts_.reset();
    if (!active_ || first < 0 || first + order.size() > flags_.size())
        return;
    // Read from a copy, since flags already written would otherwise be read as old ones. With
    // first 1 and order {2, 0, 1}, row 1 gets the flag of the old row 3.
    const RowFlags before = flags_;
    for (size_t i = 0; i < order.size(); ++i)
        flags_[first + i] = before[first + static_cast<size_t>(order[i])];
}

void RowMap::resize(int rows) {
    // Counts survive a call that changes nothing. Fewer rows cut the flags from the end.
    if (static_cast<size_t>(std::max(rows, 0)) != flags_.size())
        counts_.reset();
    if (active_)
        flags_.resize(static_cast<size_t>(std::max(rows, 0)), 1);
}

void RowMap::rowChanged(int r) {
    counts_.reset();
    if (active_ && r >= 0 && static_cast<size_t>(r) < flags_.size())
        flags_[static_cast<size_t>(r)] = 1;
}

void RowMap::showMarkers(const GridModel& grid) {
    counts_.reset();
    if (!active_)
        return;
    // Marking works on a copy because it also clears separators; the OR below takes over only what
    // it switched on.
    RowFlags marked = flags_;
    showMarkerRows(grid, marked);
    for (size_t i = 0; i < flags_.size() && i < marked.size(); ++i)
        flags_[i] = flags_[i] | marked[i];
}

std::vector<int> RowMap::shownFrom(int r, size_t most) const {
    std::vector<int> rows;
    if (!active_)
        return rows;
    for (auto i = static_cast<size_t>(std::max(r, 1)); i < flags_.size() && rows.size() < most;
         ++i) {
        if (flags_[i])
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

int RowMap::nearestShown(int r) const {
    if (shown(r))
        return r;
    const auto rows = static_cast<int>(flags_.size());
    for (int below = r + 1; below < rows; ++below) {
        if (flags_[static_cast<size_t>(below)])
            return below;
    }
    // Starts from the last row when r lies beyond the end, and stops before the header.
    for (int above = std::min(r, rows) - 1; above >= 1; --above) {
        if (flags_[static_cast<size_t>(above)])
            return above;
    }
    return 0;
}

QString rowCountText(const RowCounts& counts, bool filtered) {
    // The Finnish locale is given outright, so digit grouping does not follow the system's
    // settings.
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    const QString all = finnish.toString(counts.total) + QStringLiteral(" riviä");
    return filtered ? finnish.toString(counts.shown) + QStringLiteral(" / ") + all : all;
}
