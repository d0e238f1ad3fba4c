// Dropped photos: the names their copies take, and what is not copied.

#include "pictures/picturecopy.h"

#include "testjpeg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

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

namespace {

// A picture folder and a camera folder to drop from, with JPEG files of a given size:
// a real JPEG's first bytes, then zeros, so that a large one takes a copy of many pieces.
class PictureBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/kuvat/";
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString jpeg(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        testjpeg::writeRgb(path, testjpeg::quadrants(8, 8));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    // Everything in the picture folder, hidden temporary files included.
    QStringList inFolder() const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
};

} // namespace

// The progress counts every byte once, in order, up to the batch's whole size, and the
// copies are whole: the same bytes as their originals.
TEST_F(PictureBatch, ProgressCountsTheBytesUpToTheWholeBatch) {
    const QStringList files = {jpeg("a.jpg", (3 << 20) + 5), jpeg("b.jpg", 700)};
    std::vector<std::pair<qint64, qint64>> told;
    const PictureCopies copies = copyPictures(files, folder, [&](qint64 done, qint64 total) {
        told.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(copies.names, QStringList({"a", "b"}));
    EXPECT_FALSE(copies.cancelled);
    ASSERT_FALSE(told.empty());
    const qint64 whole = (3 << 20) + 5 + 700;
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, whole);
        if (i > 0) {
            EXPECT_GE(told[i].first, told[i - 1].first);
        }
    }
    EXPECT_EQ(told.back().first, whole);
    EXPECT_GT(told.size(), 4u) << "a large file is told piece by piece";
    EXPECT_EQ(inFolder(), QStringList({"a.jpg", "b.jpg"}));
    QFile a(files[0]), copy(folder + "a.jpg");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), a.readAll());
}

// Stopped in the middle of a picture, the batch keeps the pictures copied before it and
// leaves no part of the one it was copying; the rest are named as not copied.
TEST_F(PictureBatch, AStoppedBatchKeepsWholeCopiesOnlyAndNamesTheRest) {
    const QStringList files = {jpeg("eka.jpg", 1000), jpeg("iso.jpg", 5 << 20),
                               jpeg("kolmas.jpg", 1000)};
    const PictureCopies copies = copyPictures(files, folder, [&](qint64 done, qint64) {
        return done < 1000 + (2 << 20); // stops two pieces into the large one
    });
    EXPECT_TRUE(copies.cancelled);
    EXPECT_TRUE(copies.error.isEmpty());
    EXPECT_EQ(copies.names, QStringList({"eka"}));
    EXPECT_EQ(copies.notCopied, files.mid(1));
    EXPECT_EQ(inFolder(), QStringList({"eka.jpg"})) << "no temporary file, no part of iso.jpg";
}

// A batch that fails part way (here the second file is gone by the time its turn comes)
// keeps what was copied, says which file failed, and names every one not copied.
TEST_F(PictureBatch, ABatchThatFailsPartWayNamesWhatWasAndWasNotCopied) {
    const QStringList files = {jpeg("eka.jpg", 1000), jpeg("toka.jpg", 1000),
                               jpeg("kolmas.jpg", 1000)};
    const PictureCopies copies = copyPictures(files, folder, [&](qint64 done, qint64) {
        if (done >= 1000)
            QFile::remove(files[1]);
        return true;
    });
    EXPECT_FALSE(copies.cancelled);
    EXPECT_EQ(copies.names, QStringList({"eka"}));
    EXPECT_EQ(copies.error,
              "Kuvaa \"" + QDir::toNativeSeparators(files[1]) + "\" ei voi kopioida kuvakansioon.");
    EXPECT_EQ(copies.notCopied, files.mid(1));
    EXPECT_EQ(inFolder(), QStringList({"eka.jpg"}));
}
