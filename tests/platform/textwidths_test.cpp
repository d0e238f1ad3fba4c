// The widest text of a column, estimated first and measured where it matters, against
// measuring every text with QFontMetrics.

#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/textwidths.h"

#include <QFontMetrics>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

int measuringEveryText(const QFont& font, const GridModel& grid, int c) {
    QFontMetrics metrics(font);
    int widest = 0;
    for (int r = 0; r < grid.rows(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(fromCp1252(grid.cell(c, r))));
    return widest;
}

QFont font(const char* family, int pointSize, bool bold = false) {
    QFont f{QString::fromLatin1(family)};
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// The grid's own font at the sizes the font box allows, and others that kern and join
// letters differently.
std::vector<QFont> fonts() {
    return {font("MS Sans Serif", 10),   font("MS Sans Serif", 8),
            font("MS Sans Serif", 16),   font("DejaVu Serif", 11),
            font("Liberation Sans", 10), font("MS Sans Serif", 12, true)};
}

} // namespace

// Random catalogues of every kind of Windows-1252 text: words with the letters that
// kern (AV, To, Wa), ligature candidates (fi, ffl), accented letters, the signs of
// 0x80..0xBF, digits, spaces, and now and then a control character.
TEST(TextWidths, WidestTextIsExactlyWhatMeasuringEveryTextGives) {
    std::mt19937 random(1217);
    const std::string pieces[] = {
        "AV",   "To",   "Wa", "fi", "ffl", "Yo", "LT", "r.", "\xe4", "\xf6", "\xc5", "\x80", "\x85",
        "\x99", "\xbf", "1",  "7",  " ",   "i",  "W",  "m",  "\xdf", "\xff", "\"",   "'",    "--"};
    for (const QFont& f : fonts()) {
        SCOPED_TRACE(f.toString().toStdString());
        TextWidths measure(f);
        for (int round = 0; round < 20; ++round) {
            GridModel grid;
            grid.setCols(4);
            grid.setRows(200);
            for (int r = 0; r < grid.rows(); ++r) {
                for (int c = 1; c < 4; ++c) {
                    std::string text;
                    const int n = static_cast<int>(random() % (c == 3 ? 40 : 10));
                    for (int i = 0; i < n; ++i) {
                        if (random() % 3 == 0)
                            text += static_cast<char>(0x20 + random() % 0xE0);
                        else
                            text += pieces[random() % std::size(pieces)];
                    }
                    if (random() % 50 == 0)
                        text += random() % 2 ? '\t' : '\x01';
                    grid.setCell(c, r, text);
                }
            }
            for (int c = 1; c < 4; ++c)
                ASSERT_EQ(measure.widestInColumn(grid, c), measuringEveryText(f, grid, c))
                    << "round " << round << " column " << c;
        }
    }
}

// Texts of one width throughout, one wide text among many, and nothing at all.
TEST(TextWidths, ColumnsOfEqualTextsOneWideTextOrNoTexts) {
    const QFont f = font("MS Sans Serif", 10);
    TextWidths measure(f);
    GridModel grid;
    grid.setCols(4);
    grid.setRows(1000);
    for (int r = 0; r < grid.rows(); ++r) {
        char code[16];
        std::snprintf(code, sizeof code, "R%07d", r);
        grid.setCell(1, r, code);
        grid.setCell(2, r, "iiii");
    }
    grid.setCell(2, 500, "WWWW");
    EXPECT_EQ(measure.widestInColumn(grid, 1), measuringEveryText(f, grid, 1));
    EXPECT_EQ(measure.widestInColumn(grid, 2), QFontMetrics(f).horizontalAdvance("WWWW"));
    EXPECT_EQ(measure.widestInColumn(grid, 3), 0);
    EXPECT_EQ(measure.exact("Kokoelmo"), QFontMetrics(f).horizontalAdvance("Kokoelmo"));
}
