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

// The viewer's outer rectangle (its frame included) for a picture of the given natural
// size on a screen whose whole area is screen and whose area left by the desktop's
// panels is available. The window is the picture + 20 x + 40 (room for the frame and
// the small caption), its left half the screen's width less half its own, and its top
// likewise, each half dropping its remainder. A window that would not fit the available
// area is made smaller, keeping the picture's proportions (shrinkToFit of it into the
// available area less 20 x 40), and centred in the available area; one that fits but
// stands out of it (a panel at the screen's edge) is moved into it.
QRect viewerGeometry(QSize picture, QRect screen, QRect available);

// The scale, in whole percent, at which the viewer draws a picture of the given natural
// size as drawn: 100 when it is drawn at its own size, else rounded, but at most 99 and
// at least 1.
int viewerScalePercent(QSize picture, QSize drawn);
