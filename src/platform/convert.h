#pragma once
// Conversions that every part of the program shares: the one integer conversion,
// the one rounding to whole numbers, and the Windows-1252 edge between the bytes a
// catalogue stores and the Unicode text the screen shows.

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Text to a 32-bit integer: optional leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits (either case) after "$", "x", "X", "0x" or "0X".
// Nothing may follow. A decimal value outside the 32-bit signed range is an error; a
// hexadecimal one may use all 32 bits ("$FFFFFFFF" is -1).
std::optional<int> strToInt(std::string_view text);
std::optional<int> strToInt(const QString& text);

// The error the program shows when a text that must be an integer is not one.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
};
// strToInt, raising ConversionError on failure: Arvo "text" ei ole kelvollinen
// kokonaisluku. (a text of more than 40 characters quoted by its start and "…").
int strToIntOrThrow(const QString& text);

// Nearest whole number; an exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4).
int roundHalfEven(double value);

// Windows-1252 <-> Unicode. Every byte maps to one character and back, the five bytes
// the code page leaves undefined included (they map to the C1 controls of the same
// number), so any bytes read come back unchanged. A character the code page cannot hold
// becomes "?".
QString fromCp1252(std::string_view bytes);
std::string toCp1252(QStringView text);
// A Windows-1252 byte with its letter made small: every letter the code page holds in
// both cases folds (A–Z, À–Þ but ×, Š, Œ, Ž, Ÿ), so "ÄYRI" folds as "äyri".
unsigned char foldCp1252(unsigned char b);
// The bits a byte's capital lacks of its folded form (0 for a byte that is no capital's
// small letter): capital | bits == folded, so a text byte t is either case of the folded
// byte f only if (t | bits(f)) == f. A search can test many bytes at once so.
unsigned char foldCp1252CaseBits(unsigned char folded);
// The same from UTF-8, appended to out (no QString on the way: the spreadsheet readers
// convert every cell). A byte that is no part of valid UTF-8 becomes "?" too. Returns
// whether any character became "?".
bool appendUtf8AsCp1252(std::string_view utf8, std::string& out);
// Windows-1252 bytes as UTF-8, appended to out.
void appendCp1252AsUtf8(std::string_view bytes, std::string& out);

// A colour value as the program stores it: red in the low byte, green in the middle
// byte, blue in the high byte (value = red + 256 x green + 65536 x blue).
#include <QColor>
inline QColor colourFromRef(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
inline int colourRef(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
