#include "pictures/picturenames.h"

#include "platform/convert.h"

#include <QFileInfo>

QStringList splitPictureNames(std::string_view cell) {
    // The bytes are Windows-1252, in which "?" is the single byte 0x3F, so splitting
    // the bytes first and converting each name gives the same names as the reverse.
    QStringList names;
    size_t start = 0;
    for (;;) {
        size_t mark = cell.find('?', start);
        if (mark == std::string_view::npos) {
            names.append(fromCp1252(cell.substr(start)));
            return names;
        }
        names.append(fromCp1252(cell.substr(start, mark - start)));
        start = mark + 1;
    }
}

QString picturePath(const QString& folder, const QString& name) {
    return folder + name + QStringLiteral(".jpg");
}

QStringList picturePaths(const QString& folder, std::string_view cell) {
    QStringList paths = splitPictureNames(cell);
    for (QString& name : paths)
        name = picturePath(folder, name);
    return paths;
}

bool pictureFileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

int stepPictureIndex(int index, int step, int count) {
    int next = index + step;
    if (next == -1)
        return count - 1;
    if (next == count)
        return 0;
    return next;
}
