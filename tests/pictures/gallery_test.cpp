/*
 * Tests the gallery from grid rows to painted tiles. galleryTiles() turns rows into tiles,
 * GalleryModel hands these out by role, and GalleryPictures loads their images on worker threads
 * into a cache with a byte bound. A finished load reaches the cache only through the event loop,
 * so the tests wait with QTRY macros or deliver posted events before they look. Cache tests put in
 * a loader of their own that makes plain images or throws, while the thumbnail tests work on real
 * JPEG files and a cache folder in a temporary directory.
 */
#include "pictures/gallery.h"

#include "pictures/galleryview.h"
#include "pictures/thumbnails.h"
#include "platform/gridmodel.h"
#include "platform/handler.h"
#include "testjpeg.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A catalogue in grid terms: titles in row 0, the pictures named in the last column.
void fillGrid(GridModel& grid, const std::vector<std::vector<std::string>>& rows, int cols) {
    // Both counts include index 0, which holds titles or nothing: cols 4 gives the data columns 1
    // to 3, with the pictures in 3. A row shorter than that leaves its last cells unset.
    grid.setCols(cols);
    grid.setRows(int(rows.size()) + 1);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c)
            grid.setCell(c + 1, r + 1, rows[size_t(r)][size_t(c)]);
}

class GalleryTiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/";
        // Only these three names exist on disk; any other name in a picture cell stands for a
        // missing file.
        for (const char* name : {"a", "b", "c"})
            testjpeg::writeRgb(folder + name + ".jpg", testjpeg::quadrants(64, 48));
    }
    QTemporaryDir dir;
    QString folder;
    GridModel grid;
};

TEST_F(GalleryTiles, PicturesCountsAndTextTilesFollowTheLastColumn) {
    // Columns: 1 name, 2 year, 3 pictures.
    fillGrid(grid,
             {{"Yksi", "1990", "a"},
              {"Monta", "1991", "b?c?a"},
              {"Puuttuu", "1992", "eiole?b"},
              {"Kaikki puuttuvat", "1993", "eiole?eiole2"},
              {"Ei kuvaa", "1994", ""}},
             4);
    // The empty second argument is the row filter, and without one every data row is taken. {1, 2}
    // are the caption columns, joined by a line break.
    const auto tiles = galleryTiles(grid, {}, {1, 2}, folder);
    ASSERT_EQ(tiles.size(), 5u);
    struct Expected {
        int row;
        QString caption, picture;
        int pictures;
    };
    // A picture cell is split at its question marks: "b?c?a" gives three names and shows b.jpg. An
    // empty path has two meanings that only the count tells apart: 2 for names whose files are all
    // missing, 0 for a row that names none.
    const Expected expected[] = {
        {1, "Yksi\n1990", folder + "a.jpg", 1},
        {2, "Monta\n1991", folder + "b.jpg", 3},
        // The first picture that is there is the one shown; the count is of the names.
        {3, "Puuttuu\n1992", folder + "b.jpg", 2},
        {4, "Kaikki puuttuvat\n1993", "", 2},
        {5, "Ei kuvaa\n1994", "", 0},
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(tiles[i].heading);
        EXPECT_EQ(tiles[i].row, expected[i].row);
        EXPECT_EQ(tiles[i].caption, expected[i].caption);
        EXPECT_EQ(tiles[i].picture, expected[i].picture);
        EXPECT_EQ(tiles[i].pictures, expected[i].pictures);
    }
}

