// Files dropped on the main window from a file manager: one catalogue opens as if chosen
// with "Avaa..", the save-changes prompt first; JPEG pictures are a matter of their own
// (dropPictures); anything else is refused with a message.

#include "app/trahat.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// The local files a drag carries; none when it carries anything else (a web address, a
// text), which the window then does not take.
QStringList localFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

// What the open road reads: a name ending in ".num" as the tab-separated file, any other
// as a worksheet; so a worksheet may be named ".xls" in any case.
bool isCatalogueName(const QString& path) {
    return path.endsWith(QLatin1String(".num")) ||
           path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
}

bool isPictureName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

} // namespace

void TRahat::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TRahat::dragMoveEvent(QDragMoveEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TRahat::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    // The drag ends first: a question asked inside the drop would keep the file manager
    // waiting for its answer.
    QTimer::singleShot(0, this, [this, files, pos] { command([&] { openDropped(files, pos); }); });
}

void TRahat::openDropped(const QStringList& files, QPoint pos) {
    if (std::all_of(files.begin(), files.end(), isPictureName)) {
        dropPictures(files, pos);
        return;
    }
    if (files.size() == 1 && isCatalogueName(files.first())) {
        avaaPolusta(QFileInfo(files.first()).absoluteFilePath());
        return;
    }
    dialogs_.information(
        QStringLiteral("Pudottamalla voi avata yhden .xls- tai .num-tiedoston kerrallaan!"));
}

void TRahat::dropPictures(const QStringList&, QPoint) {
    dialogs_.information(QStringLiteral("Kuvia ei voi lisätä pudottamalla. Kirjoita kuvan nimi "
                                        "ilman päätettä rivin viimeiseen sarakkeeseen."));
}
