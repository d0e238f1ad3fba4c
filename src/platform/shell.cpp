#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

void QtShell::open(const QString& path) {
    // The result is not examined: without an associated program nothing happens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
