#include "pictures/thumbnails.h"

#include "files/filebytes.h"
#include "platform/handler.h"
#include "platform/safefiles.h"
#include "settings/appfolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <zlib.h>

namespace {

// The standard's sizes stop at 1024 (xx-large); anything larger is no thumbnail.
constexpr int kMostThumbnailSide = 1024;
// Far more than a 1024 x 1024 PNG with its text takes.
constexpr qint64 kMostThumbnailBytes = qint64(8) << 20;

quint32 bigEndian32(const char* p) {
    const auto* b = reinterpret_cast<const uchar*>(p);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// A thumbnail's texts are its keys, a URI and a few numbers. libpng inflates a
// compressed text up to 8 MB, and Qt copies every text twice, all before the keys can be
// checked: a thumbnail of a few hundred kilobytes of compressed text would hold the
// window for a minute and take gigabytes. A text over these is no thumbnail's.
constexpr int kMostTexts = 64;
constexpr qint64 kMostTextBytes = 64 << 10;

// Whether the zlib stream in data inflates, whole and undamaged, to at most
// kMostTextBytes; inflating stops as soon as it passes them.
bool inflatesWithinLimit(QByteArrayView data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    Bytef out[16 << 10];
    qint64 inflated = 0;
    int result = Z_OK;
    while (result == Z_OK && inflated <= kMostTextBytes) {
        z.next_out = out;
        z.avail_out = sizeof out;
        result = inflate(&z, Z_NO_FLUSH);
        inflated += qint64(sizeof out - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && inflated <= kMostTextBytes;
}

// The text of a text chunk, compressed or not, within kMostTextBytes (see
// the PNG standard for the layouts):
//   tEXt  keyword NUL text
//   zTXt  keyword NUL method(1) zlib-stream
//   iTXt  keyword NUL compressed(1) method(1) language NUL translated-keyword NUL text,
//         a zlib stream when compressed is 1
// A text chunk that breaks its layout is a damaged thumbnail.
bool textWithinLimit(QByteArrayView type, QByteArrayView data) {
    qsizetype at = data.indexOf('\0');
    if (at < 0)
        return false;
    ++at;
    if (type == "tEXt")
        return data.size() - at <= kMostTextBytes;
    if (type == "zTXt")
        return at < data.size() && inflatesWithinLimit(data.sliced(at + 1));
    if (data.size() - at < 2)
        return false;
    const bool compressed = data[at] != 0;
    at += 2;
    for (int nul = 0; nul < 2; ++nul) {
        const qsizetype end = data.sliced(at).indexOf('\0');
        if (end < 0)
            return false;
        at += end + 1;
    }
    const QByteArrayView text = data.sliced(at);
    return compressed ? inflatesWithinLimit(text) : text.size() <= kMostTextBytes;
}

// Whether bytes are a PNG file whose every chunk lies within it, up to its IEND, with
// its texts within the limits above. libpng allocates a chunk's stated length before
// reading it, so a few bytes could otherwise ask for gigabytes; and a cut-off thumbnail
// is a damaged one.
bool chunksWithinFile(const QByteArray& bytes) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArrayView(signature, 8)))
        return false;
    qint64 at = 8;
    const qint64 size = bytes.size();
    int texts = 0;
    while (size - at >= 12) {
        const qint64 length = bigEndian32(bytes.constData() + at);
        if (length > size - at - 12)
            return false;
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        const QByteArrayView data(bytes.constData() + at + 8, length);
        at += 12 + length;
        if (type == "IEND")
            return true;
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") &&
            (++texts > kMostTexts || !textWithinLimit(type, data)))
            return false;
    }
    return false;
}

const char* const kSizeFolders[] = {"x-large", "large"};

qint64 modificationTime(const QFileInfo& info) {
    return info.lastModified().toSecsSinceEpoch();
}

