// The picture panel's commands: stepping through the row's pictures with the two arrow
// buttons, the viewer opened by a double-click on the picture, and photos dropped from
// a file manager onto a row of the grid.

#include "app/backgroundwork.h"
#include "app/panels/picturepanel.h"
#include "app/trahat.h"
#include "pictures/picturecopy.h"
#include "pictures/picturenames.h"
#include "pictures/tnayta.h"
#include "platform/convert.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace {

// The files of a drag from a file manager (text/uri-list): local files only.
QStringList droppedFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// A row takes a drag that brings pictures; any other drag of files (a catalogue to open)
// is the window's.
bool bringsPictures(const QStringList& files) {
    return std::any_of(files.begin(), files.end(), isPictureFileName);
}

// Takes drags of files over the grid's data rows (its viewport), and hands a drop to the
// window's command once the drop is over, so that no message box opens inside the drag.
class PictureDropTarget : public QObject {
public:
    PictureDropTarget(StringGrid* grid, std::function<void(int, QStringList)> drop)
        : QObject(grid->viewport())
        , grid_(grid)
        , drop_(std::move(drop)) {
        grid->viewport()->setAcceptDrops(true);
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* drag = static_cast<QDropEvent*>(event);
        const QStringList files = droppedFiles(drag->mimeData());
        const int r = rowAt(drag->position().toPoint());
        if (files.isEmpty() || !bringsPictures(files) || r < 1) {
            drag->ignore();
            return false;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (type == QEvent::Drop)
            QMetaObject::invokeMethod(
                this, [this, r, files] { drop_(r, files); }, Qt::QueuedConnection);
        return true;
    }

private:
    // The grid row under a point of the viewport; 0 is the title row, -1 none.
    int rowAt(QPoint viewportPos) const {
        int c = 0;
        int r = 0;
        const QPoint pos = grid_->viewport()->mapTo(grid_, viewportPos);
        if (!grid_->mouseToCell(pos, c, r) || r >= grid_->rowCount())
            return -1;
        return r;
    }

    StringGrid* grid_;
    std::function<void(int, QStringList)> drop_;
};

} // namespace

void TRahat::connectPictures() {
    connect(picturePanel->Button2, &QToolButton::clicked, this,
            [this] { command([this] { seuraavakuva(); }); });
    connect(picturePanel->Button1, &QToolButton::clicked, this,
            [this] { command([this] { edellinenkuva(); }); });
    connect(picturePanel, &PicturePanel::viewRequested, this,
            [this] { command([this] { kuva(); }); });
    new PictureDropTarget(st, [this](int r, const QStringList& files) {
        command([this, r, &files] { addDroppedPictures(r, files); });
    });
}

void TRahat::seuraavakuva() {
    picturePanel->vaihdakuva(+1);
}

void TRahat::edellinenkuva() {
    picturePanel->vaihdakuva(-1);
}

void TRahat::kuva() {
    nayta->showIfExists(picturePanel->CurrentPicture());
}

void TRahat::addDroppedPictures(int r, const QStringList& files) {
    if (r < 1 || r >= st->rowCount())
        return;
    // Large photos take a while to copy; the copy runs beside the window, and the grid
    // changes only once it has ended.
    PictureCopies copies;
    runInBackground(this, QStringLiteral("Lisää kuvat"), QStringLiteral("Kopioidaan kuvia…"),
                    pictureProgressDelayMs, [&](const BackgroundProgress& progress) {
                        copies = copyPictures(files, PictureFolder, progress);
                    });
    if (!copies.names.isEmpty()) {
        const int c = st->colCount() - 1;
        const QString before = fromCp1252(st->model()->cell(c, r));
        const int first = before.isEmpty() ? 0 : int(splitPictureNames(toCp1252(before)).size());
        const QString added = copies.names.join(u'?');
        doc_->editCell(c, r, toCp1252(before.isEmpty() ? added : before + u'?' + added),
                       QStringLiteral("Lisää kuvat"));
        // The row is selected and shows the first photo added, also when the cursor was
        // on it already.
        const int rowBefore = st->row();
        st->setRow(r);
        if (st->row() == rowBefore)
            aseta(st->col(), r);
        repaintGrid();
        picturePanel->showPictureAt(first);
    }
    auto fileList = [](const QStringList& files) {
        QStringList names;
        for (const QString& file : files)
            names.append(QDir::toNativeSeparators(file));
        return names.join(u'\n');
    };
    if (!copies.error.isEmpty() && copies.names.isEmpty())
        dialogs_.error(QStringLiteral("Kuvia ei kopioitu. ") + copies.error);
    else if (!copies.error.isEmpty())
        dialogs_.error(copies.error + QStringLiteral("\nKopioitiin: ") + copies.names.join(u", ") +
                       QStringLiteral("\nEi kopioitu:\n") + fileList(copies.notCopied));
    else if (copies.cancelled)
        dialogs_.information(
            QStringLiteral("Kuvien kopiointi keskeytettiin. Kopioitiin: %1\nEi kopioitu:\n")
                .arg(copies.names.isEmpty() ? QStringLiteral("ei mitään")
                                            : copies.names.join(u", ")) +
            fileList(copies.notCopied));
    if (!copies.tooLarge.isEmpty())
        dialogs_.information(QStringLiteral("Yli %1 Mt:n tiedostoja ei lisätä. Nämä jäivät pois:\n")
                                 .arg(kMostPictureBytes >> 20) +
                             fileList(copies.tooLarge));
    if (!copies.refused.isEmpty()) {
        QStringList names;
        for (const QString& file : copies.refused)
            names.append(QDir::toNativeSeparators(file));
        dialogs_.information(QStringLiteral("Vain JPEG-kuvia voi lisätä riville. Nämä jäivät "
                                            "pois:\n") +
                             names.join(u'\n'));
    }
}
