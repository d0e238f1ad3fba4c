#pragma once
// The picture viewer window (nayta): one picture in a small tool window of its own,
// which hides as soon as it loses activation (typically when the user clicks back into
// the main window) or on Esc. A picture that fits the screen is shown at its natural size
// in the middle of the screen; a larger one is shrunk to fit the screen's available area,
// and decoded only as large as it is shown. The arrow keys and Page Up / Page Down ask
// for the row's next or previous picture, as the panel's step buttons do.

#include "pictures/jpegimage.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class PictureLoader;

class Tnayta : public QWidget {
    Q_OBJECT
public:
    explicit Tnayta(QWidget* parent = nullptr);

    // Asks for the picture at path, decoded beside the window (the window keeps
    // answering meanwhile). Once it is decoded: the window's outer rectangle is
    // viewerGeometry() of it on the primary screen, the caption its name and size
    // ("kuva.jpg – 640 × 480", with ", 42 %" when it is shown smaller), and the window
    // shows; pictureReady(true) follows. Any error (most often a file that is not a
    // readable JPEG picture) ends it silently and leaves the window as it was;
    // pictureReady(false) follows.
    //
    // The outer size includes the window frame. Qt knows the frame only once the window
    // manager has framed the window, i.e. from the second showing on; the first showing
    // on a framed desktop therefore sizes the client area to the outer size. Without
    // frames (the offscreen platform of the tests) outer and client are the same.
    void naytakuva(const QString& path);

    // The main window's double-click on its picture: shows path in the viewer when it
    // names an existing file; a picture deleted meanwhile (or none yet) is not
    // reported and nothing happens. Returns whether the file existed.
    bool showIfExists(const QString& path);

    // Hides the window; it keeps its picture until the next naytakuva.
    void piilota();

    // Whether a picture asked for has not been shown or refused yet.
    bool loading() const;
    // The picture shown (its natural size), and where the image area draws it.
    QSize pictureSize() const;
    QRect pictureRect() const;
    // The pixels held for it: at most what the screen can show.
    QSize decodedSize() const;
    QWidget* imageArea() const;

signals:
    void pictureReady(bool shown);
    // The user asked for the row's next (+1) or previous (-1) picture.
    void stepRequested(int step);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture(const QString& path, const JpegPicture& picture);
    void updateTitle();

    class Image;
    Image* JPGImage1;
    PictureLoader* loader_;
    QString name_; // the file name of the picture shown
};
