#pragma once
// Where a picture is drawn: fitted into the 400 x 200 box of the picture panel, and
// shrunk into the viewer window. Plain arithmetic, so that it can be tested without a
// window.

#include <QRect>
#include <QSize>

// The picture panel's box, the client area of its frame.
inline constexpr QSize kPictureBox{400, 200};

// The image rectangle inside the panel's box for a picture of the given size. The
// picture fills the box's width when it is wider than 2 : 1 and the box's height
// otherwise, scaled up or down, and is centred in the other direction:
// with a = width / height, the height is 400 / a and the width 400; if that height is
// more than 200, the width is a x 200 and the height 200. Sizes round to the nearest
// whole number, an exact half to the even one; the offsets drop the remainder. So a
// 32 x 1 picture gets 400 x 12 at top 94, and one 800 or more times as wide as high a
// height of 0. A picture without a size (no picture) gives a null rectangle.
QRect pictureBoxBounds(int width, int height);
inline QRect pictureBoxBounds(QSize picture) {
    return pictureBoxBounds(picture.width(), picture.height());
}

// The rectangle in which the viewer draws a picture inside an area whose top-left
// corner is (0, 0): the picture's natural size when it fits, else shrunk, keeping its
// proportions, until it just fits (the shrunk side drops its remainder). Never enlarged.
QRect shrinkToFit(QSize picture, QSize area);
