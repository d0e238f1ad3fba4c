#include "files/textfile.h"

#include "files/filebytes.h"
#include "platform/handler.h"

#include <QFile>
#include <QFileInfo>

std::vector<QByteArray> readTextLines(const QByteArray& bytes) {
    std::vector<QByteArray> lines;
    QByteArray line;
    bool open = false; // bytes were consumed since the last line ended
    for (char b : bytes) {
        if (b == '\x1A')
            break;
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            continue;
        }
        open = true;
        // A CR is never part of a line: before LF it belongs to the line end, alone
        // it is dropped.
        if (b != '\r')
            line.append(b);
    }
    if (open)
        lines.push_back(line);
    return lines;
}

std::optional<QByteArray> readFileIfExists(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(file.errorString());
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    saveFile(path, [&](QIODevice& out) {
        writeAllOrThrow(out, bytes.constData(), static_cast<size_t>(bytes.size()));
    });
}
