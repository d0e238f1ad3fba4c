/*
 * Checks the arithmetic that sizes and places pictures in the panel box, the viewer and the
 * viewer's window. The functions take only sizes and rectangles, so no picture is decoded. Most
 * tests walk a table of named cases whose numbers pin down the rounding, where a change of method
 * shows first.
 */
#include "pictures/picturebox.h"

#include <gtest/gtest.h>

TEST(PictureBox, FitsThePictureIntoTheBoxAndCentresIt) {
    struct Case {
        const char* name;
        int w, h;
        QRect box;
    };
    // The height for the full width of 400 comes first: 1996 x 1000 gives 200.4, rounded to 200,
    // and fills the box. 1995 x 1000 gives 200.5, which rounds past 200, so the height is held at
    // 200 and the width becomes 399.
    const Case cases[] = {
        {"4:3 spans the height", 640, 480, {66, 0, 267, 200}},
        {"wider than 2:1 spans the width", 1000, 300, {0, 40, 400, 120}},
        {"exactly 2:1 fills the box", 800, 400, {0, 0, 400, 200}},
        {"small pictures are enlarged", 40, 20, {0, 0, 400, 200}},
        {"portrait", 300, 600, {150, 0, 100, 200}},
        {"square", 1, 1, {100, 0, 200, 200}},
        {"half 12.5 goes down to even 12", 32, 1, {0, 94, 400, 12}},
        {"half 12.5 of the width too", 1, 16, {194, 0, 12, 200}},
        {"800 times as wide: height 0", 800, 1, {0, 100, 400, 0}},
        {"even wider: still height 0", 5000, 1, {0, 100, 400, 0}},
        {"height 200.4 rounds to the full box", 1996, 1000, {0, 0, 400, 200}},
        {"height 200.5 rounds past it", 1995, 1000, {0, 0, 399, 200}},
    };
    for (const auto& c : cases) {
        const QRect r = pictureBoxBounds(c.w, c.h);
        EXPECT_EQ(r.left(), c.box.left()) << c.name;
        EXPECT_EQ(r.top(), c.box.top()) << c.name;
        EXPECT_EQ(r.width(), c.box.width()) << c.name;
        EXPECT_EQ(r.height(), c.box.height()) << c.name;
    }
}

TEST(PictureBox, NoPictureGivesNoBox) {
    EXPECT_TRUE(pictureBoxBounds(0, 0).isNull());
    // A default QSize is -1 x -1, not 0 x 0, so negative sides must give a null rectangle too.
    EXPECT_TRUE(pictureBoxBounds(QSize()).isNull());
}

TEST(PictureBox, ViewerShrinksProportionallyAndNeverEnlarges) {
    struct Case {
        const char* name;
        QSize picture, area;
        QSize drawn;
    };
    // The tighter side sets the scale: 640 x 480 in 700 x 300 is limited by 300 / 480, giving 400
    // x 300.
    const Case cases[] = {
        {"fits: natural size", {640, 480}, {660, 520}, {640, 480}},
        {"exactly fits", {640, 480}, {640, 480}, {640, 480}},
        {"much larger area: still natural", {64, 48}, {2000, 2000}, {64, 48}},
        {"narrower area scales by width", {640, 480}, {320, 600}, {320, 240}},
        {"lower area scales by height", {640, 480}, {1000, 240}, {320, 240}},
        {"only one side too large", {640, 480}, {700, 300}, {400, 300}},
        {"shrunk side drops its remainder", {641, 481}, {320, 1000}, {320, 240}},
        {"empty area", {640, 480}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QRect r = shrinkToFit(c.picture, c.area);
        EXPECT_EQ(r.topLeft(), QPoint(0, 0)) << c.name;
        EXPECT_EQ(r.size(), c.drawn) << c.name;
    }
}

// The outer size is the drawn picture plus 20 x 40. A fitting picture is centred by halving each
// length apart: for 661 wide, 512 - 330 = 182. A shrunk one halves the difference instead: (738 -
// 709) / 2 = 14.
TEST(ViewerGeometry, FitsTheAvailableAreaAndKeepsAFittingPictureWhereItWas) {
    const QRect screen(0, 0, 1024, 768);
    const struct {
        const char* name;
        QSize picture;
        QRect available;
        QRect outer;
    } cases[] = {
        {"fits: the middle of the screen", {640, 480}, screen, {182, 124, 660, 520}},
        {"fits: odd halves drop their remainder", {641, 481}, screen, {182, 124, 661, 521}},
        {"fits, but a panel at the left: moved right of it",
         {880, 400},
         {100, 0, 924, 768},
         {100, 164, 900, 440}},
        // 3000 x 2000 into 1004 x 698 (the area less 20 x 40): 1004 x 669.
        {"too large: shrunk, centred in the available area",
         {3000, 2000},
         {0, 0, 1024, 738},
         {0, 14, 1024, 709}},
        {"long and low: shrunk by the width", {4000, 100}, screen, {0, 351, 1024, 65}},
        {"exactly the available area", {1004, 728}, screen, {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewerGeometry(c.picture, screen, c.available), c.outer);
    }
}

// 999 of 1000 is 99.9 %, which plain rounding would show as 100, so 99 is expected; 50 of 10000 is
// 0.5 % and goes up to 1.
TEST(ViewerGeometry, ScalePercentIsRoundedAndNeverSaysFullSizeWhenShrunk) {
    const struct {
        QSize picture;
        QSize drawn;
        int percent;
    } cases[] = {
        {{640, 480}, {640, 480}, 100},   {{3000, 2000}, {1260, 840}, 42},
        {{1000, 1000}, {999, 999}, 99},  {{10000, 10000}, {50, 50}, 1},
        {{3000, 2000}, {1004, 669}, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewerScalePercent(c.picture, c.drawn), c.percent)
            << c.picture.width() << " x " << c.picture.height();
}
