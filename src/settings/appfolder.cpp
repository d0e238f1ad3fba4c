/*
 * Works out folders afresh on each call, with two process-wide overrides that win while they are
 * not empty. The settings folder is derived from the program folder and the picture fallback from
 * the settings folder, so overriding the program folder alone shifts all three.
 */
#include "settings/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& programFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

void setProgramFolderOverride(const QString& folder) {
    programFolderOverride() = folder;
}

QString programFolder() {
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}
} // namespace

void setSettingsFolderOverride(const QString& folder) {
    folderOverride() = folder;
}

QString settingsFolder() {
    // An override is returned as it stands, neither tested for writing nor created.
    if (!folderOverride().isEmpty())
        return folderOverride();
    return settingsFolderFor(programFolder());
}

QString settingsFolderFor(const QString& folder) {
    // A folder that exists and that this user may write to: the copy is portable.
    if (QFileInfo(folder).isWritable())
        return folder;
    QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    // Callers append names directly: without the slash, "kuvat/" would fuse with the last folder's
    // name.
    if (!config.endsWith(QLatin1Char('/')))
        config += QLatin1Char('/');
    return config;
}

QString pictureFallbackFolder() {
    return settingsFolder() + QStringLiteral("kuvat/");
}

// The two parts are joined as they are, so `belowHome` brings its own leading "/".
QString desktopFolder(const char* variable, const QString& belowHome) {
    const QString folder = qEnvironmentVariable(variable);
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
        return folder;
    return QDir::homePath() + belowHome;
}
