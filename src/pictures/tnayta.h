#pragma once
// The picture viewer window (nayta): one picture at its natural size in a small tool
// window of its own, centred on the screen, which hides as soon as it loses activation
// (typically when the user clicks back into the main window).

#include "pictures/jpegimage.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class Tnayta : public QWidget {
    Q_OBJECT
public:
    explicit Tnayta(QWidget* parent = nullptr);

    // Shows the picture at path: decoded whole, the window's outer size the picture's
    // size + 20 x + 40, centred on the primary screen (each half rounded down, even
    // when the window is larger than the screen), the caption "Jpg W x H". Any error
    // (most often a file that is not a readable JPEG picture) ends it silently and
    // leaves the window as it was. Returns whether the picture is shown.
    //
    // The outer size includes the window frame. Qt knows the frame only once the window
    // manager has framed the window, i.e. from the second showing on; the first showing
    // on a framed desktop therefore sizes the client area to the outer size. Without
    // frames (the offscreen platform of the tests) outer and client are the same.
    bool naytakuva(const QString& path);

    // The main window's double-click on its picture: shows path in the viewer when it
    // names an existing file; a picture deleted meanwhile (or none yet) is not
    // reported and nothing happens. Returns whether the file existed.
    bool showIfExists(const QString& path);

    // Hides the window; it keeps its picture until the next naytakuva.
    void piilota();

    // The picture shown (its natural size), and where the image area draws it.
    QSize pictureSize() const;
    QRect pictureRect() const;
    QWidget* imageArea() const;

protected:
    bool event(QEvent* event) override;

private:
    class Image;
    Image* JPGImage1;
};
