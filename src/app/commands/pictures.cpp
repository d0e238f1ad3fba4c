// The picture panel's commands: stepping through the row's pictures with the two arrow
// buttons, and the viewer opened by a double-click on the picture.

#include "app/panels/picturepanel.h"
#include "app/trahat.h"
#include "pictures/tnayta.h"

#include <QToolButton>

void TRahat::connectPictures() {
    connect(picturePanel->Button2, &QToolButton::clicked, this,
            [this] { command([this] { seuraavakuva(); }); });
    connect(picturePanel->Button1, &QToolButton::clicked, this,
            [this] { command([this] { edellinenkuva(); }); });
    connect(picturePanel, &PicturePanel::viewRequested, this,
            [this] { command([this] { kuva(); }); });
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
