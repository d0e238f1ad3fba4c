#pragma once
// What every reader of outside bytes must hold for any input, one function per reader.
// The libFuzzer targets (fuzz_*.cpp) feed them; test_reliability replays every kept
// input (tests/fuzz-corpus/) through them in the ordinary and the sanitizer builds.
//
// Each check returns nullptr when the input passed, else what went wrong. Crashes,
// hangs, leaks and undefined behaviour are the sanitizers' and the fuzzer's to find;
// these checks add what a reader must leave behind: counts within what the format can
// name, memory within a small multiple of the input, and, for every grid that a file
// can hold, the same grid back after writing it and reading it again.

#include "files/catalogueformat.h"
#include "files/textfile.h"
#include "files/tsvfile.h"
#include "files/worksheet.h"
#include "files/worksheetreader.h"
#include "pictures/jpegimage.h"
#include "pictures/picturebox.h"
#include "pictures/thumbnails.h"
#include "platform/convert.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"
#include "settings/filelist.h"
#include "settings/settingsfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzcheck {

// Grids up to this many cells are also written back and read again; larger ones only
// cost time without reaching new code.
inline constexpr int64_t kRoundTripCells = 20000;

// The row table of 65,536 rows is the most a grid needs besides the texts.
inline bool memoryWithinInput(const GridModel& grid, size_t inputSize) {
    return grid.storedBytes() <= 64 * inputSize + (size_t{8} << 20);
}

// Whether the data cells of the first rows x cols agree, an empty cell and no cell alike.
// Only the cells held are walked: a wide, mostly empty grid costs its texts, not its area.
inline bool sameCells(const GridModel& a, const GridModel& b, int rows, int cols) {
    std::vector<std::pair<int, std::string_view>> heldA;
    std::vector<std::pair<int, std::string_view>> heldB;
    auto held = [cols](const GridModel& g, int r,
                       std::vector<std::pair<int, std::string_view>>& out) {
        out.clear();
        const int end = std::min(cols, g.cols());
        g.forEachCell(r, [&](int c, std::string_view bytes) {
            if (c >= 1 && c < end && !bytes.empty())
                out.emplace_back(c, bytes);
        });
    };
    for (int r = 0; r < rows; ++r) {
        held(a, r, heldA);
        held(b, r, heldB);
        if (heldA != heldB)
            return false;
    }
    return true;
}

// A grid that a worksheet can hold comes back from writing and reading unchanged.
inline const char* worksheetRoundTrip(const GridModel& grid) {
    QByteArray file;
    try {
        file = writeWorksheet(grid, 12);
    } catch (const WorksheetLimitError&) {
        return nullptr; // more than a worksheet holds: refused before writing, as it must be
    }
    GridModel back;
    bool warned = false;
    const WorksheetReadResult r = readWorksheet(
        std::string_view(file.constData(), size_t(file.size())), back, [&] { warned = true; });
    if (warned || !r.cellsLoaded || r.cutShort || r.fontHeight != 240)
        return "a written worksheet is not read back by position";
    if (back.rows() != std::max(grid.rows(), 2) || back.cols() != grid.cols())
        return "a written worksheet comes back with other counts";
    for (int c = 1; c < grid.cols(); ++c)
        if (back.colWidth(c) != std::clamp(grid.colWidth(c), 0, worksheet::kMaxColWidth))
            return "a written worksheet comes back with other widths";
    if (!sameCells(grid, back, grid.rows(), grid.cols()))
        return "a written worksheet comes back with other texts";
    return nullptr;
}

// Any bytes as a worksheet file: mostly the byte search for records.
inline const char* worksheetFile(std::string_view bytes) {
    GridModel grid;
    int warnings = 0;
    const WorksheetReadResult r = readWorksheet(bytes, grid, [&] { ++warnings; });
    // Row 65535 and grid column 65536 are the farthest a record can reach.
    if (grid.rows() < 2 || grid.rows() > 65536 || grid.cols() < 2 || grid.cols() > 65537)
        return "worksheet counts outside what a record can name";
    if (warnings != (r.searched ? 1 : 0))
        return "the warning before the search is not shown exactly once";
    if (r.fontHeight && (r.searched || r.cutShort || !r.cellsLoaded))
        return "a font height taken from a file that was not read by position";
    if (r.cutShort != (r.cutShortAt != nullptr))
        return "a cut-short reading that does not say where";
    if (!memoryWithinInput(grid, bytes.size()))
        return "the worksheet reader holds far more memory than its input";
    if (!r.cutShort && int64_t{grid.rows()} * grid.cols() <= kRoundTripCells)
        return worksheetRoundTrip(grid);
    return nullptr;
}

// The template head of our own files followed by any bytes: the reading by position
// (column records at 1709, the dimension block, the text cells) and its way out into
// the search.
inline const char* worksheetAfterHead(std::string_view tail) {
    static const QByteArray head = [] {
        QByteArray h;
        worksheet::appendHead(h, 12);
        return h;
    }();
    std::string file(head.constData(), size_t(head.size()));
    file.append(tail);
    return worksheetFile(file);
}

