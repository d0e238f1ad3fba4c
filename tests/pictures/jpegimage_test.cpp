#include "pictures/jpegimage.h"

#include "pictures/picturebox.h"
#include "platform/handler.h"
#include "testjpeg.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <set>

#include <jerror.h>

namespace {

class JpegDecoding : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray read(const QString& file) const {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
};

// The colour at the centre of each quadrant of testjpeg::quadrants, within what lossy
// compression changes.
void expectQuadrants(const QImage& image) {
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    const struct {
        const char* name;
        QPoint at;
        QColor colour;
    } spots[] = {
        {"red top left", {w / 4, h / 4}, QColor(255, 0, 0)},
        {"green top right", {3 * w / 4, h / 4}, QColor(0, 255, 0)},
        {"blue bottom left", {w / 4, 3 * h / 4}, QColor(0, 0, 255)},
        {"white bottom right", {3 * w / 4, 3 * h / 4}, QColor(255, 255, 255)},
    };
    for (const auto& s : spots) {
        const QColor got = image.pixelColor(s.at);
        EXPECT_NEAR(got.red(), s.colour.red(), 24) << s.name;
        EXPECT_NEAR(got.green(), s.colour.green(), 24) << s.name;
        EXPECT_NEAR(got.blue(), s.colour.blue(), 24) << s.name;
    }
}

// Runs f, which must throw PlatformError, and returns its text.
template <class F> QString errorText(F&& f) {
    try {
        f();
    } catch (const PlatformError& e) {
        return e.text();
    }
    ADD_FAILURE() << "no PlatformError";
    return {};
}

QString jpegError(int code) {
    return QStringLiteral("Kuvaa ei voinut lukea: tiedosto on vaurioitunut tai se ei ole "
                          "JPEG-kuva (JPEG-virhe %1).")
        .arg(code);
}

} // namespace

TEST_F(JpegDecoding, ColourPictureDecodesWholeWithItsColours) {
    testjpeg::writeRgb(path("q.jpg"), testjpeg::quadrants(64, 48));
    const JpegPicture p = decodeJpeg(path("q.jpg"));
    EXPECT_EQ(p.size, QSize(64, 48));
    EXPECT_EQ(p.image.size(), QSize(64, 48));
    EXPECT_EQ(p.image.format(), QImage::Format_RGB32);
    expectQuadrants(p.image);
    EXPECT_EQ(jpegSize(path("q.jpg")), QSize(64, 48));
}

