#include "help/about.h"

#include "settings/appfolder.h"

#include <QDir>
#include <QFileInfo>

QString aboutText() {
    return QStringLiteral("Versio 2.2\n\nEmail: ") + QString::fromUtf16(kContactAddress);
}

std::optional<QString> readmeToOpen() {
    // By its absolute path: the current folder stays the one the program was started
    // in, where the open and import dialogs begin.
    QFileInfo info(QDir(programFolder()).absoluteFilePath(QString::fromUtf16(kReadmeFileName)));
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return info.absoluteFilePath();
}
