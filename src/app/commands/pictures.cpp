// The picture panel's commands: stepping through the row's pictures with the two arrow
// buttons, the viewer opened by a double-click on the picture, and photos dropped from
// a file manager onto a row of the grid.

#include "app/backgroundwork.h"
#include "app/panels/picturepanel.h"
#include "app/trahat.h"
#include "pictures/picturecopy.h"
#include "pictures/picturedrop.h"
#include "pictures/picturenames.h"
#include "pictures/tnayta.h"
#include "platform/convert.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

void TRahat::connectPictures() {
    connect(picturePanel->Button2, &QToolButton::clicked, this,
            [this] { command([this] { seuraavakuva(); }); });
    connect(picturePanel->Button1, &QToolButton::clicked, this,
            [this] { command([this] { edellinenkuva(); }); });
    connect(picturePanel, &PicturePanel::viewRequested, this,
            [this] { command([this] { kuva(); }); });
    // A picture decoded beside the window that cannot be read is reported as the
    // command that asked for it would have.
    connect(picturePanel, &PicturePanel::pictureFailed, this,
            [this](const QString& message) { dialogs_.error(message); });
    // The viewer's keys step through the row's pictures as the panel's buttons do, and
    // the viewer follows.
    connect(nayta, &Tnayta::stepRequested, this, [this](int step) {
        command([this, step] {
            step > 0 ? seuraavakuva() : edellinenkuva();
            kuva();
        });
    });
    new PictureDropTarget(st, [this](int r, const QStringList& files) {
        command([this, r, &files] { addDroppedPictures(r, files); });
    });
}

void TRahat::seuraavakuva() {
    picturePanel->stepPictures(+1);
}

void TRahat::edellinenkuva() {
    picturePanel->stepPictures(-1);
}

void TRahat::showRowPictures() {
    picturePanel->showRow(PictureFolder, st->model()->cell(st->colCount() - 1, st->row()));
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
