/*
 * Splits text held in memory into lines through LineReader, and reads or replaces small files as
 * whole byte arrays, with file failures raised as exceptions.
 */
#include "files/textfile.h"

#include "files/filebytes.h"
#include "platform/handler.h"

#include <QFile>
#include <QFileInfo>

// With no 0x1A, find gives npos and substr keeps the whole text.
LineReader::LineReader(std::string_view bytes)
    : rest_(bytes.substr(0, bytes.find('\x1A'))) {}

// The returned view points into scratch_, so the next call overwrites it; "a\rb" comes back as
// "ab".
std::string_view LineReader::withoutCr(std::string_view line) {
    scratch_.clear();
    for (char ch : line) {
        if (ch != '\r')
            scratch_ += ch;
    }
    return scratch_;
}

std::vector<QByteArray> readTextLines(const QByteArray& bytes) {
    std::vector<QByteArray> lines;
    LineReader reader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    for (std::string_view line; reader.next(line);) {
        if (line.empty())
            lines.emplace_back(); // empty lines are null QByteArrays
        else
            lines.emplace_back(line.data(), static_cast<qsizetype>(line.size()));
    }
    return lines;
}

std::optional<QByteArray> readFileIfExists(const QString& path) {
    QFileInfo info(path);
    // Checked before opening, so that a missing file gives nullopt while a failed open throws.
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(FileStep::Open, path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; without this check a broken read would pass for a
    // short or empty file.
    if (file.error() != QFileDevice::NoError)
        throw fileError(FileStep::Read, path, file.errorString());
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    saveFile(
        path,
        [&](QIODevice& out) {
            writeAllOrThrow(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        },
        access);
}
