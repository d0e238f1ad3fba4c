#include "pictures/jpegimage.h"

#include "files/filebytes.h"
#include "platform/handler.h"

#include <QFile>
#include <QIODevice>
#include <QTransform>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes and the ERREXIT / WARNMS macros.
#include <jerror.h>

#include <libexif/exif-data.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours
// jumps back to the guarded call that was running (see runGuarded) with the message
// code kept in the error manager. Warnings (damaged scan data, for instance) are not
// shown: libjpeg carries on and the picture shows what could be read.
// A picture refused by our own limits rather than by libjpeg jumps back the same way,
// with its reason noted.
enum class Refusal { None, TooManyScans, Stopped };

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    Refusal refusal = Refusal::None;
};

void jumpOnError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// libjpeg calls its progress monitor before each row of blocks that it reads or
// decodes, and so before the first row of every scan: the scan number it has reached
// is checked there, before any of that scan's data is decoded.
struct ScanWatch {
    jpeg_progress_mgr pub;
    int mostScans = std::numeric_limits<int>::max();
    const std::atomic<bool>* stop = nullptr;
};

void refuse(j_common_ptr cinfo, Refusal why) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->refusal = why;
    std::longjmp(manager->jump, 1);
}

void watchScans(j_common_ptr cinfo) {
    const auto* watch = reinterpret_cast<const ScanWatch*>(cinfo->progress);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > watch->mostScans)
        refuse(cinfo, Refusal::TooManyScans);
    if (watch->stop && watch->stop->load(std::memory_order_relaxed))
        refuse(cinfo, Refusal::Stopped);
}

void ignoreMessage(j_common_ptr) {}

// The compressed bytes come from a QIODevice (a QFile) in 64 KiB reads; libjpeg's own stdio source
// reads 4 KiB at a time, which costs a panel decode of a large photo several percent.
struct FileSource {
    jpeg_source_mgr pub;
    QIODevice* file;
    JOCTET* buffer;
    bool atStart;
};
constexpr qint64 kSourceBufferSize = 64 * 1024;

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    qint64 n = src->file->read(reinterpret_cast<char*>(src->buffer), kSourceBufferSize);
    if (n <= 0) {
        if (src->atStart)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file that ends early ends as if its end marker followed: libjpeg then
        // finishes with what it has, as it does with its own sources.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    src->atStart = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void openOrThrow(QFile& file) {
    openForReading(file, QIODevice::Unbuffered);
}

// One decompression of one file. The destructor releases everything libjpeg holds,
// whether the decompression finished or was abandoned on an error.
class Decompressor {
public:
    Decompressor(QIODevice& file, const JpegLimits& limits)
        : limits_(limits)
        , buffer_(new JOCTET[kSourceBufferSize]) {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        source_.pub.init_source = initSource;
        source_.pub.fill_input_buffer = fillInputBuffer;
        source_.pub.skip_input_data = skipInputData;
        source_.pub.resync_to_restart = jpeg_resync_to_restart;
        source_.pub.term_source = termSource;
        source_.pub.bytes_in_buffer = 0;
        source_.pub.next_input_byte = nullptr;
        source_.file = &file;
        source_.buffer = buffer_.get();
        source_.atStart = true;
        cinfo_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = jumpOnError;
        errors_.pub.output_message = ignoreMessage;
        std::memset(&watch_.pub, 0, sizeof watch_.pub);
        watch_.pub.progress_monitor = watchScans;
        watch_.stop = limits.stop;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); } // harmless if never created
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& info() { return cinfo_; }

    // Runs steps, which call into libjpeg. If libjpeg meets a fatal error, it jumps
    // back here and the steps are abandoned; this throws jpegErrorText(N) then. The jump
    // skips the frames in between without unwinding them, so steps must own nothing
    // that needs destroying: they work on plain data that the caller owns.
    template <class Steps> void runGuarded(Steps&& steps) {
        if (guardedCall(&callSteps<Steps>, &steps) == 0)
            return;
        switch (errors_.refusal) {
        case Refusal::TooManyScans:
            throw PlatformError(tooManyScansText(watch_.mostScans));
        case Refusal::Stopped:
            throw PlatformError(jpegStoppedText());
        case Refusal::None:
            break;
        }
        throw PlatformError(jpegErrorText(errors_.pub.msg_code));
    }

    // Reads the header, keeping the APP1 segments (EXIF), and refuses a picture that
    // states more pixels than the limits allow.
    void readHeader() {
        runGuarded([this] {
            jpeg_create_decompress(&cinfo_);
            // libjpeg asks for memory beyond this only for the coefficients of a
            // progressive picture, and stops with JERR_NO_BACKING_STORE instead.
            cinfo_.mem->max_memory_to_use = limits_.workingBytes;
            cinfo_.src = &source_.pub;
            cinfo_.progress = &watch_.pub;
            jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
            jpeg_read_header(&cinfo_, TRUE);
        });
        const QSize stated = storedSize();
        if (qint64(stated.width()) * stated.height() > limits_.statedPixels)
            throw PlatformError(tooLargeText(stated));
        watch_.mostScans = mostScans(stated, limits_);
    }

    QSize storedSize() const { return QSize(int(cinfo_.image_width), int(cinfo_.image_height)); }

    // The orientation of the first APP1 segment that holds EXIF data.
    int orientation() const {
        for (jpeg_saved_marker_ptr m = cinfo_.marker_list; m; m = m->next) {
            if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 ||
                std::memcmp(m->data, "Exif\0\0", 6) != 0)
                continue;
            return exifOrientation(QByteArrayView(m->data, qsizetype(m->data_length)));
        }
        return 1;
    }

