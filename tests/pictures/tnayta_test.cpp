/*
 * Drives a Tnayta window with JPEG files written into a temporary directory and checks its
 * geometry, caption, visibility, drawn pixels and signals. Loading is asynchronous: a test asks
 * for a file, waits in the event loop for pictureReady, and looks at the window after that. The
 * fixture's show() wraps this order and hands back the signal's answer. Colours are checked
 * against a test picture of four quadrants, and the fixed window positions hold for one screen
 * size, so they change if the tests run on another.
 */
#include "pictures/tnayta.h"

#include "testjpeg.h"

#include "pictures/picturebox.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Viewer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The space after the last hex escape matters: without it the b of "broken" would be read
        // as one more hex digit.
        QFile bad(dir.filePath("bad.jpg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("\xff\xd8\xff\xe0 broken");
    }
    QString picture(int w, int h) {
        const QString file = dir.filePath(QStringLiteral("%1x%2.jpg").arg(w).arg(h));
        // The size is the file's name, so a second request in the same test reuses the file. Each
        // test has its own fixture and directory, so nothing carries over between tests. The
        // expected captions contain this name too.
        if (!QFile::exists(file))
            testjpeg::writeRgb(file, testjpeg::quadrants(w, h));
        return file;
    }
    // JPEG is lossy and the picture may be scaled as well, so a channel may be off by up to 24.
    // The background is compared exactly instead, as no picture is drawn there.
    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
               std::abs(a.blue() - b.blue()) <= 24;
    }
    // Asks the viewer for the picture and waits for its answer: whether it was shown.
    static bool show(Tnayta& nayta, const QString& path) {
        // The spy has to exist before the request, or an early answer would be missed.
        QSignalSpy ready(&nayta, &Tnayta::pictureReady);
        nayta.naytakuva(path);
        EXPECT_TRUE(nayta.loading()) << "decoded beside the window";
        // wait() waits for a further signal, so it must be skipped when the answer is already
        // there; otherwise it would run out its 60 seconds. False is returned both for a picture
        // not shown and for no answer in time.
        if (ready.isEmpty() && !ready.wait(60000))
            return false;
        EXPECT_FALSE(nayta.loading());
        return ready.takeFirst().at(0).toBool();
    }
    static int visibleWindows() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Viewer, StartsHiddenAsANonModalToolWindow) {
    Tnayta nayta;
    EXPECT_EQ(nayta.objectName(), "nayta");
    EXPECT_EQ(nayta.windowTitle(), "Jpg kuva");
    // windowType() leaves out the hint flags, so other window flags do not disturb the comparison.
    EXPECT_EQ(nayta.windowType(), Qt::Tool);
    EXPECT_FALSE(nayta.isVisible());
    EXPECT_FALSE(nayta.isModal());
}

TEST_F(Viewer, SizesItselfToThePictureInTheMiddleOfTheScreen) {
    struct Case {
        const char* name;
        QSize picture;
        QRect outer;
    };
    // The outer size is the picture plus 20 x 40. The positions fit a 1024 x 768 screen with each
    // half cut separately: for width 661 the left edge is 512 - 330 = 182, where (1024 - 661) / 2
    // would give 181.
    const Case cases[] = {
        {"640 x 480", {640, 480}, {182, 124, 660, 520}},
        {"odd sizes: each half drops its remainder", {641, 481}, {182, 124, 661, 521}},
    };
    Tnayta nayta;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(show(nayta, picture(c.picture.width(), c.picture.height())));
        EXPECT_TRUE(nayta.isVisible());
        EXPECT_EQ(nayta.frameGeometry(), c.outer);
        EXPECT_EQ(
            nayta.windowTitle(),
            QStringLiteral("%1x%2.jpg – %1 × %2").arg(c.picture.width()).arg(c.picture.height()));
        EXPECT_EQ(nayta.pictureSize(), c.picture);
        EXPECT_EQ(nayta.pictureRect(), QRect(QPoint(0, 0), c.picture)) << "natural size";
        // Hidden again so that the next round proves that show() itself opens the window.
        nayta.piilota();
        EXPECT_FALSE(nayta.isVisible());
    }
}

