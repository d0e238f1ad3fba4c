#include "search/matcher.h"

#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Only the 26 ASCII letters fold; every other byte must be equal exactly.
constexpr unsigned char fold(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? b | 0x20 : b;
}

// One search text against rows of one grid. The cells of the current row are held as
// views into the model, so a row's joined text exists only as (cell, offset) pairs.
class RowMatcher {
public:
    RowMatcher(std::string_view needle, char separator)
        : separator_(static_cast<unsigned char>(separator)) {
        needle_.reserve(needle.size());
        for (char ch : needle)
            needle_.push_back(static_cast<char>(fold(static_cast<unsigned char>(ch))));
        if (!needle_.empty()) {
            first_ = static_cast<unsigned char>(needle_[0]);
            firstIsLetter_ = first_ >= 'a' && first_ <= 'z';
        }
    }

    // Calls onMatch(position) for each 1-based start position in increasing order, until
    // it returns false.
    template <class F> void scan(const GridModel& g, int row, F&& onMatch) {
        if (needle_.empty())
            return;
        const int k = g.cols() - 1;
        if (k <= 0)
            return;
        cells_.resize(static_cast<size_t>(k));
        int64_t joined = 0; // L: every cell and the separator after it
        for (int c = 1; c <= k; ++c) {
            cells_[static_cast<size_t>(c - 1)] = g.cell(c, row);
            joined += static_cast<int64_t>(cells_[static_cast<size_t>(c - 1)].size()) + 1;
        }
        const int64_t limit = joined - static_cast<int64_t>(needle_.size());
        if (limit <= 0)
            return;
        // 0-based starts 0 .. limit-1 are the 1-based positions 1 .. L-n.
        const bool separatorStarts = separator_ == first_;
        int64_t base = 0;
        for (size_t i = 0; i < cells_.size() && base < limit; ++i) {
            const std::string_view t = cells_[i];
            const int64_t len = static_cast<int64_t>(t.size());
            const size_t end = static_cast<size_t>(std::min(len, limit - base));
            size_t j = 0;
            while (j < end) {
                const size_t p = findFirst(t.data(), j, end);
                if (p == end)
                    break;
                if (matchesAt(i, p) && !onMatch(static_cast<int>(base + int64_t(p) + 1)))
                    return;
                j = p + 1;
            }
            if (separatorStarts && base + len < limit && matchesAt(i, t.size()) &&
                !onMatch(static_cast<int>(base + len + 1)))
                return;
            base += len + 1;
        }
    }

    // The search text with its letters folded.
    const std::string& foldedNeedle() const { return needle_; }

    // The cells of columns 1 .. cols()-1 of the row last scanned, as views into the grid.
    const std::vector<std::string_view>& cells() const { return cells_; }

private:
    // First offset in [from, end) whose byte can begin a match, or end.
    size_t findFirst(const char* text, size_t from, size_t end) const {
        if (!firstIsLetter_) {
            const void* hit = std::memchr(text + from, first_, end - from);
            return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text) : end;
        }
        // For a lower-case letter x, (b | 0x20) == x holds exactly for x and its capital.
        for (size_t p = from; p < end; ++p) {
            if ((static_cast<unsigned char>(text[p]) | 0x20) == first_)
                return p;
        }
        return end;
    }

    // Whether the needle matches the joined text from offset `off` of cell `i` on (off ==
    // the cell's length is the separator after it). The caller keeps the start within
    // 1 .. L-n, so the match never reaches past the last cell.
    bool matchesAt(size_t i, size_t off) const {
        size_t m = 0;
        const size_t n = needle_.size();
        while (m < n) {
            if (i >= cells_.size())
                return false;
            const std::string_view t = cells_[i];
            if (off < t.size()) {
                const size_t take = std::min(t.size() - off, n - m);
                for (size_t q = 0; q < take; ++q) {
                    if (fold(static_cast<unsigned char>(t[off + q])) !=
                        static_cast<unsigned char>(needle_[m + q]))
                        return false;
                }
                m += take;
                off += take;
            } else {
                if (static_cast<unsigned char>(needle_[m]) != separator_)
                    return false;
                ++m;
                ++i;
                off = 0;
            }
        }
        return true;
    }

    std::string needle_; // folded
    unsigned char separator_;
    unsigned char first_ = 0;
    bool firstIsLetter_ = false;
    std::vector<std::string_view> cells_;
};

