#include "pictures/picturenames.h"

#include "platform/convert.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// A listing is trusted again only when the folder was last changed well before it was
// taken: a file added within the same tick of the file system's clock leaves the
// modification time as it was.
constexpr qint64 kSettledMs = 2000;

} // namespace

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

QString pictureFolderPrefix(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || !QFileInfo(folder).isDir())
        return folder;
    return folder + u'/';
}

QString PictureFinder::find(const QString& folder, const QString& name) {
    const QString built = picturePath(pictureFolderPrefix(folder), name);
    if (pictureFileExists(built))
        return built;
    // The folder and the file's name as the path built gives them, so that a plain
    // prefix ("/home/u/kuvat" + "auto") is looked up as it always was (kuvatauto).
    const qsizetype slash = built.lastIndexOf(u'/');
    const QString dir = slash >= 0 ? built.left(slash + 1) : QStringLiteral("./");
    const QString base = built.mid(slash + 1).chopped(4);
    if (base.isEmpty())
        return built;
    const QString* best = nullptr;
    bool bestIsJpg = false;
    for (const QString& candidate : jpegNames(dir)) {
        if (!candidate.startsWith(base))
            continue;
        const QStringView extension = QStringView(candidate).mid(base.size());
        const bool jpg = extension.compare(u".jpg", Qt::CaseInsensitive) == 0;
        if (!jpg && extension.compare(u".jpeg", Qt::CaseInsensitive) != 0)
            continue;
        // The names are in code-point order: the first of each kind is kept.
        if (!best || (jpg && !bestIsJpg)) {
            best = &candidate;
            bestIsJpg = jpg;
        }
    }
    return best ? dir + *best : built;
}

QStringList PictureFinder::findAll(const QString& folder, std::string_view cell) {
    QStringList paths = splitPictureNames(cell);
    for (QString& name : paths)
        name = find(folder, name);
    return paths;
}

const QStringList& PictureFinder::jpegNames(const QString& folder) {
    Listing& listing = folders_[folder];
    if (listing.row == row_)
        return listing.names;
    const QDateTime modified = QFileInfo(folder).lastModified();
    const bool settled = listing.row != 0 && modified.isValid() && modified == listing.modified &&
                         listing.modified.msecsTo(listing.listedAt) > kSettledMs;
    listing.row = row_;
    if (settled)
        return listing.names;
    ++listings_;
    listing.modified = modified;
    listing.listedAt = QDateTime::currentDateTime();
    listing.names = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                                           QDir::Files | QDir::Hidden | QDir::System);
    std::sort(listing.names.begin(), listing.names.end());
    return listing.names;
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

bool isPictureFileName(const QString& path) {
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}