TEST_F(Viewer, DamagedPictureOpensNothingAndChangesNothing) {
    Tnayta nayta;
    // Counting all top-level windows also catches a message box, which checking the viewer alone
    // would not.
    const int before = visibleWindows();
    EXPECT_FALSE(show(nayta, dir.filePath("bad.jpg")));
    EXPECT_FALSE(show(nayta, dir.filePath("missing.jpg")));
    EXPECT_FALSE(nayta.isVisible());
    EXPECT_EQ(nayta.windowTitle(), "Jpg kuva");
    EXPECT_EQ(visibleWindows(), before) << "no message either";

    // After an earlier picture, the window keeps all of it.
    ASSERT_TRUE(show(nayta, picture(640, 480)));
    // The window is hidden first, so a failed load that opened it again with the old picture would
    // be noticed.
    nayta.piilota();
    EXPECT_FALSE(show(nayta, dir.filePath("bad.jpg")));
    EXPECT_FALSE(nayta.isVisible());
    EXPECT_EQ(nayta.windowTitle(), "640x480.jpg – 640 × 480");
    EXPECT_EQ(nayta.frameGeometry(), QRect(182, 124, 660, 520));
    EXPECT_EQ(nayta.pictureSize(), QSize(640, 480));
}

TEST_F(Viewer, DoubleClickShowsOnlyAnExistingFile) {
    Tnayta nayta;
    EXPECT_FALSE(nayta.showIfExists(dir.filePath("deleted.jpg")));
    EXPECT_FALSE(nayta.showIfExists(QString()));
    EXPECT_FALSE(nayta.isVisible());
    QSignalSpy ready(&nayta, &Tnayta::pictureReady);
    // True means that the file exists and was asked for; the window is visible once pictureReady
    // has come.
    EXPECT_TRUE(nayta.showIfExists(picture(64, 48)));
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_TRUE(nayta.isVisible());
}

TEST_F(Viewer, HidesWhenAnotherWindowBecomesActiveAndComesBackOnRequest) {
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 300, 200);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    Tnayta nayta(&mainWindow);
    ASSERT_TRUE(show(nayta, picture(640, 480)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nayta));
    EXPECT_TRUE(nayta.isVisible());

    mainWindow.activateWindow(); // the user clicks back into the main window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    // Hiding may come some events after the activation, so it is polled for up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&nayta] { return !nayta.isVisible(); }, 1000));
    EXPECT_EQ(nayta.pictureSize(), QSize(640, 480)) << "it keeps its picture";

    ASSERT_TRUE(show(nayta, picture(640, 480)));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&nayta));
    EXPECT_TRUE(nayta.isVisible());
}

TEST_F(Viewer, SmallerWindowShrinksThePictureLargerLeavesItAtNaturalSize) {
    Tnayta nayta;
    ASSERT_TRUE(show(nayta, picture(640, 480)));
    const QColor ground = nayta.palette().color(QPalette::Window);

    // Width is the tighter limit: 640 to 320 halves the picture, so 480 becomes 240 and the lower
    // 160 rows of the 400 stay empty.
    nayta.resize(320, 400);
    EXPECT_EQ(nayta.pictureRect(), QRect(0, 0, 320, 240));
    QImage shown = nayta.imageArea()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(320, 400));
    // The samples are the centres of the four quadrants of the 320 x 240 picture, far from the
    // blurred borders between colours.
    EXPECT_TRUE(near(shown.pixelColor(80, 60), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(240, 60), Qt::green));
    EXPECT_TRUE(near(shown.pixelColor(80, 180), Qt::blue));
    EXPECT_TRUE(near(shown.pixelColor(240, 180), Qt::white));
    EXPECT_EQ(shown.pixelColor(160, 300), ground) << "nothing drawn below the shrunk picture";

    nayta.resize(900, 700);
    EXPECT_EQ(nayta.pictureRect(), QRect(0, 0, 640, 480));
    shown = nayta.imageArea()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(900, 700));
    EXPECT_TRUE(near(shown.pixelColor(160, 120), Qt::red));
    // Four pixels from the far corner, so the picture must reach its full 640 x 480 and not merely
    // start at natural size.
    EXPECT_TRUE(near(shown.pixelColor(636, 476), Qt::white));
    EXPECT_EQ(shown.pixelColor(700, 100), ground) << "not enlarged to the right";
    EXPECT_EQ(shown.pixelColor(100, 600), ground) << "nor downwards";
}

