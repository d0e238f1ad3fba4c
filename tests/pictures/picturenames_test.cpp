#include "pictures/picturenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    std::string cell;
    QStringList names;
};

} // namespace

TEST(PictureNames, SplitAtEveryQuestionMarkKeepingEmptyNames) {
    const SplitCase cases[] = {
        {"one name", "auto", {"auto"}},
        {"three names", "a?b?c", {"a", "b", "c"}},
        {"two marks in a row: one empty name", "a??b", {"a", "", "b"}},
        {"three marks in a row: two empty names", "a???b", {"a", "", "", "b"}},
        {"leading mark", "?a", {"", "a"}},
        {"trailing mark", "a?", {"a", ""}},
        {"only a mark", "?", {"", ""}},
        {"blanks are kept", " a ? b", {" a ", " b"}},
        {"no name at all", "", {""}},
        {"Windows-1252 bytes", "\xe4iti?\xd6rn", {QStringLiteral(u"äiti"), QStringLiteral(u"Örn")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitPictureNames(c.cell), c.names) << c.name;
}

TEST(PictureNames, PathsJoinFolderNameAndExtensionWithNothingBetween) {
    EXPECT_EQ(picturePaths("/kuvat/", "auto"), QStringList{"/kuvat/auto.jpg"});
    EXPECT_EQ(picturePaths("/kuvat/", "a???b"),
              (QStringList{"/kuvat/a.jpg", "/kuvat/.jpg", "/kuvat/.jpg", "/kuvat/b.jpg"}));
    EXPECT_EQ(picturePaths("/kuvat/", "?x?"),
              (QStringList{"/kuvat/.jpg", "/kuvat/x.jpg", "/kuvat/.jpg"}));
    // A folder without its separator is joined as it is.
    EXPECT_EQ(picturePath("/kuvat", "auto"), "/kuvatauto.jpg");
    EXPECT_EQ(picturePaths("/kuvat/", "\xe5"), QStringList{QStringLiteral(u"/kuvat/å.jpg")});
}

TEST(PictureNames, StepsWrapAroundInBothDirections) {
    struct Case {
        int index, step, count, expected;
    };
    const Case cases[] = {
        {0, +1, 3, 1}, {1, +1, 3, 2}, {2, +1, 3, 0}, // next from the last goes to the first
        {0, -1, 3, 2},                               // previous from the first goes to the last
        {2, -1, 3, 1}, {0, +1, 1, 0}, {0, -1, 1, 0}, // a single picture stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepPictureIndex(c.index, c.step, c.count), c.expected)
            << c.index << " " << c.step << " of " << c.count;
    // Three presses of next from the first come back to it.
    int index = 0;
    for (int i = 0; i < 3; ++i)
        index = stepPictureIndex(index, +1, 3);
    EXPECT_EQ(index, 0);
}

TEST(PictureNames, OnlyAnExistingFileIsAPictureToShow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(".jpg"));
    EXPECT_TRUE(pictureFileExists(dir.filePath("a.jpg")));
    EXPECT_FALSE(pictureFileExists(dir.filePath("b.jpg")));
    EXPECT_FALSE(pictureFileExists(dir.filePath(".jpg"))) << "a folder is not a picture";
    EXPECT_FALSE(pictureFileExists(""));
}
