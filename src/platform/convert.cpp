/*
 * Turns text into 32-bit integers and moves text between Unicode, UTF-8 and Windows-1252 bytes.
 * One table of 32 characters serves both directions: decoding indexes it by byte, while encoding
 * searches it through cp1252Byte. The QString form of strToInt first encodes its text and then
 * runs the byte parser, and strToIntOrThrow turns an empty result into an exception. Case folding
 * reads a second pair of tables built at compile time, so nothing here has state that changes
 * between calls.
 */
#include "platform/convert.h"

#include <cmath>
#include <cstdint>

namespace {

// Unicode of the bytes 0x80..0x9F; the undefined ones map to themselves.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a character, or "?".
char cp1252Byte(char32_t u) {
    // Outside 0x80..0x9F the code page agrees with Unicode number for number. U+0080 itself gives
    // "?", because byte 0x80 is the euro sign.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == u)
            return static_cast<char>(0x80 + k);
    return '?';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> strToInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses an empty text as well as a sign or a prefix with no digit after it, such as "-" or
    // "$".
    if (i == s.size())
        return std::nullopt;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + uint64_t(d);
        // Checked after each digit, so value stays below 2^32 before the next multiplication and a
        // text of any length cannot wrap the 64 bits.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        // The 32 bits are read as a signed number before the sign is applied: "$FFFFFFFF" is -1
        // and "-$FFFFFFFF" is 1. Negating in 64 bits avoids overflow for $80000000.
        auto bits = static_cast<uint32_t>(value);
        int32_t v = static_cast<int32_t>(bits);
        return negative ? static_cast<int>(-static_cast<int64_t>(v)) : v;
    }
    // The sign goes in before the range check, so "-2147483648" passes while "2147483648" is
    // refused.
    int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> strToInt(const QString& text) {
    // A character outside the code page arrives as "?", which is no digit, so the parse fails as
    // it should.
    return strToInt(toCp1252(text));
}

namespace {

// A value as the message quotes it: a long one (a damaged file) only by its start.
QString quoted(const QString& text) {
    constexpr qsizetype kMostQuoted = 40;
    return text.size() <= kMostQuoted ? text : text.left(kMostQuoted) + QStringLiteral("…");
}

} // namespace

// The message is held as UTF-8, so what() must be decoded as UTF-8 for display.
ConversionError::ConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("Arvo \"%1\" ei ole kelvollinen kokonaisluku.")
                             .arg(quoted(text))
                             .toStdString()) {}

int strToIntOrThrow(const QString& text) {
    auto v = strToInt(text);
    if (!v)
        throw ConversionError(text);
    return *v;
}

int roundHalfEven(double value) {
    // nearbyint follows the current floating-point rounding mode; halves go to even only under the
    // default one. The value must fit an int.
    return static_cast<int>(std::nearbyint(value));
}

QString fromCp1252(std::string_view bytes) {
    // The buffer starts uninitialized because the loop writes every position: each byte gives
    // exactly one UTF-16 unit.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* d = out.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

std::string toCp1252(QStringView text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        // A surrogate without its partner falls through to cp1252Byte and becomes "?" too.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i; // one character outside the code page: one "?"
            out.push_back('?');
            continue;
        }
        out.push_back(cp1252Byte(u));
    }
    return out;
}

bool appendUtf8AsCp1252(std::string_view utf8, std::string& out) {
    bool replaced = false;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const auto* ascii = p;
        while (ascii < end && *ascii < 0x80)
            ++ascii;
        out.append(reinterpret_cast<const char*>(p), size_t(ascii - p));
        p = ascii;
        if (p == end)
            break;
        // One multi-byte sequence: its length from the lead byte, then its continuations.
        const unsigned char lead = *p;
        // Length 0 marks a byte that cannot begin a sequence: a stray continuation, 0xC0, 0xC1 or
        // anything above 0xF4.
        const int length = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 0;
        char32_t u = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        int i = 1;
        for (; length > 0 && i < length && p + i < end && (p[i] & 0xC0) == 0x80; ++i)
            u = (u << 6) | (p[i] & 0x3F);
        // Besides missing continuations, this refuses overlong forms (E0 80 80 decodes to 0, below
        // 0x800), surrogates and values above 0x10FFFF.
        const bool valid = length > 0 && i == length &&
                           !(length == 3 && (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))) &&
                           !(length == 4 && (u < 0x10000 || u > 0x10FFFF));
        const char b = valid ? cp1252Byte(u) : '?';
        // A genuine "?" is ASCII and was copied above, so one seen here always means a
        // replacement.
        replaced = replaced || b == '?';
        out.push_back(b);
        p += valid ? length : 1;
    }
    return replaced;
}

void appendCp1252AsUtf8(std::string_view bytes, std::string& out) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        const char16_t u = b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
        // Two bytes reach up to 0x7FF; the table's larger characters need three. Byte 0x80 is
        // U+20AC and becomes E2 82 AC.
        if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

namespace {

struct FoldTables {
    unsigned char fold[256];
    unsigned char caseBits[256];
};

constexpr FoldTables makeFoldTables() {
    FoldTables t{};
    for (int b = 0; b < 256; ++b)
        t.fold[b] = static_cast<unsigned char>(b);
    auto pair = [&t](int capital, int small) {
        t.fold[capital] = static_cast<unsigned char>(small);
        // Works because each capital's bits are all present in its small letter: 0x8A and 0x9A
        // differ by 0x10, 0x9F and 0xFF by 0x60.
        t.caseBits[small] = static_cast<unsigned char>(small & ~capital);
    };
    for (int b = 'A'; b <= 'Z'; ++b)
        pair(b, b + 0x20);
    // À..Þ less × (0xD7): their small letters are 0x20 above them.
    for (int b = 0xC0; b <= 0xDE; ++b) {
        // Pairing × would fold it to ÷ (0xF7), which is a different sign.
        if (b != 0xD7)
            pair(b, b + 0x20);
    }
    pair(0x8A, 0x9A); // Š š
    pair(0x8C, 0x9C); // Œ œ
    pair(0x8E, 0x9E); // Ž ž
    pair(0x9F, 0xFF); // Ÿ ÿ
    return t;
}
constexpr FoldTables kFoldTables = makeFoldTables();

} // namespace

unsigned char foldCp1252(unsigned char b) {
    return kFoldTables.fold[b];
}

// Expects a byte already folded; a capital gives 0. For ÿ the bits are 0x60, so 0xBF and 0xDF also
// pass the (t | bits) == f test, and a hit there still has to be confirmed with foldCp1252.
unsigned char foldCp1252CaseBits(unsigned char folded) {
    return kFoldTables.caseBits[folded];
}
