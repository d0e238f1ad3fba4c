/*
 * Splits text bytes into lines, and reads or replaces small files whole. readTextLines drains a
 * LineReader into copies that own their bytes; the whole-file functions pass bytes through unsplit
 * and report failures by throwing.
 */
#include "files/textfile.h"

#include "files/filebytes.h"
#include "platform/handler.h"

#include <QFile>
#include <QFileInfo>

// Without a 0x1A, find gives npos and substr keeps the whole text.
LineReader::LineReader(std::string_view bytes)
    : rest_(bytes.substr(0, bytes.find('\x1A'))) {}

std::string_view LineReader::withoutCr(std::string_view line) {
    // The buffer is reused, so a line returned from here earlier stops being valid.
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

std::optional<QByteArray> readFileIfExists(const QString& path, qint64 most) {
    QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    openForReading(file);
    const auto tooLarge = [&] {
        return fileError(FileStep::Read, path,
                         QStringLiteral("Se on suurempi kuin %1 kt, eikä se siksi voi olla "
                                        "ohjelman oma tiedosto.")
                             .arg(most / 1024));
    };
    // Refuses by the reported size before any bytes are loaded.
    if (file.size() > most)
        throw tooLarge();
    // Read by the bound, not by the size: a file that grows while it is read is still
    // refused once it passes the bound.
    QByteArray bytes = file.read(most + 1);
    if (file.error() != QFileDevice::NoError)
        throw fileError(FileStep::Read, path, file.errorString());
    // With most = 1024 the read asks for 1025 bytes: 1024 pass, a 1025th proves the file too
    // large.
    if (bytes.size() > most)
        throw tooLarge();
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    saveFile(
        path,
        [&](QIODevice& out) {
            // A failed write leaves this callback as an exception, so saveFile cannot take it for
            // a completed one.
            writeAllOrThrow(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        },
        access);
}
