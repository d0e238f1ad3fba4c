#pragma once
// The picture of the picture panel (JPGImage1): a JPEG picture stretched to the
// widget's own geometry, which the panel sets to the picture's fitted box. Also the
// arrow glyphs of the panel's step buttons.

#include "pictures/jpegimage.h"
#include "pictures/picturebox.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // Decodes the file for a box of the given size (only as many pixels as the box
    // can show) and shows it. Throws PlatformError when the file cannot be read as a
    // JPEG picture; the previous picture then stays, as it was.
    void load(const QString& path, QSize box = kPictureBox);
    void setPicture(JpegPicture picture);
    void clear();

    bool hasPicture() const { return !picture_.image.isNull(); }
    // The picture's natural size, by which its box is fitted (not the decoded size).
    QSize pictureSize() const { return picture_.size; }
    const QImage& image() const { return picture_.image; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    JpegPicture picture_;
    QImage scaled_; // the picture smoothly scaled to the widget, made when first needed
};

// The 32 x 24 glyph of a step button: an arrow pointing right (next picture) or left
// (previous picture) on a transparent background.
QPixmap arrowGlyph(bool right);
