/*
 * Passes local paths as file URLs, which QDesktopServices::openUrl takes.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

bool QtShell::open(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