// Finding a folded needle in a run of bytes, many bytes a step: the positions where
// both the needle's first and its last byte fit are the only ones compared in full. A
// text byte fits a needle byte when, ORed with that byte's case bit (0x20 for a letter,
// whose capital then fits too; 0 for any other byte), it equals it: one OR and one
// compare a byte. On x86-64 the steps are 32 bytes where the processor has AVX2 and 16
// (SSE2) where not; elsewhere 16 with the compiler's own vectors.
class FoldedFinder {
public:
    // `needle` is folded by `rule` and not empty.
    explicit FoldedFinder(std::string_view needle, CaseRule rule = CaseRule::AsciiLetters)
        : needle_(needle)
        , rule_(rule)
        , first_(static_cast<unsigned char>(needle.front()))
        , last_(static_cast<unsigned char>(needle.back()))
        , firstBit_(caseBit(first_))
        , lastBit_(caseBit(last_)) {}

    // The first offset from `from` on where the needle matches `text`, or npos.
    size_t find(std::string_view text, size_t from) const {
        const size_t n = needle_.size();
        if (text.size() < n)
            return std::string_view::npos;
        const size_t lastStart = text.size() - n; // the last offset a match can start at
        const char* data = text.data();
        size_t p = from;
        const size_t found = kAvx2 ? findWide(data, p, lastStart) : findNarrow(data, p, lastStart);
        if (found != std::string_view::npos)
            return found;
        for (; p <= lastStart; ++p) {
            if (fits(data[p], first_, firstBit_) && matchesAt(data + p))
                return p;
        }
        return std::string_view::npos;
    }

private:
    unsigned char caseBit(unsigned char b) const {
        switch (rule_) {
        case CaseRule::Windows1252Letters:
            return foldCp1252CaseBits(b);
        case CaseRule::Exact:
            return 0;
        case CaseRule::AsciiLetters:
            break;
        }
        return b >= 'a' && b <= 'z' ? 0x20 : 0;
    }
    unsigned char folded(unsigned char b) const {
        switch (rule_) {
        case CaseRule::Windows1252Letters:
            return foldCp1252(b);
        case CaseRule::Exact:
            return b;
        case CaseRule::AsciiLetters:
            break;
        }
        return fold(b);
    }
    static bool fits(char text, unsigned char needle, unsigned char bit) {
        return (static_cast<unsigned char>(text) | bit) == needle;
    }

    bool matchesAt(const char* p) const {
        for (size_t m = 0; m < needle_.size(); ++m) {
            if (folded(static_cast<unsigned char>(p[m])) != static_cast<unsigned char>(needle_[m]))
                return false;
        }
        return true;
    }

    // The vector steps over the offsets p .. lastStart while a whole step fits: the
    // first match, or npos with p left where the steps ended.
#if defined(__x86_64__)
    static bool hasAvx2() {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }
    static inline const bool kAvx2 = hasAvx2();

    size_t findNarrow(const char* data, size_t& p, size_t lastStart) const {
        const size_t n = needle_.size();
        const __m128i first = _mm_set1_epi8(static_cast<char>(first_));
        const __m128i last = _mm_set1_epi8(static_cast<char>(last_));
        const __m128i firstBit = _mm_set1_epi8(static_cast<char>(firstBit_));
        const __m128i lastBit = _mm_set1_epi8(static_cast<char>(lastBit_));
        for (; p + 15 <= lastStart; p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + n - 1));
            const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstBit), first),
                                               _mm_cmpeq_epi8(_mm_or_si128(b, lastBit), last));
            for (auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits)); mask != 0;
                 mask &= mask - 1) {
                const size_t at = p + static_cast<size_t>(std::countr_zero(mask));
                if (matchesAt(data + at))
                    return at;
            }
        }
        return std::string_view::npos;
    }

    __attribute__((target("avx2"))) size_t findWide(const char* data, size_t& p,
                                                    size_t lastStart) const {
        const size_t n = needle_.size();
        const __m256i first = _mm256_set1_epi8(static_cast<char>(first_));
        const __m256i last = _mm256_set1_epi8(static_cast<char>(last_));
        const __m256i firstBit = _mm256_set1_epi8(static_cast<char>(firstBit_));
        const __m256i lastBit = _mm256_set1_epi8(static_cast<char>(lastBit_));
        for (; p + 31 <= lastStart; p += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + n - 1));
            const __m256i hits =
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstBit), first),
                                 _mm256_cmpeq_epi8(_mm256_or_si256(b, lastBit), last));
            for (auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hits)); mask != 0;
                 mask &= mask - 1) {
                const size_t at = p + static_cast<size_t>(std::countr_zero(mask));
                if (matchesAt(data + at))
                    return at;
            }
        }
        return findNarrow(data, p, lastStart);
    }
