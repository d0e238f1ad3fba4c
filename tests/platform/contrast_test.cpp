#include "platform/contrast.h"

#include <QColor>
#include <algorithm>
#include <gtest/gtest.h>

// A selected range's fill is the highlight laid over the cell's fill: the whole tint where
// the text reads on it, less where the whole would take the text under 4.5:1, and the
// whole again where the text reads on no tint (the range must show).
TEST(SelectionFill, TintsAsFarAsTheTextStillReads) {
    const struct Case {
        const char* name;
        QColor fill, highlight, text;
        bool wholeTint;
    } cases[] = {
        {"black on a light band", QColor(0xFE, 0xFE, 0xFE), QColor(0x30, 0x8C, 0xC6), Qt::black,
         true},
        {"black on a grey band, a dark highlight", QColor(0x90, 0x90, 0x90),
         QColor(0x00, 0x00, 0x80), Qt::black, false},
        {"white on a dark band, a white highlight", QColor(0x50, 0x50, 0x50), Qt::white, Qt::white,
         false},
        {"text that reads on no tint", QColor(0xFF, 0xFF, 0xFF), QColor(0x30, 0x8C, 0xC6),
         QColor(0xF0, 0xF0, 0xF0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor fill = selectionFill(c.fill, c.highlight, c.text);
        EXPECT_NE(fill, c.fill) << "the range shows";
        const QColor whole = selectionFill(c.fill, c.highlight, c.fill); // reads on no tint
        EXPECT_EQ(fill == whole, c.wholeTint);
        if (contrastRatio(c.text, c.fill) >= kLegibleContrast) {
            EXPECT_GE(contrastRatio(c.text, fill), kLegibleContrast);
        }
        // The tint goes from the fill towards the highlight, never past it.
        for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
            const int from = (c.fill.*channel)(), to = (c.highlight.*channel)();
            EXPECT_GE((fill.*channel)(), std::min(from, to));
            EXPECT_LE((fill.*channel)(), std::max(from, to));
        }
    }
}
