// What every desktop program has beside its own commands: "Tiedosto" >
// "Viimeisimmät" (the catalogues opened or saved last), "Muokkaa" > "Lisää kuvia
// riville…" (photos added to the current row as a drop onto it adds them), and the
// window's size and place kept between starts.

#include "app/trahat.h"
#include "settings/appfolder.h"
#include "settings/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {
// The window's size and place, in the desktop's configuration folder.
QString windowPlacePath() {
    return desktopFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) +
           QStringLiteral("/kokoelmo/ikkuna.conf");
}
const QString kGeometryKey = QStringLiteral("ikkuna/paikka");
} // namespace

void TRahat::connectConveniences() {
    connect(recentMenu, &QMenu::aboutToShow, this, &TRahat::fillRecentMenu);
    fillRecentMenu();
    bind(addPicturesAction, &TRahat::lisaakuvia);
}

void TRahat::fillRecentMenu() {
    recentMenu->clear();
    const QStringList paths = loadRecentFiles();
    recentMenu->setEnabled(!paths.isEmpty());
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        // "&1" … "&9" and "1&0": the menu answers the digit.
        const QString key = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* item = recentMenu->addAction(key + QLatin1Char(' ') + QFileInfo(path).fileName());
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(QDir::toNativeSeparators(path));
        connect(item, &QAction::triggered, this,
                [this, path] { command([this, &path] { openPath(path); }); });
    }
}

void TRahat::rememberRecent() {
    if (!doc_->fileName().isEmpty())
        storeRecentFiles(withRecentFile(loadRecentFiles(), doc_->fileName()));
}

void TRahat::lisaakuvia() {
    const int r = st->row();
    if (r < 1) {
        dialogs_.information(QStringLiteral("Valitse ensin rivi, jolle kuvat lisätään."));
        return;
    }
    FileDialogSetup setup;
    setup.filter = QStringLiteral("JPEG-kuvat [*.jpg, *.jpeg]|*.jpg *.jpeg *.JPG *.JPEG");
    const QStringList files = dialogs_.openFiles(setup);
    if (!files.isEmpty())
        addDroppedPictures(r, files);
}

bool TRahat::restoreWindowPlace() {
    const QSettings place(windowPlacePath(), QSettings::IniFormat);
    return restoreGeometry(place.value(kGeometryKey).toByteArray());
}

void TRahat::storeWindowPlace() {
    const QString path = windowPlacePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings place(path, QSettings::IniFormat);
    place.setValue(kGeometryKey, saveGeometry());
}
