#include "files/worksheet.h"

#include "files/catalogueformat.h"
#include "files/filebytes.h"
#include "platform/gridmodel.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace worksheet {
namespace {

// ---- record framing -----------------------------------------------------------------

void put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, uint32_t value) {
    put16(out, static_cast<int>(value & 0xFFFF));
    put16(out, static_cast<int>(value >> 16));
}

void putBytes(QByteArray& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
}

void header(QByteArray& out, int type, int bodyLength) {
    put16(out, type);
    put16(out, bodyLength);
}

// A record whose body is a list of bytes.
void record(QByteArray& out, int type, std::initializer_list<uint8_t> body) {
    header(out, type, static_cast<int>(body.size()));
    putBytes(out, body);
}

// A record whose body is one 16-bit word.
void wordRecord(QByteArray& out, int type, int value) {
    header(out, type, 2);
    put16(out, value);
}

// The number formats carry the euro sign, which is the byte 0x80 in code page 1252.
// They are spelled here with "€" for legibility.
std::string cp1252Euro(std::string_view utf8) {
    static constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        if (utf8.substr(i, kEuroUtf8.size()) == kEuroUtf8) {
            out += '\x80';
            i += kEuroUtf8.size();
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

// ---- template head, one function per record -------------------------------------------

void appendBof(QByteArray& out) {
    record(out, 0x0409, {0x00, 0x00, 0x10, 0x00, 0x46, 0x18});
}

void appendWriteAccess(QByteArray& out) {
    static constexpr std::string_view kUser = "Vorkasti";
    header(out, 0x005C, 112);
    out.append(static_cast<char>(kUser.size()));
    out.append(kUser.data(), static_cast<qsizetype>(kUser.size()));
    out.append(112 - 1 - static_cast<qsizetype>(kUser.size()), ' ');
}

// Written as it always was: never brought up to date with the real rows or offsets.
void appendIndex(QByteArray& out) {
    header(out, 0x020B, 16);
    put32(out, 1297);
    put16(out, 0);
    put16(out, 1);
    put32(out, 1303);
    put32(out, 1755);
}

void appendCodePage(QByteArray& out) {
    wordRecord(out, 0x0042, 1252);
}
void appendCalcMode(QByteArray& out) {
    wordRecord(out, 0x000D, 1);
}
void appendCalcCount(QByteArray& out) {
    wordRecord(out, 0x000C, 100);
}
void appendRefMode(QByteArray& out) {
    wordRecord(out, 0x000F, 1);
}
void appendIteration(QByteArray& out) {
    wordRecord(out, 0x0011, 0);
}

void appendDelta(QByteArray& out) {
    record(out, 0x0010, {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F}); // 0.001
}

void appendSaveRecalc(QByteArray& out) {
    wordRecord(out, 0x005F, 1);
}
void appendPrecision(QByteArray& out) {
    wordRecord(out, 0x000E, 1);
}
void appendDateMode(QByteArray& out) {
    wordRecord(out, 0x0022, 0);
}
void appendPrintHeaders(QByteArray& out) {
    wordRecord(out, 0x002A, 0);
}
void appendPrintGridLines(QByteArray& out) {
    wordRecord(out, 0x002B, 0);
}
void appendGridSet(QByteArray& out) {
    wordRecord(out, 0x0082, 1);
}
void appendGuts(QByteArray& out) {
    record(out, 0x0080, {0, 0, 0, 0, 0, 0, 0, 0});
}

void appendDefaultRowHeight(QByteArray& out) {
    header(out, 0x0225, 4);
    put16(out, 0);   // option flags
    put16(out, 255); // twips
}

void appendCountry(QByteArray& out) {
    header(out, 0x008C, 4);
    put16(out, 1);
    put16(out, 358);
}

void appendHideObj(QByteArray& out) {
    wordRecord(out, 0x008D, 0);
}
void appendWsBool(QByteArray& out) {
    wordRecord(out, 0x0081, 0x04C1);
}

// Arial at the given height in twentieths of a point, window-text colour.
void appendFont(QByteArray& out, int height) {
    header(out, 0x0231, 12);
    put16(out, height);
    put16(out, 0);      // option flags
    put16(out, 0x7FFF); // colour index
    putBytes(out, {5, 'A', 'r', 'i', 'a', 'l'});
}

void appendHeader(QByteArray& out) {
    header(out, 0x0014, 0);
}
void appendFooter(QByteArray& out) {
    header(out, 0x0015, 0);
}
void appendHCenter(QByteArray& out) {
    wordRecord(out, 0x0083, 0);
}
void appendVCenter(QByteArray& out) {
    wordRecord(out, 0x0084, 0);
}

void appendMargin(QByteArray& out, int type, uint8_t highByte) {
    record(out, type, {0, 0, 0, 0, 0, 0, highByte, 0x3F}); // 0.75 (E8) or 1.0 (F0)
}

void appendPageSetup(QByteArray& out) {
    record(out, 0x00A1, {0x00, 0x00, 0x66, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00,
                         0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x20, 0x20});
}

void appendBackup(QByteArray& out) {
    wordRecord(out, 0x0040, 0);
}
void appendBuiltinFmtCount(QByteArray& out) {
    wordRecord(out, 0x0056, 27);
}

void appendFormat(QByteArray& out, std::string_view text) {
    header(out, 0x041E, 3 + static_cast<int>(text.size()));
    put16(out, 0);
    out.append(static_cast<char>(text.size()));
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

void appendFormats(QByteArray& out) {
    static constexpr std::string_view kFormats[] = {
        R"(General)",
        R"(0)",
        R"(0.00)",
        R"(#,##0)",
        R"(#,##0.00)",
        R"(#,##0\ _€;\-#,##0\ _€)",
        R"(#,##0\ _€;[Red]\-#,##0\ _€)",
        R"(#,##0.00\ _€;\-#,##0.00\ _€)",
        R"(#,##0.00\ _€;[Red]\-#,##0.00\ _€)",
        R"(#,##0\ "€";\-#,##0\ "€")",
        R"(#,##0\ "€";[Red]\-#,##0\ "€")",
        R"(#,##0.00\ "€";\-#,##0.00\ "€")",
        R"(#,##0.00\ "€";[Red]\-#,##0.00\ "€")",
        R"(0\ %)",
        R"(0.00\ %)",
        R"(0.00E+00)",
        R"(#" "?/?)",
        R"(#" "??/??)",
        R"(d/m/yyyy)",
        R"(d/mmm/yy)",
        R"(d/mmm)",
        R"(mmm/yy)",
        R"(h:mm\ AM/PM)",
        R"(h:mm:ss\ AM/PM)",
        R"(h:mm)",
        R"(h:mm:ss)",
        R"(d/m/yyyy\ h:mm)",
        R"(##0.0E+0)",
        R"(mm:ss)",
        R"(@)",
        R"(_-* #,##0\ "€"_-;\-* #,##0\ "€"_-;_-* "-"\ "€"_-;_-@_-)",
        R"(_-* #,##0\ _€_-;\-* #,##0\ _€_-;_-* "-"\ _€_-;_-@_-)",
        R"(_-* #,##0.00\ "€"_-;\-* #,##0.00\ "€"_-;_-* "-"??\ "€"_-;_-@_-)",
        R"(_-* #,##0.00\ _€_-;\-* #,##0.00\ _€_-;_-* "-"??\ _€_-;_-@_-)",
    };
    for (std::string_view f : kFormats)
        appendFormat(out, cp1252Euro(f));
}

void appendWindowProtect(QByteArray& out) {
    wordRecord(out, 0x0019, 0);
}

void appendXf(QByteArray& out, uint8_t font, uint8_t format, int typeAndProtection,
              uint8_t usedAttributes) {
    header(out, 0x0443, 12);
    putBytes(out, {font, format});
    put16(out, typeAndProtection);
    putBytes(out, {0x20, usedAttributes}); // general horizontal, bottom vertical
    put16(out, 0xCE00);                    // no fill, system colours
    put32(out, 0);                         // no borders
}

void appendXfs(QByteArray& out) {
    static constexpr int kStyle = 0xFFF5; // locked style XF
    static constexpr int kCell = 0x0001;  // locked cell XF, parent style XF 0
    appendXf(out, 0, 0, kStyle, 0x00);
    appendXf(out, 1, 0, kStyle, 0xF4);
    appendXf(out, 1, 0, kStyle, 0xF4);
    appendXf(out, 2, 0, kStyle, 0xF4);
    appendXf(out, 2, 0, kStyle, 0xF4);
    for (int i = 5; i <= 14; ++i)
        appendXf(out, 0, 0, kStyle, 0xF4);
    appendXf(out, 0, 0, kCell, 0x00); // 15: default cell format of columns and rows
    appendXf(out, 1, 33, kStyle, 0xF8);
    appendXf(out, 1, 31, kStyle, 0xF8);
    appendXf(out, 1, 32, kStyle, 0xF8);
    appendXf(out, 1, 30, kStyle, 0xF8);
    appendXf(out, 1, 13, kStyle, 0xF8);
    appendXf(out, 5, 0, kCell, 0x08); // 21: every text cell, in the font that has the size
}

void appendStyle(QByteArray& out, int xfWord, uint8_t builtinStyle) {
    header(out, 0x0293, 4);
    put16(out, xfWord);
    putBytes(out, {builtinStyle, 0xFF});
}

void appendStyles(QByteArray& out) {
    appendStyle(out, 0x8010, 3); // Comma
    appendStyle(out, 0x8011, 6); // Comma [0]
    appendStyle(out, 0x8012, 4); // Currency
    appendStyle(out, 0x8013, 7); // Currency [0]
    appendStyle(out, 0x8000, 0); // Normal
    appendStyle(out, 0x8014, 5); // Percent
}

void appendDefColWidth(QByteArray& out) {
    wordRecord(out, 0x0055, 8);
}

// ---- cells ------------------------------------------------------------------------------

inline char* store16(char* p, unsigned value) {
    p[0] = static_cast<char>(value & 0xFF);
    p[1] = static_cast<char>((value >> 8) & 0xFF);
    return p + 2;
}

// The LABEL record of one cell at p; returns the byte after it.
// The 12 bytes before a LABEL record's text.
inline char* storeLabelHeader(char* p, int row, int column, unsigned length) {
    p = store16(p, kLabelType);
    p = store16(p, 8 + length);
    p = store16(p, static_cast<unsigned>(row));
    p = store16(p, static_cast<unsigned>(column));
    p = store16(p, 21); // XF of text cells
    return store16(p, length);
}

inline char* storeLabel(char* p, int row, int column, std::string_view text) {
    auto length = static_cast<unsigned>(text.size());
    p = storeLabelHeader(p, row, column, length);
    if (length > 0)
        std::memcpy(p, text.data(), length);
    return p + length;
}

// The 16-bit width of a column: pixels * 37, held to what the field can take.
int storedWidth(int widthPixels) {
    return std::clamp(widthPixels, 0, kMaxColWidth) * kWidthUnitsPerPixel;
}

// The 16-bit height of the cell font; a size the field cannot hold is held to its range.
int fontHeight(int fontSize) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{fontSize} * 20, 0, 0xFFFF));
}

