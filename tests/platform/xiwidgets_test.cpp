/*
 * Checks the xi colour schemes and the painting and input of the panel, button and progress bar.
 * The drawing tests give a widget a fixed size, grab it into an image and compare pixels at chosen
 * points with the scheme's colours: exactly for edges, within a tolerance where a gradient is
 * sampled near its end. Input is sent straight to the widget as events, so nothing depends on a
 * real mouse or keyboard. The widget tests build their own widgets and share no state, but a
 * QApplication must exist before they run.
 */
#include "platform/convert.h"
#include "platform/xiwidgets.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether two colours differ by at most `tolerance` in every channel.
bool near(QRgb pixel, const QColor& expected, int tolerance = 6) {
    // The limit is inclusive and holds for each channel by itself: with 6, a red of 249 passes for
    // 255 and 248 does not. Alpha is not compared.
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

std::string rgb(QRgb pixel) {
    return QColor(pixel).name().toStdString();
}

// Renders the widget without showing it. The tests index the image with widget coordinates, which
// holds at a device pixel ratio of 1.
QImage image(QWidget& w) {
    return w.grab().toImage();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which still paints itself.
        return false;
    }
};

} // namespace

TEST(XiColours, SchemesHoldTheirColours) {
    EXPECT_EQ(colourRef(xiColours(XiScheme::Desert).gradient), 10805759);
    EXPECT_EQ(colourRef(xiColours(XiScheme::Rose).gradient), 13421823);
    EXPECT_EQ(colourRef(xiColours(XiScheme::Sky).dark), 11753728);
    EXPECT_EQ(colourRef(xiColours(XiScheme::Silver).light), 8224125);
    const XiColours neoSky = xiColours(XiScheme::NeoSky);
    EXPECT_EQ(colourRef(neoSky.face), 16772829);
    EXPECT_EQ(colourRef(neoSky.overGradient), 16753478);
    EXPECT_EQ(colourRef(neoSky.downFace), 16757606);
    EXPECT_TRUE(xiColours(XiScheme::Grass).flat);
    EXPECT_FALSE(xiColours(XiScheme::NeoRose).flat);
    // 16777215 is 0xFFFFFF, white: these four schemes share one face colour.
    for (XiScheme s : {XiScheme::Desert, XiScheme::Rose, XiScheme::Sky, XiScheme::Silver})
        EXPECT_EQ(colourRef(xiColours(s).face), 16777215);
}

TEST(TXiPanel, GradientRunsFromWhiteToTheSchemeColourWithA3DEdge) {
    struct Case {
        XiScheme scheme;
        int gradient, light, dark;
    };
    const Case cases[] = {
        {XiScheme::Desert, 10805759, 36821, 27035},
        {XiScheme::Rose, 13421823, 414156, 157},
        {XiScheme::Sky, 16769217, 15767117, 11753728},
    };
    for (const Case& c : cases) {
        // Names the failing scheme by its gradient number, since the checks below are the same for
        // each case.
        SCOPED_TRACE(c.gradient);
        TXiPanel panel(c.scheme);
        panel.resize(200, 100);
        const QImage img = image(panel);
        // The edge is one pixel wide, so rows 1 and 98 of the 100 are the first and last rows of
        // the gradient itself.
        const QRgb top = img.pixel(100, 1);
        const QRgb bottom = img.pixel(100, 98);
        EXPECT_TRUE(near(top, Qt::white)) << rgb(top);
        EXPECT_TRUE(near(bottom, colourFromRef(c.gradient))) << rgb(bottom);
        // Light along the top and left, dark along the bottom and right. These are solid lines, so
        // they must match exactly.
        EXPECT_EQ(img.pixel(100, 0), colourFromRef(c.light).rgb());
        EXPECT_EQ(img.pixel(0, 50), colourFromRef(c.light).rgb());
        EXPECT_EQ(img.pixel(100, 99), colourFromRef(c.dark).rgb());
        EXPECT_EQ(img.pixel(199, 50), colourFromRef(c.dark).rgb());
    }
}

