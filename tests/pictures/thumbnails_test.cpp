#include "pictures/thumbnails.h"

#include "pictures/picturebox.h"
#include "platform/handler.h"
#include "testjpeg.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Each test has a cache of its own ($XDG_CACHE_HOME), as the desktop's would be.
class SharedThumbnails : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pictures.isValid());
        ASSERT_TRUE(cache.isValid());
        saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", saved); }

    // The standard's names worked out here, apart from the program's.
    QString uri(const QString& file) const { return "file://" + file; }
    QString thumbnail(const QString& file, const char* size = "x-large") const {
        const QByteArray md5 =
            QCryptographicHash::hash(uri(file).toUtf8(), QCryptographicHash::Md5).toHex();
        return cache.path() + "/thumbnails/" + size + "/" + QString::fromLatin1(md5) + ".png";
    }
    static unsigned mode(const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    static qint64 mtime(const QString& file) {
        return QFileInfo(file).lastModified().toSecsSinceEpoch();
    }
    // A thumbnail as another program would leave it: one flat colour, so that its use
    // shows in the pixels.
    void plant(const QString& file, const char* size, QSize pixels, QColor colour,
               const QString& thumbUri, qint64 thumbMtime) const {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(colour);
        image.setText("Thumb::URI", thumbUri);
        image.setText("Thumb::MTime", QString::number(thumbMtime));
        const QString target = thumbnail(file, size);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(image.save(target, "png"));
    }
    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
               std::abs(a.blue() - b.blue()) <= 24;
    }
    static void expectQuadrants(const QImage& image) {
        const int w = image.width(), h = image.height();
        EXPECT_TRUE(near(image.pixelColor(w / 4, h / 4), Qt::red));
        EXPECT_TRUE(near(image.pixelColor(3 * w / 4, h / 4), Qt::green));
        EXPECT_TRUE(near(image.pixelColor(w / 4, 3 * h / 4), Qt::blue));
        EXPECT_TRUE(near(image.pixelColor(3 * w / 4, 3 * h / 4), Qt::white));
    }
    QString photo(const char* name, int w, int h) const {
        const QString file = pictures.filePath(name);
        testjpeg::writeRgb(file, testjpeg::quadrants(w, h));
        return file;
    }

    QTemporaryDir pictures;
    QTemporaryDir cache;
    QByteArray saved;
};

} // namespace

TEST_F(SharedThumbnails, NamesFollowTheStandard) {
    const QString file = pictures.filePath("kuva ä.jpg");
    const QString expected = "file://" +
                             QString::fromLatin1(QUrl::toPercentEncoding(pictures.path(), "/")) +
                             "/kuva%20%C3%A4.jpg";
    EXPECT_EQ(thumbnailUri(file), expected);
    EXPECT_EQ(thumbnailName("file:///home/jens/photos/me.png"),
              "c6ee772d9e49320e97ec29a7eb5b1697.png")
        << "the standard's own example";
    EXPECT_EQ(thumbnailRoot(), cache.path() + "/thumbnails");
}

// The first view decodes at 1/8 (enough for 512 x 256) and leaves an x-large thumbnail
// with the standard's keys, readable by the user alone; the next view takes it.
TEST_F(SharedThumbnails, WrittenWithTheStandardsKeysThenUsed) {
    const QString file = photo("iso.jpg", 4096, 2048);
    const JpegPicture first = loadPictureForBox(file, kPictureBox);
    EXPECT_EQ(first.size, QSize(4096, 2048));
    EXPECT_EQ(first.image.size(), QSize(512, 256)) << "the 1/8 scale";

    const QString written = thumbnail(file);
    ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    EXPECT_EQ(image.text("Thumb::URI"), uri(file));
    EXPECT_EQ(image.text("Thumb::MTime"), QString::number(mtime(file)));
    EXPECT_EQ(image.text("Thumb::Size"), QString::number(QFileInfo(file).size()));
    EXPECT_EQ(image.text("Thumb::Mimetype"), "image/jpeg");
    EXPECT_EQ(image.size(), QSize(512, 256));
    expectQuadrants(image);
    EXPECT_EQ(mode(written), 0600);
    for (const QString& folder :
         {cache.path() + "/thumbnails", cache.path() + "/thumbnails/x-large"})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    EXPECT_TRUE(
        QDir(cache.path() + "/thumbnails/x-large").entryList(QDir::Hidden | QDir::Files).size() ==
        1)
        << "no temporary file is left";

    // Used the next time: a thumbnail put in its place shows.
    plant(file, "x-large", {512, 256}, Qt::magenta, uri(file), mtime(file));
    const JpegPicture again = loadPictureForBox(file, kPictureBox);
    EXPECT_EQ(again.size, QSize(4096, 2048)) << "the size is the picture's, not the thumbnail's";
    EXPECT_TRUE(near(again.image.pixelColor(10, 10), Qt::magenta));
}

