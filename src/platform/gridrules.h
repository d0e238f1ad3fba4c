#pragma once
// The grid's rules that need no widget: the row height of a font size and which keys
// type a character.

#include <QString>
#include <Qt>

// The row height that goes with a font size n: n + (n / 1.4 rounded half to even).
int rowHeightForFontSize(int n);

// Whether a key types a character (sets the unsaved-changes flag): printable text,
// Enter, Tab, Esc, Backspace and Ctrl+letter do; arrows, Delete, function keys and bare
// modifiers do not. Decided from the key and modifiers, since the text a key carries
// differs between platforms (Delete carries DEL on X11).
bool isCharacterKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
