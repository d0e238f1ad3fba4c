// Lines of cells drawn as runs of glyphs without shaping: the glyphs and their places
// are the shaper's, and whatever the shaper would change (ligatures, fallback fonts) is
// left to it.

#include "reports/reportparts.h"

#include <QGlyphRun>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The glyphs and their places (left ends of the baseline) that shaping gives.
QGlyphRun shaped(const QString& text, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    QGlyphRun all;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes();
        positions += run.positions();
    }
    all.setGlyphIndexes(glyphs);
    all.setPositions(positions);
    return all;
}

TEST(GlyphLines, AcceptedTextsGetTheShapersGlyphsAtItsPlacesAndTheOthersAreRefused) {
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath("x.pdf"));
    writer.setResolution(600);
    const QFont font = reportFont(8);
    GlyphLines lines(font, &writer);
    struct Case {
        const char* text;
        bool drawnAsGlyphs;
    } cases[] = {
        {"Markka 1964", true},
        {"AVATAR Tyyne", true},     // kerned pairs
        {"Åsa Öberg, ½ × 3", true}, // Latin-1 beyond ASCII
        {"office", false},          // "ffi" is one glyph in the font
        {"fiilis", false},
        {"5 €", false}, // beyond Latin-1: the shaper's work
        {"漢字", false},
        {"a\tb", false}, // not printable
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(lines.add(text, QPointF(100, 200)), c.drawnAsGlyphs) << c.text;
    }
    // What was added is drawn in one run; its glyphs are checked against shaping one
    // text at a time.
    for (const Case& c : cases) {
        if (!c.drawnAsGlyphs)
            continue;
        const QString text = QString::fromUtf8(c.text);
        GlyphLines one(font, &writer);
        ASSERT_TRUE(one.add(text, QPointF(100, 200)));
        const QGlyphRun drawn = one.pending();
        const QGlyphRun expected = shaped(text, font, &writer);
        EXPECT_EQ(drawn.glyphIndexes(), expected.glyphIndexes()) << c.text;
        ASSERT_EQ(drawn.positions().size(), expected.positions().size()) << c.text;
        for (qsizetype i = 0; i < drawn.positions().size(); ++i) {
            // Places are rounded to the device's pixels.
            EXPECT_NEAR(drawn.positions()[i].x(), 100 + expected.positions()[i].x(), 0.55)
                << c.text << " glyph " << i;
            EXPECT_DOUBLE_EQ(drawn.positions()[i].y(), 200) << c.text;
        }
    }
}

} // namespace
