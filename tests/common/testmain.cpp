// Every test executable runs inside a QApplication on the offscreen platform, with one
// 1024 x 768 screen at 96 DPI and no window frames, so window geometry in tests is the
// geometry a user sees on such a screen.
#include "settings/recovery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir configDir;
    QString config = configDir.filePath("screen.json");
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(R"({ "synchronousWindowSystemEvents": false, "windowFrameMargins": false,
  "screens": [ { "name": "S1", "x": 0, "y": 0, "width": 1024, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    }
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    // Tests must not read or write the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // Nor leave recovery copies in the user's state folder.
    QTemporaryDir stateDir;
    setRecoveryFolderOverride(stateDir.path() + "/kokoelmo/");
    // Nor the thumbnails that the user's desktop shares (pictures/thumbnails.h).
    QTemporaryDir cacheDir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir.path()));
    // Nor the recent files and the window's place.
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateDir.path()));
    QTemporaryDir userConfigDir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfigDir.path()));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
