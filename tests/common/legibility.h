#pragma once
// How text reads in a picture of the program: a dark desktop palette to paint under,
// and the contrast of painted text against the fill around it.

#include "platform/contrast.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <algorithm>
#include <map>

// A dark desktop theme: light text on dark windows.
inline QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return p;
}

// How the text in an area of an image reads: each row's fill is its most frequent colour
// (so that gradients are measured row by row), the text is every other pixel, and the
// contrast is that of the text's strongest pixel against its row's fill.
struct Legibility {
    int textPixels = 0;
    double contrast = 1;
};

inline Legibility legibility(const QImage& image, const QRect& area) {
    Legibility out;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
        QRgb fill = 0;
        int most = 0;
        for (const auto& [colour, n] : counts)
            if (n > most) {
                fill = colour;
                most = n;
            }
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == fill)
                continue;
            ++out.textPixels;
            out.contrast = std::max(out.contrast, contrastRatio(QColor(pixel), QColor(fill)));
        }
    }
    return out;
}
