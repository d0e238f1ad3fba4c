#pragma once
// JPEG pictures, decoded with libjpeg (the IJG interface of libjpeg-turbo).
//
// The picture panel shows a picture in a 400 x 200 box, so it never needs more pixels
// than that box: libjpeg can decode straight to 1/8, 2/8, ... 8/8 of the full size by
// scaling its inverse DCT, which skips most of the work (a 24-megapixel photo decodes
// at 1/8 to 750 x 500). The viewer shows the picture at its natural size and decodes
// it whole. Either way the natural size comes from the file's header, so the box is
// fitted and the viewer sized by the real picture, not by the decoded pixels.
//
// Cameras store a photo as the sensor saw it and note in its EXIF data (APP1) how it
// is to be turned: orientation 1 to 8. The pixels come out turned, and the size given
// is the picture as shown, so a portrait photo stored landscape is fitted, captioned
// and drawn as a portrait.
//
// A file is outside input: a few hundred bytes can state 65,000 x 65,000 pixels, and a
// progressive file keeps the coefficients of the whole picture in memory whatever the
// output scale. So a stated size over JpegLimits::statedPixels is refused before any
// pixel is decoded, and libjpeg's own memory is capped at JpegLimits::workingBytes.
// Each scan of a progressive file passes over the whole picture again, whatever the
// output scale, and a scan can take a few dozen bytes: a small file of thousands of
// scans keeps a decoder busy for minutes. So the scans are counted as they are read,
// and a picture with more than JpegLimits::scans of them (or more scans than its size
// allows within JpegLimits::scanPixels) is refused at the first scan too many.

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

class QIODevice;

struct JpegPicture {
    QImage image;        // the decoded pixels (RGB32) as shown, reduced when a box was given
    QSize size;          // the picture's natural size as shown: the header's, turned by orientation
    int orientation = 1; // the EXIF orientation, 1 (as stored) to 8
};

// The largest number of pixels decoded at once: a 16384 x 16384 picture (1 GiB of
// pixels). A header that asks for more, often a damaged one, is refused rather than
// allocated.
inline constexpr qint64 kMaxJpegPixels = qint64(1) << 28;

// What one decode may take. The defaults let a 100-megapixel progressive photo through
// (its coefficients take 300 to 600 MiB).
struct JpegLimits {
    // The most pixels a header may state; more is refused at once.
    qint64 statedPixels = kMaxJpegPixels;
    // The most memory libjpeg may take for itself (its max_memory_to_use). A
    // progressive picture whose coefficients need more is refused as "JPEG error #N".
    long workingBytes = 768L << 20;
    // The most scans a picture may have. Cameras and image programs write 1 to 3
    // (sequential) or about 10 (progressive); encoders tuned for size, a few dozen.
    int scans = 300;
    // The most work: the stated pixels times the scans read. A picture of 2^28 pixels may
    // have 16 scans, one of 16 megapixels 256.
    qint64 scanPixels = qint64(1) << 32;
    // When given and set (from any thread), the decoding stops at its next row of blocks
    // and throws PlatformError(jpegStoppedText()): a picture no longer wanted.
    const std::atomic<bool>* stop = nullptr;
};

// The most scans a picture of the given stated size may have within limits.
int mostScans(QSize stated, const JpegLimits& limits);

// Decodes the JPEG file at path. Grayscale, RGB, CMYK and YCCK pictures all come out
// as RGB; baseline and progressive files are both read.
//
// fitInto empty: the full picture. fitInto given: the picture is going to be drawn
// scaled, keeping its proportions, into a box of that size (the panel's 400 x 200), so
// the smallest DCT scale M/8 is chosen whose output is still at least as large as the
// picture will be drawn in both directions. The drawn size is the box fitted to the
// picture's proportions (a 6000 x 4000 picture is drawn 300 x 200 in the panel), not
// the box itself; asking the output to cover the whole box would decode a long, low
// picture (8000 x 100, drawn 400 x 5) at full size for nothing.
//
// Throws PlatformError: jpegErrorText(N) for a file that is not a readable JPEG picture
// (N is libjpeg's message code, e.g. for an empty file or one that does not start like
// a JPEG, or a progressive picture that needs more than limits.workingBytes);
// fileError(FileStep::Open, ...) when the file cannot be opened; tooLargeText(size) when
// the header states more than limits.statedPixels; tooManyScansText(mostScans(...)) at the
// first scan past the limit, before it is decoded; outOfMemoryText() when the decoded
// pixels would not fit in memory (or exceed kMaxJpegPixels). Damage inside the compressed data
// after the header is not an error: libjpeg fills in what is missing and the rest of the picture
// shows, as in other picture viewers.
JpegPicture decodeJpeg(const QString& path, QSize fitInto = {}, const JpegLimits& limits = {});
// The same from any readable device (the fuzz target's bytes, for one).
JpegPicture decodeJpeg(QIODevice& device, QSize fitInto = {}, const JpegLimits& limits = {});

// The natural size of the JPEG picture at path as stored, read from its header only.
// Throws PlatformError as decodeJpeg does.
QSize jpegSize(const QString& path);

// What the header tells without decoding: the stored size and the EXIF orientation.
struct JpegHeader {
    QSize stored;
    int orientation = 1;
    QSize shown() const; // stored, its sides swapped by orientations 5 to 8
};
JpegHeader readJpegHeader(const QString& path, const JpegLimits& limits = {});

// The size a picture is drawn at when it is fitted, keeping its proportions, into box.
// Rounded up, so that no rounding of the fitting can make it larger.
QSize drawnSize(QSize picture, QSize box);

// The error for a picture whose header states more than the limit allows.
QString tooLargeText(QSize stated);
// libjpeg's message code is kept in the text: it tells a damaged file from one that is
// no JPEG at all to whoever is asked for help.
QString jpegErrorText(int code);
QString outOfMemoryText();
// The error for a picture with more scans than most (and nothing more is read of it).
QString tooManyScansText(int most);
QString jpegStoppedText();

// The orientation (1 to 8) in the EXIF data of an APP1 segment ("Exif\0\0" and the
// TIFF structure), read with libexif; 1 when there is none or it is out of range.
int exifOrientation(QByteArrayView app1);

// A size as shown with the given orientation: sides swapped for 5 to 8.
QSize orientedSize(QSize stored, int orientation);
// The pixels as stored turned to be shown: mirrored, turned a half or a quarter.
QImage orientImage(const QImage& stored, int orientation);