// Any bytes as a ".num" file.
inline const char* numFile(std::string_view bytes) {
    GridModel grid;
    readNum(bytes, grid);
    if (grid.cols() < 2 || size_t(grid.cols()) > bytes.size() + 2 || grid.rows() < 1)
        return ".num counts beyond what the input can name";
    if (!memoryWithinInput(grid, bytes.size()))
        return "the .num reader holds far more memory than its input";
    if (int64_t{grid.rows()} * grid.cols() > kRoundTripCells)
        return nullptr;

    // What was read holds no separator, line end or 0x1A in its texts, so written again
    // it comes back the same.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeNum(grid, out);
    GridModel back;
    const QByteArray& written = out.data();
    readNum(std::string_view(written.constData(), size_t(written.size())), back);
    if (back.cols() != grid.cols() || back.rows() != std::max(grid.rows(), 10))
        return ".num written again comes back with other counts";
    for (int c = 1; c < grid.cols(); ++c)
        if (back.colWidth(c) != grid.colWidth(c))
            return ".num written again comes back with other widths";
    if (!sameCells(grid, back, grid.rows(), grid.cols()))
        return ".num written again comes back with other texts";
    return worksheetRoundTrip(grid);
}

// The bytes as a file of the program's own, read through the file system as the program
// reads it (readFileIfExists with the file's bound): nothing when it is refused, which a
// file over the bound must be; a file within it comes back unchanged.
inline std::optional<QByteArray> readAsOwnFile(const QByteArray& bytes, qint64 most,
                                               const char*& fault) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tiedosto.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        fault = "the input could not be written as a file";
        return std::nullopt;
    }
    file.close();
    try {
        std::optional<QByteArray> read = readFileIfExists(path, most);
        if (bytes.size() > most)
            fault = "a file over its bound is read";
        else if (read != bytes)
            fault = "a file within its bound comes back changed";
        return read;
    } catch (const PlatformError&) {
        if (bytes.size() <= most)
            fault = "a file within its bound is refused";
        return std::nullopt;
    }
}

// Any bytes as the settings file "asetukset.txt".
inline const char* settingsFile(std::string_view input) {
    const char* fault = nullptr;
    const std::optional<QByteArray> read = readAsOwnFile(
        QByteArray(input.data(), qsizetype(input.size())), kMostSettingsFileBytes, fault);
    if (fault != nullptr || !read)
        return fault;
    const QByteArray& file = *read;
    const std::vector<SettingLine> lines = parseSettings(file);
    if (lines.size() > readTextLines(file).size())
        return "more settings than lines";
    for (const SettingLine& s : lines)
        if (s.value.size() > kMostPathBytes)
            return "a setting's value is longer than a path";

    // Applying the file: the last value of each key wins; a colour that is no number
    // stops the run, as in the program; a value longer than a path is told, not applied.
    struct Sink : SettingsSink {
        std::array<QString, 5> values;
        std::array<bool, 5> given{};
        size_t refused = 0;
        void setPictureFolder(const QString& folder) override {
            put(SettingKey::PictureFolder, folder);
        }
        void setColourText(SettingKey colour, const QString& text) override {
            if (colour == SettingKey::PictureFolder)
                throw std::logic_error("the picture folder given as a colour");
            put(colour, text);
            colourValue(text); // raises ConversionError as the panel's field does
        }
        void refuseTooLong(SettingKey) override { ++refused; }
        void put(SettingKey key, const QString& value) {
            values[size_t(key)] = value;
            given[size_t(key)] = true;
        }
    } sink;
    try {
        applySettingsFile(file, sink);
    } catch (const ConversionError& e) {
        // The message quotes a value by its start only, whatever its length.
        if (std::string_view(e.what()).size() > 200)
            return "a conversion error quotes a long value whole";
    }
    if (sink.refused > size_t(std::count_if(lines.begin(), lines.end(),
                                            [](const SettingLine& s) { return s.tooLong; })))
        return "a line is refused as too long that is not";

    // Every value that was applied is written and read back the same (values hold no
    // line ends: lines never do).
    for (const QString& v : sink.values)
        if (v.contains(u'\r') || v.contains(u'\n'))
            return "a setting value holds a line end";
    const SettingsTexts texts{sink.values[0], sink.values[1], sink.values[2], sink.values[3],
                              sink.values[4]};
    const std::vector<SettingLine> again = parseSettings(settingsFileBytes(texts));
    if (again.size() != 5)
        return "the written settings file does not hold five settings";
    for (const SettingLine& s : again)
        if (s.value != sink.values[size_t(s.key)])
            return "a setting written comes back changed";

    // A colour's text as the program writes it converts back to the same colour.
    for (size_t k = 1; k < 5; ++k) {
        if (const std::optional<int> v = strToInt(sink.values[k]))
            if (colourValue(colourText(*v)) != *v)
                return "a colour written as text converts to another colour";
    }
    return nullptr;
}