// A thumbnail is taken only when fresh (its picture's URI and modification time) and at
// least as large as the picture is drawn; a stale, foreign or damaged one is rewritten.
TEST_F(SharedThumbnails, OnlyAFreshLargeEnoughThumbnailIsUsed) {
    struct Case {
        const char* name;
        const char* size;
        QSize pixels;
        bool stale;
        bool foreign;
        bool used;
        bool rewritten;
    };
    const Case cases[] = {
        {"x-large, fresh", "x-large", {512, 256}, false, false, true, false},
        {"large covers a portrait's 100 x 200", "large", {128, 256}, false, false, true, false},
        {"stale", "x-large", {512, 256}, true, false, false, true},
        {"another file's", "x-large", {512, 256}, false, true, false, true},
        {"large is too small for 400 x 200", "large", {256, 128}, false, false, false, true},
        {"larger than any thumbnail", "x-large", {2048, 1024}, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(cache.path() + "/thumbnails").removeRecursively();
        const bool portrait = c.pixels.height() > c.pixels.width();
        const QString file =
            portrait ? photo("pysty.jpg", 2048, 4096) : photo("vaaka.jpg", 4096, 2048);
        plant(file, c.size, c.pixels, Qt::magenta, c.foreign ? uri(file) + "x" : uri(file),
              mtime(file) - (c.stale ? 100 : 0));
        const JpegPicture p = loadPictureForBox(file, kPictureBox);
        EXPECT_EQ(near(p.image.pixelColor(5, 5), Qt::magenta), c.used);
        if (!c.used)
            expectQuadrants(p.image);
        const QImage xlarge(thumbnail(file));
        EXPECT_EQ(xlarge.text("Thumb::MTime") == QString::number(mtime(file)) &&
                      xlarge.text("Thumb::URI") == uri(file) && xlarge.width() == 512,
                  c.rewritten || (std::string(c.size) == "x-large" && c.used));
        if (c.rewritten)
            expectQuadrants(xlarge);
    }
}

TEST_F(SharedThumbnails, ADamagedThumbnailIsIgnoredAndRewritten) {
    const QString file = photo("kuva.jpg", 4096, 2048);
    plant(file, "x-large", {512, 256}, Qt::magenta, uri(file), mtime(file));
    QFile damaged(thumbnail(file));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.resize(damaged.size() / 2);
    damaged.close();
    expectQuadrants(loadPictureForBox(file, kPictureBox).image);
    QImageReader reader(thumbnail(file));
    const QImage rewritten = reader.read();
    ASSERT_EQ(rewritten.size(), QSize(512, 256));
    expectQuadrants(rewritten);
}

// A thumbnail is read whole before libpng sees it, so one over 8 MiB is passed over, from
// a file (by its size, unread) as from a stream; bytes after the PNG's end count too.
TEST_F(SharedThumbnails, AThumbnailOverEightMebibytesIsPassedOver) {
    // A device read as a stream: its size is not known before the end.
    struct Stream : QBuffer {
        bool isSequential() const override { return true; }
    };
    const QString file = photo("kuva.jpg", 1024, 512);
    plant(file, "x-large", {512, 256}, Qt::magenta, uri(file), mtime(file));
    QFile planted(thumbnail(file));
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    const QByteArray png = planted.readAll();
    planted.close();
    const qint64 most = qint64(8) << 20;
    for (const qint64 size : {most, most + 1}) {
        QByteArray bytes = png;
        bytes.append(QByteArray(size - png.size(), '\0'));
        QFile out(thumbnail(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), size);
        out.close();
        QFile fromFile(thumbnail(file));
        ASSERT_TRUE(fromFile.open(QIODevice::ReadOnly));
        Stream stream;
        stream.setData(bytes);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        for (QIODevice* device :
             {static_cast<QIODevice*>(&fromFile), static_cast<QIODevice*>(&stream)}) {
            SCOPED_TRACE(testing::Message()
                         << size << " bytes, " << (device == &stream ? "stream" : "file"));
            const QImage image = readThumbnail(*device, uri(file), mtime(file));
            EXPECT_EQ(!image.isNull(), size <= most);
            if (!image.isNull()) {
                EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::magenta));
            }
        }
    }
}