[[noreturn]] void refuse(const QString& why) {
    throw WorksheetLimitError(QStringLiteral("Tiedostoa ei voi tallentaa: %1").arg(why));
}

// The sum of all text lengths, checking each against the format's limit.
uint64_t textBytes(const GridModel& grid) {
    uint64_t total = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        grid.forEachCell(r, [&](int c, std::string_view text) {
            if (c < 1)
                return; // column 0 is never written
            if (text.size() > static_cast<size_t>(kMaxTextBytes)) {
                refuse(QStringLiteral("sarakkeen %1 rivin %2 solussa on yli %3 merkkiä.")
                           .arg(c)
                           .arg(r)
                           .arg(kMaxTextBytes));
            }
            total += text.size();
        });
    }
    return total;
}

void checkCounts(const GridModel& grid) {
    if (grid.rows() > kMaxRows)
        refuse(QStringLiteral("rivejä on enemmän kuin %1.").arg(kMaxRows));
    if (grid.cols() - 1 > kMaxDataCols)
        refuse(QStringLiteral("sarakkeita on enemmän kuin %1.").arg(kMaxDataCols));
}

} // namespace

void appendHead(QByteArray& out, int fontSize) {
    appendBof(out);
    appendWriteAccess(out);
    appendIndex(out);
    appendCodePage(out);
    appendCalcMode(out);
    appendCalcCount(out);
    appendRefMode(out);
    appendIteration(out);
    appendDelta(out);
    appendSaveRecalc(out);
    appendPrecision(out);
    appendDateMode(out);
    appendPrintHeaders(out);
    appendPrintGridLines(out);
    appendGridSet(out);
    appendGuts(out);
    appendDefaultRowHeight(out);
    appendCountry(out);
    appendHideObj(out);
    appendWsBool(out);
    for (int i = 0; i < 4; ++i)
        appendFont(out, 200);
    appendFont(out, fontHeight(fontSize)); // font 5, the text cells' font
    appendHeader(out);
    appendFooter(out);
    appendHCenter(out);
    appendVCenter(out);
    appendMargin(out, 0x0026, 0xE8);
    appendMargin(out, 0x0027, 0xE8);
    appendMargin(out, 0x0028, 0xF0);
    appendMargin(out, 0x0029, 0xF0);
    appendPageSetup(out);
    appendBackup(out);
    appendBuiltinFmtCount(out);
    appendFormats(out);
    appendWindowProtect(out);
    appendXfs(out);
    appendStyles(out);
    appendDefColWidth(out);
}

