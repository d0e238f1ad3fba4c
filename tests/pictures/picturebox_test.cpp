/*
 * Checks the arithmetic of two fitting functions against tables of sizes, with no widget or file
 * involved. pictureBoxBounds fills a 400 x 200 box as far as the picture's shape allows, enlarging
 * small ones, and centres the result. shrinkToFit takes the area as an argument, leaves a picture
 * that fits at its natural size and places the result at the origin.
 */
#include "pictures/picturebox.h"

#include <gtest/gtest.h>

TEST(PictureBox, FitsThePictureIntoTheBoxAndCentresIt) {
    struct Case {
        const char* name;
        int w, h;
        QRect box;
    };
    // 640 x 480 at height 200 is 266.7 wide, so 267, and the 133 left over halve to a left edge of
    // 66. 1995 x 1000 at width 400 would be 201 high, too tall, so the height is held at 200 and
    // the width becomes 399.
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
    // A default QSize is -1 x -1, so negative sides must give no box either.
    EXPECT_TRUE(pictureBoxBounds(QSize()).isNull());
}

TEST(PictureBox, ViewerShrinksProportionallyAndNeverEnlarges) {
    struct Case {
        const char* name;
        QSize picture, area;
        QSize drawn;
    };
    // The tighter side decides: 640 x 480 in 700 x 300 is scaled by 300 / 480, giving 400 x 300.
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