// Whether a thumbnail of `thumbnail` pixels is of a picture shown as `shown`, within the
// rounding of one thumbnail pixel. A thumbnail of another shape is another program's
// that did not turn the photo by its EXIF orientation, or of another picture: it is
// drawn distorted, and is written again.
bool sameShape(QSize thumbnail, QSize shown) {
    const qint64 cross =
        qint64(thumbnail.width()) * shown.height() - qint64(thumbnail.height()) * shown.width();
    return std::abs(cross) <= std::max(shown.width(), shown.height());
}

// The folder of one size, when it and the cache are the user's own: a cache that
// another user can write to, or a link that leads elsewhere, is passed over.
bool privateSizeFolder(const QString& folder) {
    return isPrivateFolder(thumbnailRoot()) && isPrivateFolder(thumbnailRoot() + u'/' + folder);
}

QImage readThumbnailBytes(QByteArray bytes, const QString& uri, qint64 mtime, qint64 size);

QImage readThumbnailFile(const QString& file, const QString& uri, qint64 mtime, qint64 size) {
    std::optional<QByteArray> bytes = readRegularFile(file, kMostThumbnailBytes);
    if (!bytes)
        return {};
    return readThumbnailBytes(std::move(*bytes), uri, mtime, size);
}

} // namespace

QString thumbnailRoot() {
    return desktopFolder("XDG_CACHE_HOME", QStringLiteral("/.cache")) +
           QStringLiteral("/thumbnails");
}

QString thumbnailUri(const QString& path) {
    return QString::fromLatin1(
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded));
}