namespace {

// A PNG chunk: length, type, data and its CRC.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const auto length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(length >> shift));
    chunk.append(type, 4).append(data);
    const auto* typed = reinterpret_cast<const Bytef*>(chunk.constData() + 4);
    const uLong crc = crc32(0, typed, uInt(4 + data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(crc >> shift));
    return chunk;
}

// text as a zlib stream (qCompress puts its length in front).
QByteArray zlibStream(const QByteArray& text) {
    return qCompress(text, 9).mid(4);
}

// png with chunks put after its header chunk (IHDR, 8 + 25 bytes), before the pixels.
QByteArray withChunks(const QByteArray& png, const QByteArray& chunks) {
    return png.left(33) + chunks + png.mid(33);
}

} // namespace

// A thumbnail's texts are a few short keys: one whose texts would inflate to megabytes,
// or that holds more texts than any thumbnail does, is refused before libpng inflates
// them (a few hundred kilobytes of them once held the window for a minute), and a
// damaged text is a damaged thumbnail. Short texts of every kind are taken.
TEST_F(SharedThumbnails, AThumbnailWithTooMuchOrDamagedTextIsRefused) {
    const QString file = photo("kuva.jpg", 1024, 512);
    plant(file, "x-large", {512, 256}, Qt::magenta, uri(file), mtime(file));
    QFile planted(thumbnail(file));
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    const QByteArray png = planted.readAll();
    planted.close();

    const QByteArray bomb = zlibStream(QByteArray(7'900'000, 'a'));
    const QByteArray small = zlibStream("kokoelma");
    QByteArray manyTexts;
    for (int i = 0; i < 63; ++i) // the keys Qt wrote make 65
        manyTexts += pngChunk("tEXt", "Huom" + QByteArray(1, '\0') + "x");
    QByteArray fewTexts;
    for (int i = 0; i < 61; ++i) // with the keys Qt wrote, 63
        fewTexts += pngChunk("tEXt", "Huom" + QByteArray(1, '\0') + "x");
    const QByteArray nul(1, '\0');
    struct Case {
        const char* name;
        QByteArray chunks;
        bool taken;
    };
    const Case cases[] = {
        {"zTXt inflating to 7.9 MB", pngChunk("zTXt", "Huom" + nul + nul + bomb), false},
        {"compressed iTXt inflating to 7.9 MB",
         pngChunk("iTXt", "Huom" + nul + "\1" + nul + nul + nul + bomb), false},
        {"tEXt of 64 KiB and one byte",
         pngChunk("tEXt", "Huom" + nul + QByteArray((64 << 10) + 1, 'a')), false},
        {"uncompressed iTXt of 64 KiB and one byte",
         pngChunk("iTXt", "Huom" + nul + nul + nul + nul + nul + QByteArray((64 << 10) + 1, 'a')),
         false},
        {"65 texts", manyTexts, false},
        {"zTXt cut short", pngChunk("zTXt", "Huom" + nul + nul + small.left(small.size() - 3)),
         false},
        {"zTXt without its keyword's end", pngChunk("zTXt", "Huom"), false},
        {"iTXt without its language's end", pngChunk("iTXt", "Huom" + nul + "\1" + nul + "fi"),
         false},
        {"short texts of every kind",
         pngChunk("zTXt", "Huom" + nul + nul + small) +
             pngChunk("iTXt", "Huom" + nul + "\1" + nul + "fi" + nul + "Huom" + nul + small) +
             pngChunk("iTXt", "Huom" + nul + nul + nul + nul + nul + "kokoelma") +
             pngChunk("tEXt", "Huom" + nul + QByteArray(64 << 10, 'a')),
         true},
        {"63 texts", fewTexts, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = withChunks(png, c.chunks);
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const QImage image = readThumbnail(device, uri(file), mtime(file));
        EXPECT_EQ(!image.isNull(), c.taken);
    }

    // On the panel: a thumbnail of forty such texts is passed over, and rewritten.
    QByteArray forty;
    for (int i = 0; i < 40; ++i)
        forty += pngChunk("zTXt", "Huom" + nul + nul + bomb);
    QFile out(thumbnail(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(withChunks(png, forty));
    out.close();
    expectQuadrants(loadPictureForBox(file, kPictureBox).image);
    QFile rewritten(thumbnail(file));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    const QImage again = readThumbnail(rewritten, uri(file), mtime(file));
    ASSERT_FALSE(again.isNull()) << "rewritten without the texts";
    expectQuadrants(again);
}

// A link planted at a thumbnail's name (x-large/<md5>.png -> ~/.bashrc) would have the
// next view write the thumbnail over the link's target: the link is replaced instead.
// A FIFO there would hang the view: it is not read, and is replaced the same way.
TEST_F(SharedThumbnails, WhatIsPlantedAtAThumbnailsNameIsReplacedNeverFollowed) {
    const QString file = photo("kuva.jpg", 1024, 512);
    const QString victim = pictures.filePath("bashrc");
    QFile own(victim);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("oma");
    own.close();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(thumbnail(file)).path()));
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"a link to another file", [&] { return QFile::link(victim, thumbnail(file)); }},
        {"a FIFO",
         [&] { return ::mkfifo(QFile::encodeName(thumbnail(file)).constData(), 0600) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(thumbnail(file));
        ASSERT_TRUE(c.plant());
        expectQuadrants(loadPictureForBox(file, kPictureBox).image);
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll(), "oma");
        own.close();
        const QFileInfo written(thumbnail(file));
        EXPECT_TRUE(written.isFile() && !written.isSymLink());
        EXPECT_EQ(mode(thumbnail(file)), 0600u);
    }
}

