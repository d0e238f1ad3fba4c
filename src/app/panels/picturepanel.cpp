#include "app/panels/picturepanel.h"

#include "pictures/picturebox.h"
#include "pictures/pictureloader.h"
#include "pictures/picturenames.h"
#include "pictures/pictureview.h"
#include "pictures/thumbnails.h"
#include "platform/formparts.h"
#include "platform/xiwidgets.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

// Where the panel sits in the bottom panel, and where its parts sit in it.
constexpr QPoint kOrigin(200, 2);
constexpr QPoint kPanel1(239, 2);
// A picture decoded within this time replaces the previous one without a flicker.
constexpr int kSlowPictureMs = 150;

} // namespace

PicturePanel::PicturePanel(QWidget* parent)
    : QWidget(parent) {
    setGeometry(QRect(kOrigin, QSize(kPanel1.x() - kOrigin.x() + 402, 202)));
    auto at = [](int x, int y) { return QPoint(x, y) - kOrigin; };

    Button2 = new QToolButton(this);
    Button2->setGeometry(QRect(at(200, 59), QSize(25, 33)));
    Button2->setIcon(arrowGlyph(true));
    Button2->setIconSize({32, 24});
    Button2->setAutoRaise(true);
    Button1 = new QToolButton(this);
    Button1->setGeometry(QRect(at(200, 107), QSize(25, 33)));
    Button1->setIcon(arrowGlyph(false));
    Button1->setIconSize({32, 24});
    Button1->setAutoRaise(true);
    Label3 = addLabel({}, this, at(200, 152).x(), at(200, 152).y(), 16);
    Label3->setFixedWidth(38);
    Button2->setAccessibleName(QStringLiteral("Seuraava kuva"));
    Button1->setAccessibleName(QStringLiteral("Edellinen kuva"));
    Button2->setToolTip(QStringLiteral("Rivin seuraava kuva"));
    Button1->setToolTip(QStringLiteral("Rivin edellinen kuva"));
    Button1->hide();
    Button2->hide();
    Label3->hide();

    panel1 = new TXiPanel(XiScheme::Sky, this);
    panel1->setObjectName(QStringLiteral("panel1"));
    panel1->setGeometry(QRect(kPanel1 - kOrigin, QSize(402, 202)));
    panel1->setFont(pixelFont(24));
    panel1->setCaption(QStringLiteral("Kuva"));
    panel1->setToolTip(QStringLiteral("Isompi kuva klikkaamalla!"));
    panel1->setAccessibleName(QStringLiteral("Kuva"));
    JPGImage1 = new PictureView(panel1);
    JPGImage1->setGeometry(1, 1, 400, 200);

    notice_ = new QLabel(panel1);
    notice_->setObjectName(QStringLiteral("kuvanTila"));
    notice_->setGeometry(1, 1, 400, 200);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setFont(pixelFont(16));
    notice_->hide();

    connect(JPGImage1, &PictureView::doubleClicked, this, &PicturePanel::viewRequested);

    loader_ = new PictureLoader(this);
    slowWait_ = new QTimer(this);
    slowWait_->setSingleShot(true);
    slowWait_->setInterval(kSlowPictureMs);
    connect(slowWait_, &QTimer::timeout, this, [this] {
        if (loader_->busy())
            showNotice(loader_->path(), QStringLiteral("ladataan…"));
    });
    connect(loader_, &PictureLoader::loaded, this, [this](const QString&, const JpegPicture& p) {
        slowWait_->stop();
        hideNotice();
        JPGImage1->setPicture(p);
        JPGImage1->show();
        fitPictureBox();
        emit pictureShown();
    });
    connect(loader_, &PictureLoader::failed, this,
            [this](const QString& path, const QString& message) {
                // The previous picture is kept as it was, but the panel says which
                // picture of this row could not be shown rather than showing another.
                slowWait_->stop();
                showNotice(path, QStringLiteral("ei voi näyttää"));
                emit pictureFailed(message);
            });
}

bool PicturePanel::loading() const {
    return loader_->busy();
}

QString PicturePanel::notice() const {
    return notice_->isVisible() ? notice_->text() : QString();
}

void PicturePanel::showNotice(const QString& path, const QString& state) {
    notice_->setText(QFileInfo(path).fileName() + u'\n' + state);
    notice_->show();
    notice_->raise();
    JPGImage1->hide();
    panel1->setCaption(QString()); // the notice stands where the caption would
}