void appendColInfo(QByteArray& out, int firstColumn, int widthPixels) {
    header(out, kColInfoType, 12);
    put16(out, firstColumn);
    put16(out, firstColumn);
    put16(out, storedWidth(widthPixels));
    put16(out, 15); // XF
    put16(out, 0);  // option flags
    put16(out, 0);  // reserved
}

// Written as it always was: the same in every file, whatever the size of the data.
void appendDimensions(QByteArray& out) {
    record(out, 0x0200, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00});
    record(out, 0x0208,
           {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01,
            0x0F, 0x00});
}

void appendLabel(QByteArray& out, int row, int column, std::string_view text) {
    qsizetype at = out.size();
    out.resize(at + kLabelHeaderSize + static_cast<qsizetype>(text.size()));
    storeLabel(out.data() + at, row, column, text);
}

void appendTail(QByteArray& out) {
    record(out, 0x003D, {0x68, 0x01, 0x0F, 0x00, 0x8C, 0x28, 0x82, 0x23, 0x00, 0x00}); // WINDOW1
    record(out, 0x023E, {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0});                            // WINDOW2
    record(out, 0x001D, {0x03, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0});          // SELECTION
    header(out, 0x00AB, 34);                                                           // GCW
    putBytes(out, {0x20, 0x00, 0x00});
    out.append(31, '\xFF');
    header(out, 0x000A, 0); // EOF
}

} // namespace worksheet