// A photo larger than the screen: the window fits the screen's available area, the
// picture shrunk with its proportions, decoded no larger than the screen needs, and the
// caption says the scale.
TEST_F(Viewer, PictureLargerThanTheScreenIsShrunkToFitIt) {
    Tnayta nayta;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(show(nayta, picture(3000, 2000)));
    const QRect outer = nayta.frameGeometry();
    EXPECT_TRUE(available.contains(outer)) << "the whole window is on the screen";
    EXPECT_EQ(outer, viewerGeometry({3000, 2000}, available, available));
    const QRect drawn = nayta.pictureRect();
    EXPECT_LE(drawn.width(), available.width());
    EXPECT_LE(drawn.height(), available.height());
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), 1.5, 0.01) << "its proportions kept";
    const int percent = viewerScalePercent({3000, 2000}, drawn.size());
    EXPECT_LT(percent, 100);
    EXPECT_EQ(nayta.windowTitle(),
              QStringLiteral("3000x2000.jpg – 3000 × 2000, %1 %").arg(percent));
    // A full decode must fail here: on a screen 1024 wide the limit is 2048, below the picture's
    // own 3000.
    EXPECT_LT(nayta.decodedSize().width(), 2 * available.width()) << "decoded for the screen";
    EXPECT_LT(nayta.decodedSize().height(), 2 * available.height());

    // The quadrants where the shrunk picture has them.
    const QImage shown = nayta.imageArea()->grab().toImage();
    const int w = drawn.width(), h = drawn.height();
    EXPECT_TRUE(near(shown.pixelColor(w / 4, h / 4), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(3 * w / 4, h / 4), Qt::green));
    EXPECT_TRUE(near(shown.pixelColor(w / 4, 3 * h / 4), Qt::blue));
    EXPECT_TRUE(near(shown.pixelColor(3 * w / 4, 3 * h / 4), Qt::white));
    // A picture cut off instead of shrunk would be red here: at natural size the red quadrant
    // alone is 1500 x 1000, more than a 1024 x 768 screen holds.
    EXPECT_TRUE(near(shown.pixelColor(w - 3, h - 3), Qt::white)) << "the whole picture shown";

    // A picture that fits afterwards is shown at its own size again.
    ASSERT_TRUE(show(nayta, picture(640, 480)));
    EXPECT_EQ(nayta.pictureRect(), QRect(0, 0, 640, 480));
    EXPECT_EQ(nayta.decodedSize(), QSize(640, 480)) << "its own pixels";
    EXPECT_EQ(nayta.windowTitle(), "640x480.jpg – 640 × 480");
}

TEST_F(Viewer, EscClosesAndTheArrowsAndPageKeysAskForTheNextOrPreviousPicture) {
    Tnayta nayta;
    ASSERT_TRUE(show(nayta, picture(64, 48)));
    QSignalSpy steps(&nayta, &Tnayta::stepRequested);
    const struct {
        Qt::Key key;
        int step;
    } keys[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 1}, {Qt::Key_PageDown, 1},
                {Qt::Key_Left, -1}, {Qt::Key_Up, -1},  {Qt::Key_PageUp, -1}};
    for (const auto& k : keys) {
        QTest::keyClick(&nayta, k.key);
        // takeFirst() below empties the spy, so a size of 1 means exactly one signal for this key.
        ASSERT_EQ(steps.size(), 1) << k.key;
        EXPECT_EQ(steps.takeFirst().at(0).toInt(), k.step) << k.key;
    }
    EXPECT_TRUE(nayta.isVisible());
    QTest::keyClick(&nayta, Qt::Key_Escape);
    EXPECT_FALSE(nayta.isVisible());
    // Esc hides the window without asking for a step.
    EXPECT_TRUE(steps.isEmpty());
}
