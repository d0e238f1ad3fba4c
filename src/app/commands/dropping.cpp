// Files dropped on the main window from a file manager: one catalogue opens as if chosen
// with "Avaa..", the save-changes prompt first; JPEG pictures go onto a row of the grid
// (commands/pictures.cpp); anything else is refused with a message.

#include "app/trahat.h"
#include "files/catalogueformat.h"
#include "pictures/picturenames.h"
#include "platform/droppedfiles.h"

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
    return droppedFiles(mime, OtherAddresses::RefuseTheDrag);
}

// Pictures alone belong on a row of the grid, which takes them there; dropped anywhere
// else they are not taken, as a file manager shows.
bool takenByTheWindow(const QStringList& files) {
    return !files.isEmpty() && !std::all_of(files.begin(), files.end(), isPictureFileName);
}

} // namespace

void TRahat::dragEnterEvent(QDragEnterEvent* event) {
    if (takenByTheWindow(localFiles(event->mimeData())))
        event->acceptProposedAction();
}

void TRahat::dragMoveEvent(QDragMoveEvent* event) {
    if (takenByTheWindow(localFiles(event->mimeData())))
        event->acceptProposedAction();
}

void TRahat::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (!takenByTheWindow(files))
        return;
    event->acceptProposedAction();
    // The drag ends first: a question asked inside the drop would keep the file manager
    // waiting for its answer.
    QTimer::singleShot(0, this, [this, files] { command([&] { openDropped(files); }); });
}

void TRahat::openDropped(const QStringList& files) {
    if (files.size() == 1 && isCatalogueName(files.first())) {
        openPath(QFileInfo(files.first()).absoluteFilePath());
        return;
    }
    dialogs_.information(
        QStringLiteral("Pudottamalla voi avata yhden .xls- tai .num-tiedoston kerrallaan!"));
}