// Any bytes as the file list "asetukset2.txt".
inline const char* fileListFile(std::string_view input) {
    const char* fault = nullptr;
    const std::optional<QByteArray> read =
        readAsOwnFile(QByteArray(input.data(), qsizetype(input.size())), kMostFileListBytes, fault);
    if (fault != nullptr || !read)
        return fault;
    const QByteArray& file = *read;
    GridModel lista;
    lista.setCols(2);
    const std::vector<QByteArray> lines = readTextLines(file);
    const bool loaded = loadFileList(file, lista);
    if (loaded != !lines.empty())
        return "the list is loaded from a file without lines, or not from one with lines";
    if (!loaded)
        return lista.rows() == 1 ? nullptr : "a file without lines changed the list";

    // The rule: empty lines and lines longer than a path are skipped, and the loading
    // stops at the bound on entries.
    std::vector<QByteArray> paths;
    bool lastSkipped = false;
    for (const QByteArray& line : lines) {
        if (paths.size() == size_t(kMostListEntries))
            break;
        lastSkipped = line.isEmpty() || line.size() > kMostPathBytes;
        if (!lastSkipped)
            paths.push_back(line);
    }
    const int expectedRows = int(paths.size()) + (lastSkipped ? 1 : 0);
    if (lista.rows() != std::max(expectedRows, 1))
        return "the list has not one row per entry";
    if (lista.rows() > kMostListEntries)
        return "the list holds more rows than its bound";
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string_view cell = lista.cell(1, int(i));
        if (cell != std::string_view(paths[i].constData(), size_t(paths[i].size())))
            return "an entry's path is not the line's bytes";
        // The name is screen text kept in the grid's code page: what that cannot hold
        // shows as "?".
        const QString name = displayName(QString::fromUtf8(paths[i]));
        if (lista.text(0, int(i)) != fromCp1252(toCp1252(name)))
            return "an entry's name is not its path's display name";
    }

    // Written without empty rows and read again: the same entries.
    GridModel again;
    again.setCols(2);
    const QByteArray written = ::fileListBytes(lista, ListRows::NonEmpty);
    if (!paths.empty()) {
        if (!loadFileList(written, again) || again.rows() != int(paths.size()))
            return "the written list does not come back with its entries";
        for (size_t i = 0; i < paths.size(); ++i)
            if (again.cell(1, int(i)) != lista.cell(1, int(i)))
                return "the written list comes back with other paths";
    }
    return nullptr;
}

// The limits of a picture fed to the JPEG check: the program's own are larger than the
// fuzzer's memory, and the code that keeps to them is the same.
inline JpegLimits fuzzJpegLimits() {
    JpegLimits limits;
    limits.statedPixels = qint64(1) << 20; // 4 MiB of pixels: a 1024 x 1024 picture
    limits.workingBytes = 64L << 20;
    // A megapixel of 64 scans, a small picture of the usual 300: within the run's second.
    limits.scanPixels = qint64(1) << 26;
    return limits;
}

// The thumbnail that the JPEG corpus's PNG seeds name.
inline const char* const kFuzzThumbnailUri = "file:///kuvat/kuva.jpg";
inline constexpr qint64 kFuzzThumbnailMtime = 1700000000;

// A picture file as the panel (reduced for its box) and the viewer (whole) decode it,
// its EXIF read, and the same bytes as a thumbnail: a picture comes out with the size
// and orientation it states and never more pixels than that; an error is the usual one.
inline const char* jpegFile(std::string_view bytes) {
    const QByteArray data(bytes.data(), qsizetype(bytes.size()));
    const JpegLimits limits = fuzzJpegLimits();
    for (const QSize box : {kPictureBox, QSize()}) {
        QBuffer device;
        device.setData(data);
        device.open(QIODevice::ReadOnly);
        try {
            const JpegPicture p = decodeJpeg(device, box, limits);
            if (p.orientation < 1 || p.orientation > 8)
                return "orientation out of range";
            if (p.image.isNull())
                return "no pixels and no error";
            if (qint64(p.size.width()) * p.size.height() > limits.statedPixels)
                return "a picture over the stated limit was decoded";
            if (box.isEmpty()
                    ? p.image.size() != p.size
                    : p.image.width() > p.size.width() || p.image.height() > p.size.height())
                return "decoded pixels do not match the picture's size";
        } catch (const PlatformError&) {
            // refused as the panel reports it; the viewer stays silent
        }
    }
    const int orientation = exifOrientation(QByteArrayView(data));
    if (orientation < 1 || orientation > 8)
        return "EXIF orientation out of range";
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    const QImage thumbnail =
        readThumbnail(device, QString::fromLatin1(kFuzzThumbnailUri), kFuzzThumbnailMtime);
    if (!thumbnail.isNull() && (thumbnail.width() > 1024 || thumbnail.height() > 1024))
        return "a thumbnail over 1024 pixels was taken";
    return nullptr;
}

} // namespace fuzzcheck
