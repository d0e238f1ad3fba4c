/*
 * Works out picture and window rectangles from sizes alone, sharing no state between calls. A
 * picture too large for the screen goes from viewerGeometry through shrinkToFit, which sizes the
 * window around the shrunk picture.
 */
#include "pictures/picturebox.h"

#include "platform/convert.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

QRect pictureBoxBounds(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const int boxW = kPictureBox.width();
    const int boxH = kPictureBox.height();
    const double a = double(width) / double(height);
    int w = boxW;
    int h = roundHalfEven(boxW / a);
    // A 300 x 300 picture first gets 400 x 400; too high, it becomes 200 x 200 at left 100.
    if (h > boxH) {
        w = roundHalfEven(a * boxH);
        h = boxH;
    }
    return QRect((boxW - w) / 2, (boxH - h) / 2, w, h);
}

QRect shrinkToFit(QSize picture, QSize area) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // 64 bits keep the products below from overflowing int.
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 areaW = std::max(0, area.width());
    const qint64 areaH = std::max(0, area.height());
    if (w <= areaW && h <= areaH)
        return QRect(QPoint(0, 0), picture);
    // The side that must shrink more sets the scale: width when areaW / w <= areaH / h.
    if (areaW * h <= areaH * w)
        return QRect(0, 0, int(areaW), int(h * areaW / w));
    // For 300 x 600 in 400 x 200 the height decides: 300 * 200 / 600 gives 100 x 200.
    return QRect(0, 0, int(w * areaH / h), int(areaH));
}

QRect viewerGeometry(QSize picture, QRect screen, QRect available) {
    const QSize margin(20, 40);
    QSize outer = picture + margin;
    if (outer.width() <= available.width() && outer.height() <= available.height()) {
        QRect place(screen.x() + screen.width() / 2 - outer.width() / 2,
                    screen.y() + screen.height() / 2 - outer.height() / 2, outer.width(),
                    outer.height());
        // QRect's right() is left + width - 1, hence the + 1. The fit test above keeps the upper
        // bound from falling below the lower, which std::clamp requires.
        place.moveLeft(
            std::clamp(place.left(), available.left(), available.right() + 1 - outer.width()));
        place.moveTop(
            std::clamp(place.top(), available.top(), available.bottom() + 1 - outer.height()));
        return place;
    }
    outer = shrinkToFit(picture, (available.size() - margin).expandedTo({1, 1})).size() + margin;
    return QRect(available.x() + (available.width() - outer.width()) / 2,
                 available.y() + (available.height() - outer.height()) / 2, outer.width(),
                 outer.height());
}

int viewerScalePercent(QSize picture, QSize drawn) {
    if (picture.isEmpty() || drawn == picture)
        return 100;
    const double scale = std::min(double(drawn.width()) / picture.width(),
                                  double(drawn.height()) / picture.height());
    // 999 of 1000 pixels rounds to 100 but is reported as 99, so 100 stays reserved for the
    // natural size.
    return std::clamp(int(std::lround(scale * 100)), 1, 99);
}
