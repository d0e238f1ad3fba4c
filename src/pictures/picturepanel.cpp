// The picture panel of the main window: the pictures of the selected row, stepped
// through with the two arrow buttons, and opened at full size with a double-click.

#include "app/trahat.h"
#include "pictures/jpgimage.h"
#include "pictures/picturebox.h"
#include "pictures/picturenames.h"
#include "pictures/tnayta.h"
#include "platform/xiwidgets.h"

#include <QLabel>
#include <QToolButton>

void TRahat::connectPictures() {
    connect(Button2, &QToolButton::clicked, this, [this] { command([this] { seuraavakuva(); }); });
    connect(Button1, &QToolButton::clicked, this, [this] { command([this] { edellinenkuva(); }); });
    connect(JPGImage1, &JpgImage::doubleClicked, this, [this] { command([this] { kuva(); }); });
}

void TRahat::hidePicturePanel() {
    panel1->hide();
    panel1->setToolTip(QString());
    Button1->hide();
    Button2->hide();
    Label3->hide();
}

void TRahat::showPictureCounter() {
    Label3->setText(QStringLiteral("%1/%2").arg(PictureIndex + 1).arg(PictureFiles.size()));
}

void TRahat::showPicture(const QString& path) {
    panel1->show();
    panel1->setToolTip(QStringLiteral("Isompi kuva klikkaamalla!"));
    // A file that is no readable picture raises here: the previous picture stays and
    // the box is not fitted again.
    JPGImage1->load(path, kPictureBox);
    JPGImage1->show();
    SetJPGBoxBounds();
}

void TRahat::naytaRivinKuvat(int r) {
    if (PictureFiles.size() > 1)
        PictureFiles = PictureFiles.mid(0, 1);
    std::string_view cell = st->model()->cell(st->colCount() - 1, r);
    if (cell.empty()) {
        hidePicturePanel();
        return;
    }
    PictureIndex = 0;
    PictureFiles = picturePaths(PictureFolder, cell);
    if (!pictureFileExists(PictureFiles.first())) {
        hidePicturePanel();
        return;
    }
    CurrentPicture = PictureFiles.first();
    bool several = PictureFiles.size() >= 2;
    Label3->setVisible(several);
    Button1->setVisible(several);
    Button2->setVisible(several);
    showPictureCounter();
    showPicture(CurrentPicture);
}

void TRahat::vaihdakuva(int step) {
    if (PictureFiles.isEmpty())
        return;
    PictureIndex = stepPictureIndex(PictureIndex, step, static_cast<int>(PictureFiles.size()));
    const QString& path = PictureFiles.at(PictureIndex);
    // A missing picture is skipped silently; the next press goes on from here.
    if (!pictureFileExists(path))
        return;
    showPictureCounter();
    CurrentPicture = path;
    showPicture(path);
}

void TRahat::seuraavakuva() {
    vaihdakuva(+1);
}

void TRahat::edellinenkuva() {
    vaihdakuva(-1);
}

void TRahat::SetJPGBoxBounds() {
    if (!JPGImage1->hasPicture())
        return;
    JPGImage1->setGeometry(pictureBoxBounds(JPGImage1->pictureSize()));
}

void TRahat::kuva() {
    nayta->showIfExists(CurrentPicture);
}