void PicturePanel::hideNotice() {
    notice_->hide();
    panel1->setCaption(QStringLiteral("Kuva"));
}

void PicturePanel::setStepsVisible(bool several) {
    Label3->setVisible(several);
    Button1->setVisible(several);
    Button2->setVisible(several);
}

void PicturePanel::hidePictures() {
    loader_->cancel();
    slowWait_->stop();
    hideNotice();
    panel1->hide();
    panel1->setToolTip(QString());
    Button2->setAccessibleName(QStringLiteral("Seuraava kuva"));
    Button1->setAccessibleName(QStringLiteral("Edellinen kuva"));
    Button1->hide();
    Button2->hide();
    Label3->hide();
}

void PicturePanel::showCounter() {
    // The index counts from 0 and the counter from 1: index 1 of three files reads "2/3".
    const QString counter =
        QStringLiteral("%1/%2").arg(pictureIndex_ + 1).arg(pictureFiles_.size());
    Label3->setText(counter);
    // The counter is seen only while the row has several pictures; it is read always.
    panel1->setAccessibleName(QStringLiteral("Kuva ") + counter);
}

void PicturePanel::showPicture(const QString& path) {
    panel1->show();
    panel1->setToolTip(QStringLiteral("Isompi kuva klikkaamalla!"));
    // A fresh thumbnail of the desktop's stands in for decoding when it is large enough.
    // A file that is no readable picture fails: the previous picture stays and the box
    // is not fitted again.
    loader_->load(path, [path](const JpegLimits& limits) {
        return loadPictureForBox(path, kPictureBox, limits);
    });
    // What the panel said of another picture goes at once; a picture stays until the
    // next one arrives, unless that takes a while.
    if (notice_->isVisible())
        showNotice(path, QStringLiteral("ladataan…"));
    else
        slowWait_->start();
}

void PicturePanel::showRow(const QString& folder, std::string_view names) {
    if (pictureFiles_.size() > 1)
        pictureFiles_ = pictureFiles_.mid(0, 1);
    if (names.empty()) {
        hidePictures();
        return;
    }
    pictureIndex_ = 0;
    finder_.beginRow();
    pictureFiles_ = finder_.findAll(folder, names);
    if (!pictureFileExists(pictureFiles_.first())) {
        // Said in the panel, and the steps reach the row's other pictures. The viewer
        // finds nothing to show of it.
        loader_->cancel();
        slowWait_->stop();
        currentPicture_ = pictureFiles_.first();
        setStepsVisible(pictureFiles_.size() >= 2);
        showCounter();
        panel1->show();
        panel1->setToolTip(QString());
        showNotice(currentPicture_, QStringLiteral("puuttuu"));
        return;
    }
    currentPicture_ = pictureFiles_.first();
    setStepsVisible(pictureFiles_.size() >= 2);
    showCounter();
    showPicture(currentPicture_);
}

void PicturePanel::stepPictures(int step) {
    if (pictureFiles_.isEmpty())
        return;
    pictureIndex_ = stepPictureIndex(pictureIndex_, step, static_cast<int>(pictureFiles_.size()));
    const QString& path = pictureFiles_.at(pictureIndex_);
    // A missing picture is skipped silently; the next press goes on from here.
    if (!pictureFileExists(path))
        return;
    // The counter and currentPicture_ are set before the load, so when showPicture() raises they
    // already name the new file although the box still holds the previous picture.
    showCounter();
    currentPicture_ = path;
    showPicture(path);
}

void PicturePanel::showPictureAt(int index) {
    if (index < 0 || index >= pictureFiles_.size())
        return;
    pictureIndex_ = index;
    const QString& path = pictureFiles_.at(index);
    if (!pictureFileExists(path))
        return;
    setStepsVisible(pictureFiles_.size() >= 2);
    showCounter();
    currentPicture_ = path;
    showPicture(path);
}

void PicturePanel::fitPictureBox() {
    if (!JPGImage1->hasPicture())
        return;
    // The bounds come from the picture's own size, not from the box's present geometry, so one fit
    // does not build on the last.
    JPGImage1->setGeometry(pictureBoxBounds(JPGImage1->pictureSize()));
}
