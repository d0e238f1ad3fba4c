#pragma once
// JPEG files made on the spot with libjpeg's compressor, so that the tests and the
// benchmark carry no picture files of their own.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace testjpeg {

struct Options {
    int quality = 92;
    bool progressive = false;
};

// Compresses rows of interleaved samples (components bytes a pixel, in colour space
// `in`, stored as `stored`) into a JPEG file.
inline void writeSamples(const QString& path, int width, int height, int components,
                         J_COLOR_SPACE in, J_COLOR_SPACE stored,
                         const std::vector<uint8_t>& samples, Options options = {},
                         bool adobeMarker = true) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.toStdString());
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = in;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, stored);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (!adobeMarker)
        cinfo.write_Adobe_marker = FALSE;
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// An RGB picture.
inline void writeRgb(const QString& path, const QImage& picture, Options options = {}) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> samples;
    samples.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y)
        samples.insert(samples.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    writeSamples(path, rgb.width(), rgb.height(), 3, JCS_RGB, JCS_YCbCr, samples, options);
}

// A grayscale picture, stored with one component.
inline void writeGray(const QString& path, const QImage& picture, Options options = {}) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<uint8_t> samples;
    for (int y = 0; y < gray.height(); ++y)
        samples.insert(samples.end(), gray.constScanLine(y), gray.constScanLine(y) + gray.width());
    writeSamples(path, gray.width(), gray.height(), 1, JCS_GRAYSCALE, JCS_GRAYSCALE, samples,
                 options);
}

// An RGB picture stored as four inks. Adobe applications store CMYK (or YCCK) with
// every ink inverted, 255 meaning no ink, and mark the file so; other writers store
// plain CMYK without the mark.
enum class Inks { AdobeCmyk, AdobeYcck, PlainCmyk };
inline void writeInks(const QString& path, const QImage& picture, Inks inks, Options options = {}) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const bool inverted = inks != Inks::PlainCmyk;
    std::vector<uint8_t> samples;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const uint8_t* p = rgb.constScanLine(y) + 3 * x;
            const int k = 255 - std::max({p[0], p[1], p[2]});
            const auto ink = [k](int c) { return k == 255 ? 0 : (255 - c - k) * 255 / (255 - k); };
            for (int v : {ink(p[0]), ink(p[1]), ink(p[2]), k})
                samples.push_back(uint8_t(inverted ? 255 - v : v));
        }
    writeSamples(path, rgb.width(), rgb.height(), 4, JCS_CMYK,
                 inks == Inks::AdobeYcck ? JCS_YCCK : JCS_CMYK, samples, options,
                 /*adobeMarker=*/inverted);
}

// Four flat quadrants: red top left, green top right, blue bottom left, white bottom
// right. Compresses to almost nothing, whatever its size.
inline QImage quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            line[x] = !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                              : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
        }
    }
    return image;
}

// Something with the detail of a photograph: smooth gradients under fine noise, so
// that the compressed data is as dense as a camera's.
inline QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
            line[x] = qRgb(clamp(x * 255 / width + noise), clamp(y * 255 / height + noise),
                           clamp(((x + y) / 7) % 256 + noise));
        }
    }
    return image;
}

// An APP1 segment's contents ("Exif\0\0" and the TIFF structure) holding only the
// orientation, made by libexif's own writer in either byte order.
inline QByteArray exifWithOrientation(int orientation, bool motorola = false) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, motorola ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL);
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, exif_data_get_byte_order(exif), ExifShort(orientation));
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    exif_data_unref(exif);
    return bytes;
}

// The JPEG file with an APP1 segment holding `contents` right after its start marker,
// where cameras put their EXIF data.
inline void insertApp1(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype length = contents.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(contents);
    bytes.insert(2, segment);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
}

// The pixels a camera stores for a picture that is to be shown as `shown` with the EXIF
// orientation given, by the standard's words: for 6, "the 0th row is the visual right-hand
// side of the image, and the 0th column is the visual top", and so on.
inline QImage storedFor(const QImage& shown, int orientation) {
    const int W = shown.width(), H = shown.height();
    const bool turned = orientation >= 5;
    QImage stored(turned ? H : W, turned ? W : H, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            QPoint from;
            switch (orientation) {
            case 2:
                from = {W - 1 - x, y};
                break;
            case 3:
                from = {W - 1 - x, H - 1 - y};
                break;
            case 4:
                from = {x, H - 1 - y};
                break;
            case 5:
                from = {y, x};
                break;
            case 6:
                from = {W - 1 - y, x};
                break;
            case 7:
                from = {W - 1 - y, H - 1 - x};
                break;
            case 8:
                from = {y, H - 1 - x};
                break;
            default:
                from = {x, y};
                break;
            }
            stored.setPixel(x, y, shown.pixel(from));
        }
    return stored;
}

// A photo shown as testjpeg::quadrants(width, height), stored as a camera with the
// given orientation stores it.
inline void writeOriented(const QString& path, int width, int height, int orientation,
                          Options options = {}) {
    writeRgb(path, storedFor(quadrants(width, height), orientation), options);
    insertApp1(path, exifWithOrientation(orientation, orientation % 2 == 0));
}

// A progressive JPEG file of a few hundred bytes whose header states width x height:
// a small picture with its frame header's size changed.
inline QByteArray hugeProgressive(const QString& scratch, int width, int height) {
    writeRgb(scratch, quadrants(16, 16), {75, true});
    QFile file(scratch);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + scratch.toStdString());
    QByteArray bytes = file.readAll();
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc2", 2));
    if (sof < 0)
        throw std::runtime_error("no progressive frame header");
    // SOF2: marker, length (2), precision (1), height (2), width (2).
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// The offsets of the scans' start markers (SOS) in a JPEG file. Entropy-coded data
// stuffs every 0xFF with a zero, so 0xFF 0xDA is a marker wherever it stands.
inline std::vector<qsizetype> scanStarts(const QByteArray& bytes) {
    std::vector<qsizetype> starts;
    for (qsizetype at = bytes.indexOf("\xff\xda"); at >= 0; at = bytes.indexOf("\xff\xda", at + 2))
        starts.push_back(at);
    return starts;
}

// A progressive grayscale picture of width x height (quadrants, flat, so a scan over it
// takes a few dozen bytes) whose last scan is repeated until the file holds `scans` of
// them: what an attacker sends to keep a decoder busy. libjpeg takes a repeated refinement
// for damage that it carries on through, so only a limit on the scans stops it.
inline QByteArray manyScans(const QString& scratch, int width, int height, int scans) {
    writeGray(scratch, quadrants(width, height), {75, true});
    QFile file(scratch);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + scratch.toStdString());
    QByteArray bytes = file.readAll();
    const std::vector<qsizetype> starts = scanStarts(bytes);
    if (starts.empty() || !bytes.endsWith("\xff\xd9") || int(starts.size()) > scans)
        throw std::runtime_error("not a progressive picture of fewer scans");
    const qsizetype end = bytes.size() - 2;
    const QByteArray last = bytes.mid(starts.back(), end - starts.back());
    QByteArray more;
    more.reserve(last.size() * (scans - qsizetype(starts.size())));
    for (int n = int(starts.size()); n < scans; ++n)
        more.append(last);
    bytes.insert(end, more);
    return bytes;
}

} // namespace testjpeg
