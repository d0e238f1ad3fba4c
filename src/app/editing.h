#pragma once
// Rules of editing the catalogue grid that need no window.

#include <Qt>

class QString;

inline constexpr int kMaxRowsForInsert = 16380; // a row is added only up to 16381 rows
inline constexpr int kMaxColsForInsert = 253;   // a column only up to 254 columns
inline constexpr int kNewColumnWidth = 50;
inline constexpr int kMinFontSize = 8;
inline constexpr int kMaxFontSize = 16;

// The row height that goes with a font size n: n + (n / 1.4 rounded half to even).
int rowHeightForFontSize(int n);

// Whether a key types a character (sets the unsaved-changes flag): printable text,
// Enter, Tab, Esc, Backspace and Ctrl+letter do; arrows, Delete, function keys and bare
// modifiers do not. Decided from the key and modifiers, since the text a key carries
// differs between platforms (Delete carries DEL on X11).
bool isCharacterKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