using namespace worksheet;

namespace {

// The file is produced in blocks of about this size, each handed on as it fills: a
// large catalogue is tens of megabytes, and one buffer of that size would be touched
// page by page for nothing.
constexpr size_t kBlock = size_t{1} << 20;

using Sink = std::function<void(const char*, size_t)>;

void sendBytes(const QByteArray& bytes, const Sink& sink) {
    sink(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The whole file, in order, for a grid already checked against the limits.
void produce(const GridModel& grid, int fontSize, const Sink& sink) {
    const int n = grid.cols() - 1;
    QByteArray fixed;
    appendHead(fixed, fontSize);
    for (int c = 1; c <= n; ++c)
        appendColInfo(fixed, c - 1, grid.colWidth(c));
    appendDimensions(fixed);
    sendBytes(fixed, sink);

    // The cells go through one block, no bigger than they need; a text that does not
    // fit in the block at all is handed on as it is.
    const size_t cellBytes = size_t(kLabelHeaderSize) * size_t(grid.rows()) * size_t(n);
    const size_t room = std::min(kBlock, cellBytes + 4096);
    std::unique_ptr<char[]> block(new char[room]);
    char* const start = block.get();
    char* p = start;
    auto flush = [&] {
        if (p != start)
            sink(start, static_cast<size_t>(p - start));
        p = start;
    };
    auto label = [&](int r, int c, std::string_view text) {
        const size_t need = kLabelHeaderSize + text.size();
        if (static_cast<size_t>(p - start) + need > room) {
            flush();
            if (need > room) {
                char header[kLabelHeaderSize];
                storeLabelHeader(header, r, c - 1, static_cast<unsigned>(text.size()));
                sink(header, kLabelHeaderSize);
                sink(text.data(), text.size());
                return;
            }
        }
        p = storeLabel(p, r, c - 1, text);
    };
    for (int r = 0; r < grid.rows(); ++r) {
        // Every cell of columns 1..n, the empty ones between the stored ones included.
        int next = 1;
        grid.forEachCell(r, [&](int c, std::string_view text) {
            if (c < 1)
                return;
            for (; next < c; ++next)
                label(r, next, {});
            label(r, c, text);
            next = c + 1;
        });
        for (; next <= n; ++next)
            label(r, next, {});
    }
    flush();

    QByteArray tail;
    appendTail(tail);
    sendBytes(tail, sink);
}

} // namespace

void checkWorksheetLimits(const GridModel& grid) {
    checkCounts(grid);
    textBytes(grid);
}

QByteArray writeWorksheet(const GridModel& grid, int fontSize) {
    checkCounts(grid);
    const uint64_t size =
        kFixedSize + uint64_t(kColInfoSize) * uint64_t(grid.cols() - 1) +
        uint64_t(kLabelHeaderSize) * uint64_t(grid.rows()) * uint64_t(grid.cols() - 1) +
        textBytes(grid);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(size));
    produce(grid, fontSize, [&](const char* data, size_t length) {
        out.append(data, static_cast<qsizetype>(length));
    });
    Q_ASSERT(static_cast<uint64_t>(out.size()) == size);
    return out;
}

void saveWorksheetFile(const GridModel& grid, int fontSize, const QString& path,
                       FileAccess access) {
    checkWorksheetLimits(grid); // before the file is touched
    saveFile(
        path,
        [&](QIODevice& out) {
            produce(grid, fontSize,
                    [&](const char* data, size_t length) { writeAllOrThrow(out, data, length); });
        },
        access);
}

QString worksheetPathFor(const QString& fileName) {
    if (isNumName(fileName))
        return fileName.left(fileName.size() - 4) + QLatin1String(".xls");
    return fileName;
}