#else
    static constexpr bool kAvx2 = false;
    using Bytes = unsigned char __attribute__((vector_size(16)));

    static Bytes load(const char* p) {
        Bytes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    size_t findNarrow(const char* data, size_t& p, size_t lastStart) const {
        if constexpr (std::endian::native == std::endian::little) {
            const size_t n = needle_.size();
            for (; p + 15 <= lastStart; p += 16) {
                const Bytes hits =
                    reinterpret_cast<Bytes>((load(data + p) | firstBit_) == first_) &
                    reinterpret_cast<Bytes>((load(data + p + n - 1) | lastBit_) == last_);
                uint64_t halves[2];
                std::memcpy(halves, &hits, sizeof halves);
                for (int h = 0; h < 2; ++h) {
                    // A hit is a byte of ones: one bit of each is enough.
                    for (uint64_t w = halves[h] & 0x0101010101010101; w != 0; w &= w - 1) {
                        const size_t at = p + size_t(8 * h) + size_t(std::countr_zero(w) / 8);
                        if (matchesAt(data + at))
                            return at;
                    }
                }
            }
        }
        return std::string_view::npos;
    }
    size_t findWide(const char* data, size_t& p, size_t lastStart) const {
        return findNarrow(data, p, lastStart);
    }
#endif

    std::string_view needle_;
    CaseRule rule_;
    unsigned char first_;
    unsigned char last_;
    unsigned char firstBit_;
    unsigned char lastBit_;
};

// Whether a row's cells from column 1 on hold the needle inside one of them. With no
// separator in the needle, that is a match in the joined text: a match that reaches
// over a separator would have to hold it.
bool someCellHolds(const GridModel& g, int row, const FoldedFinder& finder, size_t n) {
    const GridModel::RowTexts texts = g.rowTexts(row, 1);
    for (size_t at = finder.find(texts.bytes(), 0); at != std::string_view::npos;
         at = finder.find(texts.bytes(), at + 1)) {
        if (texts.insideOneCell(at, n))
            return true;
    }
    return false;
}

} // namespace

std::vector<int> matchPositions(const GridModel& g, int row, std::string_view needle,
                                char separator) {
    std::vector<int> positions;
    RowMatcher(needle, separator).scan(g, row, [&](int p) {
        positions.push_back(p);
        return true;
    });
    return positions;
}

bool rowMatches(const GridModel& g, int row, std::string_view needle, char separator) {
    bool found = false;
    RowMatcher(needle, separator).scan(g, row, [&](int) {
        found = true;
        return false;
    });
    return found;
}

int collectAllAtOnce(const GridModel& st, std::string_view needle, GridModel& results) {
    if (needle.empty())
        return 0;
    GridModel::BulkUpdate bulk(results);
    results.clearCells();
    results.setRows(10);
    results.setCols(8);

    RowMatcher matcher(needle, kAllAtOnceSeparator);
    const std::string& folded = matcher.foldedNeedle();
    const FoldedFinder finder(folded);
    const bool withinCells = folded.find(kAllAtOnceSeparator) == std::string::npos;
    const int cols = st.cols();
    int r = 0;
    for (int row = 1; row < st.rows(); ++row) {
        bool found = false;
        if (withinCells) {
            found = someCellHolds(st, row, finder, folded.size());
        } else {
            matcher.scan(st, row, [&](int) {
                found = true;
                return false;
            });
        }
        if (!found)
            continue;
        ++r;
        results.setCols(cols);
        if (r == 1) {
            for (int c = 0; c < cols; ++c) {
                results.setCell(c, 0, st.cell(c, 0));
                results.setColWidth(c, st.colWidth(c));
            }
        }
        if (results.rows() < r + 1)
            results.setRows(r + 1);
        results.copyRow(st, row, r, 1);
    }
    return r;
}

// The finder reads its needle through a view, so the two live together.
class CellMatcher::Finder {
public:
    Finder(std::string folded, CaseRule rule)
        : needle(std::move(folded))
        , finder(needle, rule) {}
    const std::string needle;
    const FoldedFinder finder;
};

namespace {
std::string foldedBy(std::string_view needle, CaseRule rule) {
    if (rule == CaseRule::AsciiLetters)
        return RowMatcher(needle, kAllAtOnceSeparator).foldedNeedle();
    if (rule == CaseRule::Exact)
        return std::string(needle);
    std::string folded(needle);
    for (char& ch : folded)
        ch = static_cast<char>(foldCp1252(static_cast<unsigned char>(ch)));
    return folded;
}
} // namespace

CellMatcher::CellMatcher(std::string_view needle, CaseRule rule)
    : finder_(std::make_unique<Finder>(foldedBy(needle, rule), rule)) {}

CellMatcher::~CellMatcher() = default;
CellMatcher::CellMatcher(CellMatcher&&) noexcept = default;
CellMatcher& CellMatcher::operator=(CellMatcher&&) noexcept = default;

bool CellMatcher::inRow(const GridModel& g, int row) const {
    return someCellHolds(g, row, finder_->finder, finder_->needle.size());
}

bool CellMatcher::inText(std::string_view text) const {
    return finder_->finder.find(text, 0) != std::string_view::npos;
}

size_t CellMatcher::find(std::string_view text, size_t from) const {
    return finder_->finder.find(text, from);
}
