#include "help/about.h"

#include "settings/appfolder.h"

#include <QDir>
#include <QFileInfo>

QString aboutText() {
    return QStringLiteral("Versio 2.2\r\rEmail: ") + QString::fromUtf16(kContactAddress);
}

QString dialogText(const QString& message) {
    QString out = message;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

std::optional<QString> readmeToOpen() {
    QDir::setCurrent(programFolder());
    const QString name = QString::fromUtf16(kReadmeFileName);
    QFileInfo info(name);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return info.absoluteFilePath();
}
