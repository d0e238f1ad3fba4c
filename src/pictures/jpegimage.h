#pragma once
// JPEG pictures, decoded with libjpeg (the IJG interface of libjpeg-turbo).
//
// The picture panel shows a picture in a 400 x 200 box, so it never needs more pixels
// than that box: libjpeg can decode straight to 1/8, 2/8, ... 8/8 of the full size by
// scaling its inverse DCT, which skips most of the work (a 24-megapixel photo decodes
// at 1/8 to 750 x 500). The viewer shows the picture at its natural size and decodes
// it whole. Either way the natural size comes from the file's header, so the box is
// fitted and the viewer sized by the real picture, not by the decoded pixels.

#include <QImage>
#include <QSize>
#include <QString>

struct JpegPicture {
    QImage image; // the decoded pixels (RGB32), reduced when a box was given
    QSize size;   // the picture's natural size, as its header states it
};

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
// Throws PlatformError: "JPEG error #N" for a file that is not a readable JPEG picture
// (N is libjpeg's message code, e.g. for an empty file or one that does not start like
// a JPEG); "Cannot open file ..." when the file cannot be opened; "Out of memory" when
// the decoded pixels would not fit in memory (or exceed kMaxJpegPixels). Damage inside
// the compressed data after the header is not an error: libjpeg fills in what is
// missing and the rest of the picture shows, as in other picture viewers.
JpegPicture decodeJpeg(const QString& path, QSize fitInto = {});

// The natural size of the JPEG picture at path, read from its header only. Throws
// PlatformError as decodeJpeg does.
QSize jpegSize(const QString& path);

// The largest number of pixels decoded at once: a 16384 x 16384 picture (1 GiB of
// pixels). A header that asks for more, often a damaged one, is refused rather than
// allocated.
inline constexpr qint64 kMaxJpegPixels = qint64(1) << 28;
