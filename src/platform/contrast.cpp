/*
 * Measures how well text reads on a fill and chooses colours by that measure. Luminance feeds the
 * contrast ratio, which both choosers hold against kLegibleContrast: one changes the text, the
 * other weakens the fill's tint. Alpha plays no part in the measure.
 */
#include "platform/contrast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Undoes the sRGB curve of a channel in 0 to 1, because the luminance weights apply to linear
// light: 0.5 becomes about 0.214.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double leastContrast(const QColor& text, std::initializer_list<QColor> fills) {
    // With no fills this stays the largest double, so legibleTextColour keeps the preferred
    // colour.
    double least = std::numeric_limits<double>::max();
    for (const QColor& fill : fills)
        least = std::min(least, contrastRatio(text, fill));
    return least;
}

} // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Argument order does not matter, and 0.05 keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleTextColour(const QColor& preferred, std::initializer_list<QColor> fills) {
    const double own = leastContrast(preferred, fills);
    if (own >= kLegibleContrast)
        return preferred;
    const QColor black(Qt::black);
    // A tie keeps the preferred colour.
    return leastContrast(black, fills) > own ? black : preferred;
}

QColor selectionFill(const QColor& fill, const QColor& highlight, const QColor& text) {
    const QColor a = fill.toRgb();
    const QColor b = highlight.toRgb();
    auto tinted = [&](double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t));
    };
    // A tenth of the tint at a time: a range stays visible while its text reads. Text
    // that does not read on the cell's own fill either gets the whole tint: the range
    // shows at least.
    for (int tenths = 10; tenths > 0; --tenths) {
        // Strengths run 0.3, 0.27 and so on down to 0.03; the bare fill is not tried.
        const QColor candidate = tinted(kSelectionTint * tenths / 10);
        if (contrastRatio(text, candidate) >= kLegibleContrast)
            return candidate;
    }
    return tinted(kSelectionTint);
}

bool isDarkPalette(const QPalette& palette) {
    return relativeLuminance(palette.color(QPalette::Window)) <
           relativeLuminance(palette.color(QPalette::WindowText));
}
