#include "pictures/jpegimage.h"

#include "platform/handler.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes and the ERREXIT / WARNMS macros.
#include <jerror.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours
// jumps back to the guarded call that was running (see runGuarded) with the message
// code kept in the error manager. Warnings (damaged scan data, for instance) are not
// shown: libjpeg carries on and the picture shows what could be read.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// The compressed bytes come from a QFile in 64 KiB reads; libjpeg's own stdio source
// reads 4 KiB at a time, which costs a panel decode of a large photo several percent.
struct FileSource {
    jpeg_source_mgr pub;
    QFile* file;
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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PlatformError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

// One decompression of one file. The destructor releases everything libjpeg holds,
// whether the decompression finished or was abandoned on an error.
class Decompressor {
public:
    explicit Decompressor(QFile& file)
        : buffer_(new JOCTET[kSourceBufferSize]) {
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
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); } // harmless if never created
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& info() { return cinfo_; }

    // Runs steps, which call into libjpeg. If libjpeg meets a fatal error, it jumps
    // back here and the steps are abandoned; this throws "JPEG error #N" then. The jump
    // skips the frames in between without unwinding them, so steps must own nothing
    // that needs destroying: they work on plain data that the caller owns.
    template <class Steps> void runGuarded(Steps&& steps) {
        if (guardedCall(&callSteps<Steps>, &steps) != 0)
            throw PlatformError(QStringLiteral("JPEG error #%1").arg(errors_.pub.msg_code));
    }

    // Opens the file and reads its header.
    void readHeader() {
        runGuarded([this] {
            jpeg_create_decompress(&cinfo_);
            cinfo_.src = &source_.pub;
            jpeg_read_header(&cinfo_, TRUE);
        });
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

    std::unique_ptr<JOCTET[]> buffer_;
    FileSource source_;
    jpeg_decompress_struct cinfo_;
    ErrorManager errors_;
};

// The size a picture is drawn at when it is fitted, keeping its proportions, into box.
// Rounded up, so that no rounding of the fitting can make it larger.
QSize drawnSize(QSize picture, QSize box) {
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 boxW = box.width();
    const qint64 boxH = box.height();
    const qint64 fitW = std::min(boxW, (boxH * w + h - 1) / h);
    const qint64 fitH = std::min(boxH, (boxW * h + w - 1) / w);
    return QSize(int(std::max<qint64>(fitW, 1)), int(std::max<qint64>(fitH, 1)));
}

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

JpegPicture decodeJpeg(const QString& path, QSize fitInto) {
    QFile file(path);
    openOrThrow(file);
    Decompressor decompressor(file);
    decompressor.readHeader();
    jpeg_decompress_struct& cinfo = decompressor.info();

    JpegPicture result;
    result.size = QSize(int(cinfo.image_width), int(cinfo.image_height));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Straight into QImage's RGB32 layout (0xffRRGGBB in native byte order), so that
    // painting needs no conversion.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const J_COLOR_SPACE rgb32 = JCS_EXT_BGRX;
#else
    const J_COLOR_SPACE rgb32 = JCS_EXT_XRGB;
#endif
    cinfo.out_color_space = cmyk ? JCS_CMYK : rgb32;
    const QSize drawn = fitInto.isEmpty() ? QSize() : drawnSize(result.size, fitInto);
    decompressor.runGuarded([&cinfo, &drawn] {
        if (drawn.isValid())
            chooseScale(cinfo, drawn);
        jpeg_calc_output_dimensions(&cinfo);
    });

    // Both colour spaces asked for above give four bytes a pixel, the size of RGB32.
    const qint64 outW = cinfo.output_width;
    const qint64 outH = cinfo.output_height;
    if (outW * outH > kMaxJpegPixels)
        throw PlatformError(QStringLiteral("Out of memory"));
    QImage image(int(outW), int(outH), QImage::Format_RGB32);
    if (image.isNull())
        throw PlatformError(QStringLiteral("Out of memory"));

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
    result.image = std::move(image);
    return result;
}

QSize jpegSize(const QString& path) {
    QFile file(path);
    openOrThrow(file);
    Decompressor decompressor(file);
    decompressor.readHeader();
    return QSize(int(decompressor.info().image_width), int(decompressor.info().image_height));
}