private:
    template <class Steps> static void callSteps(void* steps) { (*static_cast<Steps*>(steps))(); }

    // Kept apart and not inlined, so that setjmp's frame holds nothing but its
    // arguments: nothing here is changed between setjmp and the jump.
    __attribute__((noinline)) int guardedCall(void (*call)(void*), void* steps) {
        if (setjmp(errors_.jump) != 0)
            return 1;
        call(steps);
        return 0;
    }

    JpegLimits limits_;
    std::unique_ptr<JOCTET[]> buffer_;
    FileSource source_;
    jpeg_decompress_struct cinfo_;
    ErrorManager errors_;
    ScanWatch watch_;
};

// Chooses the smallest scale M/8 whose output covers the picture's drawn size. libjpeg
// computes each output size itself (rounding up), so its own figures decide.
void chooseScale(jpeg_decompress_struct& cinfo, QSize drawn) {
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        cinfo.scale_num = eighths;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= unsigned(drawn.width()) &&
            cinfo.output_height >= unsigned(drawn.height()))
            return;
    }
}

// CMYK as Adobe applications write it stores each ink inverted (255 = no ink); other
// writers store it plainly. Converted in place: the four bytes of a CMYK pixel become
// the four bytes of an RGB32 pixel.
void cmykToRgb(QImage& image, bool inverted) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            uchar* px = line + 4 * x;
            int c = px[0], m = px[1], ye = px[2], k = px[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            const QRgb rgb = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            std::memcpy(px, &rgb, sizeof rgb);
        }
    }
}

} // namespace

JpegPicture decodeJpeg(const QString& path, QSize fitInto, const JpegLimits& limits) {
    QFile file(path);
    openOrThrow(file);
    return decodeJpeg(file, fitInto, limits);
}

JpegPicture decodeJpeg(QIODevice& device, QSize fitInto, const JpegLimits& limits) {
    Decompressor decompressor(device, limits);
    decompressor.readHeader();
    jpeg_decompress_struct& cinfo = decompressor.info();

    JpegPicture result;
    result.orientation = decompressor.orientation();
    result.size = orientedSize(decompressor.storedSize(), result.orientation);

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Straight into QImage's RGB32 layout (0xffRRGGBB in native byte order), so that
    // painting needs no conversion.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const J_COLOR_SPACE rgb32 = JCS_EXT_BGRX;
#else
    const J_COLOR_SPACE rgb32 = JCS_EXT_XRGB;
#endif
    cinfo.out_color_space = cmyk ? JCS_CMYK : rgb32;
    // The box holds the picture as shown; the scale is chosen on the picture as stored,
    // so a quarter-turned picture's drawn size is turned back first.
    const QSize drawn = fitInto.isEmpty()
                            ? QSize()
                            : orientedSize(drawnSize(result.size, fitInto), result.orientation);
    decompressor.runGuarded([&cinfo, &drawn] {
        if (drawn.isValid())
            chooseScale(cinfo, drawn);
        jpeg_calc_output_dimensions(&cinfo);
    });

    // Both colour spaces asked for above give four bytes a pixel, the size of RGB32.
    const qint64 outW = cinfo.output_width;
    const qint64 outH = cinfo.output_height;
    if (outW * outH > kMaxJpegPixels)
        throw PlatformError(outOfMemoryText());
    QImage image(int(outW), int(outH), QImage::Format_RGB32);
    if (image.isNull())
        throw PlatformError(outOfMemoryText());

    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    decompressor.runGuarded([&cinfo, bits, stride] {
        jpeg_start_decompress(&cinfo);
        JSAMPROW rows[16];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits + qsizetype(first + i) * stride;
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_decompress(&cinfo);
    });

    if (cmyk)
        cmykToRgb(image, cinfo.saw_Adobe_marker);
    result.image = orientImage(image, result.orientation);
    return result;
}