// The cache is used only when it is the user's own: a cache, or a size folder, that is
// a link or that others can write to is neither read nor written.
TEST_F(SharedThumbnails, ACacheThatIsNotTheUsersOwnIsPassedOver) {
    const QString file = photo("kuva.jpg", 1024, 512);
    const QString root = cache.path() + "/thumbnails";
    const QString elsewhere = cache.path() + "/muualla";
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    // Each leaves a fresh thumbnail where the view would look.
    const auto linked = [&](const QString& link, const QString& target) {
        return QDir().mkpath(target + "/x-large") && QFile::link(target, link);
    };
    const auto open = [&](const QString& folder) {
        return QDir().mkpath(folder + "/x-large") &&
               QFile::setPermissions(folder, QFile::Permissions(0x7777));
    };
    const Case cases[] = {
        {"the cache a link", [&] { return linked(root, elsewhere); }},
        {"the cache open to others", [&] { return open(root); }},
        {"x-large a link",
         [&] { return QDir().mkpath(root) && linked(root + "/x-large", elsewhere); }},
        {"x-large open to others",
         [&] {
             return QDir().mkpath(root + "/x-large") &&
                    QFile::setPermissions(root + "/x-large", QFile::Permissions(0x7777));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(root);
        QFile::remove(root + "/x-large");
        QDir(root).removeRecursively();
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(c.plant());
        plant(file, "x-large", {512, 256}, Qt::magenta, uri(file), mtime(file));
        const QByteArray before = [&] {
            QFile f(thumbnail(file));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(before.isEmpty());
        expectQuadrants(loadPictureForBox(file, kPictureBox).image);
        QFile after(thumbnail(file));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << "not written";
    }
}

// A thumbnail is taken only when it states the picture's file size (where it states
// one) and has the picture's shape as shown: a picture rewritten within the same second,
// or a thumbnail that another program did not turn by the EXIF orientation, is rewritten.
TEST_F(SharedThumbnails, AThumbnailOfAnotherSizeOrShapeIsRewritten) {
    const QString file = photo("kuva.jpg", 4096, 2048);
    const qint64 bytes = QFileInfo(file).size();
    struct Case {
        const char* name;
        QSize pixels;
        QString size; // Thumb::Size; null: none stated
        bool used;
    };
    const Case cases[] = {
        {"the file's size", {512, 256}, QString::number(bytes), true},
        {"no size stated", {512, 256}, QString(), true},
        {"another size", {512, 256}, QString::number(bytes + 1), false},
        {"a pixel short, as rounding leaves it", {512, 255}, QString(), true},
        {"unturned: portrait for a landscape picture", {256, 512}, QString(), false},
        {"square", {512, 512}, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(c.pixels, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        image.setText("Thumb::URI", uri(file));
        image.setText("Thumb::MTime", QString::number(mtime(file)));
        if (!c.size.isNull())
            image.setText("Thumb::Size", c.size);
        QDir().mkpath(QFileInfo(thumbnail(file)).path());
        ASSERT_TRUE(image.save(thumbnail(file), "png"));
        const JpegPicture p = loadPictureForBox(file, kPictureBox);
        EXPECT_EQ(near(p.image.pixelColor(5, 5), Qt::magenta), c.used);
        const QImage after(thumbnail(file));
        EXPECT_EQ(after.size(), c.used ? c.pixels : QSize(512, 256));
        if (!c.used)
            expectQuadrants(after);
    }
}

// The cache is the desktop's: when it cannot be written the picture still shows.
TEST_F(SharedThumbnails, ACacheThatCannotBeWrittenIsNoError) {
    const QString file = photo("kuva.jpg", 1024, 512);
    QFile blocker(cache.path() + "/thumbnails");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    JpegPicture p;
    EXPECT_NO_THROW(p = loadPictureForBox(file, kPictureBox));
    EXPECT_EQ(p.size, QSize(1024, 512));
    expectQuadrants(p.image);
    EXPECT_TRUE(QFileInfo(cache.path() + "/thumbnails").isFile());
}

// A portrait photo stored landscape has a portrait thumbnail, as the desktop's are.
TEST_F(SharedThumbnails, ThumbnailIsOfThePictureAsShown) {
    const QString file = pictures.filePath("pysty.jpg");
    testjpeg::writeOriented(file, 2048, 4096, 6);
    const JpegPicture p = loadPictureForBox(file, kPictureBox);
    EXPECT_EQ(p.size, QSize(2048, 4096));
    QImageReader reader(thumbnail(file));
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(256, 512));
    expectQuadrants(image);
    const JpegPicture again = loadPictureForBox(file, kPictureBox);
    EXPECT_EQ(again.size, QSize(2048, 4096));
    EXPECT_EQ(again.orientation, 6);
    expectQuadrants(again.image);
}

// The panel and the reports load pictures this way: a picture of too many scans is
// refused here too, and leaves no thumbnail behind; a stop flag set ends the loading.
TEST_F(SharedThumbnails, APictureOfTooManyScansIsRefusedAndLeavesNoThumbnail) {
    const QString file = pictures.filePath("kerrokset.jpg");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(testjpeg::manyScans(pictures.filePath("s.jpg"), 256, 256, 1000));
    }
    try {
        loadPictureForBox(file, kPictureBox);
        ADD_FAILURE() << "loaded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(), tooManyScansText(300));
    }
    EXPECT_FALSE(QFile::exists(thumbnail(file)));

    const QString good = photo("hyva.jpg", 640, 480);
    std::atomic<bool> stop{true};
    JpegLimits limits;
    limits.stop = &stop;
    try {
        loadPictureForBox(good, kPictureBox, limits);
        ADD_FAILURE() << "loaded though stopped";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.text(), jpegStoppedText());
    }
    EXPECT_FALSE(QFile::exists(thumbnail(good)));
}
