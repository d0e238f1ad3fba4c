#pragma once
// The widest text of a grid column in pixels, exactly as QFontMetrics::horizontalAdvance
// measures each text with the font, without shaping every text of a large catalogue.
//
// A text's advance is the sum of its characters' advances and the kerning of each
// adjacent pair, in the font engine's 1/64 pixel units, rounded once at the end; the
// characters and pairs are measured once each through Qt itself. That estimate picks
// the few texts that can be the widest, and only those are measured as Qt measures
// them. Texts with control characters are always measured. Where a measured text
// strays from its estimate (a font that shapes beyond pairs), the whole column is
// measured text by text.

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class GridModel;

class TextWidths {
public:
    explicit TextWidths(const QFont& font);

    // The widest text of column c (rows 0..), 0 when all are empty.
    int widestInColumn(const GridModel& grid, int c);
    // One text (Windows-1252) as horizontalAdvance measures it.
    int exact(std::string_view bytes) const;
    // The same as widestInColumn by measuring every different text: what a column
    // falls back to, and the baseline of the benchmark.
    int widestMeasuringAll(const GridModel& grid, int c) const;

private:
    static constexpr int32_t kUnknown = INT32_MIN;
    // The estimate in 1/64 pixels; false for a text that is measured in any case.
    bool estimate(std::string_view bytes, int64_t& units);
    int32_t advance(unsigned char ch);
    int32_t kerning(unsigned char a, unsigned char b);

    QFont font_;
    QFontMetricsF metrics_;
    std::array<int32_t, 256> advances_;
    std::vector<int32_t> pairs_; // 256 x 256, kUnknown until measured
};