QSize jpegSize(const QString& path) {
    QFile file(path);
    openOrThrow(file);
    // Only the header is read: no size is too large to be told.
    JpegLimits any;
    any.statedPixels = std::numeric_limits<qint64>::max();
    Decompressor decompressor(file, any);
    decompressor.readHeader();
    return decompressor.storedSize();
}

int mostScans(QSize stated, const JpegLimits& limits) {
    const qint64 pixels = std::max<qint64>(qint64(stated.width()) * stated.height(), 1);
    return int(std::clamp<qint64>(limits.scanPixels / pixels, 1, std::max(limits.scans, 1)));
}

QSize drawnSize(QSize picture, QSize box) {
    const qint64 w = std::max(picture.width(), 1);
    const qint64 h = std::max(picture.height(), 1);
    const qint64 boxW = box.width();
    const qint64 boxH = box.height();
    const qint64 fitW = std::min(boxW, (boxH * w + h - 1) / h);
    const qint64 fitH = std::min(boxH, (boxW * h + w - 1) / w);
    return QSize(int(std::max<qint64>(fitW, 1)), int(std::max<qint64>(fitH, 1)));
}

QSize JpegHeader::shown() const {
    return orientedSize(stored, orientation);
}

JpegHeader readJpegHeader(const QString& path, const JpegLimits& limits) {
    QFile file(path);
    openOrThrow(file);
    Decompressor decompressor(file, limits);
    decompressor.readHeader();
    return {decompressor.storedSize(), decompressor.orientation()};
}

QString tooLargeText(QSize stated) {
    return QStringLiteral("Kuva on liian suuri näytettäväksi (%1 x %2 pistettä)")
        .arg(stated.width())
        .arg(stated.height());
}

QString jpegErrorText(int code) {
    return QStringLiteral("Kuvaa ei voinut lukea: tiedosto on vaurioitunut tai se ei ole "
                          "JPEG-kuva (JPEG-virhe %1).")
        .arg(code);
}

QString outOfMemoryText() {
    return QStringLiteral("Kuvaa ei voinut näyttää: muisti ei riitä.");
}

QString tooManyScansText(int most) {
    return QStringLiteral("Kuvaa ei näytetä: se on tallennettu useampana kuin %1 kerroksena, "
                          "eikä sitä voi purkaa kohtuullisessa ajassa.")
        .arg(most);
}

QString jpegStoppedText() {
    return QStringLiteral("Kuvan lukeminen keskeytettiin.");
}

int exifOrientation(QByteArrayView app1) {
    const std::unique_ptr<ExifData, void (*)(ExifData*)> exif(exif_data_new(), exif_data_unref);
    if (!exif || app1.size() > std::numeric_limits<unsigned int>::max())
        return 1;
    // Only read: libexif would otherwise add the entries the standard asks for.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), reinterpret_cast<const unsigned char*>(app1.data()),
                        static_cast<unsigned int>(app1.size()));
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
        entry->size < 2)
        return 1;
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

QSize orientedSize(QSize stored, int orientation) {
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

QImage orientImage(const QImage& stored, int orientation) {
    // Mirrored first, then turned a quarter clockwise where the orientation needs it.
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5: // transposed: the first row is the left column
        return stored.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7: // transversed: the first row is the right column, read upwards
        return stored.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}