QString thumbnailName(const QString& uri) {
    return QString::fromLatin1(
               QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QImage readThumbnail(QIODevice& device, const QString& uri, qint64 mtime, qint64 size) {
    // read(n) sets aside n bytes whatever the file holds, so a file is read by its size.
    if (!device.isSequential() && device.bytesAvailable() > kMostThumbnailBytes)
        return {};
    return readThumbnailBytes(
        device.read(device.isSequential() ? kMostThumbnailBytes + 1 : device.bytesAvailable()), uri,
        mtime, size);
}

namespace {

QImage readThumbnailBytes(QByteArray bytes, const QString& uri, qint64 mtime, qint64 fileSize) {
    if (bytes.size() > kMostThumbnailBytes || !chunksWithinFile(bytes))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Well above a 1024 x 1024 picture, far below what a damaged header could ask.
    reader.setAllocationLimit(16);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMostThumbnailSide ||
        size.height() > kMostThumbnailSide)
        return {};
    // The keys are read with the pixels: QImageReader::text() splits "Thumb::URI" at
    // its first colon.
    QImage image = reader.read();
    if (image.isNull() || image.size() != size || image.text(QStringLiteral("Thumb::URI")) != uri ||
        image.text(QStringLiteral("Thumb::MTime")) != QString::number(mtime))
        return {};
    // The size is optional in the standard, but where it is given, it must be the file's:
    // a picture rewritten within the same second keeps its modification time.
    const QString statedSize = image.text(QStringLiteral("Thumb::Size"));
    if (fileSize >= 0 && !statedSize.isNull() && statedSize != QString::number(fileSize))
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

bool writeThumbnail(const QString& folder, const QImage& image, const QString& path,
                    QSize pictureSize) {
    const QFileInfo info(path);
    const QString uri = thumbnailUri(path);
    const QString root = thumbnailRoot();
    const QString dir = root + u'/' + folder;
    if (image.isNull() || !makePrivateFolder(root) || !makePrivateFolder(dir))
        return false;
    QImage thumbnail = image;
    thumbnail.setText(QStringLiteral("Thumb::URI"), uri);
    thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(modificationTime(info)));
    thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(info.size()));
    thumbnail.setText(QStringLiteral("Thumb::Mimetype"), QStringLiteral("image/jpeg"));
    thumbnail.setText(QStringLiteral("Thumb::Image::Width"), QString::number(pictureSize.width()));
    thumbnail.setText(QStringLiteral("Thumb::Image::Height"),
                      QString::number(pictureSize.height()));
    thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Kokoelmo"));
    try {
        saveFile(
            dir + u'/' + thumbnailName(uri),
            [&](QIODevice& out) {
                QImageWriter writer(&out, "png");
                // zlib's fastest level: a thumbnail is small either way, and it is written
                // while the user waits for the picture.
                writer.setCompression(1);
                if (!writer.write(thumbnail))
                    throw PlatformError(writer.errorString());
            },
            FileAccess::UserOnly);
    } catch (const PlatformError&) {
        return false;
    }
    return true;
}

JpegPicture loadPictureForBox(const QString& path, QSize box, const JpegLimits& limits) {
    const JpegHeader header = readJpegHeader(path, limits);
    const QSize shown = header.shown();
    const QSize needed = drawnSize(shown, box).boundedTo(shown);
    const QFileInfo info(path);
    const QString uri = thumbnailUri(path);
    const QString name = thumbnailName(uri);
    const qint64 mtime = modificationTime(info);
    // A fresh x-large thumbnail too small for the box is of a small picture: decoding
    // it again gives the same thumbnail, which is not written again.
    bool freshXLarge = false;
    for (const char* folder : kSizeFolders) {
        if (!privateSizeFolder(QLatin1String(folder)))
            continue;
        QImage thumbnail = readThumbnailFile(
            thumbnailRoot() + u'/' + QLatin1String(folder) + u'/' + name, uri, mtime, info.size());
        if (thumbnail.isNull() || !sameShape(thumbnail.size(), shown))
            continue;
        freshXLarge = freshXLarge || folder == kSizeFolders[0];
        if (thumbnail.width() >= needed.width() && thumbnail.height() >= needed.height())
            return {std::move(thumbnail), shown, header.orientation};
    }

    const QSize xlarge(kXLargeThumbnail, kXLargeThumbnail);
    JpegPicture picture = decodeJpeg(path, box.expandedTo(xlarge), limits);
    if (!freshXLarge) {
        const QImage& image = picture.image;
        const QImage thumbnail =
            image.width() <= kXLargeThumbnail && image.height() <= kXLargeThumbnail
                ? image
                : image.scaled(drawnSize(image.size(), xlarge), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        writeThumbnail(QStringLiteral("x-large"), thumbnail, path, picture.size);
    }
    return picture;
}

QString tileThumbnailFolder(int side) {
    return side <= kNormalThumbnail ? QStringLiteral("normal") : QStringLiteral("large");
}

int tileThumbnailSide(int side) {
    return side <= kNormalThumbnail ? kNormalThumbnail : kLargeThumbnail;
}

QImage loadTileThumbnail(const QString& path, int side, const JpegLimits& limits) {
    const JpegHeader header = readJpegHeader(path, limits);
    const QSize shown = header.shown();
    const QString folder = tileThumbnailFolder(side);
    const int thumbnailSide = tileThumbnailSide(side);
    const QFileInfo info(path);
    const QString uri = thumbnailUri(path);
    if (privateSizeFolder(folder)) {
        QImage thumbnail =
            readThumbnailFile(thumbnailRoot() + u'/' + folder + u'/' + thumbnailName(uri), uri,
                              modificationTime(info), info.size());
        if (!thumbnail.isNull() && sameShape(thumbnail.size(), shown))
            return thumbnail;
    }
    const QSize box(thumbnailSide, thumbnailSide);
    const JpegPicture picture = decodeJpeg(path, box, limits);
    const QImage& image = picture.image;
    const QImage thumbnail = image.width() <= thumbnailSide && image.height() <= thumbnailSide
                                 ? image
                                 : image.scaled(drawnSize(image.size(), box), Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
    writeThumbnail(folder, thumbnail, path, picture.size);
    return thumbnail;
}
