#include "pictures/picturenames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/time.h>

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

namespace {

class FindingPictures : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString touch(const QString& name) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    // The folder's modification time set back a minute: settled, as a folder the user
    // is not changing.
    void settle() const {
        const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
        const timeval times[2] = {{time_t(past.toSecsSinceEpoch()), 0},
                                  {time_t(past.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(dir.path()).constData(), times), 0);
    }
    QTemporaryDir dir;
};

} // namespace

// The path built from the folder, the name and ".jpg" first; then the same name with
// ".jpg" or ".jpeg" in any case in the same folder, as cameras and file managers name
// files.
TEST_F(FindingPictures, SameNameWithAJpegExtensionInAnyCase) {
    struct Case {
        const char* name;
        QStringList files;
        QString folder; // relative to dir; "/" ends it unless the case is about that
        QString picture;
        QString found; // relative to dir; empty: the path built first, which is missing
    };
    const Case cases[] = {
        {".jpg as built", {"kuva.jpg", "kuva.JPG"}, "/", "kuva", "kuva.jpg"},
        {"camera's .JPG", {"IMG_1234.JPG"}, "/", "IMG_1234", "IMG_1234.JPG"},
        {".Jpeg", {"kuva.Jpeg"}, "/", "kuva", "kuva.Jpeg"},
        {"two candidates: .jpg in any case before .jpeg",
         {"kuva.jpeg", "kuva.JPG"},
         "/",
         "kuva",
         "kuva.JPG"},
        {"two of one kind: code-point order", {"kuva.jPg", "kuva.JPG"}, "/", "kuva", "kuva.JPG"},
        {"none: other extensions and names",
         {"kuva.png", "kuvat.jpg", "Kuva.jpg", "kuva.jpg.txt"},
         "/",
         "kuva",
         ""},
        {"a folder without its final /", {"auto.JPG"}, "", "auto", "auto.JPG"},
        {"a folder text that names no folder stays a prefix",
         {"kuvatauto.jpeg"},
         "/kuvat",
         "auto",
         "kuvatauto.jpeg"},
        {"subfolder in the name", {"sub/kuva.JPEG"}, "/", "sub/kuva", "sub/kuva.JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        QDir(here.path()).mkdir(QStringLiteral("sub"));
        for (const QString& file : c.files) {
            QFile f(here.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        PictureFinder finder;
        const QString folder = here.path() + c.folder;
        const QString found = finder.find(folder, c.picture);
        if (c.found.isEmpty())
            EXPECT_EQ(found, picturePath(pictureFolderPrefix(folder), c.picture));
        else
            EXPECT_EQ(found, here.path() + u'/' + c.found);
    }
}

TEST_F(FindingPictures, AFolderTextIsAFolderOnlyWhenItNamesOne) {
    EXPECT_EQ(pictureFolderPrefix(dir.path()), dir.path() + u'/');
    EXPECT_EQ(pictureFolderPrefix(dir.path() + u'/'), dir.path() + u'/');
    EXPECT_EQ(pictureFolderPrefix(dir.path() + "/kuvat"), dir.path() + "/kuvat");
    EXPECT_EQ(pictureFolderPrefix(touch("tiedosto")), dir.filePath("tiedosto"));
    EXPECT_EQ(pictureFolderPrefix(QString()), QString());
}

// A folder is listed once for a row however many of its pictures the row names, and its
// listing serves the next rows while the folder is not changed.
TEST_F(FindingPictures, AFolderIsListedOncePerRowAndAgainOnlyWhenChanged) {
    touch("A.JPG");
    touch("B.JPG");
    settle();
    const QString folder = dir.path() + u'/';
    PictureFinder finder;
    finder.beginRow();
    const QStringList row = finder.findAll(folder, "A?B?C");
    EXPECT_EQ(row, QStringList({folder + "A.JPG", folder + "B.JPG", folder + "C.jpg"}));
    EXPECT_EQ(finder.listings(), 1);

    finder.beginRow();
    EXPECT_EQ(finder.find(folder, "C"), folder + "C.jpg");
    EXPECT_EQ(finder.listings(), 1) << "the folder is as it was";

    touch("C.JPEG");
    finder.beginRow();
    EXPECT_EQ(finder.find(folder, "C"), folder + "C.JPEG");
    EXPECT_EQ(finder.listings(), 2) << "a file added changes the folder";

    // Just changed (within the file system clock's tick): listed again for each row,
    // still only once within a row.
    finder.beginRow();
    finder.findAll(folder, "D?E");
    EXPECT_EQ(finder.listings(), 3);
}
