#include "settings/recentfiles.h"

#include "files/textfile.h"
#include "settings/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <exception>

QString recentFilesPath() {
    return desktopFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")) +
           QStringLiteral("/kokoelmo/viimeisimmat.txt");
}

QStringList parseRecentFiles(const QByteArray& bytes) {
    QStringList paths;
    for (const QByteArray& line : readTextLines(bytes)) {
        if (paths.size() == kMostRecentFiles)
            break;
        if (line.isEmpty() || line.size() > PATH_MAX)
            continue;
        const QString path = QString::fromUtf8(line);
        if (QDir::isAbsolutePath(path) && !paths.contains(path))
            paths << path;
    }
    return paths;
}

QByteArray recentFilesBytes(const QStringList& paths) {
    QByteArray bytes;
    for (const QString& path : paths)
        bytes += path.toUtf8() + '\n';
    return bytes;
}

QStringList withRecentFile(QStringList paths, const QString& path) {
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kMostRecentFiles)
        paths.removeLast();
    return paths;
}

QStringList loadRecentFiles() {
    try {
        // A list of ours holds at most this much; a larger file is no list of ours.
        constexpr qint64 kMostBytes = qint64(kMostRecentFiles) * (PATH_MAX + 1);
        if (std::optional<QByteArray> bytes = readFileIfExists(recentFilesPath(), kMostBytes))
            return parseRecentFiles(*bytes);
    } catch (const std::exception&) {
        // An unreadable list is an empty one: it only saves the user a few clicks.
    }
    return {};
}

void storeRecentFiles(const QStringList& paths) {
    try {
        const QString path = recentFilesPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeWholeFile(path, recentFilesBytes(paths), FileAccess::UserOnly);
    } catch (const std::exception&) {
        // Passed over, as for reading: the catalogue itself is saved or open all the same.
    }
}
