#pragma once
// Thumbnails shared with the desktop, as the freedesktop.org Thumbnail Managing Standard
// keeps them: PNG files in $XDG_CACHE_HOME/thumbnails/large/ (256) and x-large/ (512),
// each named by the MD5 of its picture's file URI, with the URI and the picture's
// modification time in its text chunks (Thumb::URI, Thumb::MTime). File managers and
// image viewers read and write the same files, so a photo that one of them has shown is
// shown here without decoding it, and the other way round.

#include "pictures/jpegimage.h"

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// The sides of the standard's sizes: the gallery reads and writes normal and large, the
// panel reads large and x-large and writes x-large.
inline constexpr int kNormalThumbnail = 128;
inline constexpr int kLargeThumbnail = 256;
inline constexpr int kXLargeThumbnail = 512;

// $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails when it is not set).
QString thumbnailRoot();
// The file URI of path, absolute, percent-encoded as the standard asks.
QString thumbnailUri(const QString& path);
// The thumbnail's file name: the MD5 of the URI in hex, then ".png".
QString thumbnailName(const QString& uri);

// The thumbnail stored in device when it is a readable PNG of at most 1024 x 1024
// pixels and 8 MiB, every chunk within the file, that names uri and mtime (seconds since the
// epoch), and the picture's file size when it states one (Thumb::Size; size -1: not
// checked); otherwise a null image: a damaged, foreign or stale thumbnail is no thumbnail.
QImage readThumbnail(QIODevice& device, const QString& uri, qint64 mtime, qint64 size = -1);

// Writes image as the thumbnail of the file at path into folder (x-large or large),
// with the standard's keys: atomically, readable by the user alone (0600), the folders
// made 0700 where missing, a link at the thumbnail's name replaced and never followed.
// Returns whether it was written; a folder that cannot be written, or that is not the
// user's own (platform/safefiles.h), is no error. Thumbnails are read only from such
// folders too, and only from regular files.
bool writeThumbnail(const QString& folder, const QImage& image, const QString& path,
                    QSize pictureSize);

// The picture at path for a box of the given size, as the picture panel shows it: a
// fresh thumbnail when there is one at least as large as the picture is drawn,
// otherwise decoded (DCT-scaled to cover an x-large thumbnail as well as the box) and
// the x-large thumbnail written for the next time. The size and orientation always come
// from the picture's own header, and a thumbnail of another shape than the picture's
// (within a pixel) is written again. Throws PlatformError as decodeJpeg does, with limits.
JpegPicture loadPictureForBox(const QString& path, QSize box, const JpegLimits& limits = {});

// The thumbnail of the picture at path for a tile of `side` pixels, as the gallery draws
// it: the normal (128) thumbnail for a tile of at most 128 pixels, the large (256) one
// for a larger tile. A fresh thumbnail of the picture's shape is read; otherwise the
// picture is decoded, DCT-scaled, and the thumbnail written as writeThumbnail() writes
// it (its longest side the size's, or the picture's own when that is smaller). Throws
// PlatformError as decodeJpeg does, with limits.
QImage loadTileThumbnail(const QString& path, int side, const JpegLimits& limits = {});
// The folder and side of the thumbnails that a tile of `side` pixels draws from.
QString tileThumbnailFolder(int side);
int tileThumbnailSide(int side);