TEST_F(JpegDecoding, EveryStoredColourSpaceComesOutAsRgb) {
    testjpeg::writeRgb(path("progressive.jpg"), testjpeg::quadrants(80, 60), {92, true});
    testjpeg::writeInks(path("cmyk.jpg"), testjpeg::quadrants(80, 60), testjpeg::Inks::AdobeCmyk);
    testjpeg::writeInks(path("ycck.jpg"), testjpeg::quadrants(80, 60), testjpeg::Inks::AdobeYcck);
    testjpeg::writeInks(path("plain.jpg"), testjpeg::quadrants(80, 60), testjpeg::Inks::PlainCmyk);
    for (const char* name : {"progressive.jpg", "cmyk.jpg", "ycck.jpg", "plain.jpg"}) {
        SCOPED_TRACE(name);
        const JpegPicture p = decodeJpeg(path(name));
        EXPECT_EQ(p.size, QSize(80, 60));
        expectQuadrants(p.image);
    }

    QImage gray(50, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            gray.scanLine(y)[x] = x < 25 ? 40 : 200;
    testjpeg::writeGray(path("gray.jpg"), gray);
    const JpegPicture g = decodeJpeg(path("gray.jpg"));
    ASSERT_EQ(g.image.size(), QSize(50, 40));
    for (const auto& [x, level] : {std::pair{10, 40}, std::pair{40, 200}}) {
        const QColor c = g.image.pixelColor(x, 20);
        EXPECT_NEAR(c.red(), level, 6);
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
    }
}

// For the panel the decoder picks the smallest eighth of the full size that still
// covers the box the picture is drawn into; the natural size is reported apart.
TEST_F(JpegDecoding, PanelDecodeIsTheSmallestEighthCoveringTheDrawnBox) {
    struct Case {
        const char* name;
        QSize picture, decoded;
    };
    const Case cases[] = {
        {"24-megapixel photo: 1/8", {6000, 4000}, {750, 500}},
        {"1/8 too small, 2/8 is exact", {1600, 800}, {400, 200}},
        {"3/8", {1100, 550}, {413, 207}},
        {"4/8", {1000, 500}, {500, 250}},
        {"7/8", {457, 229}, {400, 201}},
        {"long and low: the drawn height decides, not the box's", {8000, 100}, {1000, 13}},
        {"narrow and tall", {100, 8000}, {13, 1000}},
        {"smaller than the box: whole", {300, 150}, {300, 150}},
        {"odd sizes round up", {1601, 801}, {401, 201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("p.jpg");
        testjpeg::writeRgb(file, testjpeg::quadrants(c.picture.width(), c.picture.height()));
        const JpegPicture p = decodeJpeg(file, kPictureBox);
        EXPECT_EQ(p.size, c.picture);
        EXPECT_EQ(p.image.size(), c.decoded);
        // Never more than the whole picture, even when the box enlarges it.
        const QSize drawn = pictureBoxBounds(c.picture).size().boundedTo(c.picture);
        EXPECT_GE(p.image.width(), drawn.width());
        EXPECT_GE(p.image.height(), drawn.height());
        if (c.picture.height() > 8 && c.picture.width() > 8)
            expectQuadrants(p.image);
    }
}

TEST_F(JpegDecoding, UnreadableFilesRaiseTheLibraryErrorCode) {
    testjpeg::writeRgb(path("good.jpg"), testjpeg::quadrants(64, 48));
    const QByteArray good = read(path("good.jpg"));
    QByteArray noise(600, '\0');
    uint32_t state = 12345;
    for (char& b : noise) {
        state = state * 1103515245u + 12345u;
        b = char(state >> 24);
    }
    noise[0] = 'G'; // whatever the seed gives, not the start of a JPEG
    struct Case {
        const char* name;
        QByteArray bytes;
        int code; // libjpeg's message code
    };
    const Case cases[] = {
        {"empty file", {}, JERR_INPUT_EMPTY},
        {"random bytes", noise, JERR_NO_SOI},
        {"another kind of picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), JERR_NO_SOI},
        {"only the start marker", good.left(2), JERR_NO_IMAGE},
        {"header cut off in its tables", good.left(40), JERR_NO_IMAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("bad.jpg", c.bytes);
        EXPECT_EQ(errorText([&] { decodeJpeg(file); }), jpegError(c.code));
        EXPECT_EQ(errorText([&] { decodeJpeg(file, kPictureBox); }), jpegError(c.code));
        EXPECT_EQ(errorText([&] { jpegSize(file); }), jpegError(c.code));
    }
}

TEST_F(JpegDecoding, PictureCutOffInsideItsDataStillShowsWhatWasRead) {
    testjpeg::writeRgb(path("good.jpg"), testjpeg::quadrants(256, 256));
    const QByteArray good = read(path("good.jpg"));
    const QString cut = write("cut.jpg", good.left(good.size() * 3 / 4));
    const JpegPicture p = decodeJpeg(cut);
    ASSERT_EQ(p.image.size(), QSize(256, 256));
    const QColor topLeft = p.image.pixelColor(64, 64);
    EXPECT_GT(topLeft.red(), 200);
    EXPECT_LT(topLeft.green(), 60);
}

TEST_F(JpegDecoding, MissingFileNamesTheFile) {
    const QString missing = path("poissa.jpg");
    const QString text = errorText([&] { decodeJpeg(missing); });
    EXPECT_TRUE(text.startsWith("Tiedostoa \"" + missing + "\" ei voinut avata."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No such file")) << text.toStdString();
    EXPECT_EQ(errorText([&] { jpegSize(missing); }), text);
}

// A header may ask for up to 65500 x 65500 pixels whatever the file holds; such a
// picture is refused before its pixels are allocated.
TEST_F(JpegDecoding, HugeHeaderIsRefusedBeforeAllocating) {
    testjpeg::writeRgb(path("small.jpg"), testjpeg::quadrants(16, 16));
    QByteArray bytes = read(path("small.jpg"));
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(sof, 0);
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    for (int at : {5, 7}) {
        bytes[sof + at] = char(0xEA);
        bytes[sof + at + 1] = char(0x60); // 60000
    }
    const QString file = write("huge.jpg", bytes);
    EXPECT_EQ(jpegSize(file), QSize(60000, 60000));
    EXPECT_EQ(errorText([&] { decodeJpeg(file); }), tooLargeText({60000, 60000}));
}

// Cameras store a photo as the sensor saw it and name in EXIF how it is turned: the
// picture comes out as the orientation says it is shown, sized as shown, and the panel
// decode picks its scale by the picture as shown.
TEST_F(JpegDecoding, EveryExifOrientationComesOutAsShown) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = path(QStringLiteral("o%1.jpg").arg(orientation));
        testjpeg::writeOriented(file, 64, 32, orientation);
        const JpegPicture p = decodeJpeg(file);
        EXPECT_EQ(p.orientation, orientation);
        EXPECT_EQ(p.size, QSize(64, 32));
        ASSERT_EQ(p.image.size(), QSize(64, 32));
        expectQuadrants(p.image);
        const JpegHeader header = readJpegHeader(file);
        EXPECT_EQ(header.orientation, orientation);
        EXPECT_EQ(header.shown(), QSize(64, 32));
        EXPECT_EQ(header.stored, orientation >= 5 ? QSize(32, 64) : QSize(64, 32));
    }
    // A portrait photo stored landscape: 4000 x 6000 as shown is drawn 133 x 200, which
    // 1/8 (500 x 750 turned) covers.
    testjpeg::writeOriented(path("pysty.jpg"), 4000, 6000, 6);
    const JpegPicture panel = decodeJpeg(path("pysty.jpg"), kPictureBox);
    EXPECT_EQ(panel.size, QSize(4000, 6000));
    EXPECT_EQ(panel.image.size(), QSize(500, 750));
    expectQuadrants(panel.image);
}

TEST_F(JpegDecoding, OrientationOutOfRangeOrMissingLeavesThePictureAsStored) {
    struct Case {
        const char* name;
        QByteArray app1;
    };
    const Case cases[] = {
        {"orientation 0", testjpeg::exifWithOrientation(0)},
        {"orientation 9", testjpeg::exifWithOrientation(9, true)},
        {"APP1 that is no EXIF", QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34)},
        {"EXIF cut off in its header", testjpeg::exifWithOrientation(6).left(12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("x.jpg");
        testjpeg::writeRgb(file, testjpeg::quadrants(64, 32));
        testjpeg::insertApp1(file, c.app1);
        const JpegPicture p = decodeJpeg(file);
        EXPECT_EQ(p.orientation, 1);
        EXPECT_EQ(p.size, QSize(64, 32));
        expectQuadrants(p.image);
    }
}

namespace {

// How far the process's peak resident memory rises while f runs, in KiB: the kernel's
// peak is reset first (clear_refs 5). Null when the peak cannot be reset here.
template <class F> std::optional<qint64> peakGrowthKiB(F&& f) {
    const auto status = [](const char* key) -> qint64 {
        QFile file(QStringLiteral("/proc/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qsizetype(std::strlen(key)))
                    .trimmed()
                    .split(' ')
                    .first()
                    .toLongLong();
        return -1;
    };
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return std::nullopt;
    reset.close();
    const qint64 before = status("VmRSS:");
    f();
    const qint64 peak = status("VmHWM:");
    if (before < 0 || peak < 0)
        return std::nullopt;
    return peak - before;
}

} // namespace

// 557 bytes may state 65,000 x 65,000 pixels, and a progressive picture keeps the
// coefficients of all of them (12 GB here) whatever the output scale: such a header is
// refused before decoding, and with that limit lifted libjpeg's own cap stops it.
TEST_F(JpegDecoding, HugeProgressiveHeaderIsRefusedWithBoundedMemory) {
    const QString file = write("huge.jpg", testjpeg::hugeProgressive(path("s.jpg"), 65000, 65000));
    EXPECT_LT(QFileInfo(file).size(), 1000);
    EXPECT_EQ(jpegSize(file), QSize(65000, 65000)) << "the header alone is always read";

    JpegLimits lifted;
    lifted.statedPixels = std::numeric_limits<qint64>::max();
    struct Case {
        const char* name;
        QSize box;
        JpegLimits limits;
        QString error;
    };
    const Case cases[] = {
        {"panel", kPictureBox, {}, tooLargeText({65000, 65000})},
        {"viewer", {}, {}, tooLargeText({65000, 65000})},
        {"panel, stated size let through", kPictureBox, lifted, jpegError(JERR_NO_BACKING_STORE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto grown =
            peakGrowthKiB([&] { error = errorText([&] { decodeJpeg(file, c.box, c.limits); }); });
        EXPECT_EQ(error, c.error);
        if (grown) {
            EXPECT_LT(*grown, 64 * 1024) << "KiB more at the peak";
        }
    }
    EXPECT_EQ(errorText([&] { readJpegHeader(file); }), tooLargeText({65000, 65000}));
}

// The cap on libjpeg's memory is what stops a progressive picture too large for it, and
// a real photo's coefficients fit well under the default.
TEST_F(JpegDecoding, ProgressivePictureNeedsItsCoefficientsWithinTheWorkingMemory) {
    testjpeg::writeRgb(path("p.jpg"), testjpeg::quadrants(2000, 2000), {85, true});
    JpegLimits small;
    small.workingBytes = 1 << 20;
    EXPECT_EQ(errorText([&] { decodeJpeg(path("p.jpg"), kPictureBox, small); }),
              jpegError(JERR_NO_BACKING_STORE));
    const JpegPicture p = decodeJpeg(path("p.jpg"), kPictureBox);
    EXPECT_EQ(p.image.size(), QSize(250, 250));
    expectQuadrants(p.image);
}

// Each scan of a progressive picture is a pass over all of it, and a scan can take a few
// dozen bytes: a picture of many scans is refused at the first scan past the limit, and
// nothing after that scan's header is read (the source reads 64 KiB ahead at most).
TEST_F(JpegDecoding, PictureOfTooManyScansIsRefusedAtTheFirstScanPastTheLimit) {
    JpegLimits tenScans;
    tenScans.scanPixels = 256 * 256 * 10;
    struct Case {
        const char* name;
        int side;
        int scans;
        JpegLimits limits;
        int most; // the scans let through; more are refused
    };
    const Case cases[] = {
        {"at the limit", 256, 300, {}, 300},
        {"one past the limit", 256, 301, {}, 300},
        {"a hundred thousand scans", 256, 100000, {}, 300},
        {"the work limit: ten scans of this size", 256, 10, tenScans, 10},
        {"the work limit: one past", 256, 11, tenScans, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = testjpeg::manyScans(path("s.jpg"), c.side, c.side, c.scans);
        const std::vector<qsizetype> starts = testjpeg::scanStarts(bytes);
        ASSERT_EQ(int(starts.size()), c.scans);
        ASSERT_EQ(mostScans({c.side, c.side}, c.limits), c.most);
        QBuffer device;
        device.setData(bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        if (c.scans <= c.most) {
            const JpegPicture p = decodeJpeg(device, kPictureBox, c.limits);
            EXPECT_EQ(p.size, QSize(c.side, c.side));
            // The repeated scan refines nothing more: the picture is the one first written,
            // its four quadrants four greys.
            const QImage first = decodeJpeg(path("s.jpg"), kPictureBox).image;
            ASSERT_EQ(p.image.size(), first.size());
            const int w = first.width(), h = first.height();
            std::set<int> greys;
            for (QPoint at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                              QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
                EXPECT_NEAR(qGray(p.image.pixel(at)), qGray(first.pixel(at)), 4);
                greys.insert(qGray(first.pixel(at)) / 16);
            }
            EXPECT_EQ(greys.size(), 4u);
            continue;
        }
        EXPECT_EQ(errorText([&] { decodeJpeg(device, kPictureBox, c.limits); }),
                  tooManyScansText(c.most));
        EXPECT_LE(device.pos(), starts[size_t(c.most)] + 64 * 1024)
            << "bytes read of " << bytes.size();
    }
}

TEST_F(JpegDecoding, ScansAllowedShrinkWithThePictureSize) {
    const struct {
        QSize stated;
        int most;
    } cases[] = {
        {{640, 480}, 300},   {{4096, 4096}, 256}, {{16384, 16384}, 16},
        {{65000, 65000}, 1}, {{0, 0}, 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mostScans(c.stated, {}), c.most)
            << c.stated.width() << " x " << c.stated.height();
    JpegLimits none;
    none.scans = 0;
    EXPECT_EQ(mostScans({16, 16}, none), 1) << "a sequential picture always has its one scan";
}

// A picture no longer wanted (the user has moved on) stops at the next row of blocks.
TEST_F(JpegDecoding, StopFlagEndsTheDecoding) {
    const QByteArray bytes = testjpeg::manyScans(path("s.jpg"), 256, 256, 200);
    std::atomic<bool> stop{true};
    JpegLimits limits;
    limits.stop = &stop;
    QBuffer device;
    device.setData(bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(errorText([&] { decodeJpeg(device, kPictureBox, limits); }), jpegStoppedText());
    stop = false;
    device.seek(0);
    EXPECT_EQ(decodeJpeg(device, kPictureBox, limits).size, QSize(256, 256));
}