TEST(TXiPanel, CaptionIsDrawnCentred) {
    TXiPanel panel(XiScheme::Sky);
    // Puts the centre at (201, 101), the point that the distances below are measured from.
    panel.resize(402, 202);
    QFont f = panel.font();
    // A size in pixels keeps the caption's extent independent of the screen's resolution, so that
    // it fits the box allowed below.
    f.setPixelSize(24);
    panel.setFont(f);
    // Taken after the font is set, so the caption is the one difference between the two images.
    const QImage plain = image(panel);
    panel.setCaption("Kuva");
    const QImage captioned = image(panel);
    // Only the middle of the panel changes.
    int changed = 0, changedOutside = 0;
    for (int y = 0; y < 202; ++y)
        for (int x = 0; x < 402; ++x)
            if (plain.pixel(x, y) != captioned.pixel(x, y)) {
                ++changed;
                // The caption may touch x 161 to 241 and y 81 to 121.
                if (std::abs(x - 201) > 40 || std::abs(y - 101) > 20)
                    ++changedOutside;
            }
    // Without this a caption that was never drawn would pass, as nothing would have changed
    // outside the box either.
    EXPECT_GT(changed, 50);
    EXPECT_EQ(changedOutside, 0);
}

TEST(TXiButton, FaceFollowsTheMouseAndThePress) {
    TXiButton button("Etsi", XiScheme::NeoSilver);
    button.resize(57, 20);
    const XiColours c = xiColours(XiScheme::NeoSilver);
    // Row 2 lies just inside the border and the edge: the top of the face gradient.
    const QRgb rest = image(button).pixel(5, 2);
    EXPECT_TRUE(near(rest, c.face, 10)) << rgb(rest);
    EXPECT_EQ(image(button).pixel(5, 0), c.border.rgb());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once, so the hot state can be checked on the next line without running
    // the event loop.
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHot());
    const QImage hot = image(button);
    EXPECT_TRUE(near(hot.pixel(5, 2), c.overFace, 10)) << rgb(hot.pixel(5, 2));
    EXPECT_EQ(hot.pixel(5, 0), c.overBorder.rgb());

    // The button is still hot here, so the checks below also show that the pressed colours win
    // over the hot ones.
    button.setDown(true);
    const QImage down = image(button);
    EXPECT_TRUE(near(down.pixel(5, 2), c.downFace, 10)) << rgb(down.pixel(5, 2));
    EXPECT_EQ(down.pixel(5, 0), c.downBorder.rgb());
    // Sunken: the dark edge is now on top.
    EXPECT_EQ(down.pixel(5, 1), c.dark.rgb());

    button.setDown(false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHot());
    // Compared exactly with the first image: no trace of the hover or the press may remain.
    EXPECT_EQ(image(button).pixel(5, 2), rest);
}

TEST(TXiButton, GrassHasAFlatFace) {
    TXiButton grass("Oletus", XiScheme::Grass);
    grass.resize(75, 25);
    const QImage img = image(grass);
    EXPECT_EQ(img.pixel(3, 3), colourFromRef(10021815).rgb());
    // Rows 3 and 21 lie near the top and bottom of the face; a gradient would make them differ, as
    // it does for NeoRose below.
    EXPECT_EQ(img.pixel(3, 21), colourFromRef(10021815).rgb());

    TXiButton rose("Ok", XiScheme::NeoRose);
    rose.resize(75, 25);
    const QImage roseImg = image(rose);
    EXPECT_NE(roseImg.pixel(3, 3), roseImg.pixel(3, 21));
}

