/*
 * Exercises the picture widget without a visible window, by loading small generated JPEG files and
 * reading back the pixels it paints. A load yields two sizes: the natural one, from which
 * pictureBoxBounds makes the widget's geometry, and that of the reduced pixels, which painting
 * scales to that geometry. The remaining tests cover failed loads, the double-click signal and the
 * arrow images.
 */
#include "pictures/pictureview.h"

#include "platform/handler.h"
#include "testjpeg.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder with one good picture, q.jpg, and one file, bad.jpg,
// that exists but cannot be decoded. The folder is removed with the fixture.
class PanelPicture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testjpeg::writeRgb(dir.filePath("q.jpg"), testjpeg::quadrants(640, 480));
        QFile bad(dir.filePath("bad.jpg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture at all");
    }
    QTemporaryDir dir;
};

// Compares channel by channel with a tolerance of 24, since JPEG compression and scaling shift
// even flat colours a little.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

} // namespace

TEST_F(PanelPicture, LoadsReducedForTheBoxAndStretchesOverItsGeometry) {
    PictureView image;
    EXPECT_FALSE(image.hasPicture());
    image.load(dir.filePath("q.jpg"));
    ASSERT_TRUE(image.hasPicture());
    EXPECT_EQ(image.pictureSize(), QSize(640, 480)) << "the box is fitted by the natural size";
    // The next smaller step, 3/8, would give 240 x 180, less than the box on both sides.
    EXPECT_EQ(image.image().size(), QSize(320, 240)) << "4/8 is the least that covers 267 x 200";

    image.setGeometry(pictureBoxBounds(image.pictureSize()));
    ASSERT_EQ(image.size(), QSize(267, 200));
    const QImage shown = image.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(267, 200));
    EXPECT_TRUE(near(shown.pixelColor(4, 4), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(262, 4), Qt::green));
    EXPECT_TRUE(near(shown.pixelColor(4, 195), Qt::blue));
    EXPECT_TRUE(near(shown.pixelColor(262, 195), Qt::white));
    // Just past the middle of the box, which is short of the middle of the decoded
    // pixels: only a stretched picture has its quadrants meet there.
    EXPECT_TRUE(near(shown.pixelColor(140, 4), Qt::green));
    // The same check downwards: row 105 lies below the middle of the box, 100, but above the
    // middle of the 240 decoded rows, 120.
    EXPECT_TRUE(near(shown.pixelColor(4, 105), Qt::blue));
    EXPECT_TRUE(near(shown.pixelColor(140, 105), Qt::white));
}

TEST_F(PanelPicture, FailedLoadKeepsThePreviousPicture) {
    PictureView image;
    image.load(dir.filePath("q.jpg"));
    // QImage's cache key changes when its pixels are replaced or modified, so an equal key
    // afterwards shows that the failed loads left the image itself alone, not just its size.
    const qint64 before = image.image().cacheKey();
    EXPECT_THROW(image.load(dir.filePath("bad.jpg")), PlatformError);
    EXPECT_THROW(image.load(dir.filePath("missing.jpg")), PlatformError);
    EXPECT_TRUE(image.hasPicture());
    EXPECT_EQ(image.pictureSize(), QSize(640, 480));
    EXPECT_EQ(image.image().cacheKey(), before);
}

TEST_F(PanelPicture, DoubleClickIsSignalled) {
    PictureView image;
    // The size makes sure that the clicked point lies inside the widget.
    image.resize(400, 200);
    QSignalSpy spy(&image, &PictureView::doubleClicked);
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 1);
}

TEST(ArrowGlyph, ArrowsPointEachWayOnATransparentGround) {
    const QImage right = arrowGlyph(true).toImage();
    const QImage left = arrowGlyph(false).toImage();
    ASSERT_EQ(right.size(), QSize(32, 24));
    ASSERT_EQ(left.size(), QSize(32, 24));
    EXPECT_TRUE(right.hasAlphaChannel());
    EXPECT_EQ(left, right.mirrored(true, false));
    for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 23), QPoint(31, 23)})
        EXPECT_EQ(qAlpha(right.pixel(corner)), 0);
    // The head is the tall part: at the tip side the arrow spans more rows than at its tail.
    const auto opaqueRows = [&right](int x) {
        int n = 0;
        for (int y = 0; y < 24; ++y)
            n += qAlpha(right.pixel(x, y)) > 128;
        return n;
    };
    // The head must span more than one and a half times the rows of the tail: with 8 rows at the
    // tail, at least 13. The next check is needed because an empty tail would let any head pass.
    EXPECT_GT(2 * opaqueRows(18), 3 * opaqueRows(8));
    EXPECT_GT(opaqueRows(8), 0);
}

// Pixels of another shape than the box (a thumbnail another program left unturned) are
// drawn with their own shape, centred, never stretched to the box.
TEST_F(PanelPicture, PixelsOfAnotherShapeKeepTheirShapeCentred) {
    PictureView image;
    JpegPicture picture;
    picture.image = QImage(100, 100, QImage::Format_RGB32);
    picture.image.fill(Qt::red);
    // The natural size is 2:1 while the pixels are square, so the 100 x 100 pixels belong in
    // columns 50 to 149 of the 200 wide box. Columns 51 and 148 test just inside those edges.
    picture.size = QSize(200, 100);
    image.setPicture(picture);
    image.setGeometry(0, 0, 200, 100);
    QImage shown(200, 100, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; the fill gives the places the widget leaves unpainted
    // a known colour that is not red.
    shown.fill(Qt::black);
    image.render(&shown);
    EXPECT_TRUE(near(shown.pixelColor(100, 50), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(51, 50), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(148, 50), Qt::red));
    EXPECT_FALSE(near(shown.pixelColor(10, 50), Qt::red)) << "not stretched to the box";
    EXPECT_FALSE(near(shown.pixelColor(190, 50), Qt::red));
}
