#include "platform/textwidths.h"

#include "platform/convert.h"
#include "platform/gridmodel.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The font engine works in 26.6 fixed point: every advance is a whole number of 64ths.
int32_t units(qreal pixels) {
    return static_cast<int32_t>(std::lround(pixels * 64));
}

// How QFontMetrics rounds a width in 64ths to whole pixels.
int roundUnits(int64_t u) {
    return static_cast<int>((u + 32) >> 6);
}

bool plain(unsigned char ch) {
    // Controls (C0, DEL, and the bytes Windows-1252 leaves undefined) take part in
    // layout in ways of their own.
    return ch >= 0x20 && ch != 0x7F && ch != 0x81 && ch != 0x8D && ch != 0x8F && ch != 0x90 &&
           ch != 0x9D;
}

// A text this far from its estimate is still found; beyond it the column is measured
// text by text.
constexpr int kSlackPixels = 2;

} // namespace

TextWidths::TextWidths(const QFont& font)
    : font_(font)
    , metrics_(font)
    , pairs_(size_t{256} * 256, kUnknown) {
    advances_.fill(kUnknown);
}

int TextWidths::exact(std::string_view bytes) const {
    return QFontMetrics(font_).horizontalAdvance(fromCp1252(bytes));
}

int32_t TextWidths::advance(unsigned char ch) {
    int32_t& a = advances_[ch];
    if (a == kUnknown)
        a = units(metrics_.horizontalAdvance(
            fromCp1252(std::string_view(reinterpret_cast<const char*>(&ch), 1))));
    return a;
}

int32_t TextWidths::kerning(unsigned char a, unsigned char b) {
    int32_t& k = pairs_[size_t{a} * 256 + b];
    if (k == kUnknown) {
        const char two[2] = {static_cast<char>(a), static_cast<char>(b)};
        k = units(metrics_.horizontalAdvance(fromCp1252(std::string_view(two, 2)))) - advance(a) -
            advance(b);
    }
    return k;
}

bool TextWidths::estimate(std::string_view bytes, int64_t& out) {
    int64_t sum = 0;
    unsigned char before = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto ch = static_cast<unsigned char>(bytes[i]);
        if (!plain(ch))
            return false;
        sum += advance(ch);
        if (i > 0)
            sum += kerning(before, ch);
        before = ch;
    }
    out = sum;
    return true;
}

int TextWidths::widestMeasuringAll(const GridModel& grid, int c) const {
    QFontMetrics metrics(font_);
    std::unordered_set<std::string_view> measured;
    int widest = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        std::string_view text = grid.cell(c, r);
        if (text.empty() || !measured.insert(text).second)
            continue;
        widest = std::max(widest, metrics.horizontalAdvance(fromCp1252(text)));
    }
    return widest;
}

int TextWidths::widestInColumn(const GridModel& grid, int c) {
    // First the estimates: the widest estimate, and the texts measured in any case.
    std::vector<std::pair<int, std::string_view>> estimated; // pixels, text
    std::vector<std::string_view> unusual;
    int widestEstimate = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        std::string_view text = grid.cell(c, r);
        if (text.empty())
            continue;
        int64_t u = 0;
        if (!estimate(text, u)) {
            unusual.push_back(text);
            continue;
        }
        const int px = roundUnits(u);
        estimated.emplace_back(px, text);
        widestEstimate = std::max(widestEstimate, px);
    }
    // The text with the widest estimate measures at least widestEstimate - slack, so
    // the widest text's estimate is at least that - slack.
    const int floor = widestEstimate - 2 * kSlackPixels;
    QFontMetrics metrics(font_);
    std::unordered_set<std::string_view> measured;
    int widest = 0;
    for (const auto& [px, text] : estimated) {
        if (px < floor || !measured.insert(text).second)
            continue;
        const int w = metrics.horizontalAdvance(fromCp1252(text));
        if (std::abs(w - px) > kSlackPixels)
            return widestMeasuringAll(grid, c);
        widest = std::max(widest, w);
    }
    for (std::string_view text : unusual)
        if (measured.insert(text).second)
            widest = std::max(widest, metrics.horizontalAdvance(fromCp1252(text)));
    return widest;
}
