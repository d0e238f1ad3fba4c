// Dropped photos: the names their copies take, and what is not copied.

#include "pictures/picturecopy.h"

#include "testjpeg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DroppedPictureNames, MarksThatBreakACellOrReadAsAMarkerBecomeUnderscores) {
    struct Case {
        const char* name;
        QString path;
        QString expected;
    };
    const Case cases[] = {
        {"a plain name", "/a/kolikko.jpg", "kolikko"},
        {"a question mark", "/a/mik?.jpg", "mik_"},
        {"a TAB", "/a/a\tb.jpg", "a_b"},
        {"a line break", "/a/a\nb.jpg", "a_b"},
        {"another control character", QString("/a/a") + QChar(0x7f) + "b.jpg", "a_b"},
        {"a tilde", "/a/kuva~.jpg", "kuva_"},
        {"the sum marker", "/a/#sum#.jpg", "_sum#"},
        {"the line marker", "/a/#line#.jpeg", "_line#"},
        {"a marker within a longer name", "/a/#sum#1.jpg", "#sum#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureNameFor(c.path), c.expected);
    }
}

TEST(DroppedPictures, OneAlreadyInTheFolderIsNamedNotCopiedAgain) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/kuvat/";
    ASSERT_TRUE(QDir().mkpath(folder));
    testjpeg::writeRgb(folder + "vanha.jpg", testjpeg::quadrants(16, 16));
    testjpeg::writeRgb(dir.filePath("uusi.jpg"), testjpeg::quadrants(16, 16));
    const PictureCopies copies =
        copyPictures({folder + "vanha.jpg", dir.filePath("uusi.jpg")}, folder);
    EXPECT_EQ(copies.names, QStringList({"vanha", "uusi"}));
    EXPECT_TRUE(copies.error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "no \"vanha (2).jpg\"";
}

TEST(DroppedPictures, AFileOverTheLimitIsNotCopied) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/kuvat/";
    ASSERT_TRUE(QDir().mkpath(folder));
    testjpeg::writeRgb(dir.filePath("iso.jpg"), testjpeg::quadrants(16, 16));
    QFile big(dir.filePath("iso.jpg"));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    ASSERT_TRUE(big.resize(kMostPictureBytes + 1)); // sparse: no disk taken
    big.close();
    const PictureCopies copies = copyPictures({dir.filePath("iso.jpg")}, folder);
    EXPECT_TRUE(copies.names.isEmpty());
    EXPECT_EQ(copies.tooLarge, QStringList({dir.filePath("iso.jpg")}));
    EXPECT_TRUE(QDir(folder).isEmpty());
}
