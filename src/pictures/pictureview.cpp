#include "pictures/pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>
#include <utility>

PictureView::PictureView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("JPGImage1"));
}

void PictureView::load(const QString& path, QSize box) {
    setPicture(decodeJpeg(path, box));
}

void PictureView::setPicture(JpegPicture picture) {
    picture_ = std::move(picture);
    scaled_ = QImage();
    update();
}

void PictureView::clear() {
    setPicture({});
}

void PictureView::paintEvent(QPaintEvent*) {
    if (!hasPicture() || width() <= 0 || height() <= 0)
        return;
    // Scaled once per size with a filter that averages the pixels it drops, rather than
    // sampled on every paint, which would alias a picture decoded larger than its box.
    const qreal dpr = devicePixelRatioF();
    const QSize box = (QSizeF(size()) * dpr).toSize();
    // The picture keeps its shape, centred: pixels of another shape than the box (a
    // thumbnail that another program did not turn) are never stretched. A pixel's
    // rounding is no other shape, and the picture fills the box.
    QSize target = picture_.image.size().scaled(box, Qt::KeepAspectRatio);
    if (std::abs(target.width() - box.width()) <= 1 &&
        std::abs(target.height() - box.height()) <= 1)
        target = box;
    if (scaled_.size() != target) {
        scaled_ =
            picture_.image.size() == target
                ? picture_.image
                : picture_.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(dpr);
    }
    QPainter painter(this);
    painter.drawImage(QPointF((box.width() - target.width()) / 2 / dpr,
                              (box.height() - target.height()) / 2 / dpr),
                      scaled_);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

QPixmap arrowGlyph(bool right) {
    QImage glyph(32, 24, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        // A short shaft and a broad head, pointing right; the left arrow is its mirror.
        QPainterPath arrow;
        // On half pixels, so that the 1-pixel outline of the straight edges is crisp.
        arrow.moveTo(3.5, 8.5);
        arrow.lineTo(15.5, 8.5);
        arrow.lineTo(15.5, 2.5);
        arrow.lineTo(28.5, 12);
        arrow.lineTo(15.5, 21.5);
        arrow.lineTo(15.5, 15.5);
        arrow.lineTo(3.5, 15.5);
        arrow.closeSubpath();
        painter.setPen(
            QPen(QColor(0x12, 0x2a, 0x4c), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0x2a, 0x5d, 0xa8));
        painter.drawPath(arrow);
    }
    return QPixmap::fromImage(right ? glyph : glyph.mirrored(true, false));
}
