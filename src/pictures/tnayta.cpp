/*
 * Decodes a JPEG and shows it in a tool window sized around it. A successful decode hands the
 * picture to the inner image widget, which keeps it and paints it, while the window resizes,
 * centres and activates itself. Painting works from the stored picture and a cached shrunken copy,
 * so repaints never decode again. Losing activation only hides the window, so the picture stays in
 * memory.
 */
#include "pictures/tnayta.h"

#include "pictures/picturebox.h"
#include "pictures/picturenames.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>
#include <utility>

// The image area: the picture drawn from the top-left corner at its natural size,
// shrunk proportionally when the area is smaller, never enlarged.
class Tnayta::Image : public QWidget {
public:
    explicit Image(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("JPGImage1"));
    }

    void setPicture(JpegPicture picture) {
        picture_ = std::move(picture);
        // The cache check in paintEvent compares sizes only, so without this reset a new picture
        // of the same size would be painted as the old one.
        shrunk_ = QImage();
        update();
    }
    QSize pictureSize() const { return picture_.size; }
    QRect pictureRect() const { return shrinkToFit(picture_.size, size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.image.isNull())
            return;
        const QRect target = pictureRect();
        QPainter painter(this);
        if (target.size() == picture_.image.size()) {
            painter.drawImage(target.topLeft(), picture_.image);
            return;
        }
        // Shrunk once per size, averaging the dropped pixels; resizing the window is
        // rare, painting is not.
        const qreal dpr = devicePixelRatioF();
        // Scaling to device pixels keeps the picture sharp: a 300 x 200 target at ratio 1.5 gives
        // 450 x 300 pixels, which the ratio set below draws as 300 x 200 again.
        const QSize pixels = (QSizeF(target.size()) * dpr).toSize();
        if (shrunk_.size() != pixels) {
            shrunk_ =
                picture_.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            shrunk_.setDevicePixelRatio(dpr);
        }
        painter.drawImage(target.topLeft(), shrunk_);
    }

private:
    JpegPicture picture_;
    QImage shrunk_;
};

Tnayta::Tnayta(QWidget* parent)
    : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("nayta"));
    setWindowTitle(QStringLiteral("Jpg kuva"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    JPGImage1 = new Image(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JPGImage1);
}

bool Tnayta::naytakuva(const QString& path) {
    JpegPicture picture;
    // Decoding into a local means that a throw leaves the current picture, size and caption
    // untouched.
    try {
        picture = decodeJpeg(path);
    } catch (const std::exception&) {
        return false; // the viewer does not report pictures it cannot show
    }
    // Copied out before the picture is moved into the image area, since the sizing and the caption
    // below still need it.
    const QSize natural = picture.size;
    JPGImage1->setPicture(std::move(picture));

    const QSize outer(natural.width() + 20, natural.height() + 40);
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    resize(outer.width() - (frame.width() - client.width()),
           outer.height() - (frame.height() - client.height()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the null rectangle has zero width and height, so the window is centred on
    // the origin. On a 1920 x 1080 screen at the origin, a 301 x 200 picture gives an outer size
    // of 321 x 240 and the corner 800, 420.
    const QRect desk = screen ? screen->geometry() : QRect();
    // move() places a window by its outer (frame) corner.
    move(desk.x() + desk.width() / 2 - outer.width() / 2,
         desk.y() + desk.height() / 2 - outer.height() / 2);
    setWindowTitle(QStringLiteral("Jpg %1 x %2").arg(natural.width()).arg(natural.height()));
    show();
    raise();
    activateWindow();
    return true;
}

bool Tnayta::showIfExists(const QString& path) {
    if (!pictureFileExists(path))
        return false;
    // The result is dropped on purpose: an existing file that fails to decode still returns true.
    naytakuva(path);
    return true;
}

void Tnayta::piilota() {
    hide();
}

QSize Tnayta::pictureSize() const {
    return JPGImage1->pictureSize();
}
QRect Tnayta::pictureRect() const {
    return JPGImage1->pictureRect();
}
QWidget* Tnayta::imageArea() const {
    return JPGImage1;
}

bool Tnayta::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        piilota();
    return QWidget::event(event);
}
