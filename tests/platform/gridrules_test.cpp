/*
 * Checks two grid rules against fixed tables: the row height for each font size from 8 to 16, and
 * which key presses count as characters.
 */
#include "platform/gridrules.h"

#include <gtest/gtest.h>

TEST(FontSizeTable, RowHeightsOfEverySize) {
    // Index 0 is size 8, so size 10 is heights[2], 17.
    const int heights[] = {14, 15, 17, 19, 21, 22, 24, 26, 27};
    for (int n = 8; n <= 16; ++n)
        EXPECT_EQ(rowHeightForFontSize(n), heights[n - 8]) << "size " << n;
}

// Having a text is not enough: Delete carries "\x7f" and is no character, while Ctrl+A with "\x01"
// is one.
TEST(CharacterKeys, DecidedByKeyAndModifiers) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool character;
    } cases[] = {
        {Qt::Key_A, {}, "a", true},          {Qt::Key_Return, {}, "\r", true},
        {Qt::Key_Tab, {}, "\t", true},       {Qt::Key_Escape, {}, "\x1b", true},
        {Qt::Key_Backspace, {}, "\b", true}, {Qt::Key_A, Qt::ControlModifier, "\x01", true},
        {Qt::Key_Delete, {}, "\x7f", false}, {Qt::Key_Left, {}, "", false},
        {Qt::Key_F5, {}, "", false},         {Qt::Key_Control, Qt::ControlModifier, "", false},
        {Qt::Key_Adiaeresis, {}, "ä", true}, {Qt::Key_Space, {}, " ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCharacterKey(c.key, c.mods, QString::fromUtf8(c.text)), c.character)
            << "key " << c.key;
}
