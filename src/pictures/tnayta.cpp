/*
 * Shows one JPEG picture in a tool window of its own, at its natural size or shrunk to fit. A path
 * that names an existing file is handed to the loader, and its loaded signal brings back the
 * decoded picture, which is then stored, the window sized, placed and shown, and the caption
 * written. The image area works out where the picture lies, and both the painting and the
 * caption's percentage go by that one rectangle. Losing activation or pressing Escape hides the
 * window, while the step keys only emit a signal.
 */
#include "pictures/tnayta.h"

#include "pictures/picturebox.h"
#include "pictures/pictureloader.h"
#include "pictures/picturenames.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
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
        // paintEvent compares only sizes, so without this reset a new picture shrunk to the same
        // size as the last would be drawn as the old one.
        shrunk_ = QImage();
        update();
    }
    QSize pictureSize() const { return picture_.size; }
    QSize decodedSize() const { return picture_.image.size(); }
    // Fitted by the natural size, not the decoded one, so a picture decoded at fewer pixels still
    // takes the same place.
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
        // In device pixels: a target of 800 x 600 at ratio 1.5 is scaled to 1200 x 900, and the
        // ratio set on the copy makes it cover 800 x 600 again when drawn.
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
    // Without margins the image area fills the whole client area, which showPicture sizes for the
    // picture.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(JPGImage1);

    loader_ = new PictureLoader(this);
    connect(loader_, &PictureLoader::loaded, this,
            [this](const QString& path, const JpegPicture& p) {
                // Shown before pictureReady is emitted, so a receiver that asks for the sizes gets
                // those of the new picture.
                showPicture(path, p);
                emit pictureReady(true);
            });
    // The viewer does not report pictures it cannot show.
    connect(loader_, &PictureLoader::failed, this, [this] { emit pictureReady(false); });
}

void Tnayta::naytakuva(const QString& path) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Never more pixels than the screen can show: a picture larger than the screen is
    // decoded at the smallest eighth of its size that covers the screen.
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    // An available area of 1920 x 1040 at ratio 2 gives 3800 x 2000. Without a screen the
    // subtraction goes negative, and the box is raised to 1 x 1.
    const QSize box = (QSizeF(available.size() - QSize(20, 40)) * dpr).toSize().expandedTo({1, 1});
    loader_->load(path,
                  [path, box](const JpegLimits& limits) { return decodeJpeg(path, box, limits); });
}

void Tnayta::showPicture(const QString& path, const JpegPicture& picture) {
    const QSize natural = picture.size;
    name_ = QFileInfo(path).fileName();
    JPGImage1->setPicture(picture);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : desk;
    const QRect outer = viewerGeometry(natural, desk, available);
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The outer size includes the window frame, but resize() takes the client size: with a frame
    // adding 10 x 30, an outer 820 x 640 becomes 810 x 610.
    resize(outer.width() - (frame.width() - client.width()),
           outer.height() - (frame.height() - client.height()));
    // move() places a window by its outer (frame) corner.
    move(outer.topLeft());
    show();
    updateTitle(); // once shown, the image area has its size
    raise();
    activateWindow();
}

void Tnayta::updateTitle() {
    // Until a first picture is shown there is no name, and a resize leaves the constructor's
    // caption.
    if (name_.isEmpty())
        return;
    const QSize natural = JPGImage1->pictureSize();
    QString title =
        QStringLiteral("%1 – %2 × %3").arg(name_).arg(natural.width()).arg(natural.height());
    const int percent = viewerScalePercent(natural, JPGImage1->pictureRect().size());
    if (percent != 100)
        title += QStringLiteral(", %1 %").arg(percent);
    setWindowTitle(title);
}

// True means that the file exists and its loading was requested, not that it could be decoded;
// that result comes with pictureReady.
bool Tnayta::showIfExists(const QString& path) {
    if (!pictureFileExists(path))
        return false;
    naytakuva(path);
    return true;
}

bool Tnayta::loading() const {
    return loader_->busy();
}

void Tnayta::piilota() {
    hide();
}

QSize Tnayta::pictureSize() const {
    return JPGImage1->pictureSize();
}
QSize Tnayta::decodedSize() const {
    return JPGImage1->decodedSize();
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

void Tnayta::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        piilota();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        emit stepRequested(+1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        emit stepRequested(-1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Tnayta::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scale in the caption follows the window's size.
    updateTitle();
}