TEST(TXiButton, CaptionIsBlackAndGreyWhenDisabled) {
    TXiButton button("Lisää listaan", XiScheme::NeoRose);
    button.resize(100, 25);
    // Finds the smallest sum of red, green and blue, from 0 for black to 765 for white. It grabs
    // the button anew at each call, so it follows the change to disabled.
    auto darkest = [&button] {
        const QImage img = image(button);
        int best = 255 * 3;
        // The margin of 3 pixels leaves out the border and edges, whose dark lines could otherwise
        // be taken for the text.
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x) {
                const QRgb p = img.pixel(x, y);
                best = std::min(best, qRed(p) + qGreen(p) + qBlue(p));
            }
        return best;
    };
    EXPECT_LT(darkest(), 60);
    button.setEnabled(false);
    const int disabled = darkest();
    // Between 300 and 480 in sum, an average of 100 to 160 a channel: grey, neither black nor
    // faded into the face.
    EXPECT_GT(disabled, 3 * 100);
    EXPECT_LT(disabled, 3 * 160);
}

TEST(TXiButton, SpaceAndEnterPressAFocusedButtonUnlessDisabled) {
    TXiButton button("Ok", XiScheme::NeoRose);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicked.count(), 3);
    button.setEnabled(false);
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    // The spy's count runs on from above, so 3 means that the disabled button added no click.
    EXPECT_EQ(clicked.count(), 3);
}

TEST(TXiProgressBar, BarLengthShowsThePosition) {
    TXiProgressBar bar;
    // A border of one pixel on each side leaves 191 columns inside.
    bar.resize(193, 25);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    bar.setPosition(50);
    const QImage img = image(bar);
    const int mid = 12;
    // Inside the bar (left half) and the trough (right half).
    EXPECT_TRUE(near(img.pixel(40, 2), colourFromRef(TXiProgressBar::BarTopColour), 12))
        << rgb(img.pixel(40, 2));
    EXPECT_TRUE(near(img.pixel(40, 22), colourFromRef(TXiProgressBar::BarBottomColour), 12))
        << rgb(img.pixel(40, 22));
    EXPECT_TRUE(near(img.pixel(150, 2), colourFromRef(TXiProgressBar::BackTopColour), 12))
        << rgb(img.pixel(150, 2));
    EXPECT_TRUE(near(img.pixel(150, 22), Qt::white, 12)) << rgb(img.pixel(150, 22));
    EXPECT_EQ(img.pixel(0, mid), colourFromRef(TXiProgressBar::BorderColour).rgb());
    // The bar ends at half of the inner width (191 / 2 = 95 pixels, from x = 1).
    EXPECT_NE(img.pixel(95, mid), img.pixel(97, mid));
    // The bar covers x = 1 to 95 and the trough starts at 96. Its colour varies from top to bottom
    // alone, so two trough pixels of one row are equal.
    EXPECT_EQ(img.pixel(97, mid), img.pixel(150, mid));
}

TEST(TXiProgressBar, PositionIsClampedToTheRange) {
    TXiProgressBar bar;
    bar.setPosition(150);
    EXPECT_EQ(bar.position(), 100);
    bar.setPosition(-5);
    EXPECT_EQ(bar.position(), 0);
    bar.setRange(10, 20);
    // The position was 0, below the new range, and is moved up to 10.
    EXPECT_EQ(bar.position(), 10);
    bar.setRange(30, 5);
    // A maximum below the minimum is raised to it: (30, 5) becomes 30 to 30, which leaves 30 as
    // the sole position.
    EXPECT_EQ(bar.maximum(), 30);
    EXPECT_EQ(bar.position(), 30);
}

TEST(TXiProgressBar, SetPositionPaintsAtOnceWithoutTheEventLoop) {
    TXiProgressBar bar;
    bar.resize(193, 25);
    bar.show();
    // The bar must be on screen, as Qt does not repaint a hidden widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Lets the paints of the first showing finish before the counter is installed, or they would
    // be counted too.
    QApplication::processEvents();
    PaintCounter counter;
    bar.installEventFilter(&counter);
    // No events are processed between the moves, as during the import.
    for (int p = 10; p <= 50; p += 10)
        bar.setPosition(p);
    // One paint for each of 10, 20, 30, 40 and 50. A paint merely scheduled with update() would
    // wait for the event loop and leave the count at 0.
    EXPECT_EQ(counter.count, 5);
    bar.setPosition(50); // unchanged: nothing to paint
    EXPECT_EQ(counter.count, 5);
    bar.removeEventFilter(&counter);
}
