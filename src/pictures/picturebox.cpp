/*
 * Fits a picture into the panel's fixed box by a floating-point ratio, and into the viewer's area
 * by integer cross products.
 */
#include "pictures/picturebox.h"

#include "platform/convert.h"

#include <QtGlobal>
#include <algorithm>

QRect pictureBoxBounds(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const int boxW = kPictureBox.width();
    const int boxH = kPictureBox.height();
    const double a = double(width) / double(height);
    int w = boxW;
    int h = roundHalfEven(boxW / a);
    // Too tall at full width, so the height decides: 500 x 400 gives 320 here, then 250 x 200 at
    // left 75.
    if (h > boxH) {
        w = roundHalfEven(a * boxH);
        h = boxH;
    }
    return QRect((boxW - w) / 2, (boxH - h) / 2, w, h);
}

QRect shrinkToFit(QSize picture, QSize area) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // Widened to 64 bits because the products below can overflow int.
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 areaW = std::max(0, area.width());
    const qint64 areaH = std::max(0, area.height());
    if (w <= areaW && h <= areaH)
        return QRect(QPoint(0, 0), picture);
    // The side that must shrink more sets the scale: width when areaW / w <= areaH / h.
    if (areaW * h <= areaH * w)
        return QRect(0, 0, int(areaW), int(h * areaW / w));
    // The height limits here: 1000 x 1000 in 800 x 600 becomes 600 x 600.
    return QRect(0, 0, int(w * areaH / h), int(areaH));
}
