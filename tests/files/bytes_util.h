#pragma once
// Small helpers for the file tests: byte fixtures written as hex dumps, little-endian
// fields and records. Whole files on disk are common/filebytes.h's, grids
// common/grids.h's.

#include <QByteArray>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace filetest {

// Bytes from a dump: pairs of hex digits, with blanks and line breaks anywhere, and
// 'quoted' runs of characters taken as they are (ASCII only). "#" comments to the end
// of its line.
inline std::string hex(std::string_view dump) {
    std::string out;
    for (size_t i = 0; i < dump.size();) {
        char ch = dump[i];
        if (std::isspace(static_cast<unsigned char>(ch))) {
            ++i;
        } else if (ch == '#') {
            while (i < dump.size() && dump[i] != '\n')
                ++i;
        } else if (ch == '\'') {
            size_t end = dump.find('\'', i + 1);
            if (end == std::string_view::npos)
                throw std::invalid_argument("unterminated quote in hex dump");
            out.append(dump.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            if (i + 1 >= dump.size() || !std::isxdigit(static_cast<unsigned char>(ch)) ||
                !std::isxdigit(static_cast<unsigned char>(dump[i + 1])))
                throw std::invalid_argument("bad hex dump near: " + std::string(dump.substr(i)));
            out += static_cast<char>(std::stoi(std::string(dump.substr(i, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// A record: 16-bit type, 16-bit body length, then the body given as a dump.
inline std::string record(uint16_t type, std::string_view bodyDump) {
    std::string body = hex(bodyDump);
    std::string out;
    out += static_cast<char>(type & 0xFF);
    out += static_cast<char>(type >> 8);
    out += static_cast<char>(body.size() & 0xFF);
    out += static_cast<char>(body.size() >> 8);
    return out + body;
}

inline std::string le16(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline unsigned word(std::string_view bytes, size_t offset) {
    return static_cast<uint8_t>(bytes.at(offset)) |
           (static_cast<unsigned>(static_cast<uint8_t>(bytes.at(offset + 1))) << 8);
}

inline std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

inline std::string str(const QByteArray& bytes) {
    return std::string(view(bytes));
}

// The bytes shown two hex digits apiece, for failure messages.
inline std::string dump(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace filetest