TEST_F(GalleryTiles, SeparatorsHeadLinesAndSumRowsAreNoTiles) {
    // The six rows give five tiles, since row 3 is a sum and drops out: indexes 0 to 4 are rows 1,
    // 2, 4, 5 and 6. Row 4 carries both markers and still counts as a heading.
    fillGrid(grid,
             {{"#line#", "", "Kolikot"},
              {"Markka", "5", "a"},
              {"Summa", "#sum#", ""},
              {"#line#", "#sum#", "", "Setelit"},
              {"Sata", "100", "b"},
              {"#line#"}},
             5);
    // The model keeps a pointer to the pictures, so they are declared first and destroyed last.
    GalleryPictures pictures(1 << 20);
    GalleryModel model(&pictures);
    model.setTiles(galleryTiles(grid, {}, {1}, folder));
    ASSERT_EQ(model.rowCount(), 5);
    auto at = [&](int i, int role) { return model.index(i).data(role); };
    EXPECT_TRUE(at(0, GalleryModel::HeadingRole).toBool());
    // The heading is the first text that is no marker.
    EXPECT_EQ(at(0, Qt::DisplayRole).toString(), "Kolikot");
    EXPECT_EQ(at(1, Qt::AccessibleTextRole).toString(), "Markka");
    EXPECT_EQ(at(2, Qt::DisplayRole).toString(), "Setelit");
    EXPECT_EQ(at(2, GalleryModel::RowRole).toInt(), 4);
    EXPECT_EQ(at(3, GalleryModel::RowRole).toInt(), 5);
    EXPECT_TRUE(at(4, GalleryModel::HeadingRole).toBool());
    EXPECT_EQ(at(4, Qt::DisplayRole).toString(), "");
    // Headings cannot be the current item.
    EXPECT_FALSE(model.flags(model.index(0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.index(1)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.hasHeadings());
    // A row with no tile (the sum row 3) finds the next tile; past the last, the one before.
    EXPECT_EQ(model.indexOfRow(3).row(), 3);
    // Headings are passed over as well. Row 3 above went past the heading of row 4 (index 2) to
    // row 5 at index 3; row 1 is itself a heading and gives index 1; row 6 is a heading with
    // nothing after it, so the search turns back to index 3.
    EXPECT_EQ(model.indexOfRow(1).row(), 1);
    EXPECT_EQ(model.indexOfRow(6).row(), 3);

    // The kinds the filter keeps give the same tiles without reading the markers again;
    // a kind is taken as it is told (here row 2 told a sum, row 3 not).
    const std::vector<unsigned char> kinds = {0, 1, 2, 0, 3, 0, 1};
    // kinds is indexed by grid row, with entry 0 for the title row. Row 2 told 2 is left out, row
    // 3 told 0 becomes a tile in spite of its "#sum#", and row 4 told 3 is a heading.
    const auto told = galleryTiles(grid, {}, {1}, folder, &kinds);
    ASSERT_EQ(told.size(), 5u);
    EXPECT_EQ(told[1].row, 3);
    EXPECT_EQ(told[1].caption, "Summa");
    EXPECT_TRUE(told[2].heading);
    EXPECT_EQ(told[2].row, 4);
}

TEST_F(GalleryTiles, OnlyTheRowsShownAreTiles) {
    fillGrid(grid, {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", ""}}, 3);
    // The filter is given grid row numbers, which start at 1 for data, so the even ones are B (2)
    // and D (4).
    const auto tiles = galleryTiles(
        grid, [](int r) { return r % 2 == 0; }, {1}, folder);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].caption, "B");
    EXPECT_EQ(tiles[1].caption, "D");
}

// Loads that the test holds: each waits until the test lets one through, and counts.
struct HeldLoads {
    // The gate starts with no permits, so a load blocks until the test releases one.
    QSemaphore gate;
    std::atomic<int> started{0};
    // The returned function keeps this pointer, so a HeldLoads must outlive the GalleryPictures
    // that uses it. started goes up before the wait, which lets a test see a load that has begun
    // but cannot finish.
    GalleryPictures::Load load() {
        return [this](const QString&, int side, const JpegLimits&) {
            ++started;
            gate.acquire();
            QImage image(side, side, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
    }
};

TEST(GalleryPicturesTest, WorkForTilesScrolledAwayIsDropped) {
    HeldLoads held;
    GalleryPictures pictures(qint64(64) << 20, held.load());
    // With one thread a single load sits at the gate and the other 19 requests stay queued, where
    // they can still be dropped.
    pictures.setThreads(1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pictures.picture(QString("/kuvat/%1.jpg").arg(i)), nullptr);
    // The first runs; the user scrolls on and only 0 and 19 are in sight.
    QTRY_COMPARE(held.started.load(), 1);
    pictures.keepOnly({"/kuvat/0.jpg", "/kuvat/19.jpg"});
    // Requests 1 to 18 go; 0 is already running and 19 is kept in the queue.
    EXPECT_EQ(pictures.dropped(), 18);
    // Enough permits for all twenty: a dropped load that ran after all would not hang but show up
    // in started.
    held.gate.release(20);
    pictures.waitForDone();
    QTRY_COMPARE(pictures.made(), 2);
    EXPECT_EQ(held.started.load(), 2);
    ASSERT_NE(pictures.picture("/kuvat/0.jpg"), nullptr);
    ASSERT_NE(pictures.picture("/kuvat/19.jpg"), nullptr);
    // A dropped picture is asked for again once it is back in sight.
    EXPECT_EQ(pictures.picture("/kuvat/5.jpg"), nullptr);
    held.gate.release(1);
    QTRY_VERIFY(pictures.picture("/kuvat/5.jpg") != nullptr);
}

TEST(GalleryPicturesTest, TheCacheStaysWithinItsBound) {
    HeldLoads held;
    // More permits than there are loads, so none of them waits, not even the reload that the last
    // check sets off.
    held.gate.release(1000);
    // 128 x 128 RGB32 is 64 KiB: the bound holds 16 of them.
    const qint64 bound = qint64(1) << 20;
    GalleryPictures pictures(bound, held.load());
    qint64 most = 0;
    for (int i = 0; i < 200; ++i) {
        const QString path = QString("/kuvat/%1.jpg").arg(i);
        pictures.picture(path);
        // The order matters: first the load has to end, then its posted result has to be
        // delivered, or the next picture() would still find nothing.
        pictures.waitForDone();
        QCoreApplication::sendPostedEvents(&pictures);
        ASSERT_NE(pictures.picture(path), nullptr);
        most = std::max(most, pictures.cachedBytes());
    }
    EXPECT_EQ(pictures.made(), 200);
    EXPECT_LE(most, bound);
    // 16 images of 64 KiB fill the 1 MiB exactly, so a cache may reach its bound and not just come
    // near it.
    EXPECT_EQ(pictures.cachedBytes(), bound);
    // The oldest went first; the newest stay.
    EXPECT_NE(pictures.picture("/kuvat/199.jpg"), nullptr);
    EXPECT_EQ(pictures.picture("/kuvat/0.jpg"), nullptr);
}

TEST(GalleryPicturesTest, AFailedPictureIsMarkedAndNotTriedAgain) {
    std::atomic<int> calls{0};
    GalleryPictures pictures(1 << 20, [&](const QString&, int, const JpegLimits&) -> QImage {
        ++calls;
        throw PlatformError(QString("rikki"));
    });
    pictures.picture("/kuvat/rikki.jpg");
    QTRY_VERIFY(pictures.failed("/kuvat/rikki.jpg"));
    EXPECT_EQ(pictures.picture("/kuvat/rikki.jpg"), nullptr);
    // Lets a second load, had the repeated request started one, finish and be counted before calls
    // is read.
    pictures.waitForDone();
    EXPECT_EQ(calls.load(), 1);
}

// Thumbnails in a cache of the test's own, by the standard's names and keys.
class TileThumbnails : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("XDG_CACHE_HOME");
        // Sends the thumbnails read and written by loadTileThumbnail() to the temporary folder; it
        // has to be set before the first such call.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", saved); }
    // The file name is the MD5 of the picture's URI in hex. The path goes into the URI unescaped,
    // so it may hold only characters that a file URI leaves as they are.
    QString thumbnail(const QString& file, const char* size) const {
        const QByteArray md5 =
            QCryptographicHash::hash(("file://" + file).toUtf8(), QCryptographicHash::Md5).toHex();
        return dir.path() + "/cache/thumbnails/" + size + "/" + QString::fromLatin1(md5) + ".png";
    }
    QTemporaryDir dir;
    QByteArray saved;
};

TEST_F(TileThumbnails, SmallTilesUseNormalAndLargerTilesLarge) {
    const QString photo = dir.path() + "/kuva.jpg";
    testjpeg::writeRgb(photo, testjpeg::photoLike(1200, 800));
    struct Case {
        int side;
        const char* folder;
        QSize size;
    };
    // The folder changes between 128 and 129. 1200 x 800 fitted into 128 is 128 x 85.3 and into
    // 256 is 256 x 170.7, hence the tolerance of one pixel. A side of 320 still gets the 256-pixel
    // thumbnail.
    for (const Case& c : {Case{96, "normal", {128, 85}}, Case{128, "normal", {128, 85}},
                          Case{129, "large", {256, 171}}, Case{320, "large", {256, 171}}}) {
        SCOPED_TRACE(c.side);
        const QImage made = loadTileThumbnail(photo, c.side);
        EXPECT_NEAR(made.width(), c.size.width(), 1);
        EXPECT_NEAR(made.height(), c.size.height(), 1);
        const QString file = thumbnail(photo, c.folder);
        ASSERT_TRUE(QFileInfo::exists(file));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QImageReader reader(file);
        const QImage written = reader.read();
        EXPECT_EQ(written.size(), made.size());
        EXPECT_EQ(written.text("Thumb::URI"), "file://" + photo);
        EXPECT_EQ(written.text("Thumb::MTime"),
                  QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
        EXPECT_EQ(written.text("Thumb::Size"), QString::number(QFileInfo(photo).size()));
    }
}

TEST_F(TileThumbnails, AFreshThumbnailIsReadAndAStaleOneMadeAgain) {
    const QString photo = dir.path() + "/kuva.jpg";
    testjpeg::writeRgb(photo, testjpeg::photoLike(300, 200));
    // This first call also creates the thumbnail folder, which QImage::save() below would not do.
    loadTileThumbnail(photo, 128);
    const QString file = thumbnail(photo, "normal");
    // Another program's thumbnail of the same picture, with the standard's keys: read as
    // it is (its colour tells).
    QImage planted(128, 85, QImage::Format_RGB32);
    planted.fill(Qt::green);
    planted.setText("Thumb::URI", "file://" + photo);
    planted.setText("Thumb::MTime",
                    QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(planted.save(file, "png"));
    // Side 100 uses the same "normal" file as 128, and (60, 40) lies near the middle of the image.
    EXPECT_EQ(loadTileThumbnail(photo, 100).pixelColor(60, 40), QColor(Qt::green));
    // Stale: the picture is newer than the thumbnail says.
    planted.setText("Thumb::MTime", "12345");
    ASSERT_TRUE(planted.save(file, "png"));
    EXPECT_NE(loadTileThumbnail(photo, 100).pixelColor(60, 40), QColor(Qt::green));
    // The new thumbnail must also have replaced the planted one on disk.
    EXPECT_NE(QImage(file).pixelColor(60, 40), QColor(Qt::green));
}

// A JPEG whose header states 65535 x 65535 pixels over a few bytes of data.
void writeHostileJpeg(const QString& path) {
    testjpeg::writeRgb(path, testjpeg::quadrants(16, 16));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // After the two marker bytes come two of length and one of precision, so offsets 5 and 6 hold
    // the height and 7 and 8 the width. All four at FF make each 65535.
    for (int i = 5; i <= 8; ++i)
        bytes[sof + i] = '\xFF';
    // readAll() left the position at the end; without the seek the bytes would be appended and the
    // old header kept.
    file.seek(0);
    file.write(bytes);
}

TEST_F(TileThumbnails, AHostilePictureIsAMarkedPlaceholder) {
    const QString hostile = dir.path() + "/paha.jpg";
    writeHostileJpeg(hostile);
    const QString cut = dir.path() + "/katkaistu.jpg";
    testjpeg::writeRgb(cut, testjpeg::photoLike(400, 300));
    // Cuts the file to its first 200 bytes, so that the data breaks off.
    QFile::resize(cut, 200);
    GridModel grid;
    fillGrid(grid, {{"Paha", "paha"}, {"Katkaistu", "katkaistu"}}, 3);
    GalleryPictures pictures;
    GalleryModel model(&pictures);
    model.setTiles(galleryTiles(grid, {}, {1}, dir.path() + "/"));
    ASSERT_EQ(model.rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(model.index(i).data(GalleryModel::HasPictureRole).toBool());
        EXPECT_TRUE(model.index(i).data(GalleryModel::PictureRole).value<QImage>().isNull());
        QTRY_VERIFY(model.index(i).data(GalleryModel::FailedRole).toBool());
    }
    EXPECT_FALSE(QFileInfo::exists(thumbnail(hostile, "normal")));
}

TEST_F(TileThumbnails, TheViewAsksOnlyForTheTilesInSight) {
    const QString folder = dir.path() + "/";
    testjpeg::writeRgb(folder + "k.jpg", testjpeg::photoLike(200, 150));
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "k" + std::to_string(i);
        // Links give 2000 different paths to one JPEG: every tile has a file that exists and its
        // own place in the cache.
        QFile::link(folder + "k.jpg", folder + QString::fromStdString(name) + ".jpg");
        rows.push_back({name, name});
    }
    GridModel grid;
    fillGrid(grid, rows, 3);
    std::atomic<int> asked{0};
    GalleryPictures pictures(qint64(64) << 20, [&](const QString&, int side, const JpegLimits&) {
        ++asked;
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    });
    GalleryModel model(&pictures);
    model.setTiles(galleryTiles(grid, {}, {1}, folder));
    GalleryView view;
    view.resize(800, 600);
    view.setGalleryModel(&model);
    view.show();
    QTRY_VERIFY(asked.load() > 0);
    pictures.waitForDone();
    QApplication::processEvents();
    // Taken only after the running loads and pending events are done, so that late requests of the
    // first screen are not counted as part of the scroll.
    const int inSight = asked.load();
    // A screenful of 128-pixel tiles is a few dozen, far from the 2000 tiles.
    EXPECT_LT(inSight, 100);
    view.scrollToBottom();
    QTRY_VERIFY(asked.load() > inSight);
    pictures.waitForDone();
    QApplication::processEvents();
    // The jump to the end may cost about one more screenful, with 20 to spare for rows partly in
    // sight: 40 at first would allow fewer than 100. Loading the tiles passed over would go far
    // beyond that.
    EXPECT_LT(asked.load(), 2 * inSight + 20);
}

} // namespace
